"""The console contract (tests/platform/console_contract.txt) on the web
page's console, in headless Chromium: the console probe in the page, keys
typed into its terminal widget, the screen read from the widget's buffer,
its bell from the widget's bell event, the tones from the page's audio log.

The probe's site must be served already; CUBRIX_PROBE_URL says where
(scripts/test-web serves it beside the site).
"""

import os
import re
import sys
import time
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from test_web_page import READ_SCREEN, make_driver

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "platform"))
import console_contract  # noqa: E402

URL = os.environ.get("CUBRIX_PROBE_URL", "http://127.0.0.1:8000/probe-site/")
WAIT_S = 5
# The audio clock places every change exactly; a few milliseconds allow for
# its rounding to audio frames.
TONE_TOLERANCE_MS = 3

KEYS = {
    "Enter": Keys.ENTER,
    "Backspace": Keys.BACKSPACE,
    "Esc": Keys.ESCAPE,
    "Ctrl-C": Keys.CONTROL + "c" + Keys.NULL,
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

COUNT_BELLS = """
window.contractBells = 0;
window.cubrix.terminal().onBell(() => { window.contractBells += 1; });
"""


def default_screen_size():
    """The PC screen's size as the platform names it once."""
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "platform", "pc_screen.h")
    with open(header, encoding="utf-8") as f:
        sizes = dict(re.findall(r"inline constexpr int (default_screen_\w+) = (\d+);", f.read()))
    return int(sizes["default_screen_columns"]), int(sizes["default_screen_rows"])


class ConsoleContractTest(unittest.TestCase):
    """A fresh load of the probe's page for each line, in one browser."""

    @classmethod
    def setUpClass(cls):
        cls.driver = make_driver()

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()

    def screen(self):
        return self.driver.execute_script(READ_SCREEN)

    def row(self, number):
        screen = self.screen()
        return screen["rows"][number - 1].rstrip(" ") if screen else None

    def cursor(self):
        screen = self.screen()
        return (screen["column"], screen["row"]) if screen else None

    def shown(self):
        screen = self.screen()
        return "\n".join(row.rstrip(" ") for row in screen["rows"]).rstrip() if screen else "(no widget)"

    def wait_until(self, condition, timeout=WAIT_S):
        deadline = time.monotonic() + timeout
        while not condition():
            if time.monotonic() > deadline:
                return False
            time.sleep(0.02)
        return True

    def type(self, *keys):
        self.driver.find_element(By.CSS_SELECTOR, ".xterm-helper-textarea").send_keys(*keys)

    def start(self):
        self.driver.get(URL)
        started = self.wait_until(lambda: self.row(1) == "@1,1" and self.cursor() == (1, 2))
        self.assertTrue(started, "the probe never started; the screen shows:\n" + self.shown())
        self.driver.execute_script(COUNT_BELLS)

    def run_line(self, line):
        if line.ends_input():
            self.skipTest("a page's keyboard never ends, so no line can end its input")
        if ("key", "Tab") in line.sent:
            self.skipTest("on a page Tab moves the focus out of the screen, which the program, ignoring Tab, never misses")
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

        self.wait_until(rows_hold)
        for r, text in sorted(line.rows.items()):
            self.assertEqual(self.row(r), text, "row %d; the screen shows:\n%s" % (r, self.shown()))
        if line.cursor is not None:
            self.assertEqual(self.cursor(), line.cursor)
        bells = self.driver.execute_script("return window.contractBells")
        self.assertEqual(bells, 1 if line.bell else 0, "the widget's bell")
        log = self.driver.execute_script("return window.cubrix.audioLog")
        if line.tone is None:
            self.assertEqual(log, [])
        else:
            hertz, milliseconds = line.tone
            self.assertEqual([(e["event"], e["hertz"]) for e in log], [("start", hertz), ("stop", None)])
            self.assertAlmostEqual(log[1]["at"] - log[0]["at"], milliseconds, delta=TONE_TOLERANCE_MS)
        if line.exit_code is not None:
            status = "cubrix ended with status %d" % line.exit_code
            shown = self.wait_until(lambda: self.driver.find_element(By.ID, "status").text == status)
            self.assertTrue(shown, "the page never showed %r" % status)

    def test_the_default_screen_is_the_pcs(self):
        self.start()
        size = self.driver.execute_script("const t = window.cubrix.terminal(); return [t.cols, t.rows];")
        self.assertEqual(tuple(size), default_screen_size())


def add_line_tests():
    for line in console_contract.lines():
        setattr(ConsoleContractTest, "test_" + line.behaviour, lambda self, line=line: self.run_line(line))


add_line_tests()

if __name__ == "__main__":
    unittest.main()
