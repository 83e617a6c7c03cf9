"""Writes the digest of the site's program into its page, so that the page
runs only the program of its own build, and the size of the memory the
program imports, so that the page can make it before the program comes.

Usage: stamp_page.py SITE_DIR
SITE_DIR/index.html names the program's SHA-256, as an integrity string
("sha256-" and the digest in base64), in <meta name="cubrix-program">; a
page stamped before is stamped anew. The page checks cubrix.wasm against it
before it runs it: a program of another build (a new one deployed as the
page loaded) is never run with this page's scripts. <meta
name="cubrix-memory"> gets the least and the most pages of 64 KiB of the
memory that cubrix.wasm imports, as the program itself declares them.
"""

import base64
import hashlib
import os
import re
import sys

PROGRAM_META = re.compile(r'(<meta name="cubrix-program" content=")[^"]*(">)')
MEMORY_META = re.compile(r'(<meta name="cubrix-memory" content=")[^"]*(">)')
IMPORT_SECTION = 2
FUNCTION, TABLE, MEMORY, GLOBAL = range(4)


def program_digest(program):
    return "sha256-" + base64.b64encode(hashlib.sha256(program).digest()).decode("ascii")


def leb128(data, at):
    """The unsigned LEB128 number at data[at:] and the offset after it."""
    value, shift = 0, 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def limits(data, at):
    """The least and the most of a limits entry (None: no most), and the
    offset after it."""
    flags = data[at]
    least, at = leb128(data, at + 1)
    most = None
    if flags & 1:
        most, at = leb128(data, at)
    return least, most, at


def imported_memory(program):
    """The least and the most pages of the memory that the program imports;
    exits where it imports none or gives it no most."""
    at = 8  # the magic number and the version
    while at < len(program):
        section, at = program[at], at + 1
        size, at = leb128(program, at)
        end = at + size
        if section == IMPORT_SECTION:
            count, at = leb128(program, at)
            for _ in range(count):
                for _name in range(2):  # the module's name, then the import's
                    length, at = leb128(program, at)
                    at += length
                kind, at = program[at], at + 1
                if kind == FUNCTION:
                    _, at = leb128(program, at)
                elif kind == TABLE:
                    _, _, at = limits(program, at + 1)
                elif kind == MEMORY:
                    least, most, at = limits(program, at)
                    if most is None:
                        sys.exit("cubrix.wasm imports a memory with no most size")
                    return least, most
                elif kind == GLOBAL:
                    at += 2
                else:
                    sys.exit("cubrix.wasm has an import of unknown kind %d" % kind)
        at = end
    sys.exit("cubrix.wasm imports no memory")


def stamp(page, meta, value, path):
    stamped, count = meta.subn(lambda m: m.group(1) + value + m.group(2), page)
    if count != 1:
        sys.exit("%s has no single %s" % (path, meta.pattern))
    return stamped


def main(site_dir):
    path = os.path.join(site_dir, "index.html")
    with open(path, encoding="utf-8") as f:
        page = f.read()
    with open(os.path.join(site_dir, "cubrix.wasm"), "rb") as f:
        program = f.read()
    page = stamp(page, PROGRAM_META, program_digest(program), path)
    page = stamp(page, MEMORY_META, "%d %d" % imported_memory(program), path)
    with open(path, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
