"""Phone keyboards and other input methods: what they show is what the
program gets. A composition reaches the program once, when it ends, and an
emptied or cancelled one not at all; a replacement (a suggestion, a
spelling fix) is typed as text.

Chromium's DevTools drive its own input method (Input.imeSetComposition,
Input.insertText), so there the events are the browser's own; Firefox and
WebKit offer their drivers no input method, so in every engine the same
events are also dispatched on the widget's text area as an input method
fires them. No engine's driver can make a real replacement (it comes from a
spelling menu or a phone keyboard's suggestion), so that one is dispatched
in every engine.
"""

import time

from harness import FIRST, MENU, TITLE, EnginePageTest, every_engine, in_chromium_only, press_key_229, trimmed

CALCULATOR = [TITLE, "", MENU + "2", "", trimmed(FIRST)]

# The events as Chromium fires them for a composition that is emptied
# (Gboard's Backspace over the letter being composed): the erase comes
# before the composition's end and does not say it is composing.
EMPTIED_COMPOSITION = """
const area = document.querySelector('.xterm-helper-textarea');
const letter = arguments[0];
const fire = (event) => area.dispatchEvent(event);
fire(new CompositionEvent('compositionstart', {bubbles: true, data: ''}));
fire(new CompositionEvent('compositionupdate', {bubbles: true, data: letter}));
fire(new InputEvent('input', {bubbles: true, inputType: 'insertCompositionText', data: letter, isComposing: true}));
fire(new CompositionEvent('compositionupdate', {bubbles: true, data: ''}));
fire(new InputEvent('input', {bubbles: true, inputType: 'deleteContentBackward', data: null, isComposing: false}));
fire(new CompositionEvent('compositionend', {bubbles: true, data: ''}));
"""

# A replacement as a textarea's input event carries it (in data), and as a
# rich editor's does (in dataTransfer).
REPLACEMENT = """
const area = document.querySelector('.xterm-helper-textarea');
const text = arguments[0];
const init = {bubbles: true, inputType: 'insertReplacementText'};
if (arguments[1]) {
  init.dataTransfer = new DataTransfer();
  init.dataTransfer.setData('text/plain', text);
} else {
  init.data = text;
}
area.dispatchEvent(new InputEvent('input', init));
"""


class InputMethodTest(EnginePageTest):
    def setUp(self):
        super().setUp()
        self.type("2\n")
        self.wait_for_rows(CALCULATOR)

    def assert_line_stays(self, line, why):
        """The first number's line reads line, and goes on reading it."""
        self.wait_for_rows(CALCULATOR[:-1] + [FIRST + line])
        time.sleep(0.3)
        self.assertEqual(self.shown_rows(), CALCULATOR[:-1] + [FIRST + line], why)
        self.wait_for_cursor(len(FIRST) + len(line) + 1, 5)


@every_engine
class DispatchedInputMethodTest(InputMethodTest):
    def test_an_emptied_composition_erases_nothing_that_reached_the_program(self):
        self.type("12")
        self.browser.run(EMPTIED_COMPOSITION, "a")
        self.type("3")
        self.assert_line_stays("123", "the emptied composition erased the program's text")

    def test_a_replacement_is_typed_once(self):
        self.type("1")
        self.browser.run(REPLACEMENT, "2", False)
        line = "12"
        # WebKit's InputEvent takes no dataTransfer from a page; its own
        # replacements in a text area carry their text in data.
        if self.engine != "webkit":
            self.browser.run(REPLACEMENT, "3", True)
            line += "3"
        self.assert_line_stays(line, "a replacement did not arrive once as typed text")


@in_chromium_only("only Chromium's DevTools type through an input method of the browser's own")
class DevToolsInputMethodTest(InputMethodTest):
    """Chromium's own input method, driven by its DevTools."""

    def ime(self, text):
        self.browser.driver.execute_cdp_cmd(
            "Input.imeSetComposition", {"text": text, "selectionStart": len(text), "selectionEnd": len(text)}
        )

    def commit(self, text):
        self.browser.driver.execute_cdp_cmd("Input.insertText", {"text": text})

    def key_229(self, event_type):
        press_key_229(self.browser.driver, event_type)

    def test_a_composition_emptied_by_backspace_erases_nothing_that_reached_the_program(self):
        self.type("12")
        # A letter slipped in, and Backspace over it, as Gboard sends them.
        self.ime("a")
        self.key_229("rawKeyDown")
        self.ime("")
        self.key_229("keyUp")
        self.assert_line_stays("12", "the emptied composition erased the program's text")
        # Emptied with no key press at all, as other input methods do it.
        self.ime("5")
        self.ime("56")
        self.ime("")
        self.assert_line_stays("12", "the emptied composition erased the program's text")

    def test_a_committed_composition_arrives_once(self):
        self.type("1")
        self.ime("2")
        self.ime("23")
        self.commit("23")
        self.assert_line_stays("123", "the composition did not arrive once")
        # Inserted text and keys afterwards are typed as before.
        self.commit("4")
        self.type("5")
        self.assert_line_stays("12345", "text after the composition was not typed")

