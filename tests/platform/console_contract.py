"""The console contract's table (console_contract.txt) and the keys an
xterm sends (xterm_keys.txt), read for the drivers written in Python: the
Windows console under wine and the web page in the browser. The same
reading as console_contract.cpp's, for the C++ drivers."""

import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
# The exit code with which a driver stops a probe that waits for a key no
# line sends.
RUN_STOPPED = 99


class Line:
    def __init__(self, behaviour, sent, checks):
        self.behaviour = behaviour
        self.sent = sent        # [("typed", text) | ("key", name) | ("end", None)]
        self.rows = {}          # row -> text, trailing blanks left off
        self.cursor = None      # (column, row)
        self.tone = None        # (hertz, milliseconds)
        self.bell = False
        self.exit_code = None
        for check in checks:
            self._read_check(check)

    def ends_input(self):
        return any(kind == "end" for kind, _ in self.sent)

    def _read_check(self, check):
        if check == "bell":
            self.bell = True
            return
        name, value = check.split("=", 1)
        if name == "cursor":
            column, row = value.split(",")
            self.cursor = (int(column), int(row))
        elif name == "tone":
            hertz, milliseconds = value.split("/")
            self.tone = (int(hertz), int(milliseconds))
        elif name == "exit":
            self.exit_code = int(value)
        else:
            text = re.sub(r"\{(.+?)\*(\d+)\}", lambda m: m.group(1) * int(m.group(2)), value)
            self.rows[int(name)] = text.rstrip(" ")

    def __repr__(self):
        return self.behaviour


def read_sent(text):
    steps = []
    for typed, name in re.findall(r"([^<]+)|<([^>]*)>", text):
        if typed:
            steps.append(("typed", typed))
        elif name == "end":
            steps.append(("end", None))
        else:
            steps.append(("key", name))
    return steps


def lines():
    result = []
    with open(os.path.join(HERE, "console_contract.txt"), encoding="utf-8") as f:
        for text in f:
            if not text.strip() or text.strip().startswith("#"):
                continue
            behaviour, sent, shown = text.rstrip("\n").split("|")
            checks = [c.strip() for c in shown.split(";") if c.strip()]
            result.append(Line(behaviour.strip(), read_sent(sent.strip()), checks))
    return result


def xterm_keys():
    """Each key's name and the bytes an xterm sends for it."""
    keys = {}
    with open(os.path.join(HERE, "xterm_keys.txt"), encoding="ascii") as f:
        for text in f:
            if not text.strip() or text.startswith("#"):
                continue
            name, escaped = text.split()
            escaped = escaped.replace("\\e", "\\x1b")
            keys[name] = escaped.encode("ascii").decode("unicode_escape").encode("latin-1")
    return keys
