"""Measures the web page in Chromium, Firefox and WebKit side by side with a
floor page (the same widget writing the same first screen from a script,
with no program): load to the first prompt, cold and warm, as a ratio to
the floor; key to echo; the CPU of all of the browser's processes while
idle at the prompt, before and after the first tones.

Usage: web_engines.py URL [--quick]
URL serves the site with floor.html beside it (bench/web does that).
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import harness  # noqa: E402
from web_measure import KEY_TO_ECHO  # noqa: E402

MARK = "return (performance.getEntriesByName('cubrix-first-key-wait')[0] || {}).startTime || null"


def load(browser, url):
    """Navigation start to the first prompt's mark, in ms."""
    browser.open(url)
    deadline = time.monotonic() + 10
    while True:
        mark = browser.run(MARK)
        if mark is not None:
            return mark
        if time.monotonic() > deadline:
            sys.exit("no first prompt at %s" % url)
        time.sleep(0.01)


def idle_cpu(browser, seconds):
    """The CPU time of all of the browser's processes, and of those that
    run pages, over seconds."""
    every, pages = browser.browser_cpu_seconds(), browser.page_cpu_seconds()
    time.sleep(seconds)
    return browser.browser_cpu_seconds() - every, browser.page_cpu_seconds() - pages


def measure(engine, url, loads, keys):
    # Cold: the first load into a fresh browser's empty cache, one browser
    # for the floor page; then warm, the two in turns.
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
        "warm": (statistics.median(page[1:]), statistics.median(floor[1:])),
        "echo": (statistics.median(echo), statistics.mean(echo)),
        "idle": (before, after, later),
    }


def main():
    url = sys.argv[1]
    quick = "--quick" in sys.argv[2:]
    rows = []
    for engine in harness.engines():
        m = measure(engine, url, 3 if quick else 8, 50 if quick else 200)
        rows.append((engine, m))
    print(
        "| engine | cold load, page / floor | warm load, page / floor (median) | key to echo, median (mean) "
        "| idle CPU in 5 s, all processes (pages'): before the tones / 3-8 s after / 8-13 s after |"
    )
    print("|---|---|---|---|---|")
    for engine, m in rows:
        cold, warm = m["cold"], m["warm"]
        print(
            "| %s | %.0f / %.0f ms = %.2fx | %.0f / %.0f ms = %.2fx | %.2f (%.2f) ms | %s |"
            % (engine, cold[0], cold[1], cold[0] / cold[1], warm[0], warm[1], warm[0] / warm[1], m["echo"][0],
               m["echo"][1], " / ".join("%.0f (%.0f) ms" % (every * 1000, pages * 1000) for every, pages in m["idle"]))
        )
    return 0


if __name__ == "__main__":
    sys.exit(main())
