"""The page where its room is small: a phone held sideways with its
keyboard up, a page zoomed in to 400 %, a touch tablet. What is read is
what a player sees: the boxes of the screen's rows and of the keys inside
the viewport and the screen's room, and the cells' width."""

from harness import MENU, TITLE, EnginePageTest, every_engine, in_chromium_only, trimmed

# The cells of a phone held sideways, as wide as they are read.
READABLE_CELL = 9.5

# What shows: the viewport, the screen's room (which hides what overflows
# it), the screen, the rows at and above the cursor's, and the keys.
MEASURES = """
const box = (element) => {
  const r = element.getBoundingClientRect();
  return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height};
};
const term = window.cubrix.terminal();
const rows = [...document.querySelectorAll('.xterm-rows > div')];
const cursor = term.buffer.active.cursorY;
return {width: window.innerWidth, height: window.innerHeight,
        scrollWidth: document.documentElement.scrollWidth, scrollHeight: document.documentElement.scrollHeight,
        room: box(document.getElementById('screen-area')), screen: box(document.querySelector('.xterm-screen')),
        rows: rows.slice(Math.max(0, cursor - arguments[0]), cursor + 1).map(box),
        keys: [...document.querySelectorAll('#keys button')].map(box), mute: box(document.getElementById('mute'))};
"""


class SmallRoomTest(EnginePageTest):
    def tearDown(self):
        self.browser.set_viewport(*self.size)
        super().tearDown()

    def measures(self, rows_above=0):
        return self.browser.run(MEASURES, rows_above)

    @staticmethod
    def inside(box, frame):
        """Whether the box is inside the frame, to half a pixel."""
        return (box["left"] >= frame["left"] - 0.5 and box["top"] >= frame["top"] - 0.5
                and box["right"] <= frame["right"] + 0.5 and box["bottom"] <= frame["bottom"] + 0.5)

    def assert_inside(self, box, frame, what):
        self.assertTrue(self.inside(box, frame), "%s: %r is not inside %r" % (what, box, frame))

    def assert_shown(self, m, box, what):
        """The box is inside the viewport."""
        self.assertGreater(box["width"] * box["height"], 0, "%s is not shown" % what)
        self.assert_inside(box, {"left": 0, "top": 0, "right": m["width"], "bottom": m["height"]}, what)

    def assert_nothing_scrolls(self, m):
        self.assertLessEqual(m["scrollHeight"], m["height"], "the page scrolls down")
        self.assertLessEqual(m["scrollWidth"], m["width"], "the page scrolls sideways")

    def assert_keys_shown(self, m):
        view = {"left": 0, "top": 0, "right": m["width"], "bottom": m["height"]}
        cut = [i for i, key in enumerate(m["keys"]) if not self.inside(key, view)]
        self.assertEqual(cut, [], "%d of the %d keys are cut off: %r" % (len(cut), len(m["keys"]), m["keys"]))
        self.assert_shown(m, m["mute"], "the Sound button")


