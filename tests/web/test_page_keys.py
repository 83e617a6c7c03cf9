"""The keys at the page's edges, in Chromium, Firefox and WebKit alike:
Shift-Tab leaving the screen, text inserted while Alt is held, the key
that ends a run held down, and a paste cut into slices across an arrow
key's escape sequence, read from the widget's screen and the focus."""

import time

from harness import ALT, ENTER, FAREWELL, MENU, QUIT, SHIFT_TAB, SPACE, TITLE, EnginePageTest, every_engine, trimmed

# What the widget passes on to the program, from here on.
WATCH_SENT = """
window.cubrixSent = [];
window.cubrix.terminal().onData((data) => window.cubrixSent.push(data));
"""

# Text that an input method or a dictation inserts into the focused text
# area, as the browser's own input event.
INSERT_TEXT = "document.execCommand('insertText', false, arguments[0])"


def in_screen(focused):
    return focused is not None and focused["classes"] == "xterm-helper-textarea"


@every_engine
class FocusOutTest(EnginePageTest):
    def test_shift_tab_in_the_screen_moves_the_focus_out_and_sends_nothing(self):
        self.type("1")
        self.wait_for_rows([TITLE, "", MENU + "1"])
        self.browser.run(WATCH_SENT)
        self.browser.press(SHIFT_TAB)
        self.wait_until(lambda: not in_screen(self.browser.focused()), "the focus out of the screen")
        time.sleep(0.2)
        self.assertEqual(self.browser.run("return window.cubrixSent"), [], "Shift-Tab reached the program")
        self.assertEqual(self.shown_rows(), [TITLE, "", MENU + "1"])
        # The line goes on where it was.
        self.type("2")
        self.wait_for_rows([TITLE, "", MENU + "12"])
        self.wait_for_cursor(len(MENU) + 3, 3)


@every_engine
class AltTextTest(EnginePageTest):
    def test_text_inserted_while_alt_is_held_gives_no_key(self):
        self.type("1")
        self.wait_for_rows([TITLE, "", MENU + "1"])
        self.browser.key_down(ALT)
        try:
            self.browser.run(INSERT_TEXT, "5")
        finally:
            self.browser.key_up(ALT)
        # Inserted with Alt up, text is typed as ever.
        self.browser.run(INSERT_TEXT, "2")
        self.wait_until(lambda: self.shown_rows()[-1].endswith("2"), "the 2 inserted after it")
        time.sleep(0.2)
        self.assertEqual(self.shown_rows(), [TITLE, "", MENU + "12"])
        self.wait_for_cursor(len(MENU) + 3, 3)


# The key presses that come as a held key's repeats: presses of a key
# already down (not every driver marks them as repeats).
COUNT_REPEATS = """
window.cubrixRepeats = 0;
const down = new Set();
document.addEventListener('keydown', (event) => {
  if (down.has(event.code)) { window.cubrixRepeats += 1; }
  down.add(event.code);
}, true);
document.addEventListener('keyup', (event) => down.delete(event.code), true);
"""


@every_engine
class RunEndKeyTest(EnginePageTest):
    """A button takes Enter on each key press, a held Enter's repeats among
    them, and Space on its release after a press: the held key that ends a
    run must not press "Run again" too."""

    not_in = {"webkit": "WebKitWebDriver gives a key pressed again while held no repeat, nor any key press"}
    ENDINGS = {
        "Space held, repeating": SPACE,
        "Enter held, repeating": ENTER,
    }
    REPEATS = 3
    CLOSED = [TITLE, "", MENU + "4", "", FAREWELL, QUIT]

    def test_the_key_that_ends_a_run_starts_no_new_run_as_it_repeats_or_is_released(self):
        for name, key in self.ENDINGS.items():
            with self.subTest(name):
                self.setUp()
                self.type("4\n")
                self.wait_for_rows(self.CLOSED)
                self.browser.run(COUNT_REPEATS)
                self.browser.key_down(key)
                try:
                    self.wait_for_status("cubrix ended with status 0")
                    for _ in range(self.REPEATS):
                        time.sleep(0.05)
                        self.browser.key_down(key)
                    time.sleep(0.2)
                finally:
                    self.browser.key_up(key)
                self.assertEqual(self.browser.run("return window.cubrixRepeats"), self.REPEATS,
                                 "the engine did not repeat the held key")
                time.sleep(0.3)
                self.assertEqual(self.status(), "cubrix ended with status 0", "a new run started")
                self.assertEqual(self.shown_rows(), self.CLOSED)
                self.assertTrue(self.shown("#run-again"))
                # Once the key is up, Run again takes the focus.
                self.wait_until(lambda: self.browser.focused()["id"] == "run-again", "the focus on Run again")


@every_engine
class PasteSliceTest(EnginePageTest):
    def test_a_paste_cut_into_slices_keeps_an_arrow_keys_sequence_whole(self):
        # 255 entries of 5, then Right, which recalls the 5, and Enter: the
        # arrow's three bytes lie across the first slice's end (512).
        paste = "5\r" * 255 + "\x1b[C" + "\r"
        self.assertLess(len(paste) - 4, 512)
        self.browser.run("window.cubrix.terminal().paste(arguments[0])", paste)
        self.wait_until(lambda: self.shown_rows()[-1:] == [trimmed(MENU)] and len(self.shown_rows()) == 25,
                        "a full screen")
        self.type("7")
        self.wait_until(lambda: self.shown_rows()[-1] == MENU + "7", "the 7 typed after the paste")
        self.assertEqual(self.shown_rows()[-5:], [MENU + "5", "", MENU + "5", "", MENU + "7"])
        self.assertNotIn("[Invalid character]", "\n".join(self.shown_rows()))
