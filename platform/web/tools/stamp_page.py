"""Writes the digest of the site's program into its page, so that the page
runs only the program of its own build.

Usage: stamp_page.py SITE_DIR
SITE_DIR/index.html names the program's SHA-256, as an integrity string
("sha256-" and the digest in base64), in <meta name="cubrix-program">; a
page stamped before is stamped anew. The page checks cubrix.wasm against it
before it runs it: a program of another build (a new one deployed as the
page loaded) is never run with this page's scripts.
"""

import base64
import hashlib
import os
import re
import sys

PROGRAM_META = re.compile(r'(<meta name="cubrix-program" content=")[^"]*(">)')


def program_digest(site_dir):
    with open(os.path.join(site_dir, "cubrix.wasm"), "rb") as f:
        return "sha256-" + base64.b64encode(hashlib.sha256(f.read()).digest()).decode("ascii")


def main(site_dir):
    path = os.path.join(site_dir, "index.html")
    with open(path, encoding="utf-8") as f:
        page = f.read()
    stamped, count = PROGRAM_META.subn(lambda m: m.group(1) + program_digest(site_dir) + m.group(2), page)
    if count != 1:
        sys.exit("%s has no <meta name=\"cubrix-program\" content=\"...\">" % path)
    with open(path, "w", encoding="utf-8") as f:
        f.write(stamped)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
