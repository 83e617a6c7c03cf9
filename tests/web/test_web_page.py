"""The web page in headless Chromium: whole sessions typed into the page's
terminal widget, its screen read from the widget's own buffer, the tones
from the page's audio log, the pointer from WebDriver's pointer actions,
and the on-screen keys in Chromium's phone emulation.

The site must be served already; CUBRIX_WEB_URL says where (scripts/test-web
serves it on a free port of 127.0.0.1), CUBRIX_WEB_OUTPUT where the
screenshots go.
"""

import os
import re
import time
import unittest

import browsers

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

URL = os.environ.get("CUBRIX_WEB_URL", "http://127.0.0.1:8000/")
OUTPUT = os.environ.get("CUBRIX_WEB_OUTPUT", "build/web/test-output")



def program_texts():
    """The program's texts as the other tests expect them, from the one
    header that holds them (plain literals, without escapes)."""
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "program_texts.h")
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

CTRL_C = Keys.CONTROL + "c" + Keys.NULL
# The audio clock places every change exactly; a few milliseconds allow for
# the clock's rounding to audio frames.
TONE_TOLERANCE_MS = 3
WAIT_S = 5

READ_SCREEN = """
const term = window.cubrix.terminal();
if (term === null) { return null; }
const buffer = term.buffer.active;
const rows = [];
for (let i = 0; i < term.rows; ++i) {
  rows.push(buffer.getLine(buffer.baseY + i).translateToString(true));
}
return {rows: rows, column: buffer.cursorX + 1, row: buffer.cursorY + 1};
"""


def make_driver(phone=False, sound_before_a_gesture=True):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--window-size=1280,900"):
        options.add_argument(argument)
    if sound_before_a_gesture:
        options.add_argument("--autoplay-policy=no-user-gesture-required")
    if phone:
        options.add_experimental_option(
            "mobileEmulation",
            {
                "deviceMetrics": {"width": 390, "height": 844, "pixelRatio": 3.0, "touch": True},
                "userAgent": "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 "
                "(KHTML, like Gecko) Chrome/126.0 Mobile Safari/537.36",
            },
        )
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return browsers.ChromeDriver(service=Service("/usr/bin/chromedriver"), options=options)


def renderer_cpu_seconds(driver):
    """The CPU time that the browser's renderer processes (those that run
    the page) have used so far."""
    return browsers.chromium_page_cpu_seconds(driver)

def trimmed(text):
    return text.rstrip(" ")


class PageTest(unittest.TestCase):
    """A fresh load of the page for each test, in one browser per class."""

    phone = False
    sound_before_a_gesture = True
    query = ""

    @classmethod
    def setUpClass(cls):
        cls.driver = make_driver(cls.phone, cls.sound_before_a_gesture)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()

    def setUp(self):
        self.driver.get(URL + self.query)
        self.wait_for_rows([TITLE, "", trimmed(MENU)])
        self.assertEqual(self.cursor(), (len(MENU) + 1, 3))

    def tearDown(self):
        # The mute toggle's choice stays with the test that made it.
        self.driver.execute_script("window.localStorage.clear()")
        errors = [entry for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]
        self.assertEqual(errors, [], "errors in the browser's console")

    # --- The page -------------------------------------------------------------

    def screen(self):
        return self.driver.execute_script(READ_SCREEN)

    def rows(self):
        """The screen's rows; a row's trailing blanks are not shown."""
        return [trimmed(row) for row in self.screen()["rows"]]

    def cursor(self):
        screen = self.screen()
        return (screen["column"], screen["row"])

    def shown_rows(self):
        """The rows down to the last one that is not blank."""
        rows = self.rows()
        while rows and rows[-1] == "":
            rows.pop()
        return rows

    def wait_until(self, condition, what, timeout=WAIT_S):
        deadline = time.monotonic() + timeout
        while True:
            if condition():
                return
            if time.monotonic() > deadline:
                self.fail("%s never came; the screen shows:\n%s" % (what, "\n".join(self.rows())))
            time.sleep(0.02)

    def wait_for_rows(self, expected):
        self.wait_until(lambda: self.shown_rows() == expected, "the rows %r" % (expected,))

    def wait_for_cursor(self, column, row):
        self.wait_until(lambda: self.cursor() == (column, row), "the cursor at column %d, row %d" % (column, row))

    def type(self, *keys):
        self.driver.find_element(By.CSS_SELECTOR, ".xterm-helper-textarea").send_keys(*keys)

    def status(self):
        return self.driver.find_element(By.ID, "status").text

    def wait_for_status(self, text):
        self.wait_until(lambda: self.status() == text, "the status %r" % text)

    def audio_log(self):
        return self.driver.execute_script("return window.cubrix.audioLog")

    def screenshot(self, name):
        os.makedirs(OUTPUT, exist_ok=True)
        self.driver.save_screenshot(os.path.join(OUTPUT, name))


