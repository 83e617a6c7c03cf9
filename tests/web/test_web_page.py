"""The web page's screen, keys, pointer, window and runs, in every engine:
typed into the page's terminal widget, its screen read from the widget's
own buffer, and, where only Chromium's DevTools can set them up, the
on-screen keys in its phone emulation, the renderer's CPU at rest, its
input method and the memory of replaced runs.

scripts/test-web runs these once on the served site and once more, in
Chromium, on cubrix.html from disk (CUBRIX_WEB_URL).
"""

import time

from harness import (
    BACKSPACE,
    CTRL_C,
    CTRL_C_ECHO,
    ENTER,
    FAREWELL,
    FIRST,
    MENU,
    NOTICE,
    OPERATION,
    QUIT,
    SECOND,
    SHIFT_TAB,
    SPACE,
    TAB,
    TITLE,
    EnginePageTest,
    Keys,
    every_engine,
    in_chromium_only,
    press_key_229,
    trimmed,
)


@every_engine
class SessionTest(EnginePageTest):
    def test_a_character_in_the_last_column_ends_the_line_as_blank(self):
        typed = "1" * (80 - len(MENU))
        self.type(typed)
        self.wait_for_rows([TITLE, "", MENU + typed, trimmed(MENU)])
        self.wait_for_cursor(len(MENU) + 1, 4)
        self.assertEqual(self.audio_log(), [])

    def test_other_keys_are_ignored_whole(self):
        self.type("1")
        self.type(Keys.ARROW_UP, Keys.ARROW_DOWN, Keys.HOME, Keys.END, Keys.INSERT, Keys.DELETE)
        self.type(Keys.PAGE_UP, Keys.PAGE_DOWN, Keys.TAB, Keys.F2, Keys.F12, Keys.CONTROL + Keys.ARROW_LEFT + Keys.NULL)
        self.type("2", Keys.CONTROL + "h" + Keys.NULL, "3")
        self.wait_for_rows([TITLE, "", MENU + "13"])
        self.wait_for_cursor(len(MENU) + 3, 3)

    def test_pasted_text_arrives_as_typed_keys(self):
        self.browser.run("window.cubrix.terminal().paste('2\\n7\\n3\\n6\\n')")
        self.wait_for_rows(
            [TITLE, "", MENU + "2", "", FIRST + "7", OPERATION + "3", SECOND + "6", "42", "", trimmed(MENU)]
        )

    def test_the_pointer_is_hidden_over_the_screen(self):
        over_screen = self.browser.run("return getComputedStyle(document.querySelector('.xterm-screen')).cursor")
        self.assertEqual(over_screen, "none")


@in_chromium_only("the CPU of Chromium's renderers alone is the page's; the other engines' page processes "
                  "draw the focused text area's caret")
class IdleTest(EnginePageTest):
    def test_the_page_uses_no_cpu_while_waiting_for_a_key(self):
        time.sleep(0.5)  # the font's size settles
        before = self.browser.page_cpu_seconds()
        time.sleep(2)
        used = self.browser.page_cpu_seconds() - before
        # A page that polls or lays itself out again and again takes a good
        # part of a core; a page at rest, the clock ticks of the look itself.
        self.assertLess(used, 0.1, "the page's renderer was busy while waiting for a key")


@every_engine
class BottomRowTest(EnginePageTest):
    """A screen of six rows, as an embedding page may ask for, so that the
    prompt soon stands on the bottom row."""

    query = "?columns=80&rows=6"

    def test_the_bottom_row_scrolls_and_the_line_goes_on(self):
        self.type("5\n", "5\n")
        self.wait_for_rows(["", MENU + "5", "", MENU + "5", "", trimmed(MENU)])
        self.wait_for_cursor(len(MENU) + 1, 6)
        typed = "1" * (80 - len(MENU))
        self.type(typed, "2")
        self.wait_for_rows([MENU + "5", "", MENU + "5", "", MENU + typed, "2"])
        self.wait_for_cursor(2, 6)
        # Still the same line: Backspace erases the 2 on the new row.
        self.type(BACKSPACE)
        self.wait_for_cursor(1, 6)
        self.wait_for_rows([MENU + "5", "", MENU + "5", "", MENU + typed])


