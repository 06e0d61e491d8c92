// The site offline: every file of this build precached under a cache named by the build's
// content hash, answered from the cache first; a new build's worker removes the older caches.
// The build fills in the cache's name and the file list. The files are fetched past the
// browser's HTTP cache, which behind a server's max-age would still hold the older build's.
'use strict';
const CACHE = 'lsqlab-@SITE_HASH@';
const FILES = [@SITE_FILES@];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES.map((file) => new Request(file, { cache: 'reload' })))).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('lsqlab-') && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The settings in the address do not name another file: the page is the same for all of them.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(event.request, { ignoreSearch: true }))
    .then((cached) => cached || fetch(event.request)));
});
