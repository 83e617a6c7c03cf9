"""The web tests' one harness: the engines (through browsers.py), where the
site is, the program's texts, and a test class for the page in every
engine, loaded fresh for each test in one browser per class, with what the
tests read (the screen from the widget's buffer, the status, the focus)
and do (type, click, hold a button).

    @every_engine
    class SessionTest(EnginePageTest):
        def test_...(self):
            self.type("12x\\n")
            self.wait_for_rows([...])

every_engine makes one unittest class per engine (SessionTest_chromium,
SessionTest_firefox, SessionTest_webkit) out of the mixin it is given, but
for the engines that its not_in names, each with why it cannot set up
what the tests need; in_chromium_only(why) marks a class that needs what
only Chromium's DevTools give (its phone emulation, its renderer's CPU,
its input method, its CPU throttling). A test whose engine hung fails
saying what it was doing, and the next test gets a fresh browser.

CUBRIX_WEB_URL says where the site is served (scripts/test-web serves it
on a free port of 127.0.0.1; a file:// address of cubrix.html runs the
same tests on the page from disk), CUBRIX_PROBE_URL where the probe's
site is, CUBRIX_WEB_BUILD the web build's folder (default build/web of the
repository), CUBRIX_SINGLE_PAGE the one-file page (default its
cubrix.html), CUBRIX_WEB_OUTPUT where screenshots go (default
build/web/test-output of the repository).
"""

import os
import re
import socket
import subprocess
import sys
import time
import unittest

import browsers
from browsers import ENGINES, engines, open_browser

# The keys, as WebDriver's key strings in every engine; "\n" is Enter.
Keys = browsers.Keys
ALT, BACKSPACE, CTRL_C, ENTER, ESCAPE = browsers.ALT, browsers.BACKSPACE, browsers.CTRL_C, browsers.ENTER, browsers.ESCAPE
LEFT, RIGHT, SHIFT_TAB, SPACE, TAB = browsers.LEFT, browsers.RIGHT, browsers.SHIFT_TAB, browsers.SPACE, browsers.TAB

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
BUILD = os.path.abspath(os.environ.get("CUBRIX_WEB_BUILD", os.path.join(ROOT, "build", "web")))
SITE = os.path.join(BUILD, "site")
PROBE_SITE = os.path.join(BUILD, "probe-site")
SINGLE_PAGE = os.path.abspath(os.environ.get("CUBRIX_SINGLE_PAGE", os.path.join(BUILD, "cubrix.html")))
URL = os.environ.get("CUBRIX_WEB_URL", "http://127.0.0.1:8000/")
PROBE_URL = os.environ.get("CUBRIX_PROBE_URL", "http://127.0.0.1:8000/probe-site/")
OUTPUT = os.path.abspath(os.environ.get("CUBRIX_WEB_OUTPUT", os.path.join(ROOT, "build", "web", "test-output")))
WAIT_S = 5


# --- The program's texts --------------------------------------------------------

def program_texts():
    """The program's texts as the other tests expect them, from the one
    header that holds them (plain literals, without escapes)."""
    header = os.path.join(ROOT, "tests", "support", "program_texts.h")
    with open(header, encoding="utf-8") as f:
        return dict(re.findall(r'^inline const std::string (\w+) = "([^"\\]*)";$', f.read(), re.MULTILINE))


TEXTS = program_texts()
TITLE = TEXTS["program_title"]
MENU = TEXTS["menu_prompt"]
SIDES = TEXTS["sides_prompt"]
DICE_ROLL = TEXTS["dice_roll_heading"]
CONTINUE = TEXTS["continue_prompt"]
FIRST = TEXTS["first_number_prompt"]
OPERATION = TEXTS["operation_prompt"]
SECOND = TEXTS["second_number_prompt"]
FAREWELL = TEXTS["farewell_thanks"]
QUIT = TEXTS["quit_prompt"]
CTRL_C_ECHO = TEXTS["ctrl_c_echo"]
NOTICE = TEXTS["break_notice"]
# "12x" at the menu: the corner under the x in column 61, the message
# from column 40.
POINTER_12X = " " * 39 + "[Invalid character]\u2500\u2500\u2518"


def trimmed(text):
    return text.rstrip(" ")


# --- Copies of the site, served ---------------------------------------------------

def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Server:
    """python3 -m http.server on 127.0.0.1, serving one folder."""

    def __init__(self, folder, port):
        self.folder = folder
        self.port = port
        self.process = None

    def start(self):
        self.process = subprocess.Popen(
            [sys.executable, "-m", "http.server", "--bind", "127.0.0.1", "--directory", self.folder, str(self.port)],
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return
            except OSError:
                time.sleep(0.05)
        raise RuntimeError("the server on port %d did not answer" % self.port)

    def stop(self):
        if self.process is not None:
            self.process.terminate()
            self.process.wait(10)
            self.process = None


# --- The engines a test class runs in ----------------------------------------------

def every_engine(mixin):
    """One TestCase per engine out of mixin, in the module that defines it,
    but for those in its not_in."""
    module = sys.modules[mixin.__module__]
    for engine in engines():
        if engine in mixin.not_in:
            continue
        name = "%s_%s" % (mixin.__name__, engine)
        setattr(module, name, type(name, (mixin, unittest.TestCase), {"engine": engine, "__module__": mixin.__module__}))
    return mixin


def in_chromium_only(why):
    """every_engine for a class that needs what only Chromium's DevTools or
    driver give; why says what, for the other engines' not_in."""

    def mark(mixin):
        mixin.not_in = {engine: why for engine in ENGINES if engine != "chromium"}
        return every_engine(mixin)

    return mark


# --- The page in a browser ------------------------------------------------------------

def press_key_229(driver, event_type):
    """A phone keyboard's key press or release of code 229, which comes
    with the text of an input method, through Chromium's DevTools."""
    driver.execute_cdp_cmd(
        "Input.dispatchKeyEvent",
        {"type": event_type, "key": "Unidentified", "windowsVirtualKeyCode": 229, "nativeVirtualKeyCode": 229},
    )


class EnginePageTest:
    engine = None
    # {engine: why}: the engines that cannot set up what the tests need.
    not_in = {}
    phone = False
    sound_before_a_gesture = True
    size = (1280, 900)
    network_log = False
    query = ""

    @classmethod
    def setUpClass(cls):
        cls.browser = open_browser(cls.engine, cls.phone, cls.sound_before_a_gesture, cls.size, cls.network_log)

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
        """The screen's rows; a row's trailing blanks are not shown. No
        rows while the page has no screen."""
        screen = self.browser.screen()
        return [] if screen is None else [trimmed(row) for row in screen["rows"]]

    def shown_rows(self):
        """The rows down to the last one that is not blank."""
        rows = self.rows()
        while rows and rows[-1] == "":
            rows.pop()
        return rows

    def cursor(self):
        screen = self.browser.screen()
        return None if screen is None else (screen["column"], screen["row"])

    def status(self):
        return self.browser.run("return document.getElementById('status').textContent")

    def text_of(self, selector):
        return self.browser.run("return document.querySelector(arguments[0]).textContent", selector)

    def attribute(self, selector, name):
        return self.browser.run("return document.querySelector(arguments[0]).getAttribute(arguments[1])", selector, name)

    def shown(self, selector):
        """Whether the element takes room on the page (not hidden)."""
        return self.browser.run(
            "const e = document.querySelector(arguments[0]);"
            "return e !== null && !e.hidden && e.getClientRects().length > 0",
            selector,
        )

    def audio_log(self):
        return self.browser.run("return window.cubrix.audioLog")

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
