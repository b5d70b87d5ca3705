// Figures of the page's piano roll and practice playing, in Debian's
// headless chromium on this machine (not a test: it prints medians and
// asserts nothing).
//   bash tools/web.sh && node bench/roll_bench.mjs [RUNS]
// - Play from the last measure of bench/one_hour.qnt: from the key that
//   plays (Space in the roll, the last measure chosen) to the first buffer
//   handed to Web Audio, and to the first sound (plus the 50 ms lead and the
//   output latency); the engine's part of it, and beside it render() of the
//   whole hour, which the page no longer waits for;
// - the roll while a score of 10,000 notes plays: the time between animation
//   frames, and what one drawing of the roll takes, at the page's zoom and
//   with the whole song in view.
import fs from 'node:fs';
import path from 'node:path';
import { launch, root, serve } from '../tests/web/support.mjs';

const runs = Number(process.argv[2] ?? 7);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))];
const hour = fs.readFileSync(path.join(root, 'bench', 'one_hour.qnt'), 'latin1');

// 250 measures of eight eighth notes in each of five voices: 10,000 notes,
// each written in the text (no repeat), 11.6 minutes.
function tenThousandNotes() {
  const lines = [];
  for (let m = 0; m < 250; m += 1) {
    const voices = [];
    for (let v = 0; v < 5; v += 1) {
      const notes = [];
      for (let n = 0; n < 8; n += 1) notes.push(String(((m + n * (v + 1)) % 8) - (v > 2 ? 7 : 0)).replace(/^(\d)/, '+$1'));
      voices.push(`${v === 0 ? '' : `V${v + 1} `}I ${notes.join(' ')}`);
    }
    lines.push(`${voices.join(' ')} M`);
  }
  return `/ Ten thousand notes for the piano roll's figures\n${lines.join('\n')}\n`;
}

const server = await serve();
const browser = await launch();
const page = await browser.context.newPage();
await page.setViewportSize({ width: 1280, height: 800 });
await page.goto(server.url);
await page.waitForSelector('body[data-ready=yes]');
const load = async (text) => {
  await page.evaluate((t) => window.quintoraPage.loadText(t, 'bench'), text);
  await page.waitForFunction(() => window.quintoraPage.settled());
};

// Play from the last measure of the hour.
await load(hour);
const lastMeasure = [];
for (let i = 0; i < runs; i += 1) {
  await page.focus('#roll-canvas');
  await page.keyboard.press('End');
  lastMeasure.push(
    await page.evaluate(async () => {
      const { player, page: p } = window.quintoraPage;
      player.scheduled = [];
      // The moment the first buffer is handed over, taken inside the player.
      let handedAt = null;
      const topUp = player.topUp;
      player.topUp = function () {
        topUp.call(this);
        if (handedAt === null && this.scheduled.length > 0) handedAt = performance.now();
      };
      const canvas = document.getElementById('roll-canvas');
      const t0 = performance.now();
      canvas.dispatchEvent(new KeyboardEvent('keydown', { key: ' ', bubbles: true }));
      while (handedAt === null) await new Promise((r) => setTimeout(r, 0));
      player.topUp = topUp;
      const handed = handedAt - t0;
      const c = player.context;
      const sound = handed + (player.startTime - c.currentTime) * 1000 + (c.outputLatency + c.baseLatency) * 1000;
      const bar = p.playing.result.plan.firstMeasure;
      p.stop();
      return { handed, sound, bar, measures: p.playing === null ? p.checked.result.measures.length : 0 };
    }),
  );
}
// The engine's part of it: renderPractice of the last measure alone; and
// render() of the whole hour, which the page no longer waits for.
const engineTimes = await page.evaluate(
  async ({ text, count, last }) => {
    const { renderPractice } = await import('./quintora.js');
    const { render } = window.quintoraPage;
    const bytes = new TextEncoder().encode(text);
    const practice = [];
    const whole = [];
    // The practice runs first: after an hour of sound the engine is let go
    // and the next run starts a new one.
    for (let i = 0; i < count; i += 1) {
      const t0 = performance.now();
      await renderPractice(bytes, { from: last });
      practice.push(performance.now() - t0);
    }
    for (let i = 0; i < count; i += 1) {
      const t0 = performance.now();
      await render(bytes);
      whole.push(performance.now() - t0);
    }
    return { practice, whole };
  },
  { text: hour, count: runs, last: lastMeasure[0].bar },
);
const wholeHour = engineTimes.whole;

// The roll while 10,000 notes play.
await load(tenThousandNotes());
const noteCount = await page.evaluate(() => window.quintoraPage.page.roll.score.count);
async function frames(seconds) {
  return page.evaluate(async (ms) => {
    const { page: p } = window.quintoraPage;
    const roll = p.roll;
    const draws = [];
    const drawn = [];
    const frame = roll.frame.bind(roll);
    roll.frame = () => {
      frame();
      draws.push(roll.drawMs);
      drawn.push(roll.drawn);
    };
    await p.play(false, 1);
    const stamps = [];
    await new Promise((resolve) => {
      const t0 = performance.now();
      const tick = (t) => {
        stamps.push(t);
        if (t - t0 < ms) requestAnimationFrame(tick);
        else resolve();
      };
      requestAnimationFrame(tick);
    });
    p.stop();
    roll.frame = frame;
    const gaps = stamps.slice(1).map((t, i) => t - stamps[i]);
    return { gaps, draws, drawn, seconds: (stamps[stamps.length - 1] - stamps[0]) / 1000 };
  }, seconds * 1000);
}
const atZoom = await frames(6);
// The whole song in view: every note drawn in every frame.
await page.evaluate(() => {
  const { roll } = window.quintoraPage.page;
  roll.view.wordsPerPixel = roll.score.totalWords / (roll.view.width - roll.view.gutter);
  roll.view.start = 0;
  roll.zoomed = true;
  roll.following = false;
});
const whole = await frames(6);

await browser.close();
server.close();

const ms = (v) => `${v.toFixed(1)} ms`;
console.log(`Play from the last measure of one_hour.qnt (measure ${lastMeasure[0].bar}), medians of ${runs}:`);
console.log(`  key to the first buffer handed to Web Audio: ${ms(median(lastMeasure.map((r) => r.handed)))} (the first after the page loaded: ${ms(lastMeasure[0].handed)})`);
console.log(`  key to the first sound (50 ms lead and output latency included): ${ms(median(lastMeasure.map((r) => r.sound)))}`);
console.log(`  renderPractice() of that measure alone (compile, plan, mix one measure): ${ms(median(engineTimes.practice))}`);
console.log(`  render() of the whole hour, for comparison: ${ms(median(wholeHour))}`);
for (const [name, f] of [
  ['at the page\'s zoom', atZoom],
  ['whole song in view', whole],
]) {
  const over = f.gaps.filter((g) => g > 1000 / 60 * 1.5).length;
  console.log(`roll, ${noteCount} notes playing, ${name}: ${(f.gaps.length / f.seconds).toFixed(1)} frames/s over ${f.seconds.toFixed(1)} s;`);
  console.log(`  frame gap median ${ms(median(f.gaps))}, 99th percentile ${ms(percentile(f.gaps, 0.99))}, ${over} of ${f.gaps.length} over 25 ms;`);
  console.log(`  one frame of the roll median ${ms(median(f.draws))}, 99th percentile ${ms(percentile(f.draws, 0.99))}, ${median(f.drawn)} notes drawn`);
}
