#!/usr/bin/env python3
"""Random scripts given to the POSIX build and to the Windows build under
wine, each from a pipe whose writer has closed and from a file: their
transcripts (CR LF read as LF), exit codes and what they leave for the next
reader must be the same. A difference is cut down to a short script, which
is printed with both results. The seed is printed; pass it to run the same
scripts again.

Usage: differential_run.py POSIX_BATCH CUBRIX WINDOWS_BATCH CUBRIX_EXE
                           [--count N] [--seed S]
"""
import argparse
import os
import random
import re
import subprocess
import sys
import tempfile
import time

# What a script is made of: keys of the menu, the dice roller and the
# calculator, line ends of every kind, Backspace, the arrows, a lone Esc
# and Ctrl-C.
TOKENS = (
    [(digit, 6) for digit in "0123456789"]
    + [(letter, 1) for letter in "akxz"]
    + [("\r", 3), ("\n", 5), ("\r\n", 5), ("\b", 2), ("\x1b[D", 2), ("\x1b[C", 2), ("\x1b[A", 1),
       ("\x1bOD", 1), ("\x1b", 2), ("\x03", 1), ("-", 1)]
)
WORDS = [token for token, _ in TOKENS]
WEIGHTS = [weight for _, weight in TOKENS]

# The dice roller's roll comes from the clock's seconds, so the two runs
# roll differently: a roll, written once or twice, is read as one mark.
ROLL = re.compile(rb"Dice roll:\n.*?(?=Continue Rolling\?)", re.S)
WINE_SECONDS = 600
# Scripts per runner: wine's process starts from one runner fail after a
# few hundred.
BATCH = 60


def random_script(rng):
    script = [rng.choices(WORDS, WEIGHTS)[0] for _ in range(rng.randint(1, 30))]
    # Most random scripts run out at a prompt; a third choose the close at
    # the end, with or without bytes after it.
    if rng.random() < 1 / 3:
        script += ["\n", "4", rng.choice(["\r", "\n", "\r\n"])] + random_script_tail(rng)
    return script


def random_script_tail(rng):
    return [rng.choices(WORDS, WEIGHTS)[0] for _ in range(rng.choice([0, 0, 1, 3]))]


def run_batches(command, scripts):
    """The runner over the scripts, a batch at a time: {(number, input):
    (code, transcript, rest)}."""
    results = {}
    for first in range(0, len(scripts), BATCH):
        for (number, source), result in run_batch(command, scripts[first:first + BATCH]).items():
            results[(first + number, source)] = result
    return results


def run_batch(command, scripts):
    """One runner over the scripts."""
    with tempfile.NamedTemporaryFile("w", suffix=".batch", delete=False) as batch:
        for script in scripts:
            batch.write("".join(script).encode("latin-1").hex() + "\n")
    try:
        done = subprocess.run(command + [batch.name], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=WINE_SECONDS, check=False)
    finally:
        os.unlink(batch.name)
    if done.returncode != 0:
        sys.exit("FAIL: %s ended with %d: %s" % (command[0], done.returncode, done.stderr.decode(errors="replace")))
    results = {}
    for line in done.stdout.decode("ascii", errors="replace").splitlines():
        fields = line.split()
        if len(fields) != 5:
            continue
        number, source, code, transcript, rest = fields
        unhex = lambda text: b"" if text == "-" else bytes.fromhex(text)
        results[(int(number), source)] = (code, unhex(transcript), unhex(rest))
    if len(results) != 2 * len(scripts):
        sys.exit("FAIL: %s gave %d results for %d scripts" % (command[0], len(results), len(scripts)))
    return results


def normalised(result, crlf):
    code, transcript, rest = result
    if crlf:
        transcript = transcript.replace(b"\r\n", b"\n")
    return code, ROLL.sub(b"Dice roll:\n<roll>\n", transcript), rest


def documented_difference(source, posix, windows):
    """A closed pipe that holds only the LF of the close's CR LF: the POSIX
    build sees the writer gone, so that LF is the close's key and stays, as
    in a file; the Windows console cannot tell the pipe from one still open,
    reads past the LF and finds the end (README, "Piped scripts")."""
    if (source == "pipe" and posix[0] == windows[0] == "0" and posix[1] == windows[1]
            and posix[2] == b"\n" and windows[2] == b""):
        return True
    return key_read_only_to_end_an_esc(source, posix, windows)


def key_read_only_to_end_an_esc(source, posix, windows):
    """The bytes after an Esc that only told it apart from a sequence, left
    untaken when the run ended: the POSIX build leaves them in a pipe, as
    both builds do in a file; the Windows console has read them from the
    pipe (README, "Piped scripts")."""
    extra = len(posix[2]) - len(windows[2])
    return (source == "pipe" and posix[0] == windows[0] and posix[1] == windows[1]
            and 0 < extra <= 8 and posix[2].endswith(windows[2]))


def differences(posix, windows, scripts):
    """The (number, input) of every run whose results differ."""
    found = []
    for number in range(len(scripts)):
        for source in ("pipe", "file"):
            ours = normalised(posix[(number, source)], False)
            theirs = normalised(windows[(number, source)], True)
            if ours != theirs and not documented_difference(source, ours, theirs):
                found.append((number, source))
    return found


def shorten(script, source, run_both):
    """Takes runs of tokens off the script, longest first, while the two
    builds still differ on it; the candidates of each round go in one
    batch."""
    size = max(len(script) // 2, 1)
    while len(script) > 1:
        candidates = [script[:at] + script[at + size:] for at in range(0, len(script), size)]
        posix, windows, _ = run_both(candidates)
        still = [number for number, kind in differences(posix, windows, candidates) if kind == source]
        if still:
            script = candidates[still[0]]
            size = min(size, max(len(script) // 2, 1))
        elif size > 1:
            size //= 2
        else:
            break
    return script


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("posix_batch")
    parser.add_argument("cubrix")
    parser.add_argument("windows_batch")
    parser.add_argument("cubrix_exe")
    parser.add_argument("--count", type=int, default=250)
    parser.add_argument("--seed", type=int, default=None)
    args = parser.parse_args()
    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(1 << 32)
    print("differential run: %d scripts, seed %d" % (args.count, seed), flush=True)
    rng = random.Random(seed)
    scripts = [random_script(rng) for _ in range(args.count)]

    def run_both(batch):
        started = time.monotonic()
        posix = run_batches([args.posix_batch, args.cubrix], batch)
        windows = run_batches(["wine", args.windows_batch, args.cubrix_exe], batch)
        return posix, windows, time.monotonic() - started

    posix, windows, seconds = run_both(scripts)
    found = differences(posix, windows, scripts)
    print("differential run: %d runs in %.1f s, %d differ" % (2 * len(scripts), seconds, len(found)), flush=True)
    if not found:
        return
    number, source = found[0]
    short = shorten(scripts[number], source, run_both)
    posix, windows, _ = run_both([short])
    print("FAIL: the builds differ from a %s on %r (seed %d, script %d: %r)"
          % (source, "".join(short), seed, number, "".join(scripts[number])))
    for name, result, crlf in (("POSIX", posix[(0, source)], False), ("Windows", windows[(0, source)], True)):
        code, transcript, rest = normalised(result, crlf)
        print("  %s: exit %s, left %r\n    %s" % (name, code, rest, transcript.decode("latin-1").replace("\n", "\n    ")))
    sys.exit(1)


if __name__ == "__main__":
    main()
