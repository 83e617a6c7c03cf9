"""A speaker that the web tests can hear: a PulseAudio daemon of this
process's own with one null sink, kept awake by a silent stream (an idle
sink would work in blocks of up to 2 s), whose monitor is recorded with
parec. The browsers play into it when PULSE_SERVER names it, which
start_sound_server does for every browser started after it.

Recording.tones() finds the tones in what was recorded: when each starts
and how long it sounds, at what pitch, and whether its wave is square.
"""

import array
import atexit
import os
import shutil
import subprocess
import tempfile
import threading
import time

RATE = 48000
SINK = "cubrix_speaker"

_server = None


class SoundServer:
    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="cubrix-sound-")
        home = os.path.join(self.folder, "home")
        runtime = os.path.join(self.folder, "xdg")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        socket = os.path.join(self.folder, "native")
        self.address = "unix:" + socket
        env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime)
        env.pop("PULSE_SERVER", None)
        self.daemon_log = open(os.path.join(self.folder, "daemon.log"), "wb")
        self.daemon = subprocess.Popen(
            [
                "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                "--use-pid-file=no", "--log-target=stderr",
                "-L", "module-null-sink sink_name=%s rate=%d" % (SINK, RATE),
                "-L", "module-native-protocol-unix socket=%s auth-anonymous=1" % socket,
            ],
            env=env,
            stdout=subprocess.DEVNULL,
            stderr=self.daemon_log,
        )
        # Clients keep their cookie here rather than in the user's home.
        self.cookie = os.path.join(self.folder, "cookie")
        self.env = dict(os.environ, PULSE_SERVER=self.address, PULSE_COOKIE=self.cookie)
        deadline = time.monotonic() + 10
        while subprocess.call(["pactl", "info"], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL) != 0:
            if time.monotonic() > deadline or self.daemon.poll() is not None:
                raise RuntimeError("the sound server did not start")
            time.sleep(0.05)
        self.zeros = open("/dev/zero", "rb")
        self.keep_alive = subprocess.Popen(
            ["pacat", "-p", "--latency-msec=10", "--format=s16le", "--rate=%d" % RATE, "--channels=2"],
            env=self.env,
            stdin=self.zeros,
            stderr=subprocess.DEVNULL,
        )

    def record(self):
        return Recording(self)

    def playing(self):
        """The names of the programs whose streams play into the sink now
        (not corked), the keep-alive's aside."""
        listing = subprocess.run(
            ["pactl", "list", "sink-inputs"], env=self.env, capture_output=True, text=True, check=True, timeout=10
        ).stdout
        names = []
        for stream in listing.split("Sink Input #")[1:]:
            fields = dict(
                line.strip().split(" = ", 1) if " = " in line else line.strip().split(":", 1)
                for line in stream.splitlines()[1:]
                if " = " in line or ":" in line
            )
            name = fields.get("application.name", "").strip('"')
            if fields.get("Corked", "").strip() != "yes" and name != "pacat":
                names.append(name)
        return names

    def stop(self):
        for process in (self.keep_alive, self.daemon):
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self.daemon_log.close()
        self.zeros.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def start_sound_server():
    """The one sound server of this process, started on the first call;
    later browsers play into it."""
    global _server
    if _server is None:
        _server = SoundServer()
        os.environ["PULSE_SERVER"] = _server.address
        os.environ["PULSE_COOKIE"] = _server.cookie
        atexit.register(_server.stop)
    return _server


class Tone:
    """One stretch of sound at one pitch: start and end in seconds of
    time.monotonic(), the pitch from its rising zero crossings, its peak
    and crest factor (peak over RMS: 1 for a square wave, 1.41 for a
    sine), all from the samples between the first and the last crossing."""

    def __init__(self, start, end, hertz, peak, crest):
        self.start, self.end, self.hertz, self.peak, self.crest = start, end, hertz, peak, crest

    @property
    def milliseconds(self):
        return (self.end - self.start) * 1000

    def __repr__(self):
        return "Tone(%.0f Hz, %.1f ms, crest %.2f, peak %d)" % (self.hertz, self.milliseconds, self.crest, self.peak)


