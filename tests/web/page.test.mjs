// The page as a person uses it, in headless chromium: an example plays (the
// words handed to Web Audio are quintora-export's, the status runs), Esc
// stops, a typed fault is marked with its message and hint, a shared link opens the
// same score, a broken link keeps the last text, the WAV and MIDI downloads
// are quintora-export's files, and the folder works opened from the disk too.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import zlib from 'node:zlib';
import {
  chooseExample,
  closeSession,
  exampleFiles,
  examplesDir,
  launch,
  nativeExport,
  nativeMidi,
  openSession,
  root,
  scheduledWords,
  settled,
  webBuild,
} from './support.mjs';

let server;
let browser;

before(async () => ({ server, browser } = await openSession()));
after(() => closeSession({ server, browser }));

async function openPage(url = server.url, inBrowser = browser) {
  const page = await inBrowser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(url);
  await page.waitForSelector('body[data-ready=yes]');
  page.errors = errors;
  return page;
}

function heard(page) {
  return page.evaluate(() => Number(document.body.dataset.heard ?? 0));
}

test('an example plays the words of quintora-export, the status runs, Esc stops', async () => {
  const page = await openPage();
  await chooseExample(page, 'ode_to_joy');
  const native = nativeExport(path.join(examplesDir, 'ode_to_joy.qnt'));
  assert.equal(
    await page.textContent('#console'),
    native.console.toString('utf8'),
    'the console view shows what the player prints',
  );
  await page.click('#play');
  await page.waitForSelector('body[data-playing=yes]');
  await page.waitForFunction(() => Number(document.body.dataset.heard ?? 0) > 0);
  const first = await heard(page);
  await page.waitForTimeout(600);
  const later = await heard(page);
  assert.ok(later > first, `the sound advances (${first} then ${later} words)`);
  assert.match(await page.textContent('#status'), /^0:0\d \/ 0:53  part \d+ of 11/);

  const buffers = await scheduledWords(page);
  assert.ok(buffers.length >= 3, 'buffers are scheduled ahead');
  for (const { word, bytes } of buffers) {
    const got = Buffer.from(bytes, 'base64');
    assert.deepEqual(got, native.data.subarray(word * 2, word * 2 + got.length), `words from ${word}`);
  }

  await page.keyboard.press('Escape');
  await page.waitForSelector('body[data-playing=no]');
  assert.equal(await page.evaluate(() => window.quintoraPage.player.sources.length), 0, 'no buffer left');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the measure heard is marked in the text; From cursor starts at the cursor\'s measure', async () => {
  const page = await openPage();
  await page.setViewportSize({ width: 1100, height: 360 });
  await chooseExample(page, 'ode_to_joy');
  const text = fs.readFileSync(path.join(examplesDir, 'ode_to_joy.qnt'), 'latin1');
  // The cursor on bar 8, inside its first note.
  const cursor = text.indexOf('Q. 2 I 1\' H 1') + 3;
  const ranges = await page.evaluate(async (t) => {
    const { check, measureRanges } = window.quintoraPage;
    return measureRanges(t, (await check(new TextEncoder().encode(t))).measures);
  }, text);
  // Ranges are positions in the editor's text, past letters that take more
  // than one byte in UTF-8.
  const wide = '/ é ü 🎵\nQ 0 2 M1 / ß\n4 M';
  const wideRanges = await page.evaluate(async (t) => {
    const { check, measureRanges } = window.quintoraPage;
    return measureRanges(t, (await check(new TextEncoder().encode(t))).measures);
  }, wide);
  assert.deepEqual(wideRanges.map((r) => wide.slice(r.from, r.to)), ['Q 0 2 M', '4 M']);
  const bar8 = ranges.find((r) => r.from <= cursor && cursor <= r.to);
  assert.ok(bar8 && text.slice(bar8.from, bar8.to).endsWith('M'), 'bar 8 is a measure');
  assert.equal(bar8, ranges.filter((r) => r.from === bar8.from).sort((a, b) => a.start - b.start)[0]);

  await page.evaluate((at) => {
    const { view } = window.quintoraPage;
    view.dispatch({ selection: { anchor: at } });
  }, cursor);
  await page.click('#play-here');
  await page.waitForFunction(() => Number(document.body.dataset.heard ?? 0) > 0);
  const heardAt = await heard(page);
  assert.ok(heardAt >= bar8.start && heardAt < bar8.start + 11025, `starts at bar 8 (${heardAt})`);
  const marked = await page.evaluate(() =>
    [...document.querySelectorAll('.cm-playing-measure')].map((e) => e.textContent).join(''),
  );
  assert.equal(marked, text.slice(bar8.from, bar8.to).split('\n')[0], 'the heard measure is marked');
  // The editor, too short to show line 30 at first, has followed the sound.
  const visible = await page.evaluate(() => {
    const editor = window.quintoraPage.view.scrollDOM.getBoundingClientRect();
    const mark = document.querySelector('.cm-playing-measure').getBoundingClientRect();
    return mark.top >= editor.top && mark.bottom <= editor.bottom;
  });
  assert.ok(visible, 'the heard measure is in sight');
  // As the sound goes on, the mark moves to the next measure.
  await page.waitForFunction(
    (first) => document.querySelector('.cm-playing-measure')?.textContent !== first,
    await page.textContent('.cm-playing-measure'),
  );
  await page.click('#stop');
  await page.waitForSelector('.cm-playing-measure', { state: 'detached' });
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a typed fault is marked at its line and column with its message', async () => {
  const page = await openPage();
  await chooseExample(page, 'twinkle');
  // Line 3 of a new text: "Q 0 2 x 4 M", the x in column 7.
  await page.evaluate(() => window.quintoraPage.loadText('', 'typed'));
  await page.click('.cm-content');
  await page.keyboard.type('/ typed\n=A0\nQ 0 2 x 4 M\n0 2 4');
  await settled(page);
  await page.waitForSelector('.cm-error-mark');
  assert.equal(await page.textContent('.cm-error-mark'), 'x');
  const line = await page.evaluate(() => {
    const { view } = window.quintoraPage;
    const mark = document.querySelector('.cm-error-mark');
    return view.state.doc.lineAt(view.posAtDOM(mark)).number;
  });
  assert.equal(line, 3);
  assert.equal(
    await page.textContent('.cm-error-message'),
    'error 2: expected an upper-case hex digit, a command or a note here; commands are upper case: X',
  );
  assert.match(await page.textContent('#message'), /^line 3, column 7: error 2: /);
  assert.match(await page.textContent('#console'), /\nerror 2 near line:3 col:7\n\n\nexit\(3\)\n$/);
  assert.ok(await page.isDisabled('#play'), 'a score with a fault does not play');

  // Mending it takes the mark away at once.
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('End');
  for (let i = 0; i < 4; i += 1) await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('Backspace');
  await settled(page);
  await page.waitForSelector('.cm-error-mark', { state: 'detached' });
  assert.ok(!(await page.isDisabled('#play')));

  // The column counts bytes; the mark still finds the character after
  // letters that take two or four bytes.
  await page.evaluate(() => window.quintoraPage.loadText('Q 0 / é 🎵\nQ ü', 'wide'));
  await settled(page);
  await page.waitForSelector('.cm-error-mark');
  assert.equal(await page.textContent('.cm-error-mark'), 'ü');
  assert.deepEqual(page.errors, []);
  await page.close();
});

function fragmentOf(text) {
  return 's=' + zlib.deflateRawSync(Buffer.from(text, 'utf8')).toString('base64url');
}

test('a shared link opens the same score; a broken one keeps the last text', async () => {
  const text = fs.readFileSync(path.join(examplesDir, 'frere_jacques.qnt'), 'latin1');
  // Someone's own text, typed earlier on this machine.
  const own = await openPage();
  await own.evaluate(() => window.quintoraPage.loadText('', 'typed'));
  await own.click('.cm-content');
  await own.keyboard.type('/ my own tune\nQ 0 2 4 M');
  await settled(own);
  await own.close();

  const shared = await openPage(`${server.url}#${fragmentOf(text)}`);
  await settled(shared);
  assert.equal(await shared.evaluate(() => window.quintoraPage.view.state.doc.toString()), text);
  assert.match(await shared.textContent('#notice'), /score from the link/);
  const native = nativeExport(path.join(examplesDir, 'frere_jacques.qnt'));
  assert.equal(await shared.textContent('#console'), native.console.toString('utf8'));
  // The page's own link for the text decodes to it as well.
  await shared.click('#share');
  await shared.waitForFunction(() => location.hash.startsWith('#s='));
  const link = await shared.evaluate(() => location.href);
  await shared.close();
  const again = await openPage(link);
  assert.equal(await again.evaluate(() => window.quintoraPage.view.state.doc.toString()), text);
  // The person's own text is one click away.
  await again.click('#notice button');
  assert.equal(
    await again.evaluate(() => window.quintoraPage.view.state.doc.toString()),
    '/ my own tune\nQ 0 2 4 M',
  );
  await again.close();

  // Cut short, a stray character, bytes that are not UTF-8.
  const notText = 's=' + zlib.deflateRawSync(Buffer.from([0x51, 0xff, 0xfe])).toString('base64url');
  for (const fragment of [fragmentOf(text).slice(0, 40), `${fragmentOf(text)}@`, notText]) {
    const broken = await openPage(`${server.url}#${fragment}`);
    assert.equal(await broken.evaluate(() => document.body.dataset.linkFailed), 'yes', fragment);
    assert.match(await broken.textContent('#notice'), /does not hold a score/);
    assert.equal(
      await broken.evaluate(() => window.quintoraPage.view.state.doc.toString()),
      '/ my own tune\nQ 0 2 4 M',
      'the last text typed is shown',
    );
    await broken.close();
  }
});

test('Download WAV gives the bytes of quintora-export', async () => {
  const page = await openPage();
  await chooseExample(page, 'noise_blues');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  assert.equal(download.suggestedFilename(), 'noise_blues.wav');
  const file = fs.readFileSync(await download.path());
  const native = nativeExport(path.join(examplesDir, 'noise_blues.qnt'));
  assert.equal(file.length, native.wav.length);
  assert.ok(file.equals(native.wav), 'the same bytes');
  await page.close();
});

// The file Download MIDI gives for the text in the editor.
async function downloadedMidi(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download-midi')]);
  return { name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path()) };
}

