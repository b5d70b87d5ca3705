// The editor's help in headless chromium: the engine's analysis gives the
// language server's diagnostics, hovers and offers; the page shows a note's
// hover (and with F2 the cursor's), offers commands, marks a warning apart
// from a fault (and Play stays enabled), shows the fault's hint, and opens
// the help panel with its button, ? and F1 and closes it with Esc.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { closeSession, editorText, openPage, openSession, settled, typeText } from './support.mjs';

let server;
let browser;

before(async () => ({ server, browser } = await openSession()));
after(() => closeSession({ server, browser }));

test('the engine gives the analysis of a text: findings, hovers, offers and note names', async () => {
  const page = await openPage(browser, server.url);
  const got = await page.evaluate(async () => {
    const { analyze, completionsAt, hoverAt, noteLabels } = await import('./quintora.js');
    const bytes = (text) => new TextEncoder().encode(text);
    const warned = 'Q 0 2 4 7 V2 -7 -3 M';
    const fault = 'Q 0 V 2';
    const accented = '/ é\nK2# M Q 3 R01';
    return {
      warnings: await analyze(bytes(warned)),
      fault: await analyze(bytes(fault)),
      clean: await analyze(bytes('Q 0 2 4 M')),
      note: await hoverAt(bytes('Q 0 2&'), 4),
      command: await hoverAt(bytes('=A0 Q 0'), 1),
      between: await hoverAt(bytes('Q 0  2'), 4),
      faultHover: await hoverAt(bytes(fault), 2),
      // After the key of D major, degree 3 is F sharp.
      offers: await completionsAt(bytes('K2# M Q '), 8),
      labels: await noteLabels(bytes('Q 0 2 M'), 0, 7),
      // A letter of two bytes before the fault: byte offsets, not characters.
      accentedFault: await analyze(bytes(accented)),
      // Calls made together each get their own text's answer.
      together: await Promise.all([
        noteLabels(bytes('Q 0 2 M'), 0, 7),
        analyze(bytes(warned)),
        hoverAt(bytes('Q 0 2&'), 4),
        noteLabels(bytes('Q 4 M'), 0, 5),
      ]),
    };
  });
  assert.deepEqual(
    got.warnings.map((d) => [d.severity, d.code]),
    [['warning', 3]],
  );
  assert.equal(got.warnings[0].begin, 13);
  assert.match(got.warnings[0].message, /length/);
  assert.notEqual(got.warnings[0].hint, '');
  assert.equal(got.fault.length, 1);
  assert.equal(got.fault[0].severity, 'error');
  assert.equal(got.fault[0].code, 2);
  assert.match(got.fault[0].hint, /space/);
  assert.deepEqual(got.clean, []);
  assert.deepEqual([got.note.begin, got.note.end], [4, 6]);
  assert.match(got.note.markdown, /\*\*E\u266D4\*\*/);
  assert.match(got.command.markdown, /tempo/);
  assert.equal(got.between, null);
  assert.equal(got.faultHover, null);
  const kinds = new Set(got.offers.map((o) => o.kind));
  assert.deepEqual([...kinds].sort(), ['command', 'degree', 'skeleton']);
  assert.ok(got.offers.some((o) => o.kind === 'command' && o.label === 'V' && o.detail !== '' && o.documentation !== ''));
  assert.equal(got.offers.find((o) => o.kind === 'degree' && o.label === '3').detail, 'F\u266F4');
  assert.match(got.offers.find((o) => o.kind === 'skeleton').insert, /\$5/);
  assert.deepEqual(
    got.labels.map((l) => [l.at, l.name]),
    [
      [3, 'C4'],
      [5, 'E4'],
    ],
  );
  assert.deepEqual(got.together[0], got.labels);
  assert.deepEqual(got.together[1], got.warnings);
  assert.deepEqual(got.together[2], got.note);
  assert.deepEqual(got.together[3], [{ at: 3, name: 'G4' }]);
  // The fault is at the id's last digit, one byte further than its
  // character: the é takes two.
  assert.equal(got.accentedFault[0].code, 4);
  assert.equal(got.accentedFault[0].begin, '/ é\nK2# M Q 3 R0'.length + 1);
  await page.close();
});