@every_engine
class WindowSizeTest(EnginePageTest):
    FITS = """
    const screen = document.querySelector('.xterm-screen').getBoundingClientRect();
    return {fits: screen.left >= 0 && screen.right <= window.innerWidth && screen.bottom <= window.innerHeight,
            font: window.cubrix.terminal().options.fontSize};
    """

    def tearDown(self):
        self.browser.set_viewport(*self.size)
        super().tearDown()

    def test_the_font_follows_the_window_so_the_whole_screen_shows(self):
        self.browser.set_viewport(640, 480)
        self.wait_until(lambda: self.browser.run(self.FITS)["fits"], "the screen within 640 x 480")
        small = self.browser.run(self.FITS)["font"]
        self.browser.set_viewport(1600, 1000)
        self.wait_until(lambda: self.browser.run(self.FITS)["font"] > small, "a larger font")
        self.assertTrue(self.browser.run(self.FITS)["fits"])


@every_engine
class RunEndTest(EnginePageTest):
    CURSOR_CELLS = "return document.querySelectorAll('.xterm-rows .xterm-cursor').length"
    KEYS = """
    const row = document.getElementById('keys');
    const key = row.querySelector('button');
    const r = key.getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return {inert: row.inert, opacity: Number(getComputedStyle(row).opacity), hit: hit === key};
    """

    def test_the_finished_screen_ends_its_line_and_shows_no_cursor_nor_live_keys(self):
        self.assertEqual(self.browser.run(self.CURSOR_CELLS), 1)
        self.type(CTRL_C)
        rows = [TITLE, "", MENU + CTRL_C_ECHO, "", NOTICE]
        self.wait_for_rows(rows)
        self.type("x")
        self.wait_for_status("cubrix ended with status 1")
        # The line end that every other console gives at the end.
        self.wait_for_cursor(1, len(rows) + 1)
        self.assertEqual(self.shown_rows(), rows)
        self.wait_until(lambda: self.browser.run(self.CURSOR_CELLS) == 0, "the cursor hidden")
        keys = self.browser.run(self.KEYS)
        self.assertTrue(keys["inert"])
        self.assertLess(keys["opacity"], 0.7, "the finished run's keys look live")
        self.assertFalse(keys["hit"], "a tap still reaches the finished run's keys")
        # A new run brings them back.
        self.browser.click("#run-again")
        self.wait_for_rows([TITLE, "", trimmed(MENU)])
        self.assertEqual(self.browser.run(self.CURSOR_CELLS), 1)
        self.assertFalse(self.browser.run("return document.getElementById('keys').inert"))


@every_engine
class LargePasteTest(EnginePageTest):
    WATCH = """
    const term = window.cubrix.terminal();
    const decoder = new TextDecoder();
    const watch = {prompts: 0, longestFrame: 0, frames: 0, tail: ''};
    window.cubrixPasteWatch = watch;
    const write = term.write.bind(term);
    term.write = (bytes) => {
      const text = watch.tail + (typeof bytes === 'string' ? bytes : decoder.decode(bytes));
      watch.prompts += text.split(arguments[0]).length - 1;
      watch.tail = text.slice(-arguments[0].length + 1);
      write(bytes);
    };
    let last = performance.now();
    function frame(now) {
      watch.longestFrame = Math.max(watch.longestFrame, now - last);
      last = now;
      watch.frames += 1;
      if (!watch.done) { requestAnimationFrame(frame); }
    }
    requestAnimationFrame(frame);
    term.paste(arguments[1]);
    """

    def test_a_large_paste_keeps_the_page_responsive_and_loses_nothing(self):
        cycles = 50000  # "5" and Enter: the menu again, 100,000 characters
        self.browser.run(self.WATCH, MENU.rstrip(" ") + " ", "5\r" * cycles)
        self.wait_until(
            lambda: self.browser.run("return window.cubrixPasteWatch.prompts") >= cycles,
            "every pasted line's prompt",
            timeout=60,
        )
        watch = self.browser.run("const w = window.cubrixPasteWatch; w.done = true; return w")
        self.assertEqual(watch["prompts"], cycles)
        # A page frozen by the paste draws no frame for seconds.
        self.assertLess(watch["longestFrame"], 1000, watch)
        self.type("2\n")
        self.wait_until(lambda: self.shown_rows()[-1:] == [trimmed(FIRST)], "the calculator after the paste")