class Recording:
    """The sink's monitor, one channel of 16-bit samples, each read from
    parec with the time it came, so that a sample's time is known to the
    millisecond or so."""

    def __init__(self, server):
        self.samples = array.array("h")
        self.marks = []  # (sample count, time.monotonic()) as each block came
        self.process = subprocess.Popen(
            ["parec", "-d", SINK + ".monitor", "--latency-msec=5", "--format=s16le",
             "--rate=%d" % RATE, "--channels=1", "--raw"],
            env=server.env,
            stdout=subprocess.PIPE,
        )
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        # Recording has begun once the first block is in.
        deadline = time.monotonic() + 5
        while not self.marks:
            if time.monotonic() > deadline:
                self.stop()
                raise RuntimeError("the sound server's monitor gave parec nothing to record in 5 s")
            time.sleep(0.005)

    def _read(self):
        pending = b""
        while True:
            block = os.read(self.process.stdout.fileno(), 4096)
            if not block:
                return
            now = time.monotonic()
            pending += block
            whole = len(pending) - len(pending) % 2
            self.samples.frombytes(pending[:whole])
            pending = pending[whole:]
            self.marks.append((len(self.samples), now))

    def stop(self):
        self.process.terminate()
        self.process.wait(10)
        self.reader.join(5)
        self.process.stdout.close()
        return self

    def time_of(self, index):
        """The time.monotonic() at which sample index played: the time its
        block came, back by the samples after it in the block."""
        for count, when in self.marks:
            if count > index:
                return when - (count - index) / RATE
        count, when = self.marks[-1]
        return when + (index - count) / RATE

    def peak(self):
        return max((abs(s) for s in self.samples), default=0)

    def tones(self, loud=1000, gap_ms=4.0, change=0.03, glitch_ms=10.0):
        """The tones heard, in order. A tone is a run of sound with no
        silence longer than gap_ms; within it, a new tone starts where
        the period between rising zero crossings changes by more than
        change (a fraction). Two pieces at one pitch less than glitch_ms
        apart are one tone: a sound server that starts a stream under load
        may drop a few milliseconds or restart the wave."""
        samples = self.samples
        # Rising crossings through the middle, with hysteresis so that
        # the ripple at a square wave's edges crosses once.
        low, high = -loud // 2, loud // 2
        below = False
        last_loud = None
        runs = []
        gap = int(gap_ms * RATE / 1000)
        for i, s in enumerate(samples):
            if abs(s) >= loud:
                if last_loud is None or i - last_loud > gap:
                    runs.append([i, i, []])
                runs[-1][1] = i
                last_loud = i
            if s <= low:
                below = True
            elif s >= high and below:
                below = False
                if runs and i - last_loud <= gap:
                    runs[-1][2].append(i)
        tones = []
        for first, last, rising in runs:
            crossings = rising
            if len(crossings) < 3:
                continue
            # Split where the period changes; a piece of a period or two
            # (where the wave starts, ends or changes) joins the one before.
            pieces = [[crossings[0], crossings[1]]]
            for a, b in zip(crossings[1:], crossings[2:]):
                piece = pieces[-1]
                period = (piece[-1] - piece[0]) / (len(piece) - 1)
                if abs((b - a) - period) > change * period:
                    pieces.append([a, b])
                else:
                    piece.append(b)
            merged = []
            for piece in pieces:
                if merged and (len(piece) <= 3 or len(merged[-1]) <= 3):
                    if len(merged[-1]) <= 3 and len(piece) > 3:
                        merged[-1] = merged[-1][:1] + piece
                    else:
                        merged[-1].extend(piece[1:])
                else:
                    merged.append(piece)
            for n, piece in enumerate(merged):
                # The pitch from the middle of the piece, away from its ends.
                middle = piece[1:-1] if len(piece) > 4 else piece
                periods = len(middle) - 1
                hertz = RATE * periods / (middle[-1] - middle[0])
                # The tone runs from its first loud sample to its last; its
                # middle pieces from crossing to crossing.
                start = first if n == 0 else piece[0]
                end = last + 1 if n == len(merged) - 1 else piece[-1]
                body = samples[middle[0] : middle[-1]]
                peak = max(abs(s) for s in body)
                rms = (sum(s * s for s in body) / len(body)) ** 0.5
                tones.append(Tone(self.time_of(start), self.time_of(end), hertz, peak, peak / rms))
        joined = []
        for tone in tones:
            last = joined[-1] if joined else None
            if (
                last is not None
                and abs(tone.hertz - last.hertz) <= change * last.hertz
                and (tone.start - last.end) * 1000 < glitch_ms
            ):
                whole = (last.end - last.start) + (tone.end - tone.start)
                hertz = (last.hertz * (last.end - last.start) + tone.hertz * (tone.end - tone.start)) / whole
                joined[-1] = Tone(last.start, tone.end, hertz, max(last.peak, tone.peak), max(last.crest, tone.crest))
            else:
                joined.append(tone)
        return joined