test('Download MIDI gives the bytes of quintora-export, for every example and generated scores', async () => {
  const page = await openPage();
  for (const file of exampleFiles()) {
    const name = path.basename(file, '.qnt');
    await chooseExample(page, name);
    const midi = await downloadedMidi(page);
    assert.equal(midi.name, `${name}.mid`);
    const native = nativeMidi(file);
    assert.equal(native.status, 0, `${name}: quintora-export writes it`);
    assert.ok(midi.bytes.equals(native.midi), `${name}: the same bytes`);
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quintora-page-midi-'));
  try {
    const generator = path.join(root, 'tests', 'support', 'generate_scores.py');
    const run = spawnSync('python3', [generator, '--seed', '2026', '--count', '6', '--out', dir]);
    assert.equal(run.status, 0, 'the generator runs');
    const generated = fs.readdirSync(dir).filter((name) => name.endsWith('.qnt')).sort();
    assert.ok(generated.length >= 6, 'the generator wrote its scores');
    for (const name of generated) {
      // A tab of its own for each: chromium holds back a tab's eleventh download.
      const tab = await openPage();
      const text = fs.readFileSync(path.join(dir, name), 'latin1');
      await tab.evaluate((t) => window.quintoraPage.loadText(t, 'generated'), text);
      await settled(tab);
      // The editor's text as the page hands it to the engine, for the native export.
      const shown = await tab.evaluate(() => window.quintoraPage.view.state.doc.toString());
      const file = path.join(dir, `shown_${name}`);
      fs.writeFileSync(file, shown, 'utf8');
      const midi = await downloadedMidi(tab);
      const native = nativeMidi(file);
      assert.equal(native.status, 0, `${name}: quintora-export writes it`);
      assert.ok(midi.bytes.length > 0 && midi.bytes.equals(native.midi), `${name}: the same bytes`);
      assert.deepEqual(tab.errors, []);
      await tab.close();
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a song too long for a MIDI file says so, and a fault stops Download MIDI', async () => {
  const page = await openPage();
  // 281,887,200 ticks: more than a MIDI file's delta time can count.
  const measure = `W:. 0${'$'.repeat(254)} M\n`;
  const long = `P01 =02 NH\n${measure.repeat(35)}${'R01 '.repeat(140)}`;
  await page.evaluate((t) => window.quintoraPage.loadText(t, 'long'), long);
  await settled(page);
  assert.ok(await page.isEnabled('#download-midi'));
  await page.click('#download-midi');
  await page.waitForFunction(() => /MIDI/.test(document.getElementById('message').textContent));
  assert.equal(
    await page.textContent('#message'),
    'No MIDI file: the song lasts 281887200 ticks, more than a MIDI file can count (268435455)',
  );
  await page.evaluate(() => window.quintoraPage.loadText('Q 0 2 x 4 M\n', 'faulty'));
  await settled(page);
  assert.ok(await page.isDisabled('#download-midi'));
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('Open… loads a score file from the disk', async () => {
  const page = await openPage();
  const file = path.join(examplesDir, 'greensleeves.qnt');
  await page.setInputFiles('#file', file);
  const text = fs.readFileSync(file, 'latin1');
  await page.waitForFunction((t) => window.quintoraPage.view.state.doc.toString() === t, text);
  await settled(page);
  assert.equal(await page.textContent('#console'), nativeExport(file).console.toString('utf8'));
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  assert.equal(download.suggestedFilename(), 'greensleeves.wav');
  await page.close();
});

test('the page works offline once it has been opened', { timeout: 60000 }, async () => {
  const page = await openPage();
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    while (!navigator.serviceWorker.controller) await new Promise((r) => setTimeout(r, 20));
  });
  await browser.context.setOffline(true);
  try {
    await page.reload();
    await page.waitForSelector('body[data-ready=yes]');
    await chooseExample(page, 'minuet_in_g');
    assert.match(await page.textContent('#message'), /^compiles: /);
    // The parts the page loads after its first load come from the cache too:
    // the examples' texts above, completion and the editor's undo here.
    await page.click('.cm-content');
    await page.keyboard.press('Control+End');
    await page.keyboard.press('Control+Space');
    await page.locator('.cm-tooltip-autocomplete').waitFor();
    await page.keyboard.press('Escape');
    await page.keyboard.type('$');
    await page.keyboard.press('Control+z');
    assert.equal(await page.evaluate(() => window.quintoraPage.view.state.doc.toString().endsWith('$')), false);
    assert.deepEqual(page.errors, []);
  } finally {
    await browser.context.setOffline(false);
    await page.close();
  }
});

test('the folder works opened from the disk', async () => {
  const page = await openPage(pathToFileURL(path.join(webBuild, 'index.html')).href);
  await chooseExample(page, 'chip_etude');
  assert.match(await page.textContent('#message'), /^compiles: /);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a screenshot for the docs', async () => {
  // The page as a new visitor sees it: a profile of its own, without what
  // the tests before kept (their texts, and the notice that keeps them).
  const visitor = await launch();
  try {
    const page = await openPage(server.url, visitor);
    await page.setViewportSize({ width: 1280, height: 660 });
    await chooseExample(page, 'when_the_saints');
    assert.ok(await page.isHidden('#notice'), 'no notice');
    await page.click('#play');
    await page.waitForFunction(() => Number(document.body.dataset.heard ?? 0) > 11025);
    const out = process.env.QUINTORA_SCREENSHOT ?? path.join(webBuild, 'screenshot.png');
    await page.screenshot({ path: out });
    await page.keyboard.press('Escape');
    assert.ok(fs.statSync(out).size > 10000);
  } finally {
    await visitor.close();
  }
});