@every_engine
class KeyboardUpTest(SmallRoomTest):
    """A phone held sideways, 844 x 390, whose keyboard comes up and leaves
    the page 170 px."""

    ROWS_ABOVE = 2

    def assert_cursor_rows_shown(self, m):
        for i, row in enumerate(m["rows"]):
            above = len(m["rows"]) - 1 - i
            what = "the row %d above the cursor's" % above if above else "the cursor's row"
            self.assert_inside(row, m["room"], what + " is out of the screen's room")
            self.assert_shown(m, row, what)

    def assert_readable_with_the_cursor_shown(self):
        m = self.measures(self.ROWS_ABOVE)
        self.assertGreaterEqual(m["screen"]["width"] / 80, READABLE_CELL, "the cells are too narrow to read")
        self.assertGreaterEqual(len(m["rows"]), 1)
        self.assert_cursor_rows_shown(m)
        self.assert_keys_shown(m)
        self.assert_nothing_scrolls(m)
        return m

    def assert_whole_screen(self):
        m = self.measures()
        self.assert_inside(m["screen"], m["room"], "the screen overflows its room")
        self.assert_shown(m, m["screen"], "the whole screen")
        self.assert_keys_shown(m)
        self.assert_nothing_scrolls(m)
        return m

    def test_with_the_keyboard_up_the_cells_stay_readable_and_the_cursor_shows(self):
        self.browser.set_viewport(844, 390)
        whole = self.assert_whole_screen()
        self.browser.set_viewport(844, 170)
        self.wait_until(lambda: self.measures()["room"]["height"] < whole["room"]["height"], "the smaller room")
        self.assert_readable_with_the_cursor_shown()
        # Rows typed down the screen: the cursor's row stays in view.
        self.type("5\n" * 6)
        self.wait_until(lambda: self.shown_rows()[12:] == [MENU + "5", "", trimmed(MENU)], "six menus more")
        m = self.assert_readable_with_the_cursor_shown()
        self.assertEqual(len(m["rows"]), self.ROWS_ABOVE + 1)
        self.screenshot("keyboard-up.png")
        # The keyboard goes: all 25 rows come back.
        self.browser.set_viewport(844, 390)
        self.wait_until(lambda: self.measures()["room"]["height"] >= whole["room"]["height"], "the whole room")
        m = self.assert_whole_screen()
        self.assertEqual(m["screen"]["height"], whole["screen"]["height"])
        self.assertEqual(self.shown_rows()[:3], [TITLE, "", MENU + "5"])


@every_engine
class ZoomTest(SmallRoomTest):
    """A page zoomed in to 400 %: a viewport of a quarter of the window's
    CSS pixels. 480 x 270 is a 1920 x 1080 window's; 320 x 225 a 1280 x 900
    one's, which WebKit cannot show (its window is at least 447 px wide)."""

    SIZES = {"chromium": ((480, 270), (320, 225)), "firefox": ((480, 270), (320, 225)), "webkit": ((480, 270),)}

    def test_at_400_percent_every_key_shows_in_rows(self):
        for width, height in self.SIZES[self.engine]:
            with self.subTest(size=(width, height)):
                self.browser.set_viewport(width, height)
                m = self.measures()
                self.assert_keys_shown(m)
                self.assertGreater(len({round(key["top"]) for key in m["keys"]}), 1, "the keys are in one row")
                self.assert_nothing_scrolls(m)
                self.assert_shown(m, self.measures(0)["rows"][0], "the cursor's row")


@in_chromium_only("only Chromium's DevTools make a page's pointer a touch screen's")
class TouchTabletTest(SmallRoomTest):
    """A tablet with only its touch screen, in Chromium's device emulation:
    Firefox's and WebKit's drivers cannot make a page's pointer a touch
    screen's."""

    POINTER = "return [matchMedia('(hover: none)').matches, matchMedia('(pointer: coarse)').matches]"

    def tearDown(self):
        self.browser.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        self.browser.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
        super().tearDown()

    def hint_shown(self):
        return self.shown("#tab-hint")

    def test_the_tab_hint_shows_only_with_a_keyboard(self):
        self.assertTrue(self.hint_shown(), "no Tab hint with a keyboard and a mouse")
        for width, height in ((1180, 820), (820, 1180)):
            with self.subTest(size=(width, height)):
                self.browser.driver.execute_cdp_cmd(
                    "Emulation.setDeviceMetricsOverride",
                    {"width": width, "height": height, "deviceScaleFactor": 2, "mobile": True},
                )
                self.browser.driver.execute_cdp_cmd(
                    "Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5}
                )
                self.setUp()
                self.assertEqual(self.browser.run(self.POINTER), [True, True], "the emulation made no touch screen")
                self.assertFalse(self.hint_shown(), "the Tab hint shows on a touch tablet")

