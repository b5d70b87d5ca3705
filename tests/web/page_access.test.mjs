// What a screen reader is told, in headless chromium: the editor has a name,
// the ticking time and the per-keystroke message are not live, and only what
// a person needs is announced: the sound started or stopped, a fault
// appeared or went away.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { closeSession, openPage, openSession, settled, typeText } from './support.mjs';

let server;
let browser;

before(async () => ({ server, browser } = await openSession()));
after(() => closeSession({ server, browser }));

// Records every text the live regions take from now on.
async function listen(page) {
  await page.evaluate(() => {
    window.announced = [];
    const live = '[aria-live]:not([aria-live=off]), [role=status], [role=alert], [role=log]';
    for (const region of document.querySelectorAll(live)) {
      new MutationObserver(() => {
        if (region.textContent !== '') window.announced.push(region.textContent);
      }).observe(region, { childList: true, characterData: true, subtree: true });
    }
  });
}

const announced = (page) => page.evaluate(() => window.announced.splice(0));

// Long enough for the announcements of a pause in typing to be made.
const pause = (page) => page.waitForTimeout(1500);

test('the editor is named and only changes a person needs are announced', { timeout: 60000 }, async () => {
  const page = await openPage(browser, server.url);
  assert.equal(await page.getByRole('textbox', { name: 'Score' }).count(), 1, 'the editor has a name');
  const inLiveRegion = (id) =>
    page.evaluate(
      (at) =>
        document
          .getElementById(at)
          .closest('[aria-live]:not([aria-live=off]), [role=status], [role=alert], [role=log]') !== null,
      id,
    );
  assert.equal(await inLiveRegion('status'), false, 'the ticking time is not read out');
  assert.equal(await inLiveRegion('message'), false, 'the message of every keystroke is not read out');

  await page.selectOption('#examples', 'ode_to_joy');
  await settled(page);
  await pause(page);
  await listen(page);
  await page.click('#play');
  await page.waitForFunction(() => Number(document.body.dataset.heard ?? 0) > 11025);
  await page.keyboard.press('Escape');
  await page.waitForSelector('body[data-playing=no]');
  const playing = await announced(page);
  assert.equal(playing.length, 2, JSON.stringify(playing));
  assert.match(playing[0], /^Playing/);
  assert.match(playing[1], /^Stopped/);

  // Typing: nothing while the text compiles; a fault once typing pauses, and
  // its going away.
  await typeText(page, '/ typed\nQ 0 2 4 M');
  await pause(page);
  await announced(page);
  await page.keyboard.type(' 0 2 x 4 M');
  await settled(page);
  await pause(page);
  const fault = await announced(page);
  assert.equal(fault.length, 1, JSON.stringify(fault));
  assert.match(fault[0], /line 2, column 15: error 2: /);
  for (let i = 0; i < 4; i += 1) await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('Backspace');
  await settled(page);
  await pause(page);
  const mended = await announced(page);
  assert.equal(mended.length, 1, JSON.stringify(mended));
  assert.match(mended[0], /compiles/);
  assert.deepEqual(page.errors, []);
  await page.close();
});
