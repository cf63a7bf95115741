// SPDX-License-Identifier: GPL-3.0-or-later
// The web edition's service worker: keeps the page, its files and every reading's data from the
// first visit, and each character's data once it has been seen, so that the site works without
// a network. Every file but the page itself and this worker carries a hash in its name (or its
// edition's folder), so a cached copy is never stale.
const VERSION = '{{VERSION}}';
const CACHE = 'velkaro-' + VERSION;
const PRECACHE = {{PRECACHE}};

self.addEventListener('install', event => {
  event.waitUntil(caches.open(CACHE).then(cache => cache.addAll(PRECACHE)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => {
  event.waitUntil(caches.keys()
    .then(names => Promise.all(names.filter(name => name.startsWith('velkaro-') && name !== CACHE)
      .map(name => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    // The page from the network when there is one, so a new edition shows at once.
    event.respondWith(fetch(request).catch(() => caches.match('./', {cacheName: CACHE})));
    return;
  }
  event.respondWith(caches.open(CACHE).then(async cache => {
    const cached = await cache.match(request);
    if (cached) return cached;
    const response = await fetch(request);
    if (response.ok && !request.headers.has('range')) cache.put(request, response.clone());
    return response;
  }));
});
