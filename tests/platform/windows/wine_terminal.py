"""A Windows program under wine in an 80 x 25 pseudo-terminal, for the
drivers that run after the cross build (the console contract and the smoke
run): its screen read by a terminal emulator (pyte), its output kept as it
came, keys written as a terminal sends them; and the same program with a
piped script. Every wait is bounded; a program that overstays is killed.

Python and pyte, not the pseudo-terminal harness of tests/support: that is
built only into native test binaries, and these run after the cross build,
whose every binary is a Windows one.
"""

import fcntl
import os
import pty
import select
import signal
import struct
import subprocess
import termios
import time

import pyte

START_SECONDS = 90  # a first wine start in a new prefix is slow
STEP_SECONDS = 20
COLUMNS, ROWS = 80, 25


class Failure(Exception):
    pass


class WineTerminal:
    """The program under wine in an 80 x 25 pseudo-terminal."""

    def __init__(self, program):
        self.screen = pyte.Screen(COLUMNS, ROWS)
        self.stream = pyte.ByteStream(self.screen)
        self.raw = b""
        self.exit_code = None
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
            os.environ["LANG"] = "C.UTF-8"
            os.execvp("wine", ["wine", program])

    def pump(self, seconds):
        """Reads what comes within seconds; False once the output has
        ended."""
        ready, _, _ = select.select([self.fd], [], [], seconds)
        if not ready:
            return True
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            data = b""
        if not data:
            self.reap(block=True)
            return False
        self.raw += data
        self.stream.feed(data)
        return True

    def reap(self, block=False):
        if self.exit_code is None:
            pid, status = os.waitpid(self.pid, 0 if block else os.WNOHANG)
            if pid:
                self.exit_code = os.waitstatus_to_exitcode(status)

    def row(self, number):
        return self.screen.display[number - 1].rstrip(" ")

    def cursor(self):
        return (self.screen.cursor.x + 1, self.screen.cursor.y + 1)

    def shown(self):
        return "\n".join(self.screen.display).rstrip()

    def wait_until(self, condition, seconds=STEP_SECONDS):
        deadline = time.monotonic() + seconds
        while not condition():
            left = deadline - time.monotonic()
            if left <= 0 or not self.pump(min(left, 0.2)):
                return condition()
        return True

    def pump_for(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and self.pump(deadline - time.monotonic()):
            pass

    def keyboard_is_raw(self):
        # Wine's console leaves the terminal's line editing on until the
        # program first reads a key; keys typed before that are the
        # terminal's, not the program's.
        return not termios.tcgetattr(self.fd)[3] & termios.ICANON

    def wait_for_raw_keyboard(self, seconds=STEP_SECONDS):
        if not self.wait_until(self.keyboard_is_raw, seconds):
            raise Failure("the terminal never left line editing")

    def wait_exit(self, seconds=STEP_SECONDS):
        """The program's exit code once it has ended."""
        if not self.wait_until(lambda: (self.reap(), self.exit_code is not None)[1], seconds):
            raise Failure("the program did not end")
        return self.exit_code

    def send(self, data):
        os.write(self.fd, data)

    def stop(self):
        if self.exit_code is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
        os.close(self.fd)


def run_piped(program, script):
    """The program under wine with script as its piped input: its
    transcript (standard output) and exit code."""
    try:
        run = subprocess.run(["wine", program], input=script, capture_output=True, timeout=START_SECONDS)
    except subprocess.TimeoutExpired:
        raise Failure("the piped run did not end")
    return run.stdout, run.returncode
