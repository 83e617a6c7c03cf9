#!/usr/bin/env python3
"""One run of cubrix.exe under wine in a pseudo-terminal (wine_terminal),
and one with a piped script and a transcript file: the title, the menu
prompt, a bad entry with its pointer, a calculation's result line, and the
close with exit code 0. Every wait is bounded; the program is killed if it
overstays.

Usage: smoke_run.py PATH/TO/cubrix.exe
"""
import re
import sys
import time

from wine_terminal import START_SECONDS, STEP_SECONDS, Failure, WineTerminal, run_piped

PROMPT = b"Choose: 1.Dice Randomizer/2.Calculator/3.Credits/4.Close: "
# Wine's console draws a trailing blank as a cursor move, so the output's
# text is matched without trailing blanks.
SCREEN_PROMPT = re.escape(PROMPT.rstrip())
CONTROL = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b[()][0-9A-Za-z]|\x07")


class Session(WineTerminal):
    """The output as it came, matched in order, its control sequences left
    out."""

    seen = 0

    def text(self):
        return CONTROL.sub(b"", self.raw)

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
    transcript, exit_code = run_piped(program, script)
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
    if exit_code != 0:
        raise Failure(f"the piped run ended with exit code {exit_code}, not 0")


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
