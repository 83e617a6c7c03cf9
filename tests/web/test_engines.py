"""The web page in Chromium, Firefox and WebKit alike: a whole session typed
into the page, the mouse's buttons at the end of a run, the on-screen keys
and the font after a resize, read from the widget's screen."""

import time

from harness import (
    CONTINUE,
    CTRL_C,
    CTRL_C_ECHO,
    DICE_ROLL,
    ENTER,
    ESCAPE,
    FAREWELL,
    FIRST,
    LEFT,
    MENU,
    NOTICE,
    OPERATION,
    POINTER_12X,
    QUIT,
    RIGHT,
    SECOND,
    SIDES,
    TITLE,
    EnginePageTest,
    every_engine,
    trimmed,
)


@every_engine
class SessionTest(EnginePageTest):
    def test_a_whole_session_as_on_the_terminal(self):
        rows = [TITLE, "", MENU + "1"]

        # A roll.
        self.type("1\n")
        rows += ["", trimmed(SIDES)]
        self.wait_for_rows(rows)
        self.type("6\n")
        rows[-1] = SIDES + "6"
        self.wait_until(lambda: self.shown_rows()[-1] == trimmed(CONTINUE), "the continue question")
        shown = self.shown_rows()
        self.assertEqual(shown[len(rows)], DICE_ROLL)
        self.assertRegex(shown[len(rows) + 1], r"^[1-6]$")
        rows += shown[len(rows) : len(rows) + 2]

        # 7, 3, 6 giving 42.
        self.type("3\n", "7\n", "3\n", "6\n")
        rows += [CONTINUE + "3", "", FIRST + "7", OPERATION + "3", SECOND + "6", "42", "", trimmed(MENU)]
        self.wait_for_rows(rows)

        # 12x: the pointer under the x, the prompt two rows down.
        self.type("12x\n")
        rows[-1] = MENU + "12x"
        rows += [POINTER_12X, "", trimmed(MENU)]
        self.wait_for_rows(rows)
        self.assertEqual(self.rows()[len(rows) - 3].index("\u2518") + 1, 61)
        self.assertEqual(self.rows()[len(rows) - 3].index("[") + 1, 40)
        self.wait_for_cursor(len(MENU) + 1, len(rows))

        # Right Right recalls 12; Esc clears the line and answers 0.
        self.type(RIGHT, RIGHT)
        rows[-1] = MENU + "12"
        self.wait_for_rows(rows)
        self.wait_for_cursor(len(MENU) + 3, len(rows))
        self.type(ESCAPE)
        rows[-1] = trimmed(MENU)
        rows += ["", trimmed(MENU)]
        self.wait_for_rows(rows)
        self.wait_for_cursor(len(MENU) + 1, len(rows))

        # Ctrl-C: its echo, the notice, and the end with status 1 on a key.
        self.type("7", CTRL_C)
        rows[-1] = MENU + "7" + CTRL_C_ECHO
        rows += ["", NOTICE]
        self.wait_for_rows(rows)
        self.wait_for_cursor(len(NOTICE) + 1, len(rows))
        self.assertEqual(self.status(), "")
        self.type("x")
        self.wait_for_status("cubrix ended with status 1")
        self.screenshot("session-ended.png")

        # Keys typed after the end do nothing.
        self.type("5\n")
        time.sleep(0.3)
        self.assertEqual(self.shown_rows(), rows)
        self.assertEqual(self.status(), "cubrix ended with status 1")

        # Run again starts a fresh run; 4 and a key end it with status 0.
        self.assertTrue(self.shown("#run-again"))
        self.browser.click("#run-again")
        self.wait_for_rows([TITLE, "", trimmed(MENU)])
        self.wait_for_cursor(len(MENU) + 1, 3)
        self.assertEqual(self.status(), "")
        self.assertFalse(self.shown("#run-again"))
        self.type("4\n")
        self.wait_for_rows([TITLE, "", MENU + "4", "", FAREWELL, QUIT])
        self.type(LEFT)
        self.wait_for_status("cubrix ended with status 0")
        self.assertEqual(self.shown_rows(), [TITLE, "", MENU + "4", "", FAREWELL, QUIT])
        self.assertEqual(self.cursor(), (1, 7))
        self.screenshot("session-closed.png")


