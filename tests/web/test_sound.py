"""The tones as they reach the speaker, in every engine: each browser plays
into a null sink of the tests' own sound server, whose output is recorded
(sound_sink) and read for each tone's pitch, wave form, start and length;
the screen's changes are timed on the page as the widget draws them."""

import statistics
import time

import sound_sink
from harness import CTRL_C, CTRL_C_ECHO, MENU, NOTICE, POINTER_12X, TITLE, EnginePageTest, every_engine, trimmed

# A tone's length at the sink: the audio clock places changes to the frame,
# but a busy machine may make an engine's change a few milliseconds late.
LENGTH_TOLERANCE_MS = 10
PITCH_TOLERANCE = 0.02
# Peak over RMS: a square wave's is about 1.2 with the ripple of its
# band-limited edges, a sine's 1.41.
SQUARE_CREST = 1.3
# From the screen's change to its tone at the speaker: the page's lead on
# the audio clock and the sound's way out.
AT_ONCE_S = 0.25
# The widget draws what the program writes a task or two later, so a pause
# on the screen may look a few milliseconds shorter than it was.
DRAWN_LATE_S = 0.03

# The time (performance.now()) at which each of the given rows first reads
# as given (without its trailing blanks), as the widget parses what the program writes.
WATCH_ROWS = """
const wanted = arguments[0];
const term = window.cubrix.terminal();
const seen = wanted.map(() => null);
window.cubrixRowsSeen = seen;
function look() {
  const buffer = term.buffer.active;
  wanted.forEach(([row, text], i) => {
    const line = buffer.getLine(buffer.baseY + row);
    if (seen[i] === null && line && line.translateToString(true).replace(/ +$/, '') === text) {
      seen[i] = performance.now();
    }
  });
}
term.onWriteParsed(look);
"""


class SinkTest(EnginePageTest):
    """The page with the recorded speaker, and the screen's times."""

    def setUp(self):
        self.server = sound_sink.start_sound_server()
        super().setUp()

    def page_clock_offset(self):
        """time.monotonic() less the page's performance.now(), in seconds,
        from the middle of one round trip."""
        before = time.monotonic()
        page = self.browser.run("return performance.now()")
        after = time.monotonic()
        return (before + after) / 2 - page / 1000

    def watch_rows(self, *rows):
        """Starts timing when each (row, text) first shows; rows from 0."""
        self.browser.run(WATCH_ROWS, [[row, text] for row, text in rows])

    def rows_seen(self):
        """The time.monotonic() at which each watched row showed, or None."""
        offset = self.page_clock_offset()
        return [None if t is None else t / 1000 + offset for t in self.browser.run("return window.cubrixRowsSeen")]

    def recorded(self, keys, until, settle=0.5):
        """The sink's sound while keys are typed and until the rows show,
        and settle seconds after."""
        recording = self.server.record()
        try:
            self.type(*keys)
            self.wait_for_rows(until)
            time.sleep(settle)
        finally:
            recording.stop()
        return recording

    def assert_tone(self, tone, hertz, milliseconds):
        self.assertAlmostEqual(tone.hertz, hertz, delta=hertz * PITCH_TOLERANCE, msg=tone)
        self.assertAlmostEqual(tone.milliseconds, milliseconds, delta=LENGTH_TOLERANCE_MS, msg=tone)
        self.assertLess(tone.crest, SQUARE_CREST, "not a square wave: %r" % tone)

    def assert_one_wave(self, recording, tones):
        """No two tones sound at once: nothing louder than a tone."""
        loudest = statistics.median(tone.peak for tone in tones)
        self.assertLess(recording.peak(), loudest * 1.3, "two tones overlap: %r" % tones)