test('resting the pointer on a note shows its name and length', async () => {
  const page = await openPage(browser, server.url);
  await typeText(page, 'Q 0 2 4 M');
  const box = await page.evaluate(() => {
    const { view } = window.quintoraPage;
    const at = view.coordsAtPos(6); // the "4"
    return { x: at.left + 2, y: (at.top + at.bottom) / 2 };
  });
  await page.mouse.move(box.x, box.y);
  const tooltip = page.locator('.cm-tooltip-hover .cm-quintora-hover');
  await tooltip.waitFor();
  const text = await tooltip.innerText();
  assert.match(text, /G4/);
  assert.match(text, /quarter/);
  assert.match(text, /voice 1/);
  assert.equal(await tooltip.locator('strong').innerText(), 'G4');
  await page.close();
});

test('F2 shows the same at the cursor, read out; a move or Esc hides it', async () => {
  const page = await openPage(browser, server.url);
  await typeText(page, '=A0 Q 0 2 4 M');
  const cursorHover = page.locator('.cm-quintora-hover[aria-live=polite]');
  // Behind the last note: the note before the cursor.
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('F2');
  await cursorHover.waitFor();
  assert.match(await cursorHover.innerText(), /^G4/);
  await page.keyboard.press('Escape');
  await cursorHover.waitFor({ state: 'detached' });
  // On a command: what it does with its argument; the next move hides it.
  await page.keyboard.press('Home');
  await page.keyboard.press('F2');
  await cursorHover.waitFor();
  assert.match(await cursorHover.innerText(), /tempo A0: 103 beats a minute/);
  await page.keyboard.press('ArrowRight');
  await cursorHover.waitFor({ state: 'detached' });
  assert.equal(await editorText(page), '=A0 Q 0 2 4 M');
  await page.close();
});

test('Note names shows each note\'s name behind it, in the key, and follows the edits', async () => {
  const page = await openPage(browser, server.url);
  await typeText(page, 'K2# M Q 1 2 3 M');
  const names = () => page.locator('.cm-note-name').allInnerTexts();
  assert.deepEqual(await names(), []);
  await page.click('#note-names');
  assert.equal(await page.getAttribute('#note-names', 'aria-pressed'), 'true');
  await page.waitForFunction(() => document.querySelectorAll('.cm-note-name').length === 3);
  assert.deepEqual(await names(), ['D4', 'E4', 'F\u266F4']);
  // Each name stands right behind its note.
  const behind = await page.evaluate(() => {
    const { view } = window.quintoraPage;
    return [...document.querySelectorAll('.cm-note-name')].map((name) => {
      const at = view.posAtDOM(name);
      return view.state.sliceDoc(at - 1, at);
    });
  });
  assert.deepEqual(behind, ['1', '2', '3']);
  await page.click('.cm-content');
  await page.keyboard.press('End');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.type('4 ');
  await page.waitForFunction(() => document.querySelectorAll('.cm-note-name').length === 4);
  assert.deepEqual(await names(), ['D4', 'E4', 'F\u266F4', 'G4']);
  assert.equal(await editorText(page), 'K2# M Q 1 2 3 4 M');
  // Spelled against the key: the B of F major is B♭; a drum is named by its
  // fixed pitch's digit.
  await page.evaluate(() => window.quintoraPage.loadText("K1& M Q 6 5& 5# _ I 4' F' M", 'typed'));
  await page.waitForFunction(() => document.querySelectorAll('.cm-note-name').length === 5);
  assert.deepEqual(await names(), ['B\u266D4', 'A\u266D4', 'A\u266F4', 'fixed 4', 'fixed F']);
  // Not in the text, and gone when switched off.
  await page.click('#note-names');
  await page.waitForFunction(() => document.querySelectorAll('.cm-note-name').length === 0);
  await page.close();
});

