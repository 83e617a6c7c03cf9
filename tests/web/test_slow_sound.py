"""The tones at the speaker when the page is slow: each tone lasts exactly
its waits however late the page's timers and work come, since its end is
set on the audio clock as its waits begin, not when they end.

In Chromium the CPU is throttled through its DevTools, as a slow phone
runs the page; Firefox and WebKit let no driver slow the CPU, so there the
page's timers are made late instead (each timer of the program's waits
comes 80 ms after its time, as on a busy machine), which holds back the
same calls that a slow CPU does.
"""

from harness import MENU, POINTER_12X, TITLE, every_engine, in_chromium_only, trimmed
from test_sound import SinkTest

# Every timer of 50 ms or more (the program's waits) fires this much late.
LATE_TIMERS = """
const late = arguments[0];
const setTimer = window.setTimeout.bind(window);
window.setTimeout = (callback, milliseconds, ...rest) =>
  setTimer(callback, milliseconds >= 50 ? milliseconds + late : milliseconds, ...rest);
"""
LATE_MS = 80
THROTTLE = 20
RUNS = 3


class SlowPageTest(SinkTest):
    def make_slow(self):
        raise NotImplementedError

    def tearDown(self):
        self.make_fast()
        super().tearDown()

    def make_fast(self):
        pass

    def test_a_bad_entry_sounds_100_then_150_ms_on_a_slow_page(self):
        self.make_slow()
        rows = [TITLE, "", trimmed(MENU)]
        for run in range(RUNS):
            with self.subTest(run=run):
                rows[-1:] = [MENU + "12x", POINTER_12X, "", trimmed(MENU)]
                recording = self.recorded(["12x\n"], rows, settle=0.6)
                tones = recording.tones()
                self.assertEqual(len(tones), 2, tones)
                self.assert_tone(tones[0], 440, 100)
                self.assert_tone(tones[1], 280, 150)
                self.assertGreaterEqual(tones[1].start, tones[0].end - 0.002, "the tones overlap: %r" % tones)
                self.assert_one_wave(recording, tones)


@every_engine
class LateTimerToneTest(SlowPageTest):
    def make_slow(self):
        self.browser.run(LATE_TIMERS, LATE_MS)


@in_chromium_only("only Chromium's DevTools slow a page's CPU")
class ThrottledToneTest(SlowPageTest):
    def make_slow(self):
        self.browser.driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": THROTTLE})

    def make_fast(self):
        self.browser.driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 1})