@every_engine
class AltKeyTest(EnginePageTest):
    def test_a_key_with_alt_held_is_ignored_whole(self):
        combinations = {"Alt-a": "a", "Alt-1": "1", "Alt-Enter": ENTER, "Alt-Backspace": BACKSPACE}
        for name, key in combinations.items():
            with self.subTest(name):
                self.setUp()
                self.type("1", Keys.ALT + key + Keys.NULL, "2")
                self.wait_until(lambda: self.shown_rows()[-1].endswith("2"), "the 2 typed after it")
                time.sleep(0.2)
                self.assertEqual(self.shown_rows(), [TITLE, "", MENU + "12"])
                self.assertEqual(self.cursor(), (len(MENU) + 3, 3))
                self.assertEqual(self.audio_log(), [])


@every_engine
class KeyboardFocusTest(EnginePageTest):
    """Keys pressed in whichever element has the focus, as a keyboard types
    them: no element is named or focused by the driver."""

    def focused(self):
        focused = self.browser.focused()
        return "screen" if focused["classes"] == "xterm-helper-textarea" else focused["id"]

    def test_tab_leaves_the_screen_for_the_sound_toggle_and_comes_back(self):
        self.assertEqual(self.focused(), "screen")
        self.browser.press(TAB)
        self.assertEqual(self.focused(), "mute")
        self.browser.press(SPACE)
        self.wait_until(lambda: self.attribute("#mute", "aria-pressed") == "true", "the sound switched off")
        self.assertEqual(self.text_of("#mute"), "Sound: off")
        self.browser.press(SHIFT_TAB)
        self.assertEqual(self.focused(), "screen")
        self.browser.press("5")
        self.wait_for_rows([TITLE, "", MENU + "5"])
        # Tab reached the program as no key.
        self.browser.press(ENTER)
        self.wait_for_rows([TITLE, "", MENU + "5", "", trimmed(MENU)])

    def test_the_page_says_that_tab_leaves_the_screen(self):
        self.assertIn("Tab and Shift-Tab move out of the screen", self.text_of("#hint"))

    def test_at_the_end_the_focus_is_on_run_again_and_enter_starts_a_new_run(self):
        self.browser.press("4", ENTER)
        self.wait_for_rows([TITLE, "", MENU + "4", "", FAREWELL, QUIT])
        # The Enter that ends the run does not press "Run again" as well.
        self.browser.press(ENTER)
        self.wait_for_status("cubrix ended with status 0")
        self.wait_until(lambda: self.focused() == "run-again", "the focus on Run again")
        time.sleep(0.3)
        self.assertEqual(self.status(), "cubrix ended with status 0")
        self.browser.press(ENTER)
        self.wait_for_rows([TITLE, "", trimmed(MENU)])
        self.assertEqual(self.status(), "")
        self.assertEqual(self.focused(), "screen")
        self.browser.press("2")
        self.wait_for_rows([TITLE, "", MENU + "2"])


