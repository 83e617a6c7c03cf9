"""Puts the page's own scripts inside the site's page, so that a load asks
for fewer files: each one asked for costs a round trip, through the
service worker once it keeps the site.

Usage: inline_scripts.py SITE_DIR NAME...
Each <script src="NAME"></script> of SITE_DIR/index.html becomes the
script itself, and SITE_DIR/NAME is removed. The program's glue, cubrix.js,
goes inside too, so that the page and the glue are one file of one build;
cubrix.wasm stays a file, checked against the digest in the page.
"""

import os
import sys

from make_single_page import inline_script, read_text


def main(site_dir, names):
    path = os.path.join(site_dir, "index.html")
    page = read_text(site_dir, "index.html")
    for name in names:
        tag = '<script src="%s"></script>' % name
        if page.count(tag) != 1:
            sys.exit("%s names %s not once but %d times" % (path, tag, page.count(tag)))
        page = page.replace(tag, inline_script(read_text(site_dir, name)))
        os.remove(os.path.join(site_dir, name))
    with open(path, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2:])