class SessionTest(PageTest):
    def test_a_character_in_the_last_column_ends_the_line_as_blank(self):
        typed = "1" * (80 - len(MENU))
        self.type(typed)
        self.wait_for_rows([TITLE, "", MENU + typed, trimmed(MENU)])
        self.wait_for_cursor(len(MENU) + 1, 4)
        self.assertEqual(self.audio_log(), [])

    def test_the_page_uses_no_cpu_while_waiting_for_a_key(self):
        time.sleep(0.5)  # the font's size settles
        before = renderer_cpu_seconds(self.driver)
        time.sleep(2)
        used = renderer_cpu_seconds(self.driver) - before
        # A page that polls or lays itself out again and again takes a good
        # part of a core; a page at rest, the clock ticks of the look itself.
        self.assertLess(used, 0.1, "the page's renderer was busy while waiting for a key")

    def test_keys_typed_during_the_pause_after_ctrl_c_are_discarded(self):
        self.type(CTRL_C, "x", "y")
        self.wait_for_rows([TITLE, "", MENU + CTRL_C_ECHO, "", NOTICE])
        time.sleep(0.6)
        self.assertEqual(self.status(), "", "a key typed during the pause ended the notice's wait")
        self.type("z")
        self.wait_for_status("cubrix ended with status 1")


    def test_other_keys_are_ignored_whole(self):
        self.type("1")
        self.type(Keys.ARROW_UP, Keys.ARROW_DOWN, Keys.HOME, Keys.END, Keys.INSERT, Keys.DELETE)
        self.type(Keys.PAGE_UP, Keys.PAGE_DOWN, Keys.TAB, Keys.F2, Keys.F12, Keys.CONTROL + Keys.ARROW_LEFT + Keys.NULL)
        self.type("2", Keys.CONTROL + "h" + Keys.NULL, "3")
        self.wait_for_rows([TITLE, "", MENU + "13"])
        self.wait_for_cursor(len(MENU) + 3, 3)

    def test_pasted_text_arrives_as_typed_keys(self):
        self.driver.execute_script("window.cubrix.terminal().paste('2\\n7\\n3\\n6\\n')")
        self.wait_for_rows(
            [TITLE, "", MENU + "2", "", FIRST + "7", OPERATION + "3", SECOND + "6", "42", "", trimmed(MENU)]
        )


class BottomRowTest(PageTest):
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
        self.type(Keys.BACKSPACE)
        self.wait_for_cursor(1, 6)
        self.wait_for_rows([MENU + "5", "", MENU + "5", "", MENU + typed])