@every_engine
class AccessibilityTest(EnginePageTest):
    not_in = {"firefox": "puppeteer's Firefox over WebDriver BiDi computes no element's accessible name"}
    KEY_NAMES = "return [...document.querySelectorAll('#keys button')].map((b) => [b.dataset.key, b.textContent])"

    def accessible_names(self):
        """Each on-screen key's data-key and its name, as the browser's
        accessibility tree computes it."""
        buttons = self.browser.driver.find_elements("css selector", "#keys button")
        return [(button.get_attribute("data-key"), button.accessible_name) for button in buttons]

    def test_the_page_has_a_language_a_title_labels_and_the_screen_reader_mode(self):
        self.assertEqual(self.browser.run("return document.documentElement.lang"), "en")
        self.assertEqual(self.browser.run("return document.title"), "cubrix")
        self.assertTrue(self.attribute("#screen", "aria-label"))
        for key, name in self.accessible_names():
            self.assertTrue(name, key)
        self.assertTrue(self.browser.run("return window.cubrix.terminal().options.screenReaderMode"))
        # The screen reader's rows hold the screen's text.
        self.wait_until(
            lambda: MENU.strip() in self.text_of(".xterm-accessibility-tree"),
            "the prompt in the screen reader's rows",
        )

    def test_each_on_screen_key_is_named_by_its_label_first(self):
        labels = dict(self.browser.run(self.KEY_NAMES))
        names = dict(self.accessible_names())
        for key, name in names.items():
            with self.subTest(key):
                self.assertTrue(name.startswith(labels[key]), name)
        self.assertEqual(names["Backspace"], "\u232b Backspace")
        self.assertEqual(names["Left"], "\u2190 Left")


@in_chromium_only("only Chromium's phone emulation gives a page a phone's touch screen and pixel ratio")
class PhoneTest(EnginePageTest):
    phone = True

    def press(self, *names):
        for name in names:
            self.browser.click('#keys button[data-key="%s"]' % name)

    def test_the_whole_screen_fits_a_phone(self):
        width, right = self.browser.run(
            "return [window.innerWidth, document.querySelector('.xterm-screen').getBoundingClientRect().right]"
        )
        self.assertEqual(width, 390)
        self.assertLessEqual(right, width)

    def test_the_on_screen_keys_alone_drive_a_calculation(self):
        self.press("2", "Enter", "7", "Enter", "3", "Enter")
        self.wait_for_rows([TITLE, "", MENU + "2", "", FIRST + "7", OPERATION + "3", trimmed(SECOND)])
        # Editing keys as well: -1, erased, then 6.
        self.press("Minus", "1", "Backspace", "Left", "6", "Enter")
        self.wait_for_rows(
            [TITLE, "", MENU + "2", "", FIRST + "7", OPERATION + "3", SECOND + "6", "42", "", trimmed(MENU)]
        )
        self.press("1", "2", "Enter", "Right", "Right")
        self.wait_until(lambda: self.shown_rows()[-1] == MENU + "12", "12 recalled")
        self.press("Esc", "Ctrl-C")
        self.wait_until(lambda: self.shown_rows()[-1] == NOTICE, "the notice")
        self.press("0")
        self.wait_for_status("cubrix ended with status 1")
        self.screenshot("phone.png")

    def test_a_tap_on_the_screen_brings_up_the_keyboard(self):
        self.browser.click("#keys")
        self.browser.click("#screen")
        self.assertEqual(self.browser.focused()["classes"], "xterm-helper-textarea")


