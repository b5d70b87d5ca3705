// Figures of the page under real scores, in Debian's headless chromium on
// this machine (not a test: it prints medians and asserts nothing).
//   bash tools/web.sh && node bench/web_speed_bench.mjs [RUNS]
// - keystroke to marks: from a key's keydown to the page's check of the new
//   text shown (its marks, its message and the roll), on a score of twelve
//   hours (one busy part replayed 1,464 times: 1.9 million notes heard) and
//   on one of 8,000 warnings; for a key that leaves the score compiling, one
//   that makes a fault (x) and the Backspace that mends it; and eleven keys
//   typed 7 ms apart, to the check of the last;
// - the page's heap with the twelve-hour score checked and shown: the
//   JavaScript heap after a garbage collection, and the engine's memory;
// - the first load: every file the page fetches before its first check is
//   shown, its bytes and its bytes under gzip -9 (what a server that
//   compresses sends).
import zlib from 'node:zlib';
import { busyHours, launch, manyWarnings, serve } from '../tests/web/support.mjs';

const runs = Number(process.argv[2] ?? 9);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (values) => `${median(values).toFixed(1)} ms`;

const server = await serve();
const browser = await launch();

// The first load, in a tab of its own before anything is cached: every file
// whose fetch began before the page's first check was shown (the text in
// the editor with its marks, the roll and the engine that checked it);
// what the page loads after it (the editor's keys and completion, the
// examples' texts, Help's reference) is not in it.
async function firstLoad() {
  const page = await browser.context.newPage();
  await page.addInitScript(() => {
    new MutationObserver((changes, observer) => {
      if (document.body?.dataset.checked !== undefined) {
        window.benchFirstCheck = performance.now();
        observer.disconnect();
      }
    }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-checked'] });
  });
  const bodies = new Map();
  page.on('response', async (response) => {
    if (!response.url().startsWith(server.url)) return;
    const body = await response.body().catch(() => Buffer.alloc(0));
    bodies.set(response.url().slice(server.url.length) || 'index.html', body);
  });
  await page.goto(server.url);
  await page.waitForSelector('body[data-ready=yes]');
  await page.waitForTimeout(200);
  const names = await page.evaluate((base) => {
    const early = performance.getEntriesByType('resource').filter((entry) => entry.startTime < window.benchFirstCheck);
    return ['index.html', ...early.map((entry) => entry.name.slice(base.length)).filter((name) => name !== '')];
  }, server.url);
  await page.close();
  return names.map((name) => {
    const body = bodies.get(name) ?? Buffer.alloc(0);
    return { name, bytes: body.length, gzip: zlib.gzipSync(body, { level: 9 }).length };
  });
}

const load = await firstLoad();
const page = await browser.context.newPage();
await page.goto(server.url);
await page.waitForSelector('body[data-ready=yes]');
const cdp = await browser.context.newCDPSession(page);

// From the keydown of the last of `keys` (pressed `gapMs` apart) to the
// page's check of the text they leave.
async function keysToCheck(keys, gapMs = 0) {
  await page.evaluate(() => {
    window.benchCheck = new Promise((resolve) => {
      let t0 = null;
      let count = 0;
      const onKey = () => {
        t0 = performance.now();
        count += 1;
      };
      document.addEventListener('keydown', onKey, { capture: true });
      const observer = new MutationObserver(() => {
        if (t0 !== null && window.quintoraPage.settled() && window.quintoraPage.view.state.doc.toString() === window.benchWanted) {
          observer.disconnect();
          document.removeEventListener('keydown', onKey, { capture: true });
          resolve(performance.now() - t0);
        }
      });
      observer.observe(document.body, { attributes: true, attributeFilter: ['data-checked'] });
    });
  });
  const before = await page.evaluate(() => window.quintoraPage.view.state.doc.toString());
  let wanted = before;
  for (const key of keys) wanted = key === 'Backspace' ? wanted.slice(0, -1) : wanted + key;
  await page.evaluate((w) => (window.benchWanted = w), wanted);
  for (const key of keys) {
    await page.keyboard.press(key);
    if (gapMs > 0) await page.waitForTimeout(gapMs);
  }
  return page.evaluate(() => window.benchCheck);
}

async function heap() {
  await cdp.send('HeapProfiler.collectGarbage');
  await cdp.send('Performance.enable');
  const { metrics } = await cdp.send('Performance.getMetrics');
  const used = metrics.find((m) => m.name === 'JSHeapUsedSize').value;
  const engine = await page.evaluate(() => window.quintoraPage.engineMemory());
  return { used, engine };
}

const scores = { twelveHours: busyHours(), warnings: `${manyWarnings()}Q 0 V2 ` };
const figures = {};
for (const [name, text] of Object.entries(scores)) {
  await page.evaluate((t) => window.quintoraPage.loadText(t, 'bench'), text);
  await page.waitForFunction(() => window.quintoraPage.settled(), null, { timeout: 120000 });
  const memory = await heap();
  await page.evaluate(() => window.quintoraPage.view.focus());
  await page.keyboard.press('Control+End');
  const times = { compiling: [], fault: [], mended: [], burst: [] };
  for (let i = 0; i < runs; i += 1) {
    // A comment's letter on the twelve-hour score; a note that makes a
    // warning on the other.
    times.compiling.push(await keysToCheck([name === 'warnings' ? '0' : ' ']));
    times.fault.push(await keysToCheck(['x']));
    times.mended.push(await keysToCheck(['Backspace']));
    await keysToCheck(['Backspace']);
    if (name === 'twelveHours') times.burst.push(await keysToCheck([...'abcdefghijk'], 7));
    if (name === 'twelveHours') await keysToCheck(Array(11).fill('Backspace'));
  }
  figures[name] = { times, memory, bytes: Buffer.byteLength(text) };
}

await browser.close();
server.close();

const mb = (bytes) => `${(bytes / 1e6).toFixed(1)} MB`;
for (const [name, { times, memory, bytes }] of Object.entries(figures)) {
  console.log(`${name} (${bytes} bytes), medians of ${runs}:`);
  console.log(`  keystroke to its check shown: compiling ${ms(times.compiling)}, fault ${ms(times.fault)}, mended ${ms(times.mended)}`);
  if (times.burst.length > 0) console.log(`  eleven keys 7 ms apart, the last to its check shown: ${ms(times.burst)}`);
  console.log(`  heap after a garbage collection ${mb(memory.used)}, the engine's memory ${mb(memory.engine)}`);
}
const sum = (key) => load.reduce((total, file) => total + file[key], 0);
console.log(`first load: ${load.map((f) => `${f.name} ${(f.gzip / 1024).toFixed(1)} KB`).join(', ')} (gzip -9)`);
console.log(`  ${(sum('bytes') / 1024).toFixed(1)} KB, ${(sum('gzip') / 1024).toFixed(1)} KB gzip -9 in ${load.length} files`);