class WindowSizeTest(PageTest):
    FITS = """
    const screen = document.querySelector('.xterm-screen').getBoundingClientRect();
    return {fits: screen.left >= 0 && screen.right <= window.innerWidth && screen.bottom <= window.innerHeight,
            font: window.cubrix.terminal().options.fontSize};
    """

    def tearDown(self):
        self.driver.set_window_size(1280, 900)
        super().tearDown()

    def test_the_font_follows_the_window_so_the_whole_screen_shows(self):
        self.driver.set_window_size(640, 480)
        self.wait_until(lambda: self.driver.execute_script(self.FITS)["fits"], "the screen within 640 x 480")
        small = self.driver.execute_script(self.FITS)["font"]
        self.driver.set_window_size(1600, 1200)
        self.wait_until(lambda: self.driver.execute_script(self.FITS)["font"] > small, "a larger font")
        self.assertTrue(self.driver.execute_script(self.FITS)["fits"])


class ToneTest(PageTest):
    def assert_tones(self, expected):
        """expected: (hertz, milliseconds) for each tone, in order; each
        tone of the log is the span from its start or change to the next
        change or stop."""
        log = self.audio_log()
        self.assertTrue(all(entry["type"] == "square" for entry in log), log)
        spans = []
        for entry, following in zip(log, log[1:]):
            if entry["event"] in ("start", "frequency"):
                self.assertIn(following["event"], ("frequency", "stop"), log)
                spans.append((entry["hertz"], following["at"] - entry["at"]))
        self.assertEqual(log[-1]["event"], "stop", log)
        self.assertEqual([hertz for hertz, _ in spans], [hertz for hertz, _ in expected], log)
        for (_, length), (_, expected_length) in zip(spans, expected):
            self.assertAlmostEqual(length, expected_length, delta=TONE_TOLERANCE_MS, msg=log)

    def test_the_pointer_sounds_440_then_280_hz(self):
        self.type("12x\n")
        self.wait_until(lambda: len(self.audio_log()) == 3, "the pointer's tones")
        self.assertEqual([entry["event"] for entry in self.audio_log()], ["start", "frequency", "stop"])
        self.assert_tones([(440, 100), (280, 150)])

    def listen(self):
        """Starts looking at the page's audio tap every few milliseconds, so
        that the tones of the keys typed next are heard from their start."""
        self.driver.execute_script(
            """
            const heard = {pitches: [], done: false};
            window.cubrixHeard = heard;
            let looks = 0;
            let silentSince = null;
            function look() {
              const tap = window.cubrix.audioTap;
              if (tap !== null) {
                const wave = new Float32Array(tap.fftSize);
                tap.getFloatTimeDomainData(wave);
                const crossings = [];
                for (let i = 1; i < wave.length; ++i) {
                  if (wave[i - 1] < 0 && wave[i] >= 0) { crossings.push(i); }
                }
                if (crossings.length >= 3) {
                  const periods = crossings.length - 1;
                  const samples = crossings[periods] - crossings[0];
                  heard.pitches.push(tap.context.sampleRate * periods / samples);
                  silentSince = null;
                } else if (heard.pitches.length > 0 && silentSince === null) {
                  silentSince = looks;
                }
              }
              ++looks;
              if (looks > 400 || (silentSince !== null && looks - silentSince > 20)) {
                heard.done = true;
                return;
              }
              setTimeout(look, 5);
            }
            look();
            """
        )

    def heard_pitches(self):
        """The pitches heard since listen, one for each look at the
        waveform: the distance between its first and last rising zero
        crossing, over the periods between them."""
        self.wait_until(lambda: self.driver.execute_script("return window.cubrixHeard.done"), "the tones' end")
        return self.driver.execute_script("return window.cubrixHeard.pitches")

    def assert_heard(self, pitches, hertz):
        self.assertTrue(any(abs(p - hertz) < hertz * 0.02 for p in pitches), "%d Hz not heard in %r" % (hertz, pitches))

    def test_the_tones_sound_at_their_pitches(self):
        self.listen()
        self.type("12x\n")
        pitches = self.heard_pitches()
        self.assert_heard(pitches, 440)
        self.assert_heard(pitches, 280)
        self.listen()
        self.type(CTRL_C)
        self.assert_heard(self.heard_pitches(), 1000)

    def test_ctrl_c_sounds_1000_hz_through_its_pause_and_the_notice(self):
        self.type(CTRL_C)
        self.wait_until(lambda: len(self.audio_log()) == 4, "Ctrl-C's tones")
        log = self.audio_log()
        self.assertEqual([entry["event"] for entry in log], ["start", "stop", "start", "stop"])
        self.assert_tones([(1000, 100), (1000, 250)])
        self.assertGreaterEqual(log[2]["at"], log[1]["at"], "the notice's tone began before the first ended")

    def test_the_mute_toggle_is_remembered(self):
        mute = self.driver.find_element(By.ID, "mute")
        self.assertEqual(mute.get_attribute("aria-pressed"), "false")
        mute.click()
        self.assertEqual(mute.get_attribute("aria-pressed"), "true")
        self.driver.refresh()
        self.wait_for_rows([TITLE, "", trimmed(MENU)])
        mute = self.driver.find_element(By.ID, "mute")
        self.assertEqual(mute.get_attribute("aria-pressed"), "true")
        self.assertEqual(mute.text, "Sound: off")
        # Muted, the tones keep their pitches and lengths, unheard.
        self.type("12x\n")
        self.wait_until(lambda: len(self.audio_log()) == 3, "the pointer's tones")
        self.assert_tones([(440, 100), (280, 150)])


