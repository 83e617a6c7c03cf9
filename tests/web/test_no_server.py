"""cubrix with nothing but a browser: in headless Chromium, the one-file
page opened from disk asks no address for anything, the served site keeps
itself for use offline and takes a new build, installs as an app; in every
engine, the multi-file site opened from disk says what to do instead.

CUBRIX_WEB_BUILD names the web build's folder (default build/web): its
cubrix.html and site/. The tests serve copies of the site themselves, on
free ports of 127.0.0.1.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from selenium.webdriver.common.by import By

from harness import (
    CTRL_C,
    DICE_ROLL,
    MENU,
    NOTICE,
    ROOT,
    SIDES,
    SINGLE_PAGE,
    SITE,
    TITLE,
    EnginePageTest,
    Server,
    every_engine,
    free_port,
    in_chromium_only,
    trimmed,
)
from test_engines import SessionTest

WORKER_TEMPLATE = os.path.join(ROOT, "platform", "web", "site", "service-worker.js")
STAMP_WORKER = os.path.join(ROOT, "platform", "web", "tools", "stamp_service_worker.py")


class NoServerTest(EnginePageTest):
    """One browser per class, with Chromium's log of every request the page
    makes; each test opens what it needs."""

    network_log = True

    def setUp(self):
        self.driver = self.browser.driver
        self.driver.get_log("performance")

    def tearDown(self):
        self.driver.execute_script("if (window.localStorage) { window.localStorage.clear(); }")

    def requested_addresses(self):
        addresses = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                addresses.append(message["params"]["request"]["url"])
        return addresses

    def open_and_wait(self, address):
        self.driver.get(address)
        self.wait_for_rows([TITLE, "", trimmed(MENU)])
        self.wait_for_cursor(len(MENU) + 1, 3)

    def play_a_short_session(self):
        """A roll, Ctrl-C, the notice's key and the status at the end."""
        self.type("1\n")
        self.wait_for_rows([TITLE, "", MENU + "1", "", trimmed(SIDES)])
        self.type("6\n")
        self.wait_until(lambda: DICE_ROLL in self.shown_rows(), "the roll")
        self.type(CTRL_C)
        self.wait_until(lambda: self.shown_rows()[-1] == NOTICE, "the notice")
        self.type("x")
        self.wait_for_status("cubrix ended with status 1")


@in_chromium_only("only Chromium logs every request a page makes, its navigations among them")
class SingleFileTest(NoServerTest):
    def test_cubrix_html_runs_from_disk_and_asks_no_address_for_anything(self):
        self.open_and_wait("file://" + SINGLE_PAGE)
        self.play_a_short_session()
        self.driver.find_element(By.ID, "run-again").click()
        self.wait_for_rows([TITLE, "", trimmed(MENU)])
        addresses = self.requested_addresses()
        elsewhere = [a for a in addresses if not a.startswith(("file:", "data:", "blob:"))]
        self.assertEqual(elsewhere, [])
        # Only the page itself comes from disk.
        from_disk = {a.split("?")[0] for a in addresses if a.startswith("file:")}
        self.assertEqual(from_disk, {"file://" + SINGLE_PAGE})


@every_engine
class SingleFileSessionTest(SessionTest):
    """The whole session of the served page, in cubrix.html opened from disk
    in each engine, which fetches nothing."""

    def setUp(self):
        self.browser.open("file://" + SINGLE_PAGE)
        self.wait_for_rows([TITLE, "", trimmed(MENU)])
        self.wait_for_cursor(len(MENU) + 1, 3)

    def tearDown(self):
        fetched = self.browser.run("return performance.getEntriesByType('resource').map((entry) => entry.name)")
        self.assertEqual([address for address in fetched if not address.startswith(("data:", "blob:"))], [])
        super().tearDown()


@every_engine
class SiteFromDiskTest(EnginePageTest):
    def setUp(self):
        pass

    def tearDown(self):
        # What the engine says of the files it refuses from disk (Chromium,
        # the manifest) is no fault of the page, whose message is checked.
        self.browser.errors()

    def test_the_multi_file_site_from_disk_says_to_open_cubrix_html_or_serve_it(self):
        self.browser.open("file://" + os.path.join(SITE, "index.html"))
        self.wait_until(lambda: "open cubrix.html" in self.status(), "the message")
        status = self.status()
        self.assertIn("python3 -m http.server", status)
        self.assertNotIn("fetch", status.lower())
        self.assertFalse(self.shown("#screen"))
        self.assertFalse(self.shown("#keys"))
        self.assertTrue(os.path.isfile(os.path.join(SITE, "cubrix.html")))