@in_chromium_only("only Chromium's device emulation sets a viewport's pixel ratio and touch")
class ViewportTest(EnginePageTest):
    """The page in Chromium's device emulation, at the sizes of a laptop and
    of a phone; the measures are those of what shows in the viewport."""

    MEASURES = """
    const box = (element) => {
      if (element === null) { return {shown: false}; }
      const r = element.getBoundingClientRect();
      return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height,
              shown: r.width > 0 && r.height > 0 && getComputedStyle(element).visibility !== 'hidden'};
    };
    const keys = [...document.querySelectorAll('#keys button')].map(box);
    return {width: window.innerWidth, height: window.innerHeight,
            scrollWidth: document.documentElement.scrollWidth, scrollHeight: document.documentElement.scrollHeight,
            screen: box(document.querySelector('.xterm-screen')), keys: keys,
            status: box(document.getElementById('status')), runAgain: box(document.getElementById('run-again')),
            mute: box(document.getElementById('mute')), turnHint: box(document.getElementById('turn-hint'))};
    """

    def tearDown(self):
        self.browser.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        super().tearDown()

    def load_at(self, width, height, phone):
        self.browser.driver.execute_cdp_cmd(
            "Emulation.setDeviceMetricsOverride",
            {"width": width, "height": height, "deviceScaleFactor": 3 if phone else 1, "mobile": phone},
        )
        self.browser.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": phone})
        self.setUp()

    def measures(self):
        return self.browser.run(self.MEASURES)

    def assert_in_view(self, m, what):
        box = m[what] if isinstance(what, str) else what
        self.assertTrue(box["shown"], "%s is not shown" % (what,))
        self.assertGreaterEqual(box["left"], 0, what)
        self.assertGreaterEqual(box["top"], 0, what)
        self.assertLessEqual(box["right"], m["width"], what)
        self.assertLessEqual(box["bottom"], m["height"], what)

    def assert_nothing_scrolls(self, m):
        self.assertLessEqual(m["scrollHeight"], m["height"], "the page scrolls down")
        self.assertLessEqual(m["scrollWidth"], m["width"], "the page scrolls sideways")

    def end_the_run(self):
        self.type(CTRL_C)
        self.wait_until(lambda: self.shown_rows()[-1:] == [NOTICE], "the notice")
        self.type("x")
        self.wait_for_status("cubrix ended with status 1")

    def test_a_phone_held_sideways_shows_80_columns_across_with_every_row_and_the_keys(self):
        self.load_at(844, 390, phone=True)
        m = self.measures()
        self.assertGreaterEqual(m["screen"]["width"] / 80, 9.5, "the cells are too narrow to read")
        self.assert_in_view(m, "screen")
        for key in m["keys"]:
            self.assert_in_view(m, key)
        self.assert_in_view(m, "mute")
        self.assertFalse(m["turnHint"]["shown"])
        self.assert_nothing_scrolls(m)
        self.end_the_run()
        m = self.measures()
        self.assert_in_view(m, "status")
        self.assert_in_view(m, "runAgain")
        self.assert_in_view(m, "screen")
        self.assert_nothing_scrolls(m)
        self.screenshot("phone-sideways.png")

    def test_a_phone_held_upright_fills_the_width_and_says_to_turn_it(self):
        self.load_at(390, 844, phone=True)
        m = self.measures()
        self.assertTrue(m["turnHint"]["shown"])
        self.assertIn("Turn the phone for a larger screen", self.text_of("#turn-hint"))
        self.assertGreaterEqual(m["screen"]["width"], 0.95 * m["width"])
        self.assert_in_view(m, "screen")
        self.assert_nothing_scrolls(m)

    def test_at_laptop_sizes_nothing_needs_scrolling_at_any_point_of_a_run(self):
        for width, height in ((1280, 800), (1366, 768)):
            with self.subTest(size="%dx%d" % (width, height)):
                self.load_at(width, height, phone=False)
                self.assert_nothing_scrolls(self.measures())
                # A screen full of rows, scrolling on the widget's bottom row.
                self.type("5\n" * 14)
                self.wait_until(lambda: self.shown_rows()[-1:] == [trimmed(MENU)] and len(self.shown_rows()) == 25,
                                "a full screen")
                m = self.measures()
                self.assert_in_view(m, "screen")
                self.assert_nothing_scrolls(m)
                self.end_the_run()
                m = self.measures()
                for part in ("screen", "status", "runAgain", "mute"):
                    self.assert_in_view(m, part)
                self.assert_nothing_scrolls(m)


