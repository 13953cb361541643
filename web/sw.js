// The tutor's service worker: after the first visit the page starts with no network. It
// keeps every file of the page (the list and the version are written in by web/build.sh)
// and serves them from its cache, the network only for what it does not hold. Everything
// it serves carries the headers that make the page cross-origin isolated, which the sound
// output's shared ring buffer needs, whether or not the server sent them.
'use strict';

const kVersion = 'dev';
const kFiles = ['./', 'index.html', 'tutor.css', 'touch-keys.js', 'page-state.js', 'page-sound.js',
  'page-picture.js', 'page-keys.js', 'page-start.js', 'audio-worklet.js', 'tutor.js', 'tutor.wasm',
  'tutor.data', 'icon.png', 'manifest.webmanifest'];
const kCache = 'tutor-' + kVersion;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(kCache);
    // Fresh from the server (or revalidated), never a stale copy of the browser's cache.
    await cache.addAll(kFiles.map((f) => new Request(f, { cache: 'no-cache' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('tutor-') && name !== kCache) await caches.delete(name);
  })());
});

// A copy of a response with the isolation headers. Its body is already decoded: the
// encoding and the length of what came over the wire no longer apply.
function isolated(response) {
  if (response.type === 'opaque' || response.type === 'opaqueredirect') return response;
  const headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  headers.set('Cross-Origin-Resource-Policy', 'same-origin');
  headers.delete('Content-Encoding');
  headers.delete('Content-Length');
  return new Response(response.body, {
    status: response.status, statusText: response.statusText, headers,
  });
}

async function respond(request) {
  const cache = await caches.open(kCache);
  // The page's parameters (seed=, keys= ...) are the page's own: one copy serves them all.
  let hit = await cache.match(request, { ignoreSearch: true, ignoreVary: true });
  if (!hit && request.mode === 'navigate') hit = await cache.match('./');
  if (hit) return isolated(hit);
  const response = await fetch(request);
  const url = new URL(request.url);
  if (response.ok && response.type === 'basic' && !url.search) cache.put(request, response.clone());
  return isolated(response);
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(respond(request));
});
