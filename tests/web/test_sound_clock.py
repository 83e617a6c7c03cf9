"""Tones at the speaker with the audio clock behind the page's timers, in
every engine: the audio context is held still for a while as a tone
sounds (as an output that stalls holds it), while the program's waits go
on by the page's timers. Each tone must still start no sooner than the
one before it was to end: the tones come whole, one after another, one
wave at a time."""

import time

from harness import CTRL_C, CTRL_C_ECHO, MENU, NOTICE, POINTER_12X, TITLE, every_engine, trimmed
from test_sound import LENGTH_TOLERANCE_MS, PITCH_TOLERANCE, SinkTest

# Holds the page's audio clock still from the moment its audio log has n
# entries (the log only times the hold) until the page wakes the sound
# again, for its next tone or key.
HOLD_THE_CLOCK = """
const n = arguments[0];
const look = setInterval(() => {
  if (window.cubrix.audioLog.length >= n) {
    clearInterval(look);
    window.cubrix.audioTap.context.suspend();
  }
}, 1);
"""


@every_engine
class ClockBehindTest(SinkTest):
    def assert_whole_and_in_turn(self, recording, expected):
        """The tones heard, pieces at one pitch joined, are expected's
        (hertz, milliseconds) in turn, and no two sound at once. A tone that
        was sounding as the clock stopped has None for its length: an engine
        may drop what it had sent to the output."""
        tones = recording.tones()
        heard = []  # [hertz, milliseconds]
        for tone in tones:
            if heard and abs(tone.hertz - heard[-1][0]) <= heard[-1][0] * PITCH_TOLERANCE:
                heard[-1][1] += tone.milliseconds
            else:
                heard.append([tone.hertz, tone.milliseconds])
        self.assertEqual(len(heard), len(expected), tones)
        for (hertz, length), (expected_hertz, expected_length) in zip(heard, expected):
            self.assertAlmostEqual(hertz, expected_hertz, delta=expected_hertz * PITCH_TOLERANCE, msg=tones)
            if expected_length is not None:
                self.assertAlmostEqual(length, expected_length, delta=LENGTH_TOLERANCE_MS, msg=tones)
        self.assert_one_wave(recording, tones)

    def test_a_bad_entrys_tones_right_after_the_last_ones_wait_for_their_end(self):
        self.browser.run(HOLD_THE_CLOCK, 2)  # as the 440 Hz turns to 280 Hz
        first = [TITLE, "", MENU + "12x", POINTER_12X, "", trimmed(MENU)]
        recording = self.server.record()
        try:
            self.type("12x\n")
            self.wait_for_rows(first)
            # The clock is still held: the second entry's tones come, a
            # moment after the first ones' end by the page's timers, while
            # those have yet to play out.
            time.sleep(0.1)
            self.type("12x\n")
            self.wait_for_rows(first[:-1] + [MENU + "12x", POINTER_12X, "", trimmed(MENU)])
            time.sleep(0.6)
        finally:
            recording.stop()
        self.assert_whole_and_in_turn(recording, [(440, None), (280, 150), (440, 100), (280, 150)])

    def test_the_notices_tone_after_ctrl_cs_waits_for_its_end(self):
        self.type("7")
        self.wait_for_rows([TITLE, "", MENU + "7"])
        time.sleep(0.5)
        self.browser.run(HOLD_THE_CLOCK, 1)  # as Ctrl-C's tone starts
        recording = self.recorded([CTRL_C], [TITLE, "", MENU + "7" + CTRL_C_ECHO, "", NOTICE], settle=0.6)
        self.assert_whole_and_in_turn(recording, [(1000, 350)])
