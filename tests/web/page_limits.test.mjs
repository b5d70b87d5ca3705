// The page at its edges, in headless chromium: the Examples menu gives every
// example its title, a score of many hours shows hours, and a song too long
// for the browser's memory says so plainly and lets the memory go again.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { closeSession, openPage, openSession, root, settled } from './support.mjs';

let server;
let browser;

before(async () => ({ server, browser } = await openSession()));
after(() => closeSession({ server, browser }));

test('the Examples menu shows each example\'s title', async () => {
  const page = await openPage(browser, server.url);
  const options = await page.$$eval('#examples option', (all) =>
    all.filter((o) => o.value !== '').map((o) => [o.value, o.textContent]),
  );
  assert.deepEqual(options, [
    ['amazing_grace', 'Amazing Grace'],
    ['chip_etude', 'Etude for Five Waveforms'],
    ['frere_jacques', 'Frere Jacques'],
    ['greensleeves', 'Greensleeves'],
    ['minuet_in_g', 'Minuet in G'],
    ['noise_blues', 'Five-Voice Shuffle'],
    ['ode_to_joy', 'Ode to Joy'],
    ['twinkle', 'Twinkle, Twinkle, Little Star'],
    ['when_the_saints', 'When the Saints Go Marching In'],
  ]);
  await page.close();
});

// bench/one_hour.qnt with its part played `times` times in all; `slower`
// goes before the replays (a tempo that makes every part longer).
function hoursLong(times, slower = '') {
  const hour = fs.readFileSync(path.join(root, 'bench', 'one_hour.qnt'), 'latin1');
  const head = hour.slice(0, hour.lastIndexOf('\nR01') + 1);
  return head + slower + 'R01 '.repeat(times - 1).trimEnd() + '\n';
}

async function load(page, text) {
  await page.evaluate((t) => window.quintoraPage.loadText(t, 'long'), text);
  await settled(page);
}

test('a score of twelve hours shows its length in hours', async () => {
  const page = await openPage(browser, server.url);
  // 972 times 44.6 s: 12:02:14.
  await load(page, hoursLong(972));
  assert.match(await page.textContent('#message'), /^compiles: 12:02:14 in 972 part\(s\)$/);
  assert.match(await page.textContent('#status'), /^0:00:00 \/ 12:02:14  part 1 of 972 \(id 01\)$/);
  await page.close();
});

test('a song too long for the browser\'s memory says so and lets the memory go', { timeout: 60000 }, async () => {
  const page = await openPage(browser, server.url);
  const memory = () => page.evaluate(() => window.quintoraPage.engineMemory());
  // An hour renders (80 MB of sound); afterwards the engine is small again.
  await load(page, hoursLong(81));
  const hour = await page.evaluate(async (t) => {
    const r = await window.quintoraPage.render(new TextEncoder().encode(t));
    return { status: r.status, bytes: r.pcm.length };
  }, hoursLong(81));
  assert.equal(hour.status, 0);
  assert.ok(hour.bytes > 79e6, `${hour.bytes} bytes of sound`);
  assert.ok((await memory()) <= 32 * 2 ** 20, `the engine keeps ${await memory()} bytes after an hour`);

  // Sixty hours would take 4.8 GB.
  await load(page, hoursLong(460, '=FE NT\n'));
  assert.match(await page.textContent('#message'), /^compiles: 60:23:03 in 460 part/);
  await page.click('#play');
  await page.waitForFunction(() => /memory/.test(document.getElementById('message').textContent));
  const message = await page.textContent('#message');
  assert.match(message, /^This song is too long to mix in this browser's memory/);
  assert.ok(!/status/.test(message), message);
  assert.equal(await page.evaluate(() => document.body.dataset.playing ?? 'no'), 'no');
  assert.ok(await page.isDisabled('#play'));
  assert.ok((await memory()) <= 32 * 2 ** 20, `the engine keeps ${await memory()} bytes after the refusal`);
  // Download says the same.
  await load(page, hoursLong(461, '=FE NT\n'));
  await page.click('#download');
  await page.waitForFunction(() => /memory/.test(document.getElementById('message').textContent));
  assert.deepEqual(page.errors, []);
  await page.close();
});
