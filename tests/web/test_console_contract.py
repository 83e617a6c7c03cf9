"""The console contract (tests/platform/console_contract.txt) on the web
page's console, in every engine: the console probe in the page, keys typed
into its terminal widget, the screen read from the widget's buffer, its
bell from the widget's bell event, the tones from the page's audio log.

The probe's site must be served already; CUBRIX_PROBE_URL says where
(scripts/test-web serves it beside the site). A line that an engine cannot
send is named in NOT_IN with why; every other line must pass.
"""

import os
import re
import sys
import time

from harness import CTRL_C, ENGINES, PROBE_URL, ROOT, EnginePageTest, Keys, engines, every_engine

sys.path.insert(0, os.path.join(ROOT, "tests", "platform"))
import console_contract  # noqa: E402

# The audio clock places every change exactly; a few milliseconds allow for
# its rounding to audio frames.
TONE_TOLERANCE_MS = 3
PROBE_START = "@1,1"

KEYS = {
    "Enter": Keys.ENTER,
    "Backspace": Keys.BACKSPACE,
    "Esc": Keys.ESCAPE,
    "Ctrl-C": CTRL_C,
    "Tab": Keys.TAB,
    "Left": Keys.ARROW_LEFT,
    "Right": Keys.ARROW_RIGHT,
    "Up": Keys.ARROW_UP,
    "Down": Keys.ARROW_DOWN,
    "Home": Keys.HOME,
    "End": Keys.END,
    "Insert": Keys.INSERT,
    "Delete": Keys.DELETE,
    "PageUp": Keys.PAGE_UP,
    "PageDown": Keys.PAGE_DOWN,
    "F1": Keys.F1,
    "F10": Keys.F10,
}


def on_no_page(why):
    return {engine: why for engine in ENGINES}


# {behaviour: {engine: why}}: the lines that an engine cannot send.
NOT_IN = {
    "end_of_input": on_no_page("a page's keyboard never ends, so no line can end its input"),
    "key_tab": on_no_page("on a page Tab moves the focus out of the screen, which the program, "
                          "ignoring Tab, never misses"),
}

COUNT_BELLS = """
window.contractBells = 0;
window.cubrix.terminal().onBell(() => { window.contractBells += 1; });
"""


def default_screen_size():
    """The PC screen's size as the platform names it once."""
    with open(os.path.join(ROOT, "platform", "pc_screen.h"), encoding="utf-8") as f:
        sizes = dict(re.findall(r"inline constexpr int (default_screen_\w+) = (\d+);", f.read()))
    return int(sizes["default_screen_columns"]), int(sizes["default_screen_rows"])


class ConsoleContractTest(EnginePageTest):
    """A fresh load of the probe's page for each line, in one browser."""

    def setUp(self):
        if self.browser.hung is not None:
            self.browser.quit()
            type(self).setUpClass()

    def row(self, number):
        rows = self.rows()
        return rows[number - 1] if rows else None

    def start(self):
        self.browser.open(PROBE_URL)
        self.wait_until(lambda: self.row(1) == PROBE_START and self.cursor() == (1, 2), "the probe's start")
        self.browser.run(COUNT_BELLS)

    def settle(self, condition):
        """Waits for condition, a while at most: the assertions then say
        what differs."""
        deadline = time.monotonic() + 5
        while not condition() and time.monotonic() < deadline:
            time.sleep(0.02)

    def run_line(self, line):
        self.start()
        for kind, text in line.sent:
            if kind == "typed":
                self.type(text)
            else:
                self.type(KEYS[text])
                time.sleep(0.1)

        def rows_hold():
            return all(self.row(r) == text for r, text in line.rows.items()) and (
                line.cursor is None or self.cursor() == line.cursor)

        self.settle(rows_hold)
        shown = "\n".join(self.rows()).rstrip()
        for r, text in sorted(line.rows.items()):
            self.assertEqual(self.row(r), text, "row %d; the screen shows:\n%s" % (r, shown))
        if line.cursor is not None:
            self.assertEqual(self.cursor(), line.cursor)
        self.assertEqual(self.browser.run("return window.contractBells"), 1 if line.bell else 0, "the widget's bell")
        log = self.audio_log()
        if line.tone is None:
            self.assertEqual(log, [])
        else:
            hertz, milliseconds = line.tone
            self.assertEqual([(e["event"], e["hertz"]) for e in log], [("start", hertz), ("stop", None)])
            self.assertAlmostEqual(log[1]["at"] - log[0]["at"], milliseconds, delta=TONE_TOLERANCE_MS)
        if line.exit_code is not None:
            self.wait_for_status("cubrix ended with status %d" % line.exit_code)

    def test_the_default_screen_is_the_pcs(self):
        self.start()
        size = self.browser.run("const t = window.cubrix.terminal(); return [t.cols, t.rows];")
        self.assertEqual(tuple(size), default_screen_size())


every_engine(ConsoleContractTest)


def add_line_tests():
    """A test of each line in each engine's class, but for the engines that
    NOT_IN names for it."""
    for engine in engines():
        tests = globals().get("ConsoleContractTest_" + engine)
        for line in console_contract.lines():
            if tests is not None and engine not in NOT_IN.get(line.behaviour, {}):
                setattr(tests, "test_" + line.behaviour, lambda self, line=line: self.run_line(line))


add_line_tests()
