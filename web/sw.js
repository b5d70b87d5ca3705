// Keeps the page usable offline once it has been opened: the page's files
// are cached at install and served from the cache first. The build fills in
// the files and the build id, a digest of all of them: a build that changes
// any one of them is a new worker with a cache of a new name.
const buildId = 'BUILD_ID';
const files = ['FILES'];
// Only caches of this prefix are the page's: other applications on the same
// origin, and copies of the page at other paths, keep theirs.
const prefix = `quintora ${new URL(self.registration.scope).pathname} `;
const cacheName = prefix + buildId;
// The names earlier builds gave their caches, before the prefix.
const earlierName = /^quintora-[0-9a-f]{12}$/;

self.addEventListener('install', (event) => {
  event.waitUntil(
    caches
      .open(cacheName)
      // Past the browser's HTTP cache, which may still hold the files of the
      // build before for as long as the server allowed.
      .then((cache) => cache.addAll(files.map((file) => new Request(file, { cache: 'reload' }))))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener('activate', (event) => {
  const stale = (name) => (name.startsWith(prefix) && name !== cacheName) || earlierName.test(name);
  event.waitUntil(
    caches
      .keys()
      .then((names) => Promise.all(names.filter(stale).map((name) => caches.delete(name))))
      .then(() => self.clients.claim()),
  );
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(
    caches
      .open(cacheName)
      .then((cache) => cache.match(event.request, { ignoreSearch: true }))
      .then((hit) => hit ?? fetch(event.request)),
  );
});
