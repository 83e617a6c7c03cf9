// Keeps cubrix's site in the browser after one visit, so that it loads and
// runs with the network gone. The build writes the site's version (a hash
// of its files' contents) and the list of its files in place of the two
// marks below, so that a new build gets a cache of its own: it is filled
// when the new worker installs, and the old one is removed when the new
// worker takes over: a page of the old build that is still open needs
// nothing more from it, since it compiled its program once as it loaded.
'use strict';

const version = '@CUBRIX_SITE_VERSION@';
const siteFiles = [/* @CUBRIX_SITE_FILES@ */];
// Caches belong to the whole origin: each site there keeps its own, by
// its address, and removes only its own old ones.
const cachePrefix = 'cubrix ' + self.registration.scope + ' ';
const cacheName = cachePrefix + version;

self.addEventListener('install', (event) => {
  // Every file or none: a half-kept site could not start offline.
  event.waitUntil(
    caches.open(cacheName)
      .then((cache) => cache.addAll(siteFiles.map((file) => new Request(file, { cache: 'reload' }))))
      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names
        .filter((name) => name.startsWith(cachePrefix) && name !== cacheName)
        .map((name) => caches.delete(name))))
      .then(() => self.clients.claim()));
});

// The kept copy first, so that a slow or missing network costs nothing; the
// browser looks for a new worker at every load, and a new build comes with
// one.
// The cache is opened once for the worker's life, not at every request.
let kept = null;
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') {
    return;
  }
  if (kept === null) {
    kept = caches.open(cacheName);
  }
  event.respondWith(
    kept
      .then((cache) => cache.match(event.request, { ignoreSearch: true }))
      .then((response) => response || fetch(event.request)));
});
