#!/usr/bin/env python3
"""The console contract (tests/platform/console_contract.txt) on the Windows
console: the console probe, cross-built, run under wine in a pseudo-terminal
whose screen is read by a terminal emulator (wine_terminal), keys typed as
an xterm sends them; a line that ends the input runs with a pipe in and a
file out, and there the screen is the transcript. Every wait is bounded.

Usage: console_contract_wine.py PATH/TO/console_probe.exe [BEHAVIOUR...]
"""
import os
import sys
import time

from wine_terminal import ROWS, START_SECONDS, Failure, WineTerminal, run_piped

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import console_contract  # noqa: E402

KEYS = console_contract.xterm_keys()
# Where wine's console, run from a terminal, is not the Windows console (the
# README lists them): these lines must fail here, and a run where one
# passes fails, so that the list goes when wine mends them.
WINE_DIFFERENCES = {
    "key_esc": "wine's console drops an Esc byte from the terminal",
    "bell_takes_no_cell": "wine's console rings no bell written to the screen",
}


def is_fresh(probe):
    """The screen as the probe's start or its "!r;" leaves it."""
    return (probe.row(1) == "@1,1" and all(probe.row(r) == "" for r in range(2, ROWS + 1))
            and probe.cursor() == (1, 2) and probe.keyboard_is_raw())


def run_line(probe, line):
    """Runs the line on a probe that is fresh; the problems found."""
    sent_at = time.monotonic()
    output_before = len(probe.raw)
    for kind, text in line.sent:
        if kind == "typed":
            probe.send(text.encode("ascii"))
        else:
            # Apart from what follows, as a person presses a key.
            probe.send(KEYS[text])
            probe.pump_for(0.1)

    def rows_hold():
        return all(probe.row(r) == text for r, text in line.rows.items()) and (
            line.cursor is None or probe.cursor() == line.cursor)

    probe.wait_until(rows_hold)
    took_ms = (time.monotonic() - sent_at) * 1000
    problems = []
    for r, text in sorted(line.rows.items()):
        if probe.row(r) != text:
            problems.append("row %d shows %r, not %r" % (r, probe.row(r), text))
    if line.cursor is not None and probe.cursor() != line.cursor:
        problems.append("the cursor is at %r, not %r" % (probe.cursor(), line.cursor))
    # Wine sounds a tone as the terminal's bell, and the wait lasts.
    rang = b"\a" in probe.raw[output_before:]
    if rang != (line.bell or line.tone is not None):
        problems.append("the bell rang" if rang else "the bell did not ring")
    if line.tone is not None and took_ms < line.tone[1]:
        problems.append("the tone's wait took %d ms, not %d" % (took_ms, line.tone[1]))
    if line.exit_code is not None:
        probe.wait_until(lambda: (probe.reap(), probe.exit_code is not None)[1])
        if probe.exit_code != line.exit_code:
            problems.append("the exit code is %r, not %d" % (probe.exit_code, line.exit_code))
    if problems:
        problems[-1] += "; the screen shows:\n" + probe.shown()
    return problems


def in_the_console(program, lines):
    """Runs the lines one after another on one probe, with a fresh start
    ("!r;") between them: a start of wine takes seconds. A line that ends
    the probe comes last. Gives each line's problems."""
    results = {}
    probe = WineTerminal(program)
    try:
        if not probe.wait_until(lambda: is_fresh(probe), START_SECONDS):
            raise Failure("the probe never started; the screen shows:\n" + probe.shown())
        for number, line in enumerate(lines):
            if number > 0:
                probe.send(b"!r;")
                if not probe.wait_until(lambda: is_fresh(probe)):
                    raise Failure("no fresh start before %s; the screen shows:\n%s" % (line, probe.shown()))
            results[line.behaviour] = run_line(probe, line)
    finally:
        probe.stop()
    return results


def on_a_pipe(program, line):
    script = b"".join(text.encode("ascii") if kind == "typed" else KEYS.get(text, b"")
                      for kind, text in line.sent)
    transcript, exit_code = run_piped(program, script)
    rows = transcript.decode("utf-8", "replace").split("\r\n")
    problems = []
    for r, text in sorted(line.rows.items()):
        shown = rows[r - 1] if r <= len(rows) else None
        if shown != text:
            problems.append("row %d holds %r, not %r" % (r, shown, text))
    if line.exit_code is not None and exit_code != line.exit_code:
        problems.append("the exit code is %d, not %d" % (exit_code, line.exit_code))
    if problems:
        raise Failure("; ".join(problems) + "; the transcript:\n" + transcript.decode("latin-1"))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = sys.argv[1]
    chosen = set(sys.argv[2:])
    lines = [line for line in console_contract.lines() if not chosen or line.behaviour in chosen]
    results = {}
    for line in lines:
        if line.ends_input():
            try:
                on_a_pipe(program, line)
                results[line.behaviour] = []
            except Failure as failure:
                results[line.behaviour] = [str(failure)]
    # The lines that end the probe run on probes of their own.
    on_screen = [line for line in lines if not line.ends_input() and line.exit_code is None]
    for batch in [on_screen] + [[line] for line in lines if not line.ends_input() and line.exit_code is not None]:
        if batch:
            try:
                results.update(in_the_console(program, batch))
            except Failure as failure:
                for line in batch:
                    results.setdefault(line.behaviour, [str(failure)])
    failed = 0
    differing = 0
    for line in lines:
        problems = results.get(line.behaviour, ["not run"])
        difference = WINE_DIFFERENCES.get(line.behaviour)
        if difference and problems:
            print("contract under wine: %s: differs, as known: %s (%s)" % (line, difference, "; ".join(problems)))
            differing += 1
            continue
        if difference:
            problems = ["passed, though listed as a difference of wine's: " + difference]
        if problems:
            failed += 1
            print("contract under wine: %s: FAILED: %s" % (line, "; ".join(problems)), file=sys.stderr)
        else:
            print("contract under wine: %s: passed" % line)
    if failed:
        sys.exit("contract under wine: %d of %d lines failed" % (failed, len(lines)))
    print("contract under wine: %d of %d lines passed, %d differ as known"
          % (len(lines) - differing, len(lines), differing))


if __name__ == "__main__":
    main()
