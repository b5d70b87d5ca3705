// What is pressed is what is heard, in headless chromium: solo, mute and
// the loop changed while an edit has made the score faulty play the last
// text that compiled and keep the fault's hint; Esc closes the innermost
// thing only; Loop selection without a selection loops the cursor's
// measure; the roll shows what plays until an edit plays; Tab takes an
// offer, and comments get none.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { closeSession, editorText, openPage, openSession, settled, typeText } from './support.mjs';

let server;
let browser;

before(async () => ({ server, browser } = await openSession()));
after(() => closeSession({ server, browser }));

const chord = 'Q 0 V2 2 V3 4 V4 7 V5 -7 M\nH 1 V2 3 V3 5 V4 8 V5 -6 M\nW 2 V2 4 V3 6 V4 9 V5 -5 M\n';
const hinted = /error 2: .+; .*space/;

async function load(page, text) {
  await page.evaluate((t) => window.quintoraPage.loadText(t, 'typed'), text);
  await settled(page);
}

// Puts `insert` at the end of the text, as typed, and waits for its check.
async function append(page, insert) {
  await page.evaluate((i) => {
    const { view } = window.quintoraPage;
    view.dispatch({ changes: { from: view.state.doc.length, insert: i }, userEvent: 'input.type' });
  }, insert);
  await settled(page);
}

test('solo, mute and a loop pressed while the text has a fault play the last text that compiled, and the hint stays', async () => {
  const page = await openPage(browser, server.url);
  await load(page, chord);
  await page.click('#play');
  await page.waitForSelector('body[data-playing=yes]');
  await append(page, 'Q 0 V 2');
  assert.match(await page.textContent('#message'), hinted);
  for (const button of ['#solo-2', '#mute-3', '#roll-loop-selection']) {
    if (button === '#roll-loop-selection') {
      await page.evaluate(() => window.quintoraPage.view.dispatch({ selection: { anchor: 3 } }));
    }
    await page.click(button);
    await page.waitForFunction(() => window.quintoraPage.page.playing?.result.plan !== undefined);
    assert.match(await page.textContent('#message'), hinted, `${button}: the hint stays`);
    const playing = await page.evaluate(() => ({ text: window.quintoraPage.page.playing.text, plan: window.quintoraPage.page.playing.result.plan }));
    assert.equal(playing.text, chord, `${button}: the last text that compiled plays`);
    assert.match(await page.textContent('#notice'), /apply to the last text that compiled/);
  }
  const plan = await page.evaluate(() => window.quintoraPage.page.playing.result.plan);
  assert.deepEqual([plan.firstMeasure, plan.lastMeasure, plan.loop], [1, 1, true], 'the loop of the cursor\'s measure');
  await page.click('#stop');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('Ctrl+Enter on a faulty score keeps the fault\'s hint', async () => {
  const page = await openPage(browser, server.url);
  await typeText(page, 'Q 0 V 2');
  assert.match(await page.textContent('#message'), hinted);
  await page.keyboard.press('Control+Enter');
  await page.waitForTimeout(300);
  assert.match(await page.textContent('#message'), hinted);
  assert.equal(await page.evaluate(() => document.body.dataset.playing ?? 'no'), 'no');
  await page.close();
});

test('Esc closes the offers, the hover at the cursor and the help without stopping the sound', async () => {
  const page = await openPage(browser, server.url);
  await typeText(page, chord);
  await page.click('#play');
  await page.waitForSelector('body[data-playing=yes]');
  const playing = () => page.evaluate(() => document.body.dataset.playing);
  await page.focus('.cm-content');
  await page.keyboard.press('Control+Space');
  await page.locator('.cm-tooltip-autocomplete').waitFor();
  await page.keyboard.press('Escape');
  await page.locator('.cm-tooltip-autocomplete').waitFor({ state: 'detached' });
  assert.equal(await playing(), 'yes', 'closing the offers');
  await page.evaluate(() => window.quintoraPage.view.dispatch({ selection: { anchor: 2 } }));
  await page.keyboard.press('F2');
  await page.locator('.cm-quintora-hover[aria-live=polite]').waitFor();
  await page.keyboard.press('Escape');
  await page.locator('.cm-quintora-hover[aria-live=polite]').waitFor({ state: 'detached' });
  assert.equal(await playing(), 'yes', 'hiding the hover');
  await page.keyboard.press('F1');
  await page.waitForFunction(() => document.getElementById('help').open);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.getElementById('help').open);
  assert.equal(await playing(), 'yes', 'closing the help');
  await page.keyboard.press('Escape');
  await page.waitForSelector('body[data-playing=no]');
  await page.close();
});

test('Loop selection without a selection loops the cursor\'s measure, not the one last clicked in the roll', async () => {
  const page = await openPage(browser, server.url);
  await load(page, chord);
  // A click in the roll's first measure, where no note is (above them).
  const point = await page.evaluate(() => {
    const { roll } = window.quintoraPage.page;
    const box = roll.canvas.getBoundingClientRect();
    return { x: box.left + roll.view.x(roll.score.bars[0].start) + 6, y: box.top + roll.view.header + 2 };
  });
  await page.mouse.click(point.x, point.y);
  assert.equal(await page.evaluate(() => window.quintoraPage.page.roll.bar), 1);
  const third = chord.indexOf('W 2') + 2;
  await page.evaluate((at) => window.quintoraPage.view.dispatch({ selection: { anchor: at } }), third);
  await page.click('#roll-loop-selection');
  assert.deepEqual(await page.evaluate(() => window.quintoraPage.page.practice.loop), { first: 3, last: 3 });
  await page.close();
});

test('after an edit while the sound runs, the roll shows what plays until the new text plays', async () => {
  const page = await openPage(browser, server.url);
  await load(page, chord);
  await page.click('#play');
  await page.waitForSelector('body[data-playing=yes]');
  // A measure of three notes more, before the others: notes the sound does
  // not have.
  await page.evaluate(() => window.quintoraPage.view.dispatch({ changes: { from: 0, insert: 'Q 9 V2 9 V3 9 M\n' } }));
  await settled(page);
  const shown = () => page.evaluate(() => ({ text: window.quintoraPage.page.roll.text, notes: window.quintoraPage.page.roll.score.count }));
  assert.deepEqual(await shown(), { text: chord, notes: 15 }, 'the roll shows the text that plays, and lights its notes');
  await page.click('#stop');
  assert.deepEqual(await shown(), { text: await editorText(page), notes: 18 }, 'once stopped, the roll shows the text as it is');
  await page.close();
});

test('Tab takes the offer chosen and the focus stays in the editor; a comment gets no offers', async () => {
  const page = await openPage(browser, server.url);
  await typeText(page, 'Q 0 ');
  await page.keyboard.press('Control+Space');
  const list = page.locator('.cm-tooltip-autocomplete');
  await list.waitFor();
  await page.waitForTimeout(200);
  await page.keyboard.press('Tab');
  await list.waitFor({ state: 'detached' });
  assert.notEqual(await editorText(page), 'Q 0 ', 'the offer is taken');
  assert.ok(await page.evaluate(() => window.quintoraPage.view.hasFocus), 'the focus is in the editor');
  await typeText(page, 'Q 0 M\n/ remi');
  await page.keyboard.press('Control+Space');
  await page.waitForTimeout(400);
  assert.equal(await list.count(), 0, 'no offers in a comment');
  await page.keyboard.press('x');
  assert.equal(await editorText(page), 'Q 0 M\n/ remix');
  await page.close();
});
