// The page under real scores, in headless chromium: what it reads and
// keeps, not how fast (bench/web_speed_bench.mjs has the figures). A score
// of twelve hours (1.9 million notes heard) leaves the page's heap small and
// its checks coalesce while keys come faster than they can be checked; the
// roll reads only the notes it draws; thousands of warnings list the first
// of them.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { busyHours, closeSession, manyWarnings, openPage, openSession, root, settled } from './support.mjs';

let server;
let browser;

before(async () => ({ server, browser } = await openSession()));
after(() => closeSession({ server, browser }));

async function load(page, text) {
  await page.evaluate((t) => window.quintoraPage.loadText(t, 'long'), text);
  await settled(page);
}

// The page's JavaScript heap after a garbage collection, in bytes.
async function heapBytes(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('HeapProfiler.collectGarbage');
  await cdp.send('Performance.enable');
  const { metrics } = await cdp.send('Performance.getMetrics');
  await cdp.detach();
  return metrics.find((m) => m.name === 'JSHeapUsedSize').value;
}

test('a score of twelve hours (11:47) keeps the heap small; the roll reads what it draws', { timeout: 120000 }, async () => {
  const page = await openPage(browser, server.url);
  await load(page, busyHours());
  const state = await page.evaluate(() => {
    const { roll } = window.quintoraPage.page;
    return { count: roll.score.count, read: roll.score.read.size, drawn: roll.drawn, message: document.getElementById('message').textContent };
  });
  assert.match(state.message, /^compiles: 11:47:04 in 1464 part\(s\)$/);
  assert.equal(state.count, 1464 * 1280, 'every note heard is in the score');
  assert.ok(state.drawn > 0, 'the roll draws notes');
  assert.ok(state.read < 10000, `the roll has read only the notes near the view (${state.read})`);
  const heap = await heapBytes(page);
  assert.ok(heap < 100e6, `the page's heap is under 100 MB (${(heap / 1e6).toFixed(1)} MB)`);
  assert.ok((await page.evaluate(() => window.quintoraPage.engineMemory())) <= 64 * 1024 * 1024, 'the engine stays small');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('edits made while a check would run make one check of the latest text', async () => {
  const page = await openPage(browser, server.url);
  await load(page, busyHours(16));
  const checks = await page.evaluate(async () => {
    const { page: p, view } = window.quintoraPage;
    const first = Number(document.body.dataset.checked);
    // Eleven keys' edits, one after another in one task.
    for (const key of 'abcdefghijk') view.dispatch({ changes: { from: view.state.doc.length, insert: key }, userEvent: 'input.type' });
    await new Promise((resolve) => {
      const wait = () => (p.settled() ? resolve() : setTimeout(wait, 10));
      wait();
    });
    return Number(document.body.dataset.checked) - first;
  });
  assert.equal(checks, 1, 'one check, of the text the last key left');
  assert.match(await page.textContent('#message'), /error 2/, 'the latest text is the one checked');
  await page.close();
});

test('a key\'s check is shown before the page\'s next task: its marks come in the key\'s frame', async () => {
  const page = await openPage(browser, server.url);
  await load(page, busyHours(16));
  const shown = await page.evaluate(async () => {
    const { page: p, view } = window.quintoraPage;
    view.dispatch({ changes: { from: view.state.doc.length, insert: 'x' }, userEvent: 'input.type' });
    // Only promise callbacks run here: no task (a timer, a frame) comes between.
    for (let i = 0; i < 50 && !p.settled(); i += 1) await null;
    return { settled: p.settled(), message: document.getElementById('message').textContent };
  });
  assert.equal(shown.settled, true, 'the check of the key is shown');
  assert.match(shown.message, /error 2/, 'with the fault the key made');
  await page.close();
});

test('the roll keeps its notes when the engine lets a long sound\'s memory go', { timeout: 120000 }, async () => {
  const page = await openPage(browser, server.url);
  await load(page, busyHours(16));
  const before = await page.evaluate(() => window.quintoraPage.page.roll.allNotes().length);
  // An hour of sound grows the engine past what it keeps: it is let go.
  const hour = fs.readFileSync(path.join(root, 'bench', 'one_hour.qnt'), 'latin1');
  await page.evaluate((t) => window.quintoraPage.render(new TextEncoder().encode(t)).then(() => 0), hour);
  assert.equal(await page.evaluate(() => window.quintoraPage.engineMemory()), 0, 'the engine was let go');
  await page.evaluate(() => window.quintoraPage.page.roll.draw());
  await page.waitForFunction(() => !window.quintoraPage.page.roll.score.gone && window.quintoraPage.page.roll.drawn > 0);
  assert.equal(await page.evaluate(() => window.quintoraPage.page.roll.allNotes().length), before);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('thousands of warnings: each marked, the list shows the first hundred and how many more', { timeout: 60000 }, async () => {
  const page = await openPage(browser, server.url);
  await load(page, manyWarnings(8000));
  const list = await page.evaluate(() => {
    const items = [...document.querySelectorAll('#findings li')];
    return { count: items.length, first: items[0].textContent, last: items.at(-1).textContent, line100: items[99].textContent };
  });
  assert.equal(list.count, 101);
  assert.match(list.first, /^line 2: W3 /);
  assert.match(list.line100, /^line 26: W3 /, 'four a line: the hundredth on line 26');
  assert.equal(list.last, 'and 7,900 more warnings, each marked ▲ in the gutter');
  // A warning more at the end changes only the count: the listed items
  // stay the same elements, and their buttons still select their text.
  await page.evaluate(() => (document.querySelector('#findings li').dataset.kept = 'yes'));
  await page.evaluate(() => {
    const view = window.quintoraPage.view;
    view.dispatch({ changes: { from: view.state.doc.length, insert: 'Q 0 V2 -7 V3 -3 V4 +2 V5 +4 M\n' } });
  });
  await settled(page);
  assert.equal(await page.textContent('#findings li:last-child'), 'and 7,904 more warnings, each marked ▲ in the gutter');
  assert.equal(await page.getAttribute('#findings li:first-child', 'data-kept'), 'yes');
  await page.click('#findings li:nth-child(2) button');
  const selected = await page.evaluate(() => {
    const { from, to } = window.quintoraPage.view.state.selection.main;
    return window.quintoraPage.view.state.sliceDoc(from, to);
  });
  assert.ok(selected.length > 0, 'the second warning\'s text selected');
  // A line break at the top moves every warning a line down.
  await page.evaluate(() => window.quintoraPage.view.dispatch({ changes: { from: 0, insert: '\n' } }));
  await settled(page);
  assert.match(await page.textContent('#findings li:first-child'), /^line 3: W3 /);
  assert.deepEqual(page.errors, []);
  await page.close();
});
