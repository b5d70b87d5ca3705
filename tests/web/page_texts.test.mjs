// What the page keeps of the person's texts, in headless chromium: a text
// too long for the browser's storage is still checked and says it is not
// kept while the stored one stays; an example or a file chosen over the
// person's own text keeps that text one choice away, also after a reload;
// the WAV and MIDI downloads are named after where the text came from; an
// empty text is checked like any other.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import zlib from 'node:zlib';
import {
  chooseExample,
  closeSession,
  editorText,
  examplesDir,
  nativeExport,
  openPage,
  openSession,
  settled,
  typeText,
} from './support.mjs';

let server;
let browser;

before(async () => ({ server, browser } = await openSession()));
after(() => closeSession({ server, browser }));

const exampleText = (name) => fs.readFileSync(path.join(examplesDir, `${name}.qnt`), 'latin1');

async function openFile(page, name, text) {
  await page.setInputFiles('#file', { name, mimeType: 'text/plain', buffer: Buffer.from(text) });
  await page.waitForFunction((t) => window.quintoraPage.view.state.doc.toString() === t, text);
  await settled(page);
}

// An edit at the end of the text, as typed.
async function typeAtEnd(page, more) {
  await page.click('.cm-content');
  await page.keyboard.press('Control+End');
  await page.keyboard.type(more);
  await settled(page);
}

// The text the page shows when opened again without a link.
async function reopened() {
  const page = await openPage(browser, server.url);
  await settled(page);
  return page;
}

// The Examples menu's entry that brings the person's last text back.
const lastTextOption = '#examples option[value="last-text"]';

// More characters than the browser's local storage holds (about 5 million),
// in short comment lines, with a fault on the last line.
const tooLong = '/ a line of filler, well past the storage quota\n'.repeat(120000) + 'Q 0 2 x 4 M\n';

test('a text too long to store is still checked, says so, and the stored text stays', { timeout: 60000 }, async () => {
  const own = '/ my own tune\nQ 0 2 4 M';
  const page = await openPage(browser, server.url);
  await typeText(page, own);

  // A paste of it: the fault is found at once, Play waits, the notice says why.
  await page.evaluate((text) => {
    const { view } = window.quintoraPage;
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text }, userEvent: 'input.paste' });
  }, tooLong);
  await settled(page);
  assert.match(await page.textContent('#message'), /^line 120001, column 7: error 2: /);
  assert.ok(await page.isDisabled('#play'), 'a score with a fault does not play');
  const notice = await page.textContent('#notice');
  assert.match(notice, /does not fit in the browser's storage/);
  assert.ok(!notice.includes('\n'), 'one line');
  assert.ok(await page.isVisible('#notice'));

  // Every edit is checked, stored or not.
  await page.evaluate((at) => {
    const { view } = window.quintoraPage;
    view.dispatch({ changes: { from: at, to: at + 2 }, userEvent: 'delete' });
  }, tooLong.length - 'x 4 M\n'.length);
  await settled(page);
  assert.match(await page.textContent('#message'), /^compiles: /);
  assert.ok(!(await page.isDisabled('#play')));
  assert.match(await page.textContent('#notice'), /does not fit/);
  assert.deepEqual(page.errors, []);
  await page.close();

  const again = await reopened();
  assert.equal(await editorText(again), own, 'the last text that fit comes back');

  // The same through Open… and one keystroke.
  await openFile(again, 'long.qnt', tooLong);
  await typeAtEnd(again, ' ');
  assert.match(await again.textContent('#message'), /^line 120001, column 7: error 2: /);
  assert.match(await again.textContent('#notice'), /does not fit in the browser's storage/);
  assert.deepEqual(again.errors, []);
  await again.close();
  const third = await reopened();
  assert.equal(await editorText(third), own);
  await third.close();
});

