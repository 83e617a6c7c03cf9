"""A test class for the web page in every engine: the page loaded fresh for
each test in one browser per class, and what the tests read (the screen
from the widget's buffer, the status, the focus) and do (type, click, hold
a button).

    @every_engine
    class SessionTest(EnginePageTest):
        def test_...(self):
            self.type("12x\\n")
            self.wait_for_rows([...])

every_engine makes one unittest class per engine (SessionTest_chromium,
SessionTest_firefox, SessionTest_webkit) out of the mixin it is given, but
for the engines that its not_in names, each with why it cannot set up
what the tests need;
CUBRIX_WEB_URL says where the site is served, CUBRIX_WEB_OUTPUT where
screenshots go. A test whose engine hung fails saying what it was doing,
and the next test gets a fresh browser.
"""

import os
import sys
import time
import unittest

import browsers
from test_web_page import MENU, TITLE, trimmed

URL = os.environ.get("CUBRIX_WEB_URL", "http://127.0.0.1:8000/")
OUTPUT = os.environ.get("CUBRIX_WEB_OUTPUT", "build/web/test-output")
WAIT_S = 5


def every_engine(mixin):
    """One TestCase per engine out of mixin, in the module that defines it,
    but for those in its not_in."""
    module = sys.modules[mixin.__module__]
    for engine in browsers.engines():
        if engine in mixin.not_in:
            continue
        name = "%s_%s" % (mixin.__name__, engine)
        setattr(module, name, type(name, (mixin, unittest.TestCase), {"engine": engine, "__module__": mixin.__module__}))
    return mixin


class EnginePageTest:
    engine = None
    # {engine: why}: the engines that cannot set up what the tests need.
    not_in = {}
    phone = False
    sound_before_a_gesture = True
    size = (1280, 900)
    query = ""

    @classmethod
    def setUpClass(cls):
        cls.browser = browsers.open_browser(cls.engine, cls.phone, cls.sound_before_a_gesture, cls.size)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()

    def setUp(self):
        if self.browser.hung is not None:
            self.browser.quit()
            type(self).setUpClass()
        self.browser.open(URL + self.query)
        self.wait_for_rows([TITLE, "", trimmed(MENU)])
        self.wait_for_cursor(len(MENU) + 1, 3)

    def tearDown(self):
        if self.browser.hung is not None:
            return  # the test has failed with what the engine was doing
        # The mute toggle's choice stays with the test that made it.
        self.browser.run("window.localStorage.clear()")
        self.assertEqual(self.browser.errors(), [], "errors in the browser's console")

    # --- What the user sees --------------------------------------------------

    def rows(self):
        """The screen's rows; a row's trailing blanks are not shown."""
        return [trimmed(row) for row in self.browser.screen()["rows"]]

    def shown_rows(self):
        """The rows down to the last one that is not blank."""
        rows = self.rows()
        while rows and rows[-1] == "":
            rows.pop()
        return rows

    def cursor(self):
        screen = self.browser.screen()
        return (screen["column"], screen["row"])

    def status(self):
        return self.browser.run("return document.getElementById('status').textContent")

    def shown(self, selector):
        """Whether the element takes room on the page (not hidden)."""
        return self.browser.run(
            "const e = document.querySelector(arguments[0]);"
            "return e !== null && !e.hidden && e.getClientRects().length > 0",
            selector,
        )

    def wait_until(self, condition, what, timeout=WAIT_S):
        deadline = time.monotonic() + timeout
        while True:
            if condition():
                return
            if time.monotonic() > deadline:
                self.fail("%s never came in %s; the screen shows:\n%s" % (what, self.engine, "\n".join(self.rows())))
            time.sleep(0.02)

    def wait_for_rows(self, expected):
        self.wait_until(lambda: self.shown_rows() == expected, "the rows %r" % (expected,))

    def wait_for_cursor(self, column, row):
        self.wait_until(lambda: self.cursor() == (column, row), "the cursor at column %d, row %d" % (column, row))

    def wait_for_status(self, text):
        self.wait_until(lambda: self.status() == text, "the status %r" % text)

    # --- What the user does --------------------------------------------------

    def type(self, *keys):
        self.browser.type(*keys)

    def screenshot(self, name):
        os.makedirs(OUTPUT, exist_ok=True)
        self.browser.screenshot(os.path.join(OUTPUT, "%s-%s" % (self.engine, name)))
