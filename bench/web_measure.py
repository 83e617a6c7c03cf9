"""Measures the web page in headless Chromium: page load to the menu prompt,
key to echo, the site's size and the page's work while idle at a prompt.

Usage: web_measure.py URL SITE_DIR [--quick]
The site must be served at URL already (bench/web serves it).
"""

import gzip
import os
import statistics
import sys
import time

# The browser, the renderer's CPU and the program's texts as the web page's
# tests take them, from their harness.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from harness import MENU, open_browser  # noqa: E402

# A key given to the widget as a typed key is, until the widget has parsed
# the program's echo of it; each key erased again, keys a few milliseconds
# apart so that the program is asleep each time.
KEY_TO_ECHO = """
const [count, done] = arguments;
const term = window.cubrix.terminal();
const times = [];
function once(key, then) {
  const start = performance.now();
  const seen = term.onWriteParsed(() => {
    seen.dispose();
    then(performance.now() - start);
  });
  term.input(key, true);
}
function next() {
  if (times.length === count) { done(times); return; }
  once('7', (echo) => {
    times.push(echo);
    setTimeout(() => once('\\x7f', () => setTimeout(next, 3)), 3);
  });
}
next();
"""


def wait_for_prompt(browser):
    deadline = time.monotonic() + 10
    script = """
    const term = window.cubrix && window.cubrix.terminal();
    return term ? term.buffer.active.getLine(2).translateToString(true) : '';
    """
    while browser.run(script).rstrip() != MENU.rstrip():
        if time.monotonic() > deadline:
            sys.exit("the menu prompt never came")
        time.sleep(0.01)


def page_load(browser, url, loads):
    """Navigation start to the run's first wait for a key, which comes right
    after the prompt is written."""
    times = []
    for _ in range(loads):
        browser.open(url)
        wait_for_prompt(browser)
        times.append(
            browser.run("return performance.getEntriesByName('cubrix-first-key-wait')[0].startTime")
        )
    return times


def quantile(values, q):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(q * len(ordered)))]


def idle_cpu(browser, seconds):
    """The CPU time of the page's renderer while the program waits at the
    prompt."""
    time.sleep(0.5)
    before = browser.page_cpu_seconds()
    time.sleep(seconds)
    return browser.page_cpu_seconds() - before


def gzipped(path):
    with open(path, "rb") as f:
        return len(gzip.compress(f.read(), 9))


def main():
    url, site = sys.argv[1], sys.argv[2]
    quick = "--quick" in sys.argv[3:]
    browser = open_browser("chromium")
    try:
        loads = page_load(browser, url, 3 if quick else 10)
        keys = browser.run_async(KEY_TO_ECHO, 50 if quick else 300)
        idle = idle_cpu(browser, 5)
    finally:
        browser.quit()

    # The glue is inside the site's page; the build keeps it beside the
    # program too.
    files = {"cubrix.wasm": os.path.join(site, "cubrix.wasm"),
             "cubrix.js": os.path.join(os.path.dirname(os.path.abspath(site)), "app", "cubrix.js")}
    sizes = {name: (os.path.getsize(path), gzipped(path)) for name, path in files.items()}
    program = sum(packed for _, packed in sizes.values())
    widget = gzipped(os.path.join(site, "xterm.js")) + gzipped(os.path.join(site, "xterm.css"))
    # The page's own scripts and the glue are inside index.html.
    page = sum(gzipped(os.path.join(site, name)) for name in ("index.html", "cubrix_page.css"))

    rows = [
        ("page load to the menu prompt, median", "%.1f ms" % statistics.median(loads), "", ""),
        ("page load to the menu prompt, slowest", "%.1f ms" % max(loads), "", ""),
        ("key to echo in the page, median", "%.2f ms" % statistics.median(keys), "", ""),
        ("key to echo in the page, p99", "%.2f ms" % quantile(keys, 0.99), "", ""),
        ("the program's cubrix.wasm (gzipped)", "%.1f (%.1f) KiB" % (sizes["cubrix.wasm"][0] / 1024,
                                                                 sizes["cubrix.wasm"][1] / 1024), "", ""),
        ("its glue, cubrix.js, inside the page (gzipped)", "%.1f (%.1f) KiB" % (sizes["cubrix.js"][0] / 1024,
                                                              sizes["cubrix.js"][1] / 1024), "", ""),
        ("program .js + .wasm, gzipped", "%.1f KiB" % (program / 1024), "<= 100 KiB", program <= 100 * 1024),
        ("the page's own files and the glue, gzipped", "%.1f KiB" % (page / 1024), "", ""),
        ("xterm.js and its CSS, gzipped", "%.1f KiB" % (widget / 1024), "", ""),
        ("idle at the menu prompt, renderer CPU in 5 s", "%.0f ms" % (idle * 1000), "", ""),
    ]
    width = max(len(row[0]) for row in rows)
    print("| %-*s | %16s | %-10s | %-4s |" % (width, "figure", "web page", "target", "met"))
    print("|-%s-|-%s-|-%s-|-%s-|" % ("-" * width, "-" * 16, "-" * 10, "-" * 4))
    for name, value, target, met in rows:
        shown = "" if met == "" else ("yes" if met else "no")
        print("| %-*s | %16s | %-10s | %-4s |" % (width, name, value, target, shown))
    return 0 if program <= 100 * 1024 else 3


if __name__ == "__main__":
    sys.exit(main())