class SoundUnlockTest(PageTest):
    """A browser that lets a page sound only after a key or a tap, as
    browsers do by default."""

    sound_before_a_gesture = False

    def test_the_first_key_unlocks_the_sound(self):
        self.assertIsNone(self.driver.execute_script("return window.cubrix.audioTap"))
        self.type("12x\n")
        self.wait_until(lambda: len(self.audio_log()) == 3, "the pointer's tones")
        self.assertEqual(self.driver.execute_script("return window.cubrix.audioTap.context.state"), "running")


class MouseTest(PageTest):
    def screen_element(self):
        return self.driver.find_element(By.ID, "screen")

    def test_the_pointer_is_hidden_over_the_screen(self):
        over_screen = self.driver.execute_script(
            "return getComputedStyle(document.querySelector('.xterm-screen')).cursor"
        )
        self.assertEqual(over_screen, "none")

    def test_a_held_button_keeps_the_close_waiting_until_released(self):
        self.type("4\n")
        self.wait_for_rows([TITLE, "", MENU + "4", "", FAREWELL, QUIT])
        ActionChains(self.driver).move_to_element(self.screen_element()).click_and_hold().perform()
        self.type("x")
        time.sleep(0.5)
        self.assertEqual(self.status(), "", "the run ended with a button held")
        ActionChains(self.driver).release().perform()
        self.wait_for_status("cubrix ended with status 0")

    def test_after_ctrl_c_the_notice_waits_for_the_release(self):
        ActionChains(self.driver).move_to_element(self.screen_element()).click_and_hold().perform()
        self.type(CTRL_C)
        self.wait_for_rows([TITLE, "", MENU + CTRL_C_ECHO])
        time.sleep(0.5)
        self.assertEqual(self.shown_rows(), [TITLE, "", MENU + CTRL_C_ECHO], "the notice came with a button held")
        ActionChains(self.driver).release().perform()
        self.wait_for_rows([TITLE, "", MENU + CTRL_C_ECHO, "", NOTICE])