@in_chromium_only("only Chromium's DevTools count a page's nodes and listeners after a collection of garbage")
class RunAgainMemoryTest(EnginePageTest):
    """Runs replaced one after another leave nothing behind. The runs are
    typed and replaced from the keyboard, so that the driver holds no
    reference to any run's elements (it would keep them alive itself)."""

    IN_THE_DOCUMENT = """
    const walker = document.createTreeWalker(document, NodeFilter.SHOW_ALL);
    let count = 1;
    while (walker.nextNode()) { count += 1; }
    return count;
    """

    def detached(self):
        """The nodes alive after a collection of garbage that are not in the
        document, and the event listeners."""
        time.sleep(0.3)  # the screen reader's rows follow the screen
        for _ in range(3):
            self.browser.driver.execute_cdp_cmd("HeapProfiler.collectGarbage", {})
        counters = self.browser.driver.execute_cdp_cmd("Memory.getDOMCounters", {})
        return counters["nodes"] - self.browser.run(self.IN_THE_DOCUMENT), counters["jsEventListeners"]

    def run_and_replace(self):
        self.browser.press("4", ENTER)
        self.wait_until(lambda: self.shown_rows()[-1:] == [QUIT], "the close")
        self.browser.press("x")
        self.wait_until(lambda: self.browser.focused()["id"] == "run-again", "the focus on Run again")
        self.browser.press(ENTER)
        self.wait_for_rows([TITLE, "", trimmed(MENU)])

    def test_a_replaced_run_leaves_no_nodes_or_listeners(self):
        self.run_and_replace()
        before = self.detached()
        for _ in range(5):
            self.run_and_replace()
        self.assertEqual(self.detached(), before)

    def test_a_replaced_runs_text_area_held_from_outside_keeps_no_listener(self):
        # Here the driver holds each run's text area, as an assistive tool
        # may: it keeps the elements, but no listener, nor the run behind it.
        self.run_and_replace()
        _, before = self.detached()
        for _ in range(3):
            self.type("4\n")
            self.wait_until(lambda: self.shown_rows()[-1:] == [QUIT], "the close")
            self.type("x")
            self.wait_for_status("cubrix ended with status 0")
            self.browser.click("#run-again")
            self.wait_for_rows([TITLE, "", trimmed(MENU)])
        _, after = self.detached()
        self.assertEqual(after, before)


@in_chromium_only("only Chromium's DevTools insert text and send a phone keyboard's key press of code 229")
class TypedTextTest(EnginePageTest):
    """Text that reaches the page with no key press the widget takes:
    dictation and input methods insert it, phone keyboards send a key press
    of code 229 and then the text."""

    def insert_text(self, text):
        self.browser.driver.execute_cdp_cmd("Input.insertText", {"text": text})

    def key_229(self, event_type):
        press_key_229(self.browser.driver, event_type)

    def test_inserted_text_and_a_phone_keyboards_text_are_typed(self):
        self.type("1")
        self.wait_for_rows([TITLE, "", MENU + "1"])
        self.insert_text("5")
        self.wait_for_rows([TITLE, "", MENU + "15"])
        self.key_229("rawKeyDown")
        self.insert_text("7")
        self.key_229("keyUp")
        self.wait_for_rows([TITLE, "", MENU + "157"])
        # A key typed afterwards arrives once: no key press is sent twice.
        self.type("2")
        self.wait_for_rows([TITLE, "", MENU + "1572"])
        # A phone keyboard's erase key, and its Enter.
        self.key_229("rawKeyDown")
        self.browser.run("document.execCommand('delete')")
        self.key_229("keyUp")
        self.wait_for_rows([TITLE, "", MENU + "157"])
        self.assertTrue(self.browser.run("return window.cubrix.terminal().options.screenReaderMode"))

    def test_the_house_sign_is_ignored_as_other_characters_outside_ascii(self):
        # The code page shows code 127 as the house sign; typed, it is no key.
        self.type("1")
        self.browser.run("window.cubrix.terminal().paste('\u2302')")
        self.insert_text("\u2302")
        self.type("\u20ac2")
        self.wait_for_rows([TITLE, "", MENU + "12"])
        self.wait_for_cursor(len(MENU) + 3, 3)
