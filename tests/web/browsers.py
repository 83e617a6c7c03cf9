"""The three browser engines for the web tests, behind one small interface:
Chromium (headless, through chromedriver), Firefox (headless, through
puppeteer-core over its own WebDriver BiDi, tests/web/firefox_driver.cjs)
and WebKit (WebKitGTK's MiniBrowser under Xvfb, through WebKitWebDriver).

    browser = open_browser("firefox")
    browser.open(url)
    browser.type("12x", ENTER)          # into the page's terminal widget
    browser.screen()                    # {"rows": [...], "column": c, "row": r}
    browser.run("return document.title")
    browser.click("#run-again")
    browser.quit()

Keys are WebDriver's key strings in every engine (selenium's Keys, or the
names below); "\\n" is Enter. Every browser plays into this process's
sound server (sound_sink), so that its tones can be recorded. What only
one engine can do stays with its own driver: browser.driver is selenium's
for Chromium and WebKit (Chromium's execute_cdp_cmd among it).

CUBRIX_WEB_ENGINES (say "chromium,webkit") picks the engines that
engines() gives; CUBRIX_WEB_NODE_MODULES is where `npm ci` put
puppeteer-core from tests/web/package-lock.json.
"""

import atexit
import json
import os
import subprocess
import time
import unittest
import warnings

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import sound_sink

ENGINES = ("chromium", "firefox", "webkit")

ENTER = Keys.ENTER
ESCAPE = Keys.ESCAPE
BACKSPACE = Keys.BACKSPACE
TAB = Keys.TAB
SHIFT_TAB = Keys.SHIFT + Keys.TAB + Keys.NULL
LEFT = Keys.ARROW_LEFT
RIGHT = Keys.ARROW_RIGHT
CTRL_C = Keys.CONTROL + "c" + Keys.NULL

LEFT_BUTTON, MIDDLE_BUTTON, RIGHT_BUTTON = 0, 1, 2

HERE = os.path.dirname(os.path.abspath(__file__))
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
FIREFOX = "/usr/bin/firefox-esr"
PHONE = (390, 844)

# The widget's screen as the user sees it: its rows and its cursor.
READ_SCREEN = """
const term = window.cubrix && window.cubrix.terminal();
if (!term) { return null; }
const buffer = term.buffer.active;
const rows = [];
for (let i = 0; i < term.rows; ++i) {
  rows.push(buffer.getLine(buffer.baseY + i).translateToString(true));
}
return {rows: rows, column: buffer.cursorX + 1, row: buffer.cursorY + 1};
"""


class ViewportRefused(unittest.SkipTest):
    """The engine cannot show a viewport of that size (WebKit's MiniBrowser
    keeps its window at least 447 px wide, wider than a phone held
    upright); a test that needs it is skipped in that engine."""


def engines():
    """The engines to test in: all three, or those CUBRIX_WEB_ENGINES names."""
    asked = os.environ.get("CUBRIX_WEB_ENGINES", "")
    chosen = tuple(name.strip() for name in asked.split(",") if name.strip()) or ENGINES
    unknown = set(chosen) - set(ENGINES)
    if unknown:
        raise ValueError("unknown engines in CUBRIX_WEB_ENGINES: %s" % ", ".join(sorted(unknown)))
    return chosen


def open_browser(engine, phone=False, sound_before_a_gesture=True, size=(1280, 900)):
    """A fresh browser of the engine with a viewport of size (CSS pixels),
    or a phone's (390 x 844, in Chromium with touch and a phone's pixel
    ratio; the others only take its size). sound_before_a_gesture=False
    keeps the engine's own rule that a page sounds only after a key or a
    tap."""
    sound_sink.start_sound_server()
    kind = {"chromium": ChromiumBrowser, "firefox": FirefoxBrowser, "webkit": WebKitBrowser}[engine]
    return kind(PHONE if phone else size, phone, sound_before_a_gesture)


def _keys(keys):
    return [key.replace("\n", ENTER) for key in keys]


def _descendants(root):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            children.setdefault(int(fields[1]), []).append(int(entry))
    found, pending = [], [root]
    while pending:
        pid = pending.pop()
        found.append(pid)
        pending.extend(children.get(pid, []))
    return found


