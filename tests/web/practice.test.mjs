// Practising in the browser, in headless chromium against the Linux build:
// renderPractice gives the words quintora-export writes with the same
// --from, --to, --solo and --mute (the words from a measure are the whole
// song's from there), options the player refuses are refused with its
// reason, and the page's solo, mute and loop play those words, the loop
// pass after pass without a gap.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import {
  closeSession,
  exampleFiles,
  examplesDir,
  nativeExport,
  openPage,
  openSession,
  scheduledWords,
  settled,
  sha256,
} from './support.mjs';

let server;
let browser;

before(async () => ({ server, browser } = await openSession()));
after(() => closeSession({ server, browser }));

// renderPractice in the page on the score's bytes with each of `options`:
// the status, the refusal, the plan and the sound's digest.
function practiseInPage(page, bytes, options) {
  return page.evaluate(
    async ([encoded, all]) => {
      const { practiceArguments, renderPractice } = await import('./quintora.js');
      const score = Uint8Array.from(atob(encoded), (c) => c.charCodeAt(0));
      const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
      const out = [];
      for (const o of all) {
        const r = await renderPractice(score, o);
        out.push({
          args: Array.isArray(o) ? o : practiceArguments(o),
          status: r.status,
          error: r.practiceError,
          plan: r.plan,
          bytes: r.pcm.length,
          pcm: hex(await crypto.subtle.digest('SHA-256', r.pcm)),
        });
      }
      return out;
    },
    [Buffer.from(bytes).toString('base64'), options],
  );
}

test('every example from its middle measure is the whole song\'s sound from there', async () => {
  const page = await openPage(browser, server.url);
  for (const file of exampleFiles()) {
    const name = path.basename(file);
    const whole = nativeExport(file);
    const count = await page.evaluate(async (t) => {
      const { check } = await import('./quintora.js');
      return (await check(Uint8Array.from(atob(t), (c) => c.charCodeAt(0)))).measures.length;
    }, fs.readFileSync(file).toString('base64'));
    const middle = Math.ceil(count / 2);
    const [web] = await practiseInPage(page, fs.readFileSync(file), [{ from: middle }]);
    assert.equal(web.status, 0, name);
    assert.equal(web.plan.firstMeasure, middle);
    assert.equal(web.plan.from * 2 + web.bytes, whole.data.length, `${name}: to the song's end`);
    assert.equal(web.pcm, sha256(whole.data.subarray(web.plan.from * 2)), `${name} from measure ${middle}`);
  }
  await page.close();
});

test('ranges, solo and mute are quintora-export\'s words; what it refuses is refused', async () => {
  const page = await openPage(browser, server.url);
  const cases = [
    ['ode_to_joy', [{ from: 3, to: 5 }, { solo: [1] }, { mute: [2] }, { from: 2, to: 9, solo: [1, 2], mute: [2] }, { to: 1 }]],
    ['minuet_in_g', [{ from: 'label:5', to: 'label:8' }, { from: 17, mute: [1] }, { from: 4, to: 4, loop: true }]],
    ['chip_etude', [{ solo: [3, 5] }, { from: 2, to: 3, mute: [1, 4] }]],
    ['noise_blues', [{ from: 5, solo: [5] }]],
  ];
  for (const [name, options] of cases) {
    const file = path.join(examplesDir, `${name}.qnt`);
    for (const web of await practiseInPage(page, fs.readFileSync(file), options)) {
      // The export plays once what the player loops.
      const native = nativeExport(file, web.args.filter((a) => a !== '--loop'));
      assert.equal(native.status, 0, `${name} ${web.args.join(' ')}`);
      assert.equal(web.status, 0);
      assert.equal(web.plan.words * 2, native.data.length, `${name} ${web.args.join(' ')}: the length`);
      assert.equal(web.pcm, sha256(native.data), `${name} ${web.args.join(' ')}: the words`);
      assert.equal(web.plan.loop, web.args.includes('--loop'));
    }
  }
  const refused = await practiseInPage(page, fs.readFileSync(path.join(examplesDir, 'ode_to_joy.qnt')), [
    { from: 999 },
    { from: 'label:nowhere' },
    { solo: [6] },
    ['--stems'],
    ['--from', '3', 'more'],
  ]);
  assert.deepEqual(
    refused.map((r) => [r.status, r.bytes]),
    refused.map(() => [1, 0]),
  );
  assert.match(refused[0].error, /^--from 999: the song has \d+ measures$/);
  assert.equal(refused[1].error, '--from label:nowhere: no bar line has the label nowhere');
  assert.equal(refused[2].error, '--solo 6: voices are 1 to 5, in a list such as 1,3');
  assert.equal(refused[3].error, 'unknown option --stems');
  assert.equal(refused[4].error, 'not a practice option: more');
  await page.close();
});

test('the page plays with its solo, mute and loop the words of the export, the loop without a gap', async () => {
  const page = await openPage(browser, server.url);
  const file = path.join(examplesDir, 'ode_to_joy.qnt');
  await page.evaluate((t) => window.quintoraPage.loadText(t, 'ode_to_joy', 'example'), fs.readFileSync(file, 'latin1'));
  await settled(page);
  await page.click('#mute-2');
  await page.click('#solo-1');
  await page.click('#solo-2');
  await page.click('#play');
  await page.waitForSelector('body[data-playing=yes]');
  const native = nativeExport(file, ['--solo', '1,2', '--mute', '2']);
  for (const { word, bytes } of await scheduledWords(page)) {
    const got = Buffer.from(bytes, 'base64');
    assert.deepEqual(got, native.data.subarray(word * 2, word * 2 + got.length), `words from ${word}`);
  }
  await page.keyboard.press('Escape');

  // Measure 3 looped: pass after pass, the buffers back to back.
  await page.evaluate(() => window.quintoraPage.page.practice.setLoop(3));
  await page.click('#play');
  await page.waitForSelector('body[data-playing=yes]');
  const pass = nativeExport(file, ['--from', '3', '--to', '3', '--solo', '1,2', '--mute', '2']).data;
  await page.waitForFunction(() => {
    const { page: p, player } = window.quintoraPage;
    return p.playing !== null && player.queuedWords > 2 * p.playing.result.plan.words;
  });
  const buffers = await scheduledWords(page);
  const sounded = Buffer.concat(buffers.map((b) => Buffer.from(b.bytes, 'base64')));
  assert.ok(sounded.length > 2 * pass.length, 'more than two passes are handed over');
  const passes = Buffer.concat(Array.from({ length: Math.ceil(sounded.length / pass.length) }, () => pass));
  assert.ok(sounded.equals(passes.subarray(0, sounded.length)), 'the loop is the pass again and again');
  // Each buffer starts where the one before ends, at the seam too.
  const seams = await page.evaluate(() =>
    window.quintoraPage.player.scheduled.map(({ at, buffer }) => [at, buffer.length]),
  );
  for (let i = 1; i < seams.length; i += 1) {
    const [at, length] = seams[i - 1];
    assert.ok(Math.abs(seams[i][0] - (at + length / 11025)) < 1e-9, `buffer ${i} follows without a gap`);
  }
  const plan = await page.evaluate(() => window.quintoraPage.page.playing.result.plan);
  await page.waitForTimeout(300);
  const heard = await page.evaluate(() => Number(document.body.dataset.heard));
  assert.ok(heard >= plan.from && heard < plan.from + plan.words, `the sound is inside the loop (${heard})`);
  await page.keyboard.press('Escape');
  assert.deepEqual(page.errors, []);
  await page.close();
});