test('Ctrl+Space offers the commands, with what they take and do', async () => {
  const page = await openPage(browser, server.url);
  await typeText(page, 'Q 0 ');
  await page.keyboard.press('Control+Space');
  const list = page.locator('.cm-tooltip-autocomplete');
  await list.waitFor();
  const labels = await list.locator('.cm-completionLabel').allInnerTexts();
  for (const command of ['V', 'M', 'K', '=', 'measure of five voices']) {
    assert.ok(labels.includes(command), `${command} in ${labels}`);
  }
  // Typing a command's letter and asking gives that command; Enter takes it.
  await page.keyboard.press('Escape');
  await page.keyboard.type('K');
  await page.keyboard.press('Control+Space');
  await list.waitFor();
  assert.equal(await list.locator('[aria-selected=true] .cm-completionLabel').innerText(), 'K');
  assert.equal(await list.locator('[aria-selected=true] .cm-completionDetail').innerText(), 'digit sign');
  // The list takes keys a moment after it opens (CodeMirror's guard against
  // an Enter meant for the text).
  await page.waitForTimeout(200);
  await page.keyboard.press('Enter');
  await settled(page);
  assert.equal(await page.evaluate(() => window.quintoraPage.view.state.doc.toString()), 'Q 0 K');
  await page.close();
});

test('the offers read in every font, in the reference\'s order: no `_` first at the start of a line', async () => {
  const page = await openPage(browser, server.url);
  await typeText(page, 'Q 0 M\n');
  await page.keyboard.press('Control+Space');
  const list = page.locator('.cm-tooltip-autocomplete');
  await list.waitFor();
  const first = await list.locator('li .cm-completionLabel').first().innerText();
  assert.notEqual(first, '_');
  assert.equal(first, 'V', 'the commands as the engine lists them');
  // Each kind's icon is drawn in letters every font has (no box for a
  // missing glyph), and each kind has one.
  const icons = await list.locator('.cm-completionIcon').evaluateAll((all) =>
    all.map((icon) => getComputedStyle(icon, '::after').content),
  );
  assert.ok(icons.length > 0);
  for (const icon of new Set(icons)) {
    assert.match(icon, /^"[ -~]+"$/, `an icon of ${JSON.stringify(icon)}`);
  }
  await page.keyboard.press('Escape');
  await page.close();
});

test('a warning is marked apart from a fault, and Play stays enabled', async () => {
  const page = await openPage(browser, server.url);
  await typeText(page, 'Q 0 2 4 7 V2 -7 -3 M');
  const mark = page.locator('.cm-warning-mark');
  await mark.waitFor();
  assert.equal(await mark.innerText(), '-7');
  assert.equal(await page.locator('.cm-error-mark').count(), 0);
  assert.equal(await page.locator('.cm-findings-gutter .cm-finding-warning').count(), 1);
  assert.equal(await page.locator('.cm-findings-gutter .cm-finding-error').count(), 0);
  assert.equal(await page.isDisabled('#play'), false);
  assert.equal(await page.isDisabled('#play-here'), false);
  const listed = await page.locator('#findings li').allInnerTexts();
  assert.equal(listed.length, 1);
  assert.match(listed[0], /^line 1: W3 /);
  // The list's button selects the warning's text in the editor.
  await page.click('#findings button');
  const selected = await page.evaluate(() => {
    const { view } = window.quintoraPage;
    const { from, to } = view.state.selection.main;
    return view.state.sliceDoc(from, to);
  });
  assert.equal(selected, '-7');
  // Mended, the mark and the list go.
  await page.evaluate(() => {
    const { view } = window.quintoraPage;
    view.dispatch({ changes: { from: 13, insert: 'Q ' } });
  });
  await settled(page);
  await page.waitForFunction(() => document.querySelectorAll('.cm-warning-mark').length === 0);
  assert.equal(await page.isHidden('#findings'), true);
  await page.close();
});