def _cpu_seconds(root, page_only):
    """The CPU time used so far by root's descendants: all of them, or only
    the processes that run pages (page_only says how to know them from
    their command lines)."""
    ticks = 0
    for pid in _descendants(root):
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                command = f.read()
            with open("/proc/%d/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if page_only is None or page_only(command):
            ticks += int(fields[11]) + int(fields[12])
    return ticks / os.sysconf("SC_CLK_TCK")


def chromium_page_cpu_seconds(driver):
    """The CPU time used so far by the renderers of a Chromium that
    selenium's driver drives."""
    return _cpu_seconds(driver.service.process.pid, ChromiumBrowser.page_process)


class Browser:
    """What every engine offers the tests."""

    engine = None
    # The mouse buttons that hold and release can press: those whose release
    # the engine's driver delivers as the same button.
    buttons = (LEFT_BUTTON, MIDDLE_BUTTON, RIGHT_BUTTON)

    def open(self, url):
        raise NotImplementedError

    def run(self, script, *args):
        """Runs script (a function body that may use `arguments` and
        `return`) in the page and gives its value."""
        raise NotImplementedError

    def run_async(self, script, *args):
        """As run, but the value is what the script passes to the callback
        that comes as its last argument."""
        raise NotImplementedError

    def type(self, *keys):
        """Types keys into the page's terminal widget, focusing it first."""
        raise NotImplementedError

    def press(self, *keys):
        """Types keys into whatever element has the focus."""
        raise NotImplementedError

    def click(self, selector):
        """Clicks the middle of the element, scrolled into view first."""
        raise NotImplementedError

    def hold(self, selector, button=LEFT_BUTTON):
        """Presses a mouse button over the element and keeps it held."""
        raise NotImplementedError

    def release(self, button=LEFT_BUTTON):
        raise NotImplementedError

    def set_viewport(self, width, height):
        """Makes the page's viewport width x height CSS pixels."""
        raise NotImplementedError

    def screenshot(self, path):
        raise NotImplementedError

    def errors(self):
        """The errors in the page's console since the last call, where the
        engine tells them (WebKit's driver does not)."""
        return []

    def page_cpu_seconds(self):
        """The CPU time used so far by the processes that run pages."""
        raise NotImplementedError

    def browser_cpu_seconds(self):
        """The CPU time used so far by all of the browser's processes, the
        sound's among them."""
        raise NotImplementedError

    def quit(self):
        raise NotImplementedError

    # --- The same in every engine --------------------------------------------

    def screen(self):
        return self.run(READ_SCREEN)

    def viewport(self):
        return tuple(self.run("return [window.innerWidth, window.innerHeight]"))

    def focused(self):
        """The focused element: its id, its classes and its tag."""
        return self.run(
            "const e = document.activeElement;"
            "return e ? {id: e.id, classes: e.className, tag: e.tagName.toLowerCase(),"
            " key: e.dataset ? (e.dataset.key || null) : null} : null"
        )


class SeleniumBrowser(Browser):
    """Chromium and WebKit: W3C WebDriver through selenium."""

    def open(self, url):
        self.driver.get(url)

    def run(self, script, *args):
        return self.driver.execute_script(script, *args)

    def run_async(self, script, *args):
        return self.driver.execute_async_script(script, *args)

    def type(self, *keys):
        self.driver.find_element(By.CSS_SELECTOR, ".xterm-helper-textarea").send_keys(*_keys(keys))

    def press(self, *keys):
        self.driver.switch_to.active_element.send_keys(*_keys(keys))

    def element(self, selector):
        element = self.driver.find_element(By.CSS_SELECTOR, selector)
        self.driver.execute_script("arguments[0].scrollIntoView({block: 'nearest'})", element)
        return element

    def click(self, selector):
        self.element(selector).click()

    def hold(self, selector, button=LEFT_BUTTON):
        actions = ActionBuilder(self.driver)
        actions.pointer_action.move_to(self.element(selector))
        actions.pointer_action.pointer_down(button=button)
        actions.perform()

    def release(self, button=LEFT_BUTTON):
        actions = ActionBuilder(self.driver)
        actions.pointer_action.pointer_up(button=button)
        actions.perform()

    def set_viewport(self, width, height):
        # The window's frame takes what the viewport does not; one round
        # measures it.
        self.driver.set_window_size(width, height)
        for _ in range(2):
            inner = self.viewport()
            if inner == (width, height):
                return
            outer = self.driver.get_window_size()
            self.driver.set_window_size(outer["width"] + width - inner[0], outer["height"] + height - inner[1])
            time.sleep(0.1)
        inner = self.viewport()
        if inner != (width, height):
            raise ViewportRefused(
                "%s gives a viewport of %d x %d, not %d x %d" % (self.engine, inner[0], inner[1], width, height)
            )

    def screenshot(self, path):
        self.driver.save_screenshot(path)

    def page_cpu_seconds(self):
        return _cpu_seconds(self.driver.service.process.pid, self.page_process)

    def browser_cpu_seconds(self):
        return _cpu_seconds(self.driver.service.process.pid, None)

    def quit(self):
        self.driver.quit()


class ChromiumBrowser(SeleniumBrowser):
    engine = "chromium"

    def __init__(self, size, phone, sound_before_a_gesture):
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for argument in ("--headless=new", "--no-sandbox", "--window-size=%d,%d" % size):
            options.add_argument(argument)
        if sound_before_a_gesture:
            options.add_argument("--autoplay-policy=no-user-gesture-required")
        if phone:
            options.add_experimental_option(
                "mobileEmulation",
                {
                    "deviceMetrics": {"width": size[0], "height": size[1], "pixelRatio": 3.0, "touch": True},
                    "userAgent": "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 "
                    "(KHTML, like Gecko) Chrome/126.0 Mobile Safari/537.36",
                },
            )
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        self.phone = phone
        if not phone:
            try:
                self.set_viewport(*size)
            except ViewportRefused:
                self.driver.quit()
                raise

    @staticmethod
    def page_process(command):
        return b"--type=renderer" in command

    def set_viewport(self, width, height):
        if self.phone:
            self.driver.execute_cdp_cmd(
                "Emulation.setDeviceMetricsOverride",
                {"width": width, "height": height, "deviceScaleFactor": 3, "mobile": True},
            )
            return
        super().set_viewport(width, height)

    def errors(self):
        return [entry["message"] for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]

    # chromedriver releases a middle or right button with the wrong button
    # state, so the buttons go to the browser's input directly.
    BUTTON_NAMES = ("left", "middle", "right")
    BUTTON_BITS = (1, 4, 2)

    def hold(self, selector, button=LEFT_BUTTON):
        x, y = self.run(
            "const e = document.querySelector(arguments[0]); e.scrollIntoView({block: 'nearest'});"
            "const r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]",
            selector,
        )
        self.held_at = (x, y)
        for kind in ("mouseMoved", "mousePressed"):
            self.driver.execute_cdp_cmd(
                "Input.dispatchMouseEvent",
                {"type": kind, "x": x, "y": y, "button": self.BUTTON_NAMES[button] if kind == "mousePressed" else "none",
                 "buttons": self.BUTTON_BITS[button] if kind == "mousePressed" else 0, "clickCount": 1},
            )

    def release(self, button=LEFT_BUTTON):
        x, y = self.held_at
        self.driver.execute_cdp_cmd(
            "Input.dispatchMouseEvent",
            {"type": "mouseReleased", "x": x, "y": y, "button": self.BUTTON_NAMES[button], "buttons": 0, "clickCount": 1},
        )


_xvfb = None


def _start_xvfb():
    """One X server for this process's WebKit windows, on a display that
    Xvfb picks itself."""
    global _xvfb
    if _xvfb is None:
        reader, writer = os.pipe()
        _xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(writer), "-screen", "0", "1920x1200x24", "-nolisten", "tcp"],
            pass_fds=(writer,),
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        os.close(writer)
        with os.fdopen(reader) as f:
            display = f.readline().strip()
        if not display:
            raise RuntimeError("Xvfb did not start")
        os.environ["DISPLAY"] = ":" + display

        def stop():
            _xvfb.terminate()
            _xvfb.wait()

        atexit.register(stop)


