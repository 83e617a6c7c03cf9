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

Every driver call has a deadline (DRIVER_DEADLINE_S): an engine that
does not answer in time is ended, and the call fails (EngineHung) saying
what it was doing; browser.hung says so afterwards. A viewport that does
not come in time fails likewise (ViewportRefused).

CUBRIX_WEB_ENGINES (say "chromium,webkit") picks the engines that
engines() gives; CUBRIX_WEB_NODE_MODULES is where `npm ci` put
puppeteer-core from tests/web/package-lock.json.
"""

import atexit
import json
import os
import select
import signal
import subprocess
import threading
import time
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
SPACE = Keys.SPACE
ALT = Keys.ALT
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
# Far longer than any driver call takes, a browser's start and a page's
# load among them, on a loaded machine: a call that takes longer has hung.
DRIVER_DEADLINE_S = 60
# A resized window's viewport follows within a frame or two; under load,
# within seconds.
VIEWPORT_WAIT_S = 20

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


class ViewportRefused(AssertionError):
    """The engine did not show a viewport of the size asked for in
    VIEWPORT_WAIT_S (WebKit's MiniBrowser keeps its window at least 447 px
    wide, wider than a phone held upright): the test that asked fails."""


class EngineHung(AssertionError):
    """An engine did not answer a driver call in DRIVER_DEADLINE_S; it has
    been ended."""


def _end_processes(root):
    """Ends root and all its descendants at once (an engine that hung
    answers nothing gentler)."""
    for pid in _descendants(root):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def _within_deadline(browser, what, call):
    """call() under the deadline: when it passes, the processes under
    browser.root_pid() are ended, which ends the call, and EngineHung says
    what it was doing. A browser that hung before fails at once."""
    if browser.hung is not None:
        raise EngineHung("%s was ended after it hung %s" % (browser.engine, browser.hung))
    expired = threading.Event()

    def expire():
        expired.set()
        _end_processes(browser.root_pid())

    timer = threading.Timer(DRIVER_DEADLINE_S, expire)
    timer.daemon = True
    timer.start()
    failure = None
    try:
        value = call()
    except Exception as error:  # the engine's end shows as any error of its driver
        failure = error
    finally:
        timer.cancel()
    if expired.is_set():
        browser.hung = "while %s" % what
        raise EngineHung(
            "%s did not answer in %d s while %s; it was ended" % (browser.engine, DRIVER_DEADLINE_S, what)
        ) from failure
    if failure is not None:
        raise failure
    return value


def _asked(command, details, length=80):
    """A driver call in a line: the command and the start of what it
    carries (the script, the keys, the address)."""
    text = " ".join(" ".join(str(detail) for detail in details).split())
    if len(text) > length:
        text = text[: length - 3] + "..."
    return "the driver asked for %s%s" % (command, ": " + text if text else "")


class _DeadlineDriver:
    """A selenium driver whose every command has the deadline: a mixin
    before selenium's driver class."""

    engine = None
    hung = None

    def root_pid(self):
        return self.service.process.pid

    def execute(self, driver_command, params=None):
        shown = [params[key] for key in ("url", "script", "text", "cmd", "actions") if params and key in params]
        what = _asked(driver_command, shown)
        return _within_deadline(self, what, lambda: super(_DeadlineDriver, self).execute(driver_command, params))


class ChromeDriver(_DeadlineDriver, webdriver.Chrome):
    """selenium's Chrome driver, its calls under the deadline."""

    engine = "chromium"


class WebKitDriver(_DeadlineDriver, webdriver.WebKitGTK):
    """selenium's WebKitGTK driver, its calls under the deadline."""

    engine = "webkit"


def engines():
    """The engines to test in: all three, or those CUBRIX_WEB_ENGINES names."""
    asked = os.environ.get("CUBRIX_WEB_ENGINES", "")
    chosen = tuple(name.strip() for name in asked.split(",") if name.strip()) or ENGINES
    unknown = set(chosen) - set(ENGINES)
    if unknown:
        raise ValueError("unknown engines in CUBRIX_WEB_ENGINES: %s" % ", ".join(sorted(unknown)))
    return chosen


def open_browser(engine, phone=False, sound_before_a_gesture=True, size=(1280, 900), network_log=False):
    """A fresh browser of the engine with a viewport of size (CSS pixels),
    or a phone's (390 x 844, in Chromium with touch and a phone's pixel
    ratio; the others only take its size). sound_before_a_gesture=False
    keeps the engine's own rule that a page sounds only after a key or a
    tap. network_log=True keeps Chromium's log of every request a page
    makes (browser.driver.get_log("performance")); no other engine has
    one."""
    sound_sink.start_sound_server()
    if network_log and engine != "chromium":
        raise ValueError("only Chromium logs a page's requests, not %s" % engine)
    if engine == "chromium":
        return ChromiumBrowser(PHONE if phone else size, phone, sound_before_a_gesture, network_log)
    kind = {"firefox": FirefoxBrowser, "webkit": WebKitBrowser}[engine]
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


