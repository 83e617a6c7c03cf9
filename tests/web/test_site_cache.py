"""What the served site keeps for use offline, in Chromium, Firefox and
WebKit alike: once its service worker controls the page, the browser's
cache holds every file of the site but the worker itself and the one-file
page (which a player opens from disk), as the site's folder lists them."""

import os

from harness import SITE, URL, EnginePageTest, every_engine

NOT_KEPT = {"service-worker.js", "cubrix.html"}

# The addresses that the site's caches hold, once a worker controls the
# page; null while none does.
KEPT = """
const done = arguments[arguments.length - 1];
if (navigator.serviceWorker.controller === null) { done(null); return; }
caches.keys()
  .then((names) => Promise.all(names.filter((name) => name.startsWith('cubrix '))
    .map((name) => caches.open(name).then((cache) => cache.keys()))))
  .then((kept) => done([].concat(...kept).map((request) => request.url)))
  .catch((error) => done('the caches could not be read: ' + error));
"""


@every_engine
class SiteCacheTest(EnginePageTest):
    def test_the_cache_holds_every_file_of_the_site_but_the_worker_and_the_one_file_page(self):
        files = sorted(name for name in os.listdir(SITE) if os.path.isfile(os.path.join(SITE, name)))
        self.assertTrue(NOT_KEPT <= set(files), files)
        expected = {URL} | {URL + name for name in files if name not in NOT_KEPT}
        kept = []

        def filled():
            kept[:] = [self.browser.run_async(KEPT)]
            return kept[0] is not None and set(kept[0]) == expected

        try:
            self.wait_until(filled, "the worker in control with the site's files kept", timeout=20)
        except AssertionError:
            if not isinstance(kept[0], list):
                raise
            self.fail("the cache misses %s and holds %s besides"
                      % (sorted(expected - set(kept[0])), sorted(set(kept[0]) - expected)))
        self.assertEqual(sorted(kept[0]), sorted(expected), "a file kept twice")