@every_engine
class SpeakerTest(SinkTest):
    def test_a_bad_entry_sounds_440_then_280_hz_as_the_pointer_shows(self):
        self.watch_rows((3, POINTER_12X), (5, trimmed(MENU)))
        recording = self.recorded(["12x\n"], [TITLE, "", MENU + "12x", POINTER_12X, "", trimmed(MENU)])
        pointer, prompt = self.rows_seen()
        tones = recording.tones()
        self.assertEqual(len(tones), 2, tones)
        self.assert_tone(tones[0], 440, 100)
        self.assert_tone(tones[1], 280, 150)
        self.assertLess(tones[1].start - tones[0].end, 0.002, "a gap between the two tones: %r" % tones)
        self.assert_one_wave(recording, tones)
        self.assertLess(tones[0].start - pointer, AT_ONCE_S, "the tones came late after the pointer")
        # The prompt comes back after the tones' waits, not during them.
        self.assertGreater(prompt - pointer, 0.25 - DRAWN_LATE_S, "the prompt came back before the tones' 250 ms")

    def test_ctrl_c_sounds_1000_hz_through_its_pause_and_the_notice(self):
        # After a key a while before, as a user types (WebKit's output
        # starts anew with the tone then).
        self.type("7")
        self.wait_for_rows([TITLE, "", MENU + "7"])
        time.sleep(0.5)
        self.watch_rows((2, MENU + "7" + CTRL_C_ECHO), (4, NOTICE))
        recording = self.recorded([CTRL_C], [TITLE, "", MENU + "7" + CTRL_C_ECHO, "", NOTICE])
        echo, notice = self.rows_seen()
        tones = recording.tones()
        for tone in tones:
            self.assertAlmostEqual(tone.hertz, 1000, delta=1000 * PITCH_TOLERANCE, msg=tones)
            self.assertLess(tone.crest, SQUARE_CREST, "not a square wave: %r" % tone)
        self.assert_one_wave(recording, tones)
        self.assertLess(tones[0].start - echo, AT_ONCE_S, "the tone came late after the echo")
        # 100 ms through the pause, then the notice's 250 ms, at once: the
        # two may join into one, or leave a moment's silence between them.
        gap = tones[-1].start - tones[0].start - 0.1
        if len(tones) == 1:
            self.assertAlmostEqual(tones[0].milliseconds, 350, delta=LENGTH_TOLERANCE_MS, msg=tones)
        else:
            self.assertEqual(len(tones), 2, tones)
            self.assertAlmostEqual(tones[0].milliseconds, 100, delta=LENGTH_TOLERANCE_MS, msg=tones)
            self.assertAlmostEqual(tones[1].milliseconds, 250, delta=LENGTH_TOLERANCE_MS, msg=tones)
            self.assertLess(gap, 0.02, "a silence between the tones: %r" % tones)
        self.assertGreater(notice - echo, 0.1 - DRAWN_LATE_S, "the notice came before the 100 ms pause ended")

    def test_a_key_during_the_pause_after_ctrl_c_is_discarded(self):
        self.type("7")
        self.wait_for_rows([TITLE, "", MENU + "7"])
        time.sleep(0.5)
        # A key 50 ms after Ctrl-C, as the widget passes typed keys on.
        self.browser.run(
            "const term = window.cubrix.terminal();"
            "term.input('\\x03', true); setTimeout(() => term.input('x', true), 50);"
        )
        self.wait_for_rows([TITLE, "", MENU + "7" + CTRL_C_ECHO, "", NOTICE])
        time.sleep(0.6)
        self.assertEqual(self.status(), "", "the key typed during the pause ended the notice's wait")
        self.type("z")
        self.wait_for_status("cubrix ended with status 1")

    def test_with_the_sound_off_remembered_no_tone_reaches_the_speaker(self):
        self.browser.click("#mute")
        self.setUp()
        self.assertEqual(self.text_of("#mute"), "Sound: off")
        self.assertEqual(self.attribute("#mute", "aria-pressed"), "true")
        self.watch_rows((3, POINTER_12X), (5, trimmed(MENU)))
        recording = self.recorded(["12x\n", CTRL_C], [TITLE, "", MENU + "12x", POINTER_12X, "", MENU + CTRL_C_ECHO, "", NOTICE])
        self.assertLess(recording.peak(), 50, "sound at the speaker: %r" % recording.tones())
        # Unheard, the tones still keep the program waiting.
        pointer, prompt = self.rows_seen()
        self.assertGreater(prompt - pointer, 0.25 - DRAWN_LATE_S, "the prompt came back before the tones' 250 ms")

    def test_the_sound_rests_after_the_tones_and_wakes_on_time(self):
        self.type("12x\n")
        self.wait_for_rows([TITLE, "", MENU + "12x", POINTER_12X, "", trimmed(MENU)])
        # The browser's stream at the speaker ends or pauses a while after
        # the tones, so that an idle page plays no silence.
        self.wait_until(lambda: self.server.playing() == [], "the browser's stream at rest", timeout=6)
        # The next tones come as soon and last as long as the first.
        self.watch_rows((6, POINTER_12X))
        rows = [TITLE, "", MENU + "12x", POINTER_12X, "", MENU + "12x", POINTER_12X, "", trimmed(MENU)]
        recording = self.recorded(["12x\n"], rows)
        (pointer,) = self.rows_seen()
        tones = recording.tones()
        self.assertEqual(len(tones), 2, tones)
        self.assert_tone(tones[0], 440, 100)
        self.assert_tone(tones[1], 280, 150)
        self.assertLess(tones[0].start - pointer, AT_ONCE_S, "the tones came late after the pointer")


@every_engine
class LockedSpeakerTest(SinkTest):
    """A browser that lets a page sound only after a key or a tap, as
    browsers do by default."""

    sound_before_a_gesture = False

    def test_the_first_key_unlocks_the_sound(self):
        recording = self.recorded(["12x\n"], [TITLE, "", MENU + "12x", POINTER_12X, "", trimmed(MENU)])
        tones = recording.tones()
        self.assertEqual([round(tone.hertz, -1) for tone in tones], [440, 280], tones)