class Browser:
    """What every engine offers the tests."""

    engine = None
    # The mouse buttons that hold and release can press: those whose release
    # the engine's driver delivers as the same button.
    buttons = (LEFT_BUTTON, MIDDLE_BUTTON, RIGHT_BUTTON)
    # What the engine was doing when it hung, once it has; it answers
    # nothing more.
    hung = None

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

    def key_down(self, key):
        """Presses key (a WebDriver key string) in whatever element has the
        focus and keeps it held; pressed again while held, it repeats."""
        raise NotImplementedError

    def key_up(self, key):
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

    MODIFIERS = (Keys.SHIFT, Keys.CONTROL, Keys.ALT, Keys.META)

    def press(self, *keys):
        # Key actions, as a keyboard types them: the driver holds no
        # reference to the focused element (which would keep it alive), and
        # a modifier stays down until the NULL key or the end of the keys.
        actions = ActionBuilder(self.driver)
        held = []
        for key in "".join(_keys(keys)):
            if key == Keys.NULL:
                while held:
                    actions.key_action.key_up(held.pop())
            elif key in self.MODIFIERS:
                held.append(key)
                actions.key_action.key_down(key)
            else:
                actions.key_action.key_down(key)
                actions.key_action.key_up(key)
        while held:
            actions.key_action.key_up(held.pop())
        actions.perform()

    def key_down(self, key):
        actions = ActionBuilder(self.driver)
        actions.key_action.key_down(_keys([key])[0])
        actions.perform()

    def key_up(self, key):
        actions = ActionBuilder(self.driver)
        actions.key_action.key_up(_keys([key])[0])
        actions.perform()

    @property
    def hung(self):
        return self.driver.hung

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
        # The window's frame takes what the viewport does not: it is
        # measured once the viewport has settled after each resize (under
        # load it follows the window late), until the viewport is the size
        # asked or the wait is over.
        deadline = time.monotonic() + VIEWPORT_WAIT_S
        window = (width, height)
        while True:
            self.driver.set_window_size(*window)
            if self.viewport_comes((width, height), 1):
                return
            inner = self.settled_viewport(deadline)
            if inner == (width, height):
                return
            if time.monotonic() > deadline:
                raise ViewportRefused(
                    "%s gives a viewport of %d x %d, not %d x %d, after %d s of asking"
                    % (self.engine, inner[0], inner[1], width, height, VIEWPORT_WAIT_S)
                )
            outer = self.driver.get_window_size()
            window = (outer["width"] + width - inner[0], outer["height"] + height - inner[1])

    def viewport_comes(self, size, within):
        """Whether the viewport is size (width, height) within seconds."""
        deadline = time.monotonic() + within
        while self.viewport() != size:
            if time.monotonic() > deadline:
                return False
            time.sleep(0.05)
        return True

    def settled_viewport(self, deadline):
        """The viewport once two looks a moment apart agree (or the
        deadline has passed)."""
        inner = self.viewport()
        while time.monotonic() < deadline:
            time.sleep(0.15)
            again = self.viewport()
            if again == inner:
                break
            inner = again
        return inner

    def screenshot(self, path):
        self.driver.save_screenshot(path)

    def page_cpu_seconds(self):
        return _cpu_seconds(self.driver.service.process.pid, self.page_process)

    def browser_cpu_seconds(self):
        return _cpu_seconds(self.driver.service.process.pid, None)

    def quit(self):
        if self.driver.hung is None:
            self.driver.quit()
        else:
            _end_processes(self.driver.root_pid())
            self.driver.service.process.wait(10)


class ChromiumBrowser(SeleniumBrowser):
    engine = "chromium"

    def __init__(self, size, phone, sound_before_a_gesture, network_log=False):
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
        logs = {"browser": "ALL", "performance": "ALL"} if network_log else {"browser": "ALL"}
        options.set_capability("goog:loggingPrefs", logs)
        self.driver = ChromeDriver(service=Service("/usr/bin/chromedriver"), options=options)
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
            if not self.viewport_comes((width, height), VIEWPORT_WAIT_S):
                inner = self.viewport()
                raise ViewportRefused(
                    "chromium's phone gives a viewport of %d x %d, not %d x %d, after %d s"
                    % (inner[0], inner[1], width, height, VIEWPORT_WAIT_S)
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
            # Xvfb writes its display's number once it takes connections.
            ready, _, _ = select.select([f], [], [], DRIVER_DEADLINE_S)
            display = f.readline().strip() if ready else ""
        if not display:
            _xvfb.kill()
            _xvfb.wait()
            _xvfb = None
            raise RuntimeError("Xvfb did not start in %d s" % DRIVER_DEADLINE_S)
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

    def type(self, *keys):
        # WebKitWebDriver keeps a modifier of an element's keys held past
        # the NULL key, so that the keys after a chord come with it: keys
        # with a chord go as key actions into the focused widget instead.
        if any(Keys.NULL in key for key in keys):
            self.run("document.querySelector('.xterm-helper-textarea').focus()")
            self.press(*keys)
        else:
            super().type(*keys)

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
            self.driver = WebKitDriver(executable_path="/usr/bin/WebKitWebDriver", options=options)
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
        self.hung = None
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

    def root_pid(self):
        return self.process.pid

    def ask(self, op, **request):
        request["op"] = op
        shown = [request[key] for key in ("url", "script", "keys", "selector") if key in request]
        return _within_deadline(self, _asked(op, shown), lambda: self.answer(request))

    def answer(self, request):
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

    def key_down(self, key):
        self.ask("keyDown", key=_keys([key])[0])

    def key_up(self, key):
        self.ask("keyUp", key=_keys([key])[0])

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
            if self.hung is None:
                self.ask("quit")
        finally:
            self.process.stdin.close()
            self.process.wait(10)
            self.process.stdout.close()
