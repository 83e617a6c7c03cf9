#!/usr/bin/env python3
# Python, not the pseudo-terminal harness of tests/support/pty_session: that
# harness is built only into the native test binaries, and this runs after
# the cross build, whose every binary is a Windows one. Using it would take
# a second, native build (GoogleTest, libvterm) only to start wine in a
# terminal; Python's pty module needs nothing but python3.
"""One run of cubrix.exe under wine in a pseudo-terminal, and one with a
piped script and a transcript file: the title, the menu prompt, a bad entry
with its pointer, a calculation's result line, and the close with exit
code 0. Every wait is bounded; the program is killed if it overstays.

Usage: windows-smoke-run PATH/TO/cubrix.exe
"""
import fcntl
import os
import pty
import re
import select
import signal
import struct
import subprocess
import sys
import termios
import time

START_SECONDS = 90      # a first wine start in a new prefix is slow
STEP_SECONDS = 20
PROMPT = b"Choose: 1.Dice Randomizer/2.Calculator/3.Credits/4.Close: "
# Wine's console draws a trailing blank as a cursor move, so the screen's
# text is matched without trailing blanks.
SCREEN_PROMPT = re.escape(PROMPT.rstrip())
CONTROL = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b[()][0-9A-Za-z]|\x07")


class Failure(Exception):
    pass


class Session:
    def __init__(self, program):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            os.execvp("wine", ["wine", program])
        self.raw = b""
        self.seen = 0
        self.status = None

    def text(self):
        return CONTROL.sub(b"", self.raw)

    def pump(self, seconds):
        ready, _, _ = select.select([self.fd], [], [], seconds)
        if not ready:
            return True
        try:
            data = os.read(self.fd, 4096)
        except OSError:
            return False
        self.raw += data
        return bool(data)

    def expect(self, pattern, seconds=STEP_SECONDS):
        """Waits for pattern in the output after what earlier waits saw."""
        deadline = time.monotonic() + seconds
        regex = re.compile(pattern, re.S)
        while True:
            found = regex.search(self.text(), self.seen)
            if found:
                self.seen = found.end()
                return found
            left = deadline - time.monotonic()
            if left <= 0 or not self.pump(min(left, 0.5)):
                raise Failure(f"no {pattern!r} on the screen; it shows:\n"
                              + self.text()[-800:].decode("utf-8", "replace"))

    def wait_for_raw_keyboard(self, seconds=STEP_SECONDS):
        """Wine's console leaves the terminal's line editing on until the
        program first reads a key; keys typed before that are the
        terminal's, not the program's."""
        deadline = time.monotonic() + seconds
        while termios.tcgetattr(self.fd)[3] & termios.ICANON:
            if time.monotonic() > deadline:
                raise Failure("the terminal never left line editing")
            self.pump(0.05)

    def send(self, keys):
        os.write(self.fd, keys)

    def wait_exit(self, seconds=STEP_SECONDS):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = status
                return os.waitstatus_to_exitcode(status)
            self.pump(0.2)
        raise Failure("the program did not end")

    def stop(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
        os.close(self.fd)


def terminal_run(program):
    session = Session(program)
    try:
        session.expect(rb"Cubrix Version 1\.2", START_SECONDS)
        session.expect(SCREEN_PROMPT)
        session.wait_for_raw_keyboard()
        session.send(b"12x\r")
        # The corner stands under the x in column 61.
        session.expect(rb"\[Invalid character\]\xe2\x94\x80\xe2\x94\x80\xe2\x94\x98")
        session.expect(SCREEN_PROMPT)
        session.send(b"2\r")
        session.expect(rb"First number:")
        session.send(b"7\r")
        session.expect(rb"Operation:")
        session.send(b"3\r")
        session.expect(rb"Second number:")
        session.send(b"6\r")
        session.expect(rb"6\r?\r\n42\r?\r\n")
        session.expect(SCREEN_PROMPT)
        session.send(b"4\r")
        session.expect(rb"Press any key to quit")
        session.send(b"x")
        code = session.wait_exit()
        if code != 0:
            raise Failure(f"the close ended with exit code {code}, not 0")
    finally:
        session.stop()


def piped_run(program):
    script = b"12x\r\n2\n7\n3\n6\n4\r\n\r\n"
    try:
        run = subprocess.run(["wine", program], input=script, capture_output=True,
                             timeout=START_SECONDS)
    except subprocess.TimeoutExpired:
        raise Failure("the piped run did not end")
    transcript = run.stdout
    expected = [
        b"Cubrix Version 1.2\r\n",
        PROMPT + b"12x\r\n" + b" " * 39 + b"[Invalid character]--+\r\n",
        b"Second number: 6\r\n42\r\n",
        b"Press any key to quit\r\n",
    ]
    for piece in expected:
        if piece not in transcript:
            raise Failure(f"the transcript lacks {piece!r}; it holds:\n"
                          + transcript.decode("latin-1"))
    if b"\x1b" in transcript:
        raise Failure("the transcript holds control sequences")
    if run.returncode != 0:
        raise Failure(f"the piped run ended with exit code {run.returncode}, not 0")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    program = sys.argv[1]
    try:
        terminal_run(program)
        print("smoke run in a pseudo-terminal: passed")
        piped_run(program)
        print("smoke run with a piped script: passed")
    except Failure as failure:
        print(f"smoke run failed: {failure}", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
