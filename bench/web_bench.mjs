// Figures of the browser player, in Debian's headless chromium on this
// machine (not a test: it prints medians and asserts nothing).
//   bash tools/web.sh && node bench/web_bench.mjs [RUNS]
// - mixing speed: the engine renders bench/one_hour.qnt into a device that
//   keeps nothing, beside quintora-bench (the same device, natively) and the
//   native player's whole run on the same score to QUINTORA_OUTPUT=null; and
//   render() as the page calls it (the sound copied out);
// - Play to first sound: from the click to the time the first buffer is
//   scheduled to sound, plus the context's output latency;
// - keystroke to error mark: from a key's keydown to the mark in the editor;
// - Stop: from the Esc keydown to every buffer stopped, plus output latency;
// - the page's size, gzip -9.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { launch, nativeBuild, root, serve, webBuild } from '../tests/web/support.mjs';

const runs = Number(process.argv[2] ?? 7);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const hour = fs.readFileSync(path.join(root, 'bench', 'one_hour.qnt'));
const odeToJoy = fs.readFileSync(path.join(root, 'examples', 'ode_to_joy.qnt'), 'latin1');

const server = await serve();
const browser = await launch();
// The mixing in a page of its own: an hour of sound, copied out nine times,
// is a lot of memory for the page measured after it.
const mixingPage = await browser.context.newPage();
await mixingPage.goto(server.url);
await mixingPage.waitForSelector('body[data-ready=yes]');

// Mixing in the browser.
const mixing = await mixingPage.evaluate(
  async ({ score, count }) => {
    const { default: create } = await import('./quintora_engine.mjs');
    const { render, engineLayout } = await import('./quintora.js');
    const { run: runRecord, mode } = await engineLayout();
    const m = await create();
    const bytes = Uint8Array.from(atob(score), (c) => c.charCodeAt(0));
    const input = m._quintoraAllocate(bytes.length);
    m.HEAPU8.set(bytes, input);
    const discard = [];
    const whole = [];
    let words = 0;
    for (let i = 0; i < count; i += 1) {
      let t = performance.now();
      const record = m._quintoraRun(input, bytes.length, mode.discard);
      discard.push(performance.now() - t);
      words = new Uint32Array(m.HEAPU8.buffer, record, runRecord.size)[runRecord.fields.totalWordsLow[0]];
      t = performance.now();
      const r = await render(bytes);
      whole.push(performance.now() - t);
      if (r.pcm.length !== words * 2) throw new Error('render() gave another length');
    }
    return { discard, whole, words };
  },
  { score: hour.toString('base64'), count: runs },
);

// Native mixing: quintora-bench, one core, the same kind of device.
let native = null;
const benchProgram = path.join(nativeBuild, 'quintora-bench');
if (fs.existsSync(benchProgram)) {
  const out = spawnSync(
    benchProgram,
    ['--benchmark_filter=AllSlotsSounding', `--benchmark_repetitions=${runs}`, '--benchmark_format=json'],
    { encoding: 'utf8' },
  );
  const rates = JSON.parse(out.stdout)
    .benchmarks.filter((b) => b.run_type === 'iteration')
    .map((b) => b['words/s']);
  native = median(rates);
}
// The native player's whole run on the same score, to the null output (the
// mixer's speed, no device).
const nativeRun = spawnSync(
  'bash',
  ['-c', `for i in $(seq ${runs}); do QUINTORA_OUTPUT=null /usr/bin/time -f %e ${nativeBuild}/quintora ${root}/bench/one_hour.qnt 2>&1 >/dev/null | tail -1; done`],
  { encoding: 'utf8' },
).stdout
  .trim()
  .split('\n')
  .map(Number);

await mixingPage.close();
if (process.env.QUINTORA_BENCH_TRACE) console.error('mixing done');