test('an example or a file chosen over the person\'s text keeps that text one choice away', async () => {
  const own = '/ my own tune\nQ 0 2 4 M';
  const page = await openPage(browser, server.url);
  await typeText(page, own);
  assert.equal(await page.locator(lastTextOption).count(), 0, 'nothing to go back to yet');

  await chooseExample(page, 'twinkle');
  assert.match(await page.textContent('#notice'), /your own text is kept/i);
  await page.click('#notice button');
  await settled(page);
  assert.equal(await editorText(page), own, 'the notice\'s button brings it back');

  // Edited, the example is the person's text too; the one before stays.
  await chooseExample(page, 'twinkle');
  await typeAtEnd(page, '\n/ and a line of mine');
  const edited = `${exampleText('twinkle')}\n/ and a line of mine`;
  assert.equal(await editorText(page), edited);
  await page.close();

  const again = await reopened();
  assert.equal(await editorText(again), edited, 'the text as last edited comes back');
  assert.equal(await again.textContent(lastTextOption), 'Your last text');
  await again.selectOption('#examples', 'last-text');
  await settled(again);
  assert.equal(await editorText(again), own, 'the text before it is one choice away');
  // Going back keeps the other one: the two change places.
  await again.selectOption('#examples', 'last-text');
  await settled(again);
  assert.equal(await editorText(again), edited);

  // A file opened over it.
  await openFile(again, 'other.qnt', '/ from the disk\nQ 0 4 M');
  await typeAtEnd(again, ' ');
  await again.selectOption('#examples', 'last-text');
  await settled(again);
  assert.equal(await editorText(again), edited);
  assert.deepEqual(again.errors, []);
  await again.close();
});

test('the WAV and the MIDI file are named after the example while it is unchanged, after an opened file always', async () => {
  const page = await openPage(browser, server.url);
  // The names of both downloads, WAV and MIDI.
  const downloadName = async () => {
    const names = [];
    for (const button of ['#download', '#download-midi']) {
      const [download] = await Promise.all([page.waitForEvent('download'), page.click(button)]);
      names.push(download.suggestedFilename());
    }
    return names.join(' ');
  };
  await chooseExample(page, 'ode_to_joy');
  assert.equal(await downloadName(), 'ode_to_joy.wav ode_to_joy.mid');
  // A paste over the example makes it the person's text: the menu says so
  // and the downloads are named as the menu names it.
  await page.click('.cm-content');
  await page.keyboard.press('Control+a');
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.setData('text/plain', '/ pasted\nQ 0 2 4 M\n');
    document.querySelector('.cm-content').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
  });
  await settled(page);
  assert.equal(await editorText(page), '/ pasted\nQ 0 2 4 M\n');
  assert.equal(await page.$eval('#examples', (s) => s.selectedOptions[0].textContent), 'Your text');
  assert.equal(await downloadName(), 'your_text.wav your_text.mid', 'a pasted text is the person\'s');
  await chooseExample(page, 'ode_to_joy');
  assert.equal(await page.$eval('#examples', (s) => s.selectedOptions[0].textContent), 'Ode to Joy');
  await typeAtEnd(page, '\n/ mine now');
  assert.equal(await page.$eval('#examples', (s) => s.selectedOptions[0].textContent), 'Your text');
  assert.equal(await downloadName(), 'your_text.wav your_text.mid', 'an edited example is the person\'s score');
  await openFile(page, 'my_song.qnt', '/ my song\nQ 0 2 4 M');
  await typeAtEnd(page, '\n0 2 4 M');
  assert.equal(await downloadName(), 'my_song.wav my_song.mid', 'a file keeps its name through edits');
  await page.close();
});

test('an empty text is checked when the page opens with it, stored or from a link', async () => {
  const empty = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'quintora-empty-')), 'empty.qnt');
  fs.writeFileSync(empty, '');
  const native = nativeExport(empty);
  fs.rmSync(path.dirname(empty), { recursive: true, force: true });

  // The person empties the editor: the empty text is what they last edited.
  const page = await openPage(browser, server.url);
  await typeText(page, 'Q 0 2 4 M');
  await page.keyboard.press('Control+a');
  await page.keyboard.press('Backspace');
  await settled(page);
  await page.close();

  const link = `s=${zlib.deflateRawSync(Buffer.alloc(0)).toString('base64url')}`;
  for (const address of [server.url, `${server.url}#${link}`]) {
    const opened = await openPage(browser, address);
    await settled(opened);
    assert.equal(await editorText(opened), '', address);
    assert.equal(await opened.textContent('#message'), 'compiles: 0:00 in 0 part(s)', address);
    assert.equal(await opened.textContent('#console'), native.console.toString('utf8'), address);
    assert.equal(await opened.textContent('#status'), '0:00 / 0:00');
    assert.ok(!(await opened.isDisabled('#play')));
    assert.deepEqual(opened.errors, []);
    await opened.close();
  }
});