@in_chromium_only("only Chromium's DevTools run a script before the page's own")
class MissingPartsTest(NoServerTest):
    """A browser without a part the page uses, made by taking it away
    before the page's scripts run."""

    def setUp(self):
        super().setUp()
        self.removals = []

    def tearDown(self):
        for identifier in self.removals:
            self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": identifier})
        super().tearDown()

    def take_away(self, *names):
        source = "".join("delete window.%s;" % name for name in names)
        added = self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": source})
        self.removals.append(added["identifier"])

    def test_without_webassembly_the_page_says_so(self):
        self.take_away("WebAssembly")
        self.driver.get("file://" + SINGLE_PAGE)
        self.wait_until(lambda: "no WebAssembly" in self.status(), "the message")
        self.assertFalse(self.driver.find_element(By.ID, "screen").is_displayed())

    def test_without_web_audio_the_page_says_so_and_runs_silently(self):
        self.take_away("AudioContext", "webkitAudioContext")
        self.open_and_wait("file://" + SINGLE_PAGE)
        notice = self.driver.find_element(By.ID, "notice")
        self.assertTrue(notice.is_displayed())
        self.assertIn("without its tones", notice.text)
        self.type("12x\n")
        self.wait_until(lambda: "[Invalid character]" in "".join(self.rows()), "the pointer")
        self.type("4\n")
        self.wait_until(lambda: self.shown_rows()[-1] != trimmed(MENU), "the farewell")
        self.type("x")
        self.wait_for_status("cubrix ended with status 0")


@in_chromium_only("only Chromium's DevTools tell a site's installability")
class OfflineTest(NoServerTest):
    """A copy of the site, served, visited once, then without its server."""

    def setUp(self):
        super().setUp()
        self.folder = tempfile.mkdtemp(prefix="cubrix-site-")
        self.site = os.path.join(self.folder, "site")
        shutil.copytree(SITE, self.site)
        self.server = Server(self.site, free_port())
        self.address = "http://127.0.0.1:%d/" % self.server.port
        self.server.start()

    def tearDown(self):
        self.driver.execute_script(
            "return navigator.serviceWorker.getRegistrations()"
            ".then((all) => Promise.all(all.map((r) => r.unregister())))"
            ".then(() => caches.keys()).then((names) => Promise.all(names.map((n) => caches.delete(n))))"
        )
        super().tearDown()
        self.server.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def caches(self):
        return self.driver.execute_script("return caches.keys()")

    def site_cache(self):
        with open(os.path.join(self.site, "service-worker.js"), encoding="utf-8") as f:
            for line in f:
                if line.startswith("const version = "):
                    return "cubrix %s %s" % (self.address, line.split("'")[1])
        self.fail("the worker names no version")

    def wait_for_the_worker(self, cache):
        self.wait_until(
            lambda: self.driver.execute_script("return navigator.serviceWorker.controller !== null")
            and self.caches() == [cache],
            "the service worker in control with the cache %s alone" % cache,
            timeout=15,
        )

    def test_after_one_visit_the_site_loads_and_runs_with_the_server_gone(self):
        self.open_and_wait(self.address)
        self.wait_for_the_worker(self.site_cache())
        self.server.stop()
        self.open_and_wait(self.address)
        self.play_a_short_session()
        # Another size of screen is the same page.
        self.open_and_wait(self.address + "?columns=80&rows=25")

    def test_a_new_build_runs_at_the_second_load_and_the_old_cache_is_gone(self):
        self.open_and_wait(self.address)
        old_cache = self.site_cache()
        self.wait_for_the_worker(old_cache)

        # The new build: a changed page, its worker stamped anew.
        index = os.path.join(self.site, "index.html")
        with open(index, encoding="utf-8") as f:
            page = f.read()
        with open(index, "w", encoding="utf-8") as f:
            f.write(page.replace("<title>cubrix</title>", "<title>cubrix, new build</title>"))
        subprocess.run([sys.executable, STAMP_WORKER, WORKER_TEMPLATE, self.site], check=True)
        new_cache = self.site_cache()
        self.assertNotEqual(new_cache, old_cache)

        self.open_and_wait(self.address)
        self.wait_for_the_worker(new_cache)
        self.open_and_wait(self.address)
        self.assertEqual(self.driver.title, "cubrix, new build")
        self.assertEqual(self.caches(), [new_cache])

    def test_the_site_is_installable(self):
        self.open_and_wait(self.address)
        self.wait_for_the_worker(self.site_cache())
        errors = self.driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})
        self.assertEqual(errors.get("installabilityErrors"), [])
        manifest = self.driver.execute_cdp_cmd("Page.getAppManifest", {})
        self.assertEqual(manifest.get("errors"), [])


if __name__ == "__main__":
    unittest.main()