class PhoneTest(PageTest):
    phone = True

    def press(self, *names):
        for name in names:
            self.driver.find_element(By.CSS_SELECTOR, '#keys button[data-key="%s"]' % name).click()

    def test_the_whole_screen_fits_a_phone(self):
        width, right = self.driver.execute_script(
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
        self.driver.find_element(By.ID, "keys").click()
        self.driver.find_element(By.ID, "screen").click()
        focused = self.driver.execute_script("return document.activeElement.classList.contains('xterm-helper-textarea')")
        self.assertTrue(focused)


class AccessibilityTest(PageTest):
    def test_the_page_has_a_language_a_title_labels_and_the_screen_reader_mode(self):
        self.assertEqual(self.driver.execute_script("return document.documentElement.lang"), "en")
        self.assertEqual(self.driver.title, "cubrix")
        self.assertTrue(self.driver.find_element(By.ID, "screen").get_attribute("aria-label"))
        for button in self.driver.find_elements(By.CSS_SELECTOR, "#keys button"):
            self.assertTrue(button.accessible_name)
        self.assertTrue(self.driver.execute_script("return window.cubrix.terminal().options.screenReaderMode"))
        # The screen reader's rows hold the screen's text.
        self.wait_until(
            lambda: MENU.strip()
            in self.driver.execute_script(
                "return document.querySelector('.xterm-accessibility-tree').textContent"
            ),
            "the prompt in the screen reader's rows",
        )


def keyboard(driver):
    """Key presses sent to whichever element has the focus, as a keyboard
    types them: no element is named or focused by the driver."""
    return ActionChains(driver)


class TypedTextTest(PageTest):
    """Text that reaches the page with no key press the widget takes:
    dictation and input methods insert it, phone keyboards send a key press
    of code 229 and then the text."""

    def insert_text(self, text):
        self.driver.execute_cdp_cmd("Input.insertText", {"text": text})

    def key_229(self, event_type):
        self.driver.execute_cdp_cmd(
            "Input.dispatchKeyEvent",
            {"type": event_type, "key": "Unidentified", "windowsVirtualKeyCode": 229, "nativeVirtualKeyCode": 229},
        )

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
        self.driver.execute_script("document.execCommand('delete')")
        self.key_229("keyUp")
        self.wait_for_rows([TITLE, "", MENU + "157"])
        self.assertTrue(self.driver.execute_script("return window.cubrix.terminal().options.screenReaderMode"))

    def test_the_house_sign_is_ignored_as_other_characters_outside_ascii(self):
        # The code page shows code 127 as the house sign; typed, it is no key.
        self.type("1")
        self.driver.execute_script("window.cubrix.terminal().paste('\u2302')")
        self.insert_text("\u2302")
        self.type("\u20ac2")
        self.wait_for_rows([TITLE, "", MENU + "12"])
        self.wait_for_cursor(len(MENU) + 3, 3)


class KeyboardFocusTest(PageTest):
    def focused(self):
        return self.driver.execute_script(
            "const e = document.activeElement;"
            "return e.classList.contains('xterm-helper-textarea') ? 'screen' : e.id"
        )

    def test_tab_leaves_the_screen_for_the_sound_toggle_and_comes_back(self):
        self.assertEqual(self.focused(), "screen")
        keyboard(self.driver).send_keys(Keys.TAB).perform()
        self.assertEqual(self.focused(), "mute")
        keyboard(self.driver).send_keys(Keys.SPACE).perform()
        mute = self.driver.find_element(By.ID, "mute")
        self.wait_until(lambda: mute.get_attribute("aria-pressed") == "true", "the sound switched off")
        self.assertEqual(mute.text, "Sound: off")
        keyboard(self.driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
        self.assertEqual(self.focused(), "screen")
        keyboard(self.driver).send_keys("5").perform()
        self.wait_for_rows([TITLE, "", MENU + "5"])
        # Tab reached the program as no key.
        keyboard(self.driver).send_keys("\n").perform()
        self.wait_for_rows([TITLE, "", MENU + "5", "", trimmed(MENU)])

    def test_the_page_says_that_tab_leaves_the_screen(self):
        self.assertIn("Tab and Shift-Tab move out of the screen", self.driver.find_element(By.ID, "hint").text)

    def test_at_the_end_the_focus_is_on_run_again_and_enter_starts_a_new_run(self):
        keyboard(self.driver).send_keys("4\n").perform()
        self.wait_for_rows([TITLE, "", MENU + "4", "", FAREWELL, QUIT])
        # The Enter that ends the run does not press "Run again" as well.
        keyboard(self.driver).send_keys("\n").perform()
        self.wait_for_status("cubrix ended with status 0")
        self.wait_until(lambda: self.focused() == "run-again", "the focus on Run again")
        time.sleep(0.3)
        self.assertEqual(self.status(), "cubrix ended with status 0")
        keyboard(self.driver).send_keys("\n").perform()
        self.wait_for_rows([TITLE, "", trimmed(MENU)])
        self.assertEqual(self.status(), "")
        self.assertEqual(self.focused(), "screen")
        keyboard(self.driver).send_keys("2").perform()
        self.wait_for_rows([TITLE, "", MENU + "2"])


class AltKeyTest(PageTest):
    def test_a_key_with_alt_held_is_ignored_whole(self):
        combinations = {"Alt-a": "a", "Alt-1": "1", "Alt-Enter": Keys.ENTER, "Alt-Backspace": Keys.BACKSPACE}
        for name, key in combinations.items():
            with self.subTest(name):
                self.driver.get(URL)
                self.wait_for_rows([TITLE, "", trimmed(MENU)])
                self.type("1", Keys.ALT + key + Keys.NULL, "2")
                self.wait_until(lambda: self.shown_rows()[-1].endswith("2"), "the 2 typed after it")
                time.sleep(0.2)
                self.assertEqual(self.shown_rows(), [TITLE, "", MENU + "12"])
                self.assertEqual(self.cursor(), (len(MENU) + 3, 3))
                self.assertEqual(self.audio_log(), [])


class ViewportTest(PageTest):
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
        self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        super().tearDown()

    def load_at(self, width, height, phone):
        self.driver.execute_cdp_cmd(
            "Emulation.setDeviceMetricsOverride",
            {"width": width, "height": height, "deviceScaleFactor": 3 if phone else 1, "mobile": phone},
        )
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": phone})
        self.driver.get(URL)
        self.wait_for_rows([TITLE, "", trimmed(MENU)])

    def measures(self):
        return self.driver.execute_script(self.MEASURES)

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
        self.assertIn("Turn the phone for a larger screen", self.driver.find_element(By.ID, "turn-hint").text)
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


    def test_after_a_resize_the_font_settles_before_the_next_frame(self):
        self.load_at(1280, 800, phone=False)
        # The font's size at each frame, from before the resize on.
        self.driver.execute_script(
            """
            const sizes = [];
            window.cubrixFontSizes = sizes;
            function frame() {
              sizes.push(window.cubrix.terminal().options.fontSize);
              if (sizes.length < 60) { requestAnimationFrame(frame); }
            }
            requestAnimationFrame(frame);
            """
        )
        self.driver.execute_cdp_cmd(
            "Emulation.setDeviceMetricsOverride", {"width": 900, "height": 600, "deviceScaleFactor": 1, "mobile": False}
        )
        self.wait_until(lambda: len(self.driver.execute_script("return window.cubrixFontSizes")) == 60, "60 frames")
        sizes = self.driver.execute_script("return window.cubrixFontSizes")
        changes = [later for earlier, later in zip(sizes, sizes[1:]) if later != earlier]
        self.assertEqual(len(changes), 1, "the font's size changed over several frames: %r" % sizes)
        self.assert_in_view(self.measures(), "screen")


class RunEndTest(PageTest):
    CURSOR_CELLS = "return document.querySelectorAll('.xterm-rows .xterm-cursor').length"

    def test_the_finished_screen_ends_its_line_and_shows_no_cursor_nor_live_keys(self):
        self.assertEqual(self.driver.execute_script(self.CURSOR_CELLS), 1)
        self.type(CTRL_C)
        rows = [TITLE, "", MENU + CTRL_C_ECHO, "", NOTICE]
        self.wait_for_rows(rows)
        self.type("x")
        self.wait_for_status("cubrix ended with status 1")
        # The line end that every other console gives at the end.
        self.wait_for_cursor(1, len(rows) + 1)
        self.assertEqual(self.shown_rows(), rows)
        self.wait_until(lambda: self.driver.execute_script(self.CURSOR_CELLS) == 0, "the cursor hidden")
        keys = self.driver.execute_script(
            """
            const row = document.getElementById('keys');
            const key = row.querySelector('button');
            const r = key.getBoundingClientRect();
            const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
            return {inert: row.inert, opacity: Number(getComputedStyle(row).opacity), hit: hit === key};
            """
        )
        self.assertTrue(keys["inert"])
        self.assertLess(keys["opacity"], 0.7, "the finished run's keys look live")
        self.assertFalse(keys["hit"], "a tap still reaches the finished run's keys")
        # A new run brings them back.
        self.driver.find_element(By.ID, "run-again").click()
        self.wait_for_rows([TITLE, "", trimmed(MENU)])
        self.assertEqual(self.driver.execute_script(self.CURSOR_CELLS), 1)
        self.assertFalse(self.driver.execute_script("return document.getElementById('keys').inert"))

    def test_the_close_ends_at_the_start_of_a_line_as_before(self):
        self.type("4\n")
        self.wait_for_rows([TITLE, "", MENU + "4", "", FAREWELL, QUIT])
        self.type("x")
        self.wait_for_status("cubrix ended with status 0")
        self.assertEqual(self.cursor(), (1, 7))


class LargePasteTest(PageTest):
    def test_a_large_paste_keeps_the_page_responsive_and_loses_nothing(self):
        cycles = 50000  # "5" and Enter: the menu again, 100,000 characters
        self.driver.execute_script(
            """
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
            """,
            MENU.rstrip(" ") + " ",
            "5\r" * cycles,
        )
        self.wait_until(
            lambda: self.driver.execute_script("return window.cubrixPasteWatch.prompts") >= cycles,
            "every pasted line's prompt",
            timeout=60,
        )
        watch = self.driver.execute_script("const w = window.cubrixPasteWatch; w.done = true; return w")
        self.assertEqual(watch["prompts"], cycles)
        # A page frozen by the paste draws no frame for seconds.
        self.assertLess(watch["longestFrame"], 1000, watch)
        self.type("2\n")
        self.wait_until(lambda: self.shown_rows()[-1:] == [trimmed(FIRST)], "the calculator after the paste")


class RunAgainMemoryTest(PageTest):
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
            self.driver.execute_cdp_cmd("HeapProfiler.collectGarbage", {})
        counters = self.driver.execute_cdp_cmd("Memory.getDOMCounters", {})
        return counters["nodes"] - self.driver.execute_script(self.IN_THE_DOCUMENT), counters["jsEventListeners"]

    def run_and_replace(self):
        keyboard(self.driver).send_keys("4\n").perform()
        self.wait_until(lambda: self.shown_rows()[-1:] == [QUIT], "the close")
        keyboard(self.driver).send_keys("x").perform()
        self.wait_until(
            lambda: self.driver.execute_script("return document.activeElement.id === 'run-again'"),
            "the focus on Run again",
        )
        keyboard(self.driver).send_keys("\n").perform()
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
            self.driver.find_element(By.ID, "run-again").click()
            self.wait_for_rows([TITLE, "", trimmed(MENU)])
        _, after = self.detached()
        self.assertEqual(after, before)


class KeyNameTest(PageTest):
    def test_each_on_screen_key_is_named_by_its_label_first(self):
        for button in self.driver.find_elements(By.CSS_SELECTOR, "#keys button"):
            with self.subTest(button.get_attribute("data-key")):
                self.assertTrue(button.accessible_name.startswith(button.text), button.accessible_name)
        names = {b.get_attribute("data-key"): b.accessible_name
                 for b in self.driver.find_elements(By.CSS_SELECTOR, "#keys button")}
        self.assertEqual(names["Backspace"], "\u232b Backspace")
        self.assertEqual(names["Left"], "\u2190 Left")


if __name__ == "__main__":
    unittest.main()
