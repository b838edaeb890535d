// The page's service worker: keeps this build's files, so that a reader who
// opened the magazine once reads it again without the network. The build
// (web/publish.py) writes its version and file list below; every
// file but the page itself has its content's hash in its name, so one build's
// files are never mixed with another's.
'use strict';

const version = 'dev';
const files = [];

const cacheName = `lumo-${version}`;
const page = new URL('./', self.location).href;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(cacheName);
    // The page is taken fresh, and only if it is this build's own.
    const response = await fetch(page, { cache: 'no-cache' });
    if (!response.ok || !(await response.clone().text()).includes(version)) throw new Error('the page is of another build');
    await cache.put(page, response);
    await cache.addAll(files);
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) if (name.startsWith('lumo-') && name !== cacheName) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || !request.url.startsWith(self.registration.scope)) return;
  if (request.mode === 'navigate') {
    // The network first, so that a new build is seen; this build's page without it.
    event.respondWith(fetch(request).catch(async () => (await caches.match(page)) || Response.error()));
    return;
  }
  event.respondWith((async () => (await caches.match(request, { ignoreSearch: true })) || fetch(request))());
});