// Play to the first sound, Esc to silence, keystroke to mark.
const page = await browser.context.newPage();
await page.goto(server.url);
await page.waitForSelector('body[data-ready=yes]');
const interactive = [];
for (let i = 0; i < runs; i += 1) {
  await page.evaluate((text) => window.quintoraPage.loadText(text, 'ode_to_joy'), odeToJoy);
  await page.waitForFunction(() => window.quintoraPage.settled());
  const firstSound = await page.evaluate(async () => {
    const { player } = window.quintoraPage;
    player.scheduled = [];
    const t0 = performance.now();
    document.getElementById('play').click();
    while (player.scheduled.length === 0) await new Promise((r) => setTimeout(r, 0));
    const scheduledAt = performance.now();
    const c = player.context;
    const wait = (player.startTime - c.currentTime) * 1000;
    return scheduledAt - t0 + wait + (c.outputLatency + c.baseLatency) * 1000;
  });
  await page.waitForTimeout(300);
  const stopped = await page.evaluate(() => {
    const { player } = window.quintoraPage;
    const t0 = performance.now();
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    const c = player.context;
    if (player.sources.length !== 0) throw new Error('still playing');
    return performance.now() - t0 + (c.outputLatency + c.baseLatency) * 1000;
  });
  await page.click('.cm-content');
  await page.keyboard.press('Control+End');
  const mark = page.evaluate(
    () =>
      new Promise((resolve) => {
        let t0 = null;
        const onKey = (event) => {
          if (event.key === 'x') t0 = performance.now();
        };
        document.addEventListener('keydown', onKey, { capture: true });
        const observer = new MutationObserver(() => {
          if (t0 !== null && document.querySelector('.cm-error-mark')) {
            observer.disconnect();
            resolve(performance.now() - t0);
          }
        });
        observer.observe(document.body, { subtree: true, childList: true, attributes: true });
      }),
  );
  // A new line: after a bar line's label, the x would join the label.
  await page.keyboard.type('\n x');
  interactive.push({ firstSound, stopped, mark: await mark });
  if (process.env.QUINTORA_BENCH_TRACE) console.error("run", i, interactive[i]);
}

await browser.close();
server.close();

const gzip = (names) =>
  names.reduce((sum, name) => sum + zlib.gzipSync(fs.readFileSync(path.join(webBuild, name)), { level: 9 }).length, 0);
const pageFiles = ['index.html', 'app.js', 'style.css'];
const raw = pageFiles.reduce((sum, name) => sum + fs.statSync(path.join(webBuild, name)).size, 0);

const rate = (ms) => mixing.words / (ms / 1000);
const ms = (v) => `${v.toFixed(1)} ms`;
console.log(`one hour (${mixing.words} words), medians of ${runs}:`);
console.log(`  browser mixing (device keeps nothing): ${ms(median(mixing.discard))}, ${(rate(median(mixing.discard)) / 1e6).toFixed(0)} million words/s`);
console.log(`  browser render() with the sound copied out: ${ms(median(mixing.whole))}, ${(rate(median(mixing.whole)) / 1e6).toFixed(0)} million words/s`);
if (native !== null) {
  console.log(`  native quintora-bench AllSlotsSounding: ${(native / 1e6).toFixed(0)} million words/s`);
  console.log(`  browser mixing / quintora-bench: ${(rate(median(mixing.discard)) / native).toFixed(2)}`);
}
const nativeSeconds = median(nativeRun);
console.log(`  native player, whole run to the null output: ${(nativeSeconds * 1000).toFixed(0)} ms, ${(mixing.words / nativeSeconds / 1e6).toFixed(0)} million words/s`);
console.log(`  browser mixing / native whole run: ${(nativeSeconds * 1000 / median(mixing.discard)).toFixed(2)}`);
console.log(`Play to first sound (ode_to_joy): ${ms(median(interactive.map((r) => r.firstSound)))}`);
console.log(`Esc to silence: ${ms(median(interactive.map((r) => r.stopped)))}`);
console.log(`keystroke to error mark: ${ms(median(interactive.map((r) => r.mark)))}`);
console.log(`page (index.html, app.js, style.css): ${raw} bytes, ${gzip(pageFiles)} bytes gzip -9`);
