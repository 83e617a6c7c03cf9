"""Measures the web page in Chromium, Firefox and WebKit side by side with a
floor page (the same widget writing the same first screen from a script,
with no program): the load, cold and warm, served and from file://, to
three endpoints (the first key wait, the prompt parsed by the widget, the
next painted frame) as ratios to the floor beside their targets; key to
echo; the CPU of all of the browser's processes while idle at the prompt,
before and after the first tones. Exits 3 when a load misses its target.

Usage: web_engines.py URL SITE_DIR [--quick]
URL serves SITE_DIR, the site with floor.html beside it (bench/web does
that); from file:// the page is SITE_DIR/cubrix.html and the floor
floor.html with the widget's files put inside it, as cubrix.html has them.
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import harness  # noqa: E402
from web_measure import KEY_TO_ECHO  # noqa: E402

# The endpoints of a load, each a mark that the page and the floor set:
# the first wait for a key (the floor's script has handed the widget its
# screen), the widget's parse of that screen, and the frame painted next.
ENDPOINTS = ("cubrix-first-key-wait", "cubrix-prompt-parsed", "cubrix-painted")
NAMES = ("first key wait", "prompt parsed", "painted frame")
TARGETS = (1.2, 1.2, 1.3)
MARKS = """
const at = (name) => (performance.getEntriesByName(name)[0] || {}).startTime;
const marks = arguments[0].map(at);
return marks.every((mark) => mark !== undefined) ? marks : null;
"""


def load(browser, url):
    """Navigation start to each endpoint's mark, in ms."""
    browser.open(url)
    deadline = time.monotonic() + 10
    while True:
        marks = browser.run(MARKS, list(ENDPOINTS))
        if marks is not None:
            return marks
        if time.monotonic() > deadline:
            sys.exit("no first prompt painted at %s" % url)
        time.sleep(0.01)


def single_floor(site):
    """floor.html with xterm.js and the style sheets inside it, as
    cubrix.html has them, for file://; its path."""
    with open(os.path.join(site, "floor.html"), encoding="utf-8") as f:
        page = f.read()
    for name in ("xterm.css", "cubrix_page.css"):
        with open(os.path.join(site, name), encoding="utf-8") as f:
            page = page.replace('<link rel="stylesheet" href="%s">' % name, "<style>\n%s\n</style>" % f.read())
    with open(os.path.join(site, "xterm.js"), encoding="utf-8") as f:
        widget = f.read().replace("</script", "<\\/script")
    page = page.replace('<script src="xterm.js"></script>', "<script>\n%s\n</script>" % widget)
    path = os.path.join(site, "floor-single.html")
    with open(path, "w", encoding="utf-8") as f:
        f.write(page)
    return path


def medians(loads):
    return [statistics.median(marks[i] for marks in loads) for i in range(len(ENDPOINTS))]


def idle_cpu(browser, seconds):
    """The CPU time of all of the browser's processes, and of those that
    run pages, over seconds."""
    every, pages = browser.browser_cpu_seconds(), browser.page_cpu_seconds()
    time.sleep(seconds)
    return browser.browser_cpu_seconds() - every, browser.page_cpu_seconds() - pages


def measure(engine, url, files, loads, keys):
    # Cold: the first load into a fresh browser's empty cache, one browser
    # for the floor page; then warm, the two in turns, served and then from
    # file://.
    floor_browser = harness.open_browser(engine)
    try:
        floor = [load(floor_browser, url + "floor.html")]
    finally:
        floor_browser.quit()
    browser = harness.open_browser(engine)
    try:
        page = [load(browser, url)]
        for _ in range(loads):
            page.append(load(browser, url))
            floor.append(load(browser, url + "floor.html"))
        page_file, floor_file = [], []
        load(browser, files[0])
        load(browser, files[1])
        for _ in range(loads):
            page_file.append(load(browser, files[0]))
            floor_file.append(load(browser, files[1]))
        load(browser, url)
        echo = browser.run_async(KEY_TO_ECHO, keys)
    finally:
        browser.quit()
    # Idle at the prompt, in a browser of its own that has done nothing else,
    # once the page and the browser have settled.
    browser = harness.open_browser(engine)
    try:
        load(browser, url)
        browser.type("5\n")
        time.sleep(5)
        before = idle_cpu(browser, 5)
        browser.type("12x\n")
        time.sleep(3)
        after = idle_cpu(browser, 5)
        later = idle_cpu(browser, 5)
    finally:
        browser.quit()
    return {
        "cold": (page[0], floor[0]),
        "served": (medians(page[1:]), medians(floor[1:])),
        "file": (medians(page_file), medians(floor_file)),
        "echo": (statistics.median(echo), statistics.mean(echo)),
        "idle": (before, after, later),
    }


def ratios(m, where):
    page, floor = m[where]
    return [p / f for p, f in zip(page, floor)]


def main():
    url, site = sys.argv[1], sys.argv[2]
    quick = "--quick" in sys.argv[3:]
    files = ["file://" + os.path.abspath(path) for path in (os.path.join(site, "cubrix.html"), single_floor(site))]
    rows = []
    for engine in harness.engines():
        m = measure(engine, url, files, 3 if quick else 8, 50 if quick else 200)
        rows.append((engine, m))

    print("Warm load, page / floor (median), to each endpoint; target beside each ratio:")
    print("| engine | where | " + " | ".join("%s (<= %.1fx)" % (n, t) for n, t in zip(NAMES, TARGETS)) + " | met |")
    print("|---|---|" + "---|" * (len(NAMES) + 1))
    missed = []
    for engine, m in rows:
        for where in ("served", "file"):
            page, floor = m[where]
            met = all(r <= t for r, t in zip(ratios(m, where), TARGETS))
            if not met:
                missed.append("%s %s" % (engine, where))
            cells = ["%.0f / %.0f ms = %.2fx" % (p, f, p / f) for p, f in zip(page, floor)]
            print("| %s | %s | %s | %s |" % (engine, where, " | ".join(cells), "yes" if met else "no"))
    print()
    print(
        "| engine | cold load to each endpoint, page / floor | key to echo, median (mean) "
        "| idle CPU in 5 s, all processes (pages'): before the tones / 3-8 s after / 8-13 s after |"
    )
    print("|---|---|---|---|")
    for engine, m in rows:
        cold = m["cold"]
        print(
            "| %s | %s | %.2f (%.2f) ms | %s |"
            % (engine, " / ".join("%.0f / %.0f ms" % (p, f) for p, f in zip(cold[0], cold[1])), m["echo"][0],
               m["echo"][1], " / ".join("%.0f (%.0f) ms" % (every * 1000, pages * 1000) for every, pages in m["idle"]))
        )
    if missed:
        print("over the load's target: " + ", ".join(missed))
        return 3
    return 0


if __name__ == "__main__":
    sys.exit(main())
