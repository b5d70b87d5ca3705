// Links in headless chromium: a link that inflates to more text than a
// score can be is refused at once and the person's text stays; a link opened
// in the tab that already shows the page is loaded as on a first visit.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import zlib from 'node:zlib';
import * as support from './support.mjs';

const { closeSession, editorText, examplesDir, openSession, settled, typeText } = support;

let server;
let browser;

before(async () => ({ server, browser } = await openSession()));
after(() => closeSession({ server, browser }));

const ownText = '/ my own tune\nQ 0 2 4 M';
const mebibyte = 1 << 20;

// A link's fragment may hold at most this much text.
const maxTextBytes = mebibyte;

const openPage = (url = server.url) => support.openPage(browser, url);

// The person's own text, typed on this machine before a link is opened.
async function typeOwnText() {
  const page = await openPage();
  await typeText(page, ownText);
  await page.close();
}

function fragmentOf(bytes) {
  return `s=${zlib.deflateRawSync(bytes, { level: 9 }).toString('base64url')}`;
}

// A score, then a comment that fills it to `size` bytes, in lines of 64.
function scoreOfSize(size) {
  const head = Buffer.from('/ a long score\nQ 0 2 4 M\n');
  const line = Buffer.from(`/ ${'x'.repeat(61)}\n`);
  const text = Buffer.alloc(size, line);
  head.copy(text);
  return text;
}

test('a link of more than 1 MiB of text is refused at once; the own text stays', { timeout: 120000 }, async () => {
  await typeOwnText();
  const atBound = scoreOfSize(maxTextBytes);
  const shown = await openPage(`${server.url}#${fragmentOf(atBound)}`);
  assert.equal(await editorText(shown), atBound.toString('latin1'), 'a text of 1 MiB opens');
  assert.deepEqual(shown.errors, []);
  await shown.close();

  const tooLarge = [
    { name: 'one byte past the bound', text: scoreOfSize(maxTextBytes + 1) },
    // A link of 21 KB, and one of 350 KB.
    { name: '16 MiB of text', text: Buffer.alloc(16 * mebibyte, ' ') },
    { name: '256 MiB of text', text: Buffer.alloc(256 * mebibyte, ' ') },
  ];
  for (const { name, text } of tooLarge) {
    const page = await openPage(`${server.url}#${fragmentOf(text)}`);
    assert.equal(await page.evaluate(() => document.body.dataset.linkFailed), 'yes', name);
    assert.match(await page.textContent('#notice'), /more than 1 MiB of text/, name);
    assert.equal(await editorText(page), ownText, `${name}: the own text is shown`);
    assert.deepEqual(page.errors, [], name);
    await page.close();
  }
});

// Waits until the editor holds `text`; a page that ignores the link fails here.
async function showing(page, text) {
  await page.waitForFunction((t) => window.quintoraPage.view.state.doc.toString() === t, text, {
    timeout: 5000,
  });
}

test('a link opened in the tab that shows the page is loaded as on a first visit', async () => {
  await typeOwnText();
  const example = (name) => fs.readFileSync(path.join(examplesDir, `${name}.qnt`), 'latin1');
  const page = await openPage();
  assert.equal(await editorText(page), ownText);

  // Only the fragment changes: the browser does not load the page again.
  const links = [example('frere_jacques'), example('twinkle')];
  for (const text of links) {
    await page.goto(`${server.url}#${fragmentOf(Buffer.from(text, 'latin1'))}`);
    await showing(page, text);
    assert.match(await page.textContent('#notice'), /score from the link/);
    assert.equal(await page.evaluate(() => document.body.dataset.linkFailed), undefined);
  }
  // The person's own text is one click away, whatever links came since.
  await page.click('#notice button');
  await showing(page, ownText);

  // A link that cannot be read, or holds too much, opened over another
  // score: the own text, and the notice that says why.
  const broken = [
    { fragment: fragmentOf(Buffer.from(links[0])).slice(0, 40), notice: /does not hold/ },
    { fragment: fragmentOf(Buffer.alloc(16 * mebibyte, ' ')), notice: /more than 1 MiB/ },
  ];
  for (const { fragment, notice } of broken) {
    await page.goto(`${server.url}#${fragmentOf(Buffer.from(links[0], 'latin1'))}`);
    await showing(page, links[0]);
    await page.goto(`${server.url}#${fragment}`);
    await showing(page, ownText);
    await page.waitForFunction(() => document.body.dataset.linkFailed === 'yes', null, {
      timeout: 5000,
    });
    assert.match(await page.textContent('#notice'), notice);
  }

  // A step back through the tab's history loads the link before.
  await page.goBack();
  await showing(page, links[0]);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// Lines of a comment in letters a compressor cannot shorten much (six bits
// each), `size` characters in all, after a score with a letter of two bytes.
function randomText(size, seed = 2026) {
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .';
  let state = seed;
  let text = '/ a score of many words, é\nQ 0 2 4 M\n';
  while (text.length < size) {
    let line = '/ ';
    for (let i = 0; i < 61; i += 1) {
      state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
      line += alphabet[state >>> 26];
    }
    text += `${line}\n`;
  }
  return text.slice(0, size);
}

const maxLinkLength = 32768;

test('Copy link says when a link is too long to share, and offers the file', { timeout: 120000 }, async () => {
  const page = await openPage();
  const cases = [
    { name: 'a link of about 28,000 characters', text: randomText(28000), fits: true },
    { name: 'a link of about 40,000 characters', text: randomText(40000), fits: false },
    { name: 'a link of about 3.5 MB', text: randomText(3500000), fits: false },
    // A short link, but more text than a link may hold.
    { name: 'over 1 MiB of text', text: scoreOfSize(mebibyte + 64).toString('latin1'), fits: false },
  ];
  for (const { name, text, fits } of cases) {
    await page.evaluate((t) => window.quintoraPage.loadText(t, 'long'), text);
    await settled(page);
    // The notice of the case before goes; the click brings the new one.
    await page.evaluate(() => {
      document.querySelector('#notice').hidden = true;
    });
    await page.click('#share');
    await page.waitForFunction(() => !document.querySelector('#notice').hidden);
    const notice = await page.textContent('#notice');
    const address = await page.evaluate(() => location.href);
    if (fits) {
      assert.match(notice, /link to this score is in the/, name);
      assert.ok(address.length <= maxLinkLength, `${name}: ${address.length} characters`);
      const opened = await openPage(address);
      assert.equal(await editorText(opened), text, `${name}: the link opens the score`);
      await opened.close();
      continue;
    }
    assert.match(notice, /too long to share|more than 1 MiB/, name);
    assert.doesNotMatch(notice, /in the clipboard/, name);
    assert.equal(new URL(address).hash, '', `${name}: the address bar holds no link that fails`);
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.click('#notice button'),
    ]);
    assert.equal(download.suggestedFilename(), 'long.qnt', name);
    const file = fs.readFileSync(await download.path());
    assert.ok(file.equals(Buffer.from(text, 'utf8')), `${name}: the file holds the text`);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});
