// Figures of the page's editor help, in Debian's headless chromium on this
// machine (not a test: it prints medians and asserts nothing).
//   bash tools/web.sh && node bench/web_help_bench.mjs [RUNS]
// On a large score (2,400 measures of two voices, 9,600 chords: nine tenths
// of what a compiled score holds, 55 KB of text) and on an example:
// - the engine's calls as the page makes them: check (the player's run),
//   analyze (the language server's diagnostics), hoverAt, completionsAt;
// - keystroke to mark: from a key's keydown to its mark in the editor's DOM,
//   for a character that makes a fault (x), one that makes a warning (a
//   voice's first note without a length), and the Backspace that takes each
//   away (to the page's check of the mended text);
// - pointer to tooltip: from the pointer's move onto a note to the hover in
//   the DOM, and the same less CodeMirror's wait for the pointer to rest
//   (hoverTime, 300 ms), which is the page's own part.
import fs from 'node:fs';
import path from 'node:path';
import { launch, root, serve } from '../tests/web/support.mjs';

const runs = Number(process.argv[2] ?? 9);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const hoverWaitMs = 300;

const largeScore =
  '/ A large score: 2,400 measures of two voices\n=A0\n' +
  Array.from({ length: 2400 }, (_, i) => `Q 0 2 4 ${i % 7} V2 H -7 -3 M${i + 1}\n`).join('');
// The last line waits for the keystroke: voice 2's first note.
const tail = 'Q 0 V2 ';
const scores = {
  large: largeScore + tail,
  ode_to_joy: `${fs.readFileSync(path.join(root, 'examples', 'ode_to_joy.qnt'), 'latin1')}\n${tail}`,
};

const server = await serve();
const browser = await launch();
const page = await browser.context.newPage();
await page.goto(server.url);
await page.waitForSelector('body[data-ready=yes]');

// The engine's calls, each timed alone on the same text.
async function engineCalls(text) {
  return page.evaluate(
    async ({ text, count }) => {
      const { analyze, check, completionsAt, hoverAt } = await import('./quintora.js');
      const bytes = new TextEncoder().encode(text);
      const other = new TextEncoder().encode(`${text} `); // a new text: analysed afresh
      const noteAt = text.lastIndexOf('-3');
      const times = { check: [], analyze: [], hover: [], hoverNew: [], complete: [] };
      const time = async (list, call) => {
        const t = performance.now();
        await call();
        list.push(performance.now() - t);
      };
      for (let i = 0; i < count; i += 1) {
        await time(times.check, () => check(bytes));
        await time(times.analyze, () => analyze(i % 2 === 0 ? bytes : other));
        await time(times.hover, () => hoverAt(i % 2 === 0 ? bytes : other, noteAt));
        await time(times.hoverNew, () => hoverAt(i % 2 === 0 ? other : bytes, noteAt));
        await time(times.complete, () => completionsAt(i % 2 === 0 ? bytes : other, text.length));
      }
      return times;
    },
    { text, count: runs },
  );
}

// From the keydown of `key` to the first DOM change that shows `selector`
// or, with `gone`, to the page's check of the new text with no such mark
// left (the edit itself may take the mark's text away at once). The watch is
// set up before the key is sent: an evaluation and a key event do not keep
// their order.
async function keyToMark(key, selector, gone = false) {
  await page.evaluate(
    ({ key, selector, gone }) => {
      window.benchMark = new Promise((resolve) => {
        let t0 = null;
        const checked = document.body.dataset.checked;
        const onKey = (event) => {
          if (event.key === key) t0 = performance.now();
        };
        document.addEventListener('keydown', onKey, { capture: true });
        const observer = new MutationObserver(() => {
          if (t0 === null) return;
          const shown = document.querySelector(selector) !== null;
          if (gone ? !shown && document.body.dataset.checked !== checked : shown) {
            observer.disconnect();
            document.removeEventListener('keydown', onKey, { capture: true });
            resolve(performance.now() - t0);
          }
        });
        observer.observe(document.body, { subtree: true, childList: true, attributes: true });
      });
    },
    { key, selector, gone },
  );
  await page.keyboard.press(key);
  const ms = await page.evaluate(() => window.benchMark);
  await page.waitForFunction(() => window.quintoraPage.settled());
  return ms;
}

// From the pointer's move onto the note before the end to its hover.
async function pointerToHover() {
  await page.mouse.move(2, 2);
  await page.waitForFunction(() => document.querySelector('.cm-tooltip-hover') === null);
  const at = await page.evaluate(() => {
    const { view } = window.quintoraPage;
    const text = view.state.doc.toString();
    const box = view.coordsAtPos(text.lastIndexOf('-3') + 1);
    return { x: box.left + 1, y: (box.top + box.bottom) / 2 };
  });
  await page.evaluate(() => {
    window.benchHover = new Promise((resolve) => {
      let t0 = null;
      const onMove = () => {
        if (t0 === null) t0 = performance.now();
      };
      document.addEventListener('mousemove', onMove, { capture: true });
      const observer = new MutationObserver(() => {
        if (t0 !== null && document.querySelector('.cm-quintora-hover') !== null) {
          observer.disconnect();
          document.removeEventListener('mousemove', onMove, { capture: true });
          resolve(performance.now() - t0);
        }
      });
      observer.observe(document.body, { subtree: true, childList: true });
    });
  });
  await page.mouse.move(at.x, at.y);
  return page.evaluate(() => window.benchHover);
}

const figures = {};
for (const [name, text] of Object.entries(scores)) {
  await page.evaluate((t) => window.quintoraPage.loadText(t, 'bench'), text);
  await page.waitForFunction(() => window.quintoraPage.settled());
  const calls = await engineCalls(text);
  const marks = { fault: [], mended: [], warning: [], warningGone: [], hover: [] };
  await page.evaluate(() => window.quintoraPage.view.focus());
  for (let i = 0; i < runs; i += 1) {
    await page.keyboard.press('Control+End');
    marks.fault.push(await keyToMark('x', '.cm-error-mark'));
    marks.mended.push(await keyToMark('Backspace', '.cm-error-mark', true));
    marks.warning.push(await keyToMark('0', '.cm-warning-mark'));
    marks.warningGone.push(await keyToMark('Backspace', '.cm-warning-mark', true));
    marks.hover.push(await pointerToHover());
  }
  figures[name] = { calls, marks, bytes: Buffer.byteLength(text) };
}

await browser.close();
server.close();

const ms = (values) => `${median(values).toFixed(1)} ms`;
for (const [name, { calls, marks, bytes }] of Object.entries(figures)) {
  console.log(`${name} (${bytes} bytes), medians of ${runs}:`);
  console.log(`  engine: check ${ms(calls.check)}, analyze ${ms(calls.analyze)} (a new text), hoverAt ${ms(calls.hover)} (the text analysed), ${ms(calls.hoverNew)} (a new text), completionsAt ${ms(calls.complete)} (a new text)`);
  console.log(`  keystroke to fault mark ${ms(marks.fault)}, Backspace to the mended text checked ${ms(marks.mended)}`);
  console.log(`  keystroke to warning mark ${ms(marks.warning)}, Backspace to the mended text checked ${ms(marks.warningGone)}`);
  const own = marks.hover.map((v) => v - hoverWaitMs);
  console.log(`  pointer to hover ${ms(marks.hover)}, less the ${hoverWaitMs} ms rest: ${ms(own)}`);
}