@every_engine
class MouseTest(EnginePageTest):
    def close_from_the_menu(self):
        self.type("4\n")
        self.wait_for_rows([TITLE, "", MENU + "4", "", FAREWELL, QUIT])

    def assert_waiting(self, why):
        time.sleep(0.5)
        self.assertEqual(self.status(), "", why)

    def test_any_held_button_keeps_the_close_waiting_until_released(self):
        for button in self.browser.buttons:
            with self.subTest(button=button):
                self.setUp()
                self.close_from_the_menu()
                self.browser.hold("#screen", button)
                self.type("x")
                self.assert_waiting("the run ended with button %d held" % button)
                self.browser.release(button)
                self.wait_for_status("cubrix ended with status 0")

    def test_after_ctrl_c_the_notice_waits_for_the_release(self):
        self.browser.hold("#screen")
        self.type(CTRL_C)
        self.wait_for_rows([TITLE, "", MENU + CTRL_C_ECHO])
        time.sleep(0.5)
        self.assertEqual(self.shown_rows(), [TITLE, "", MENU + CTRL_C_ECHO], "the notice came with a button held")
        self.browser.release()
        self.wait_for_rows([TITLE, "", MENU + CTRL_C_ECHO, "", NOTICE])

    def test_the_focus_leaving_the_page_lets_a_held_button_go(self):
        # A release outside the window never reaches the page; the window
        # losing the focus is all that the page learns of it.
        self.close_from_the_menu()
        self.browser.hold("#screen")
        self.type("x")
        self.assert_waiting("the run ended with the button held")
        self.browser.run("window.dispatchEvent(new FocusEvent('blur'))")
        self.wait_for_status("cubrix ended with status 0")
        self.browser.release()


@every_engine
class OnScreenKeyTest(EnginePageTest):
    def test_a_click_on_a_key_leaves_the_keyboard_in_the_screen(self):
        self.browser.click('#keys button[data-key="1"]')
        self.wait_for_rows([TITLE, "", MENU + "1"])
        self.assertEqual(self.browser.focused()["classes"], "xterm-helper-textarea")
        # Enter and a digit typed next go to the program, not to the key.
        self.browser.press(ENTER)
        self.wait_for_rows([TITLE, "", MENU + "1", "", trimmed(SIDES)])
        self.browser.press("6")
        self.wait_for_rows([TITLE, "", MENU + "1", "", SIDES + "6"])


@every_engine
class ResizeTest(EnginePageTest):
    # The widget's font size on each of the frames after the last resize.
    WATCH_FONT = """
    window.cubrixFontFrames = [];
    window.addEventListener('resize', () => {
      const sizes = [];
      window.cubrixFontFrames = sizes;
      function look() {
        sizes.push(window.cubrix.terminal().options.fontSize);
        if (sizes.length < 12) { requestAnimationFrame(look); }
      }
      requestAnimationFrame(look);
    });
    """

    # The frame after a resize from which on the font's size holds: in
    # Chromium the frame after the resize's own, whose animation frame
    # comes before the page's fit; the other engines within four frames.
    SETTLED_FROM = {"chromium": 1, "firefox": 4, "webkit": 4}

    def tearDown(self):
        self.browser.set_viewport(*self.size)
        super().tearDown()

    def test_the_font_settles_within_frames_of_a_resize(self):
        self.browser.run(self.WATCH_FONT)
        settled = self.SETTLED_FROM[self.engine]
        for width, height in ((640, 480), (1600, 1000), (1000, 700)):
            with self.subTest(size=(width, height)):
                self.browser.set_viewport(width, height)
                self.wait_until(lambda: len(self.browser.run("return window.cubrixFontFrames")) == 12, "12 frames")
                sizes = self.browser.run("return window.cubrixFontFrames")
                self.assertEqual(len(set(sizes[settled:])), 1,
                                 "the font's size on each frame after the resize: %r" % sizes)
