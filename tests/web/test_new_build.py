"""A new build of the site reaching pages that are open, in every engine:
the page keeps the program it loaded until it is reloaded, says that a new
build has come, and a run that cannot start says so and offers a reload.
And the Sound choice made in one tab reaching the other tabs of the page.

Build A is the probe's site (build/web/probe-site), build B the site
itself (build/web/site), whose program makes one call into the page more:
A's scripts with B's program cannot even link. The tests serve copies of
them on free ports of 127.0.0.1; CUBRIX_WEB_BUILD names the web build's
folder (default build/web).
"""

import os
import shutil
import tempfile
import time

from harness import MENU, PROBE_SITE, SITE, TITLE, URL, EnginePageTest, Server, every_engine, free_port, trimmed

PROBE_START = "@1,1"
WORKER_WAIT_S = 20

CACHES = "return caches.keys()"
FORGET_THE_SITE = """
const done = arguments[arguments.length - 1];
navigator.serviceWorker.getRegistrations()
  .then((all) => Promise.all(all.map((r) => r.unregister())))
  .then(() => caches.keys()).then((names) => Promise.all(names.map((n) => caches.delete(n))))
  .then(() => done(null), (error) => done(String(error)));
"""
LOOK_FOR_A_NEW_WORKER = """
const done = arguments[arguments.length - 1];
navigator.serviceWorker.getRegistration()
  .then((registration) => registration.update())
  .then(() => done(null), (error) => done(String(error)));
"""
# What the page shows as text.
PAGE_TEXT = "return document.body.innerText"


def put_file(source, target):
    """Writes a file of a build in place of another, as a deploy does, with
    a time a second later than both now and the file it replaces: the
    server gives times to the second, and says that a file has not changed
    since the time a browser names by them."""
    later = time.time()
    if os.path.exists(target):
        later = max(later, os.path.getmtime(target) + 1)
    shutil.copyfile(source, target)
    os.utime(target, (later, later))


def put_site(source, folder):
    """Puts the files of a built site into folder."""
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(source):
        put_file(os.path.join(source, name), os.path.join(folder, name))


