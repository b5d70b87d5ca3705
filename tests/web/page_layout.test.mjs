// The page's layout and look in headless chromium: a fault and its hint
// beside the editor at every width, controls big enough for a finger and a
// Tab order that follows what is seen on a phone, an editor that stays put
// when a fault comes and goes, a page no taller than the window, the text
// followed while playing without a line cut in half, and the light and the
// dark scheme, each screenshot written for a person to look at
// (QUINTORA_LOOK_SCREENSHOTS names the folder; build-web/look by default).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { chooseExample, closeSession, launch, openPage, openSession, settled, typeText, webBuild } from './support.mjs';

let server;
let browser;

before(async () => ({ server, browser } = await openSession()));
after(() => closeSession({ server, browser }));

const widths = [
  { width: 420, height: 860 },
  { width: 1280, height: 800 },
  { width: 1920, height: 1080 },
];

test('a fault and its hint are seen beside the editor at every width', async () => {
  for (const size of widths) {
    const page = await openPage(browser, server.url);
    await page.setViewportSize(size);
    await typeText(page, 'Q 0 2 M\nQ 4 x 5 M\n');
    const seen = await page.evaluate(() => {
      const editor = document.getElementById('editor').getBoundingClientRect();
      const box = document.getElementById('message');
      const message = box.getBoundingClientRect();
      // The gap between the two boxes, beside or under the editor.
      const gap = Math.max(message.left - editor.right, message.top - editor.bottom, 0);
      return {
        text: box.textContent,
        gap,
        bottom: message.bottom,
        window: innerHeight,
        whole: box.scrollWidth <= box.clientWidth && box.scrollHeight <= box.clientHeight + 1,
      };
    });
    const at = `${size.width} pixels`;
    assert.match(seen.text, /error 2: .+; .+/, `${at}: the message with its hint (${seen.text})`);
    assert.ok(seen.gap <= 24, `${at}: next to the editor (${seen.gap} pixels away)`);
    assert.ok(seen.bottom <= seen.window, `${at}: on the screen (${seen.bottom} of ${seen.window})`);
    assert.ok(seen.whole, `${at}: not cut`);
    await page.close();
  }
});

