"""Makes cubrix.html: the site's page with everything it loads inside it,
so that it runs when opened from disk, with no server and no network.

Usage: make_single_page.py SITE_DIR OUTPUT

The style sheets and scripts that index.html names are put in its place,
the program's WebAssembly goes in as base64 (the page hands it to the
program instead of fetching cubrix.wasm), the icon becomes a data address,
and what only a served site has (the web app manifest, the program's
preload) is left out. The page must then name no other file: anything left
that would be fetched is an error. The size is printed, as it is and
compressed.
"""

import base64
import gzip
import os
import re
import sys

TAG = re.compile(r"<(link|script)\b([^>]*)>(?:\s*</script>)?", re.IGNORECASE)
ATTRIBUTE = re.compile(r'([a-z-]+)="([^"]*)"', re.IGNORECASE)


def read_text(site_dir, name):
    with open(os.path.join(site_dir, name), encoding="utf-8") as f:
        return f.read()


def inline_script(source):
    # An HTML parser ends a script at "</script" and treats "<!--" oddly,
    # even inside a string; "<\/" and "<\!" read the same to JavaScript.
    return "<script>\n" + source.replace("</script", "<\\/script").replace("<!--", "<\\!--") + "\n</script>"


def replace_tag(site_dir, match):
    kind = match.group(1).lower()
    attributes = dict((k.lower(), v) for k, v in ATTRIBUTE.findall(match.group(2)))
    if kind == "script" and "src" in attributes:
        return inline_script(read_text(site_dir, attributes["src"]))
    if kind == "link":
        rel = attributes.get("rel", "").lower()
        href = attributes.get("href", "")
        if rel == "stylesheet":
            return "<style>\n" + read_text(site_dir, href) + "\n</style>"
        if rel in ("manifest", "apple-touch-icon", "preload"):
            return ""
        if rel == "icon" and not href.startswith("data:"):
            with open(os.path.join(site_dir, href), "rb") as f:
                icon = base64.b64encode(f.read()).decode("ascii")
            return '<link rel="icon" href="data:image/svg+xml;base64,%s">' % icon
    return match.group(0)


def single_page(site_dir):
    page = TAG.sub(lambda m: replace_tag(site_dir, m), read_text(site_dir, "index.html"))
    with open(os.path.join(site_dir, "cubrix.wasm"), "rb") as f:
        program = base64.b64encode(f.read()).decode("ascii")
    embedded = '<script type="application/octet-stream" id="cubrix-program">%s</script>\n' % program
    # Before the first script, so that the page finds it when it starts.
    first_script = page.index("<script>")
    page = page[:first_script] + embedded + page[first_script:]
    fetched = re.findall(r'<(?:link|script|img|iframe|source)\b[^>]*\b(?:href|src)="(?!data:|#)([^"]+)"', page)
    if fetched:
        sys.exit("cubrix.html would still fetch: " + ", ".join(fetched))
    return page


def main(site_dir, output):
    page = single_page(site_dir).encode("utf-8")
    with open(output, "wb") as f:
        f.write(page)
    compressed = len(gzip.compress(page, 9))
    print("%s: %d bytes (%d KB), %d KB compressed" % (os.path.basename(output), len(page),
                                                       round(len(page) / 1024), round(compressed / 1024)))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