def cache_of(folder, address):
    """The name of the cache that the worker in folder keeps its build in."""
    with open(os.path.join(folder, "service-worker.js"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("const version = "):
                return "cubrix %s %s" % (address, line.split("'")[1])
    raise AssertionError("the worker in %s names no version" % folder)


class ServedCopyTest(EnginePageTest):
    """A copy of a built site, served on a port of its own."""

    served = None

    def setUp(self):
        pass

    def tearDown(self):
        self.stop_serving()
        super().tearDown()

    def serve(self, site):
        self.folder = tempfile.mkdtemp(prefix="cubrix-site-")
        self.server = Server(self.folder, free_port())
        self.address = "http://127.0.0.1:%d/" % self.server.port
        put_site(site, self.folder)
        self.server.start()
        self.served = True

    def stop_serving(self):
        """Stops the server and makes the browser forget the site."""
        if not self.served:
            return
        self.served = False
        # The engine's own reports of what a test made fail (a file that is
        # missing) are no fault of the page.
        self.browser.errors()
        forgotten = self.browser.run_async(FORGET_THE_SITE)
        self.server.stop()
        shutil.rmtree(self.folder, ignore_errors=True)
        self.assertIsNone(forgotten, "the site's worker and caches could not be removed")

    def wait_for_probe(self):
        self.wait_until(lambda: self.rows()[0] == PROBE_START and self.cursor() == (1, 2), "build A's program")

    def wait_for_menu(self):
        self.wait_for_rows([TITLE, "", trimmed(MENU)])
        self.wait_for_cursor(len(MENU) + 1, 3)

    def reload(self):
        """Clicks the page's Reload button and waits for the new page; some
        engines' drivers cannot read a page while it is replaced."""
        self.browser.run("window.cubrixPageBefore = true")
        self.browser.click("#reload")

        def reloaded():
            try:
                return self.browser.run("return !window.cubrixPageBefore && document.readyState === 'complete'")
            except Exception:  # the page between two documents
                return False

        self.wait_until(reloaded, "the page reloaded")

    def assert_no_link_error(self):
        self.assertNotIn("LinkError", self.browser.run(PAGE_TEXT))


@every_engine
class NewBuildTest(ServedCopyTest):
    def wait_for_the_worker(self, cache):
        """The site's worker in control of the page, with the cache of its
        build alone. An engine that keeps no worker fails here."""
        self.wait_until(
            lambda: self.browser.run("return navigator.serviceWorker.controller !== null")
            and self.browser.run(CACHES) == [cache],
            "the service worker in control with the cache %s alone" % cache,
            timeout=WORKER_WAIT_S,
        )

    def test_an_open_page_runs_its_own_build_until_it_reloads_into_the_new_one(self):
        self.serve(PROBE_SITE)
        self.browser.open(self.address)
        self.wait_for_probe()
        self.wait_for_the_worker(cache_of(self.folder, self.address))
        self.assertFalse(self.shown("#new-build"))

        # Build B deployed while A's page is open; the browser finds its
        # worker, which takes the site over and removes A's cache.
        put_site(SITE, self.folder)
        self.assertIsNone(self.browser.run_async(LOOK_FOR_A_NEW_WORKER))
        self.wait_for_the_worker(cache_of(self.folder, self.address))
        self.wait_until(lambda: self.shown("#new-build") and self.shown("#reload"), "the news of a new build")
        self.assertIn("reload", self.browser.run("return document.getElementById('new-build').textContent"))

        # A's run goes on, and "Run again" runs A's program whole.
        self.type("a")
        self.wait_until(lambda: self.rows()[1] == "97", "the key's code from build A's program")
        self.type("!e 3;")
        self.wait_for_status("cubrix ended with status 3")
        self.browser.click("#run-again")
        self.wait_for_probe()
        self.type("b")
        self.wait_until(lambda: self.rows()[1] == "98", "the key's code from build A's program run again")
        self.assertEqual(self.status(), "")
        self.assertFalse(self.shown("#reason"))
        self.assert_no_link_error()

        # A reload brings the whole of B.
        self.reload()
        self.wait_for_menu()
        self.assertFalse(self.shown("#new-build"))
        self.assertFalse(self.shown("#reload"))
        self.assert_no_link_error()


@every_engine
class CannotStartTest(ServedCopyTest):
    NEW_BUILD = "A new version of cubrix arrived while this page was loading. Reload the page to play it."
    FAILED = "cubrix could not start. Reload the page to try again."
    # The site's page with its program taken away or of another build, as
    # a page gets it when a deploy lands while it loads (the program's glue
    # is inside the page): what it says, and what the smaller reason
    # beneath says among the rest.
    CASES = (
        ("cubrix.wasm", None, FAILED, "404"),
        ("cubrix.wasm", PROBE_SITE, NEW_BUILD, "sha256-"),
    )
    KEYS_STATE = """
    const keys = document.getElementById('keys');
    return {inert: keys.inert, opacity: getComputedStyle(keys).opacity,
            focused: document.activeElement ? document.activeElement.id : null};
    """

    def test_a_run_that_cannot_start_says_so_dims_the_keys_and_offers_a_reload(self):
        for name, other, said, reason in self.CASES:
            with self.subTest(file=name, build="another" if other else "none"):
                try:
                    self.serve(SITE)
                    if other is None:
                        os.remove(os.path.join(self.folder, name))
                    else:
                        put_file(os.path.join(other, name), os.path.join(self.folder, name))
                    self.browser.open(self.address)
                    self.wait_for_status(said)
                    self.assertIn(reason, self.browser.run("return document.getElementById('reason').textContent"))
                    self.assertTrue(self.shown("#reason"))
                    self.assertTrue(self.shown("#reload"))
                    self.assertFalse(self.shown("#run-again"))
                    self.assert_no_link_error()
                    state = self.browser.run(self.KEYS_STATE)
                    self.assertEqual(state, {"inert": True, "opacity": "0.4", "focused": "reload"})
                    # The screen shows nothing and takes no key.
                    self.type("1\n")
                    time.sleep(0.3)
                    self.assertEqual(self.shown_rows(), [])
                    self.assertEqual(self.status(), said)

                    # With the site whole again, the button reloads it and it runs.
                    put_file(os.path.join(SITE, name), os.path.join(self.folder, name))
                    self.reload()
                    self.wait_for_menu()
                    self.assertFalse(self.shown("#reload"))
                finally:
                    self.stop_serving()


@every_engine
class SoundChoiceTabsTest(EnginePageTest):
    """Two pages of the site open in one browser: the second opened by the
    first, as a tab of its own."""

    # A link that opens the other tab, clicked as a player clicks, since
    # WebKit lets a page open a window only on a click.
    OPEN_ANOTHER = """
    const link = document.createElement('button');
    link.id = 'open-another';
    link.textContent = 'Open another tab';
    link.addEventListener('click', () => {
      window.cubrixOtherTab = window.open(arguments[0], '_blank');
      link.remove();
    });
    document.body.prepend(link);
    """
    OTHER_MUTE = """
    const other = window.cubrixOtherTab;
    const mute = other && other.document && other.document.getElementById('mute');
    const term = other && other.cubrix && other.cubrix.terminal();
    return mute && term ? {label: mute.textContent, pressed: mute.getAttribute('aria-pressed')} : null;
    """

    def tearDown(self):
        self.browser.run("if (window.cubrixOtherTab) { window.cubrixOtherTab.close(); }")
        super().tearDown()

    def test_the_sound_choice_reaches_another_open_tab_at_once(self):
        self.browser.run(self.OPEN_ANOTHER, URL)
        self.browser.click("#open-another")
        opened = self.browser.run("return Boolean(window.cubrixOtherTab)")
        self.assertTrue(opened, "%s opened no other tab" % self.engine)
        self.wait_until(lambda: self.browser.run(self.OTHER_MUTE) is not None, "the other tab's page")
        self.assertEqual(self.browser.run(self.OTHER_MUTE), {"label": "Sound: on", "pressed": "false"})
        self.browser.click("#mute")
        self.wait_until(
            lambda: self.browser.run(self.OTHER_MUTE) == {"label": "Sound: off", "pressed": "true"},
            "the other tab's Sound off",
        )
        self.browser.click("#mute")
        self.wait_until(
            lambda: self.browser.run(self.OTHER_MUTE) == {"label": "Sound: on", "pressed": "false"},
            "the other tab's Sound on",
        )