test('at 420 pixels every control is 40 pixels or more, and Tab follows the layout', async () => {
  const page = await openPage(browser, server.url);
  await page.setViewportSize({ width: 420, height: 860 });
  // Two warnings (W3), so that the list under the message has buttons.
  await typeText(page, 'Q 0 2 4 7 V2 -7 -3 M\nQ 0 V2 -7 M\n');
  await page.waitForSelector('#findings li');
  const small = await page.evaluate(() =>
    [...document.querySelectorAll('button, select, summary')]
      .filter((e) => e.offsetParent !== null && !e.closest('dialog'))
      .map((e) => ({ what: e.id || e.textContent.trim(), box: e.getBoundingClientRect() }))
      .filter(({ box }) => box.width < 40 || box.height < 40)
      .map(({ what, box }) => `${what} ${Math.round(box.width)}x${Math.round(box.height)}`),
  );
  assert.deepEqual(small, [], 'controls smaller than 40 pixels');
  // From the editor on, each Tab goes to a control at or below the last one.
  await page.click('.cm-content');
  const tops = [];
  for (let i = 0; i < 12; i += 1) {
    await page.keyboard.press('Tab');
    tops.push(
      await page.evaluate(() => {
        const e = document.activeElement;
        return { what: e.id || e.textContent.trim().slice(0, 20), top: Math.round(e.getBoundingClientRect().top + scrollY) };
      }),
    );
  }
  for (let i = 1; i < tops.length; i += 1) {
    assert.ok(tops[i].top >= tops[i - 1].top - 8, `Tab from ${tops[i - 1].what} up to ${tops[i].what}: ${JSON.stringify(tops)}`);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('at 1280 pixels the editor stays put when a fault comes and goes, and the page fits the window', async () => {
  const page = await openPage(browser, server.url);
  await page.setViewportSize({ width: 1280, height: 800 });
  const place = () =>
    page.evaluate(() => ({
      editor: document.getElementById('editor').getBoundingClientRect().top,
      height: document.documentElement.scrollHeight,
      window: innerHeight,
    }));
  await typeText(page, 'Q 0 2 M\n');
  const good = await place();
  await typeText(page, 'Q 0 x M\n');
  const faulty = await place();
  await typeText(page, 'Q 0 2 M\n');
  const mended = await place();
  assert.equal(faulty.editor, good.editor, 'a fault moves the editor');
  assert.equal(mended.editor, good.editor, 'mending it moves the editor');
  for (const p of [good, faulty, mended]) assert.ok(p.height <= p.window, `the page is ${p.height} pixels of ${p.window}`);
  await page.close();
});

test('the text followed while playing keeps its top line whole', async () => {
  const page = await openPage(browser, server.url);
  await page.setViewportSize({ width: 1280, height: 560 });
  await chooseExample(page, 'when_the_saints');
  await page.click('#play');
  await page.waitForFunction(() => window.quintoraPage.view.scrollDOM.scrollTop > 0);
  const cut = await page.evaluate(() => {
    const scroller = window.quintoraPage.view.scrollDOM.getBoundingClientRect();
    const line = [...document.querySelectorAll('.cm-line')]
      .map((e) => e.getBoundingClientRect())
      .find((r) => r.bottom > scroller.top + 0.5);
    return scroller.top - line.top;
  });
  await page.keyboard.press('Escape');
  assert.ok(cut <= 0.5, `the top line is cut by ${cut} pixels`);
  await page.close();
});

// The relative luminance of a CSS colour "rgb(r, g, b)".
function luminance(color) {
  const [r, g, b] = color.match(/[\d.]+/g).slice(0, 3).map(Number).map((c) => {
    const v = c / 255;
    return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

const contrast = (a, b) => {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
};

test('the page follows the light or dark scheme, legibly, at every width (screenshots to look at)', async () => {
  const out = process.env.QUINTORA_LOOK_SCREENSHOTS ?? path.join(webBuild, 'look');
  fs.mkdirSync(out, { recursive: true });
  for (const scheme of ['light', 'dark']) {
    for (const size of widths) {
      const page = await openPage(browser, server.url);
      await page.emulateMedia({ colorScheme: scheme });
      await page.setViewportSize(size);
      await chooseExample(page, 'when_the_saints');
      const colors = await page.evaluate(() => {
        const of = (selector, property) => getComputedStyle(document.querySelector(selector))[property];
        const canvas = document.getElementById('roll-canvas');
        const [r, g, b] = canvas.getContext('2d').getImageData(2, canvas.height - 3, 1, 1).data;
        return {
          page: of('body', 'backgroundColor') === 'rgba(0, 0, 0, 0)' ? of('html', 'backgroundColor') : of('body', 'backgroundColor'),
          ink: of('body', 'color'),
          editor: of('#editor .cm-editor', 'backgroundColor'),
          note: of('.cm-line', 'color'),
          comment: getComputedStyle(document.querySelector('.cm-line span')).color,
          roll: `rgb(${r}, ${g}, ${b})`,
        };
      });
      const at = `${scheme} at ${size.width}`;
      const dark = scheme === 'dark';
      for (const surface of ['page', 'editor', 'roll']) {
        assert.equal(luminance(colors[surface]) < 0.05, dark, `${at}: the ${surface} (${colors[surface]})`);
      }
      assert.ok(contrast(colors.ink, colors.page) >= 7, `${at}: the text on the page`);
      assert.ok(contrast(colors.note, colors.editor) >= 7, `${at}: the score's text`);
      assert.ok(contrast(colors.comment, colors.editor) >= 4.5, `${at}: a comment (${colors.comment})`);
      await page.click('#play');
      await page.waitForFunction(() => Number(document.body.dataset.heard ?? 0) > 3 * 11025);
      await page.screenshot({ path: path.join(out, `${scheme}-${size.width}.png`), fullPage: size.width === 420 });
      await page.keyboard.press('Escape');
      assert.deepEqual(page.errors, []);
      await page.close();
    }
  }
});

test('the first check is shown before the roll is drawn, and the roll\'s place is kept meanwhile', async () => {
  // No offline cache, which would serve the part the test holds back.
  const own = await launch({ serviceWorkers: 'block' });
  for (const size of widths) {
    const page = await own.context.newPage();
    await page.setViewportSize(size);
    // The part that draws the roll (the one that reads the style sheet's
    // --roll-* colours) is held back until the test lets it go.
    const part = fs.readdirSync(webBuild).find((name) => name.endsWith('.mjs') && fs.readFileSync(path.join(webBuild, name), 'utf8').includes('--roll-bg'));
    let release;
    const held = new Promise((resolve) => (release = resolve));
    await page.route(`**/${part}`, async (route) => {
      await held;
      await route.continue();
    });
    await page.goto(server.url);
    await page.waitForSelector('body[data-checked]');
    const boxes = () =>
      page.evaluate(() =>
        ['editor', 'side', 'roll', 'roll-canvas', 'console-box'].map((id) => {
          const box = document.getElementById(id).getBoundingClientRect();
          return `${id} ${box.left},${box.top} ${box.width}x${box.height}`;
        }),
      );
    const before = await boxes();
    assert.ok(await page.evaluate(() => window.quintoraPage.page.roll === null), `${size.width} pixels: no roll yet`);
    release();
    await page.waitForSelector('body[data-ready=yes]');
    assert.ok(await page.evaluate(() => window.quintoraPage.page.roll.drawn > 0), `${size.width} pixels: the roll drawn`);
    assert.deepEqual(await boxes(), before, `${size.width} pixels: nothing moved`);
    await page.close();
  }
  await own.close();
});