class WebKitBrowser(SeleniumBrowser):
    engine = "webkit"
    # WebKitWebDriver releases a middle button as the left one, and a right
    # button opens MiniBrowser's context menu, which takes the pointer.
    buttons = (LEFT_BUTTON,)

    def __init__(self, size, phone, sound_before_a_gesture):
        _start_xvfb()
        # The text area's blinking caret costs CPU in software GL without it.
        os.environ["WEBKIT_DISABLE_COMPOSITING_MODE"] = "1"
        options = webdriver.WebKitGTKOptions()
        options.binary_location = MINIBROWSER
        options.add_argument("--automation")
        options.add_argument("--autoplay-policy=%s" % ("allow" if sound_before_a_gesture else "deny"))
        with warnings.catch_warnings():
            # selenium 4.8's WebKitGTK driver warns of its own arguments.
            warnings.simplefilter("ignore", DeprecationWarning)
            self.driver = webdriver.WebKitGTK(executable_path="/usr/bin/WebKitWebDriver", options=options)
        try:
            self.set_viewport(*size)
        except ViewportRefused:
            self.driver.quit()
            raise

    @staticmethod
    def page_process(command):
        return b"WebKitWebProcess" in command


class FirefoxBrowser(Browser):
    engine = "firefox"

    def __init__(self, size, phone, sound_before_a_gesture):
        modules = os.environ.get("CUBRIX_WEB_NODE_MODULES", os.path.join(HERE, "node_modules"))
        self.process = subprocess.Popen(
            ["node", os.path.join(HERE, "firefox_driver.cjs"), modules],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            text=True,
        )
        prefs = {
            # Sound without a gesture, or only after one, as asked.
            "media.autoplay.default": 0 if sound_before_a_gesture else 1,
            "media.autoplay.block-webaudio": not sound_before_a_gesture,
            "media.autoplay.blocking_policy": 0,
        }
        self.firefox_pid = self.ask("launch", executable=FIREFOX, width=size[0], height=size[1], prefs=prefs)

    def ask(self, op, **request):
        request["op"] = op
        self.process.stdin.write(json.dumps(request) + "\n")
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if not line:
            raise RuntimeError("the Firefox driver ended")
        answer = json.loads(line)
        if "error" in answer:
            raise RuntimeError("Firefox: %s" % answer["error"])
        return answer["value"]

    def open(self, url):
        self.ask("open", url=url)

    def run(self, script, *args):
        return self.ask("run", script=script, args=list(args), waits=False)

    def run_async(self, script, *args):
        return self.ask("run", script=script, args=list(args), waits=True)

    def type(self, *keys):
        self.ask("type", selector=".xterm-helper-textarea", keys=_keys(keys))

    def press(self, *keys):
        self.ask("type", selector=None, keys=_keys(keys))

    def click(self, selector):
        self.ask("click", selector=selector)

    def hold(self, selector, button=LEFT_BUTTON):
        self.ask("hold", selector=selector, button=button)

    def release(self, button=LEFT_BUTTON):
        self.ask("release", button=button)

    def set_viewport(self, width, height):
        self.ask("viewport", width=width, height=height)

    def screenshot(self, path):
        self.ask("screenshot", path=os.path.abspath(path))

    def errors(self):
        return self.ask("errors")

    @staticmethod
    def page_process(command):
        # Content processes from Firefox's fork server have their arguments
        # in one string.
        arguments = command.replace(b"\0", b" ").split()
        return b"-contentproc" in arguments and arguments[-1:] == [b"tab"]

    def page_cpu_seconds(self):
        return _cpu_seconds(self.firefox_pid, self.page_process)

    def browser_cpu_seconds(self):
        return _cpu_seconds(self.firefox_pid, None)

    def quit(self):
        try:
            self.ask("quit")
        finally:
            self.process.stdin.close()
            self.process.wait(10)
            self.process.stdout.close()
