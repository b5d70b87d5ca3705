// The page's offline cache over rebuilds, in headless chromium: a returning
// visitor gets a rebuild that changed only the style sheet, also from a
// server that lets the browser keep its files for a year; the caches of
// another application on the same origin are left alone, the page's old ones
// go.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { writeServiceWorker } from '../../web/offline_cache.mjs';
import { launch, serve, webBuild } from './support.mjs';

let browser;

before(async () => {
  browser = await launch();
});

after(async () => {
  await browser.close();
});

// A copy of the built folder that a test may rebuild.
function copyOfBuild() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quintora-web-cache-'));
  fs.cpSync(webBuild, dir, { recursive: true });
  return dir;
}

async function ready(page) {
  await page.waitForSelector('body[data-ready=yes]');
}

// Until the page's service worker is in charge of it.
async function controlled(page) {
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    while (!navigator.serviceWorker.controller) await new Promise((r) => setTimeout(r, 20));
  });
}

// Asks the browser to look for a new service worker, as it does by itself on
// a visit, and waits until whatever it found is in charge (or has failed).
async function updated(page) {
  await page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    await registration.update();
    const settled = () =>
      registration.installing === null &&
      registration.waiting === null &&
      registration.active?.state === 'activated';
    while (!settled()) await new Promise((r) => setTimeout(r, 20));
  });
}

const marker = () => getComputedStyle(document.body).getPropertyValue('--rebuilt').trim();

const servers = [
  { name: 'no cache headers', headers: {} },
  { name: 'files kept for a year', headers: { 'cache-control': 'max-age=31536000' } },
];

for (const { name, headers } of servers) {
  test(`a rebuild of the style sheet alone reaches a returning visitor (${name})`, async () => {
    const dir = copyOfBuild();
    const other = '<!doctype html><title>Another application</title>';
    fs.writeFileSync(path.join(dir, 'other.html'), other);
    const server = await serve(dir, { headers });
    const page = await browser.context.newPage();
    try {
      // Another application on the same origin keeps a cache of its own.
      await page.goto(`${server.url}other.html`);
      await page.evaluate(async () => {
        const cache = await caches.open('another-application');
        await cache.put('/another/data', new Response('kept'));
        // And one that an earlier build of the page named in its old way.
        await (await caches.open('quintora-0123456789ab')).put('/index.html', new Response('old'));
      });

      await page.goto(server.url);
      await ready(page);
      await controlled(page);
      assert.equal(await page.evaluate(marker), '', 'the first build has no marker');

      // A rebuild that changes the style sheet and nothing else.
      fs.appendFileSync(path.join(dir, 'style.css'), '\nbody { --rebuilt: yes; }\n');
      writeServiceWorker(dir);
      await page.reload();
      await ready(page);
      await updated(page);
      await page.reload();
      await ready(page);
      assert.equal(await page.evaluate(marker), 'yes', 'the page has the new style sheet');

      const kept = await page.evaluate(async () => {
        const cache = await caches.open('another-application');
        const hit = await cache.match('/another/data');
        return { names: await caches.keys(), text: hit ? await hit.text() : null };
      });
      assert.equal(kept.text, 'kept', "the other application's cache is whole");
      assert.equal(kept.names.length, 2, `one cache of the page's, the old ones gone: ${kept.names}`);
    } finally {
      await page.close();
      server.close();
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
}