test('a fault shows its hint with its message, and Play waits', async () => {
  const page = await openPage(browser, server.url);
  await typeText(page, 'Q 0 V 2');
  await page.locator('.cm-error-mark').waitFor();
  const beside = await page.locator('.cm-error-message').innerText();
  assert.match(beside, /^error 2: .+; .*space/);
  assert.match(await page.locator('#message').innerText(), /^line 1, column 6: error 2: .+; .*space/);
  assert.equal(await page.locator('.cm-findings-gutter .cm-finding-error').count(), 1);
  assert.equal(await page.locator('.cm-warning-mark').count(), 0);
  assert.equal(await page.isDisabled('#play'), true);
  await page.close();
});

test('the help opens with its button, ? and F1, holds the reference and the keys, and Esc closes it', async () => {
  const page = await openPage(browser, server.url);
  const isOpen = () => page.evaluate(() => document.getElementById('help').open);
  assert.equal(await isOpen(), false);
  const focused = () => page.evaluate(() => document.activeElement?.id ?? '');
  await page.click('#help-open');
  assert.equal(await isOpen(), true);
  // The focus goes into the panel, and Tab reaches its text.
  assert.equal(await focused(), 'help-close');
  await page.keyboard.press('Tab');
  assert.equal(await focused(), 'help-body');
  const body = page.locator('#help-body');
  assert.match(await body.locator('h1').first().innerText(), /score language/);
  assert.match(await body.innerText(), /Ctrl\+Space/);
  assert.match(await body.innerText(), /W14/);
  // Every link of the reference has its heading in the panel, none leads
  // out of the page, and the documents' comments are gone.
  const reference = await body.evaluate((element) => ({
    dangling: [...element.querySelectorAll('a')]
      .map((a) => a.getAttribute('href'))
      .filter((href) => !href.startsWith('#ref-') || document.getElementById(href.slice(1)) === null),
    links: element.querySelectorAll('a').length,
    comments: element.innerHTML.includes('<!--'),
  }));
  assert.deepEqual(reference.dangling, []);
  assert.ok(reference.links >= 20, `${reference.links} links`);
  assert.equal(reference.comments, false);
  // The reference's contents lead to its sections inside the panel; the
  // address keeps the score's link.
  await body.locator('a[href="#ref-10-repeats"]').click();
  assert.doesNotMatch(page.url(), /#ref-/);
  assert.ok(await page.evaluate(() => {
    const heading = document.getElementById('ref-10-repeats').getBoundingClientRect();
    const box = document.getElementById('help-body').getBoundingClientRect();
    return heading.top >= box.top - 1 && heading.top < box.bottom;
  }));
  await page.keyboard.press('Escape');
  assert.equal(await isOpen(), false);
  assert.equal(await focused(), 'help-open');

  // ? outside the editor opens it, and closed the focus is back; in the
  // editor ? is text.
  await page.locator('#open').focus();
  assert.equal(await focused(), 'open');
  await page.keyboard.press('?');
  assert.equal(await isOpen(), true);
  await page.keyboard.press('Escape');
  assert.equal(await isOpen(), false);
  assert.equal(await focused(), 'open');
  await typeText(page, 'Q 0 ');
  await page.keyboard.type('?');
  assert.equal(await isOpen(), false);
  assert.equal(await page.evaluate(() => window.quintoraPage.view.state.doc.toString()), 'Q 0 ?');
  // F1 opens it from the editor too.
  await page.keyboard.press('F1');
  assert.equal(await isOpen(), true);
  await page.keyboard.press('Escape');
  assert.equal(await isOpen(), false);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the help reads at 420 pixels wide: nothing runs past the screen', async () => {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 420, height: 800 });
  await page.goto(server.url);
  await page.waitForSelector('body[data-ready=yes]');
  await page.click('#help-open');
  const widths = await page.evaluate(() => ({
    page: document.documentElement.scrollWidth,
    dialog: document.getElementById('help').getBoundingClientRect().right,
    body: document.getElementById('help-body').scrollWidth - document.getElementById('help-body').clientWidth,
  }));
  assert.ok(widths.page <= 420, `page ${widths.page}`);
  assert.ok(widths.dialog <= 420, `dialog ${widths.dialog}`);
  // Wide tables and scores scroll in their own boxes, not the text.
  assert.equal(widths.body, 0);
  await page.close();
});
