// The piano roll as a person uses it, in headless chromium: it draws the
// notes of the score in view, each voice in its own colour; a click on a
// note puts the cursor on its text, the cursor's notes are marked, a drag or
// a selected text loops measures, the solo and mute buttons press, the keys
// do all of it, and the roll fits a narrow screen. The screenshot of
// docs/piano_roll.png is taken last.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { closeSession, examplesDir, launch, openPage, openSession, settled, webBuild } from './support.mjs';

let server;
let browser;

before(async () => ({ server, browser } = await openSession()));
after(() => closeSession({ server, browser }));

async function load(page, text, name = 'typed') {
  await page.evaluate(([t, n]) => window.quintoraPage.loadText(t, n), [text, name]);
  await settled(page);
}

const example = (name) => fs.readFileSync(path.join(examplesDir, `${name}.qnt`), 'latin1');

// The roll's state the tests read: the view, the chosen and marked notes,
// the loop and what the last drawing drew.
function rollState(page) {
  return page.evaluate(() => {
    const { roll, practice } = window.quintoraPage.page;
    return {
      start: roll.view.start,
      span: roll.view.span,
      drawn: roll.drawn,
      selected: roll.selected,
      bar: roll.bar,
      marked: roll.allNotes().flatMap((note, i) => (roll.isMarked(note) ? [i] : [])),
      loop: practice.loop,
      notes: roll.allNotes(),
      bars: roll.score === null ? [] : roll.score.bars,
    };
  });
}

// The page's point at the middle of note `i`'s left end, and of measure
// `bar`'s start.
function notePoint(page, i) {
  return page.evaluate((at) => {
    const { roll } = window.quintoraPage.page;
    const r = roll.view.rect(roll.allNotes()[at]);
    const box = roll.canvas.getBoundingClientRect();
    return { x: box.left + r.x + Math.min(r.w / 2, 4), y: box.top + r.y + r.h / 2 };
  }, i);
}

function barPoint(page, bar, dx = 6) {
  return page.evaluate(
    ([b, d]) => {
      const { roll } = window.quintoraPage.page;
      const box = roll.canvas.getBoundingClientRect();
      return { x: box.left + roll.view.x(roll.score.bars[b - 1].start) + d, y: box.top + 8 };
    },
    [bar, dx],
  );
}

function selection(page) {
  return page.evaluate(() => {
    const { view } = window.quintoraPage;
    return { ...view.state.selection.main.toJSON(), focused: view.hasFocus };
  });
}

const chord = 'Q 0 V2 2 V3 4 V4 7 V5 -7 M\nH 1 V2 3 V3 5 V4 8 V5 -6 M\n';

test('the roll draws the notes in view, each voice in its colour', async () => {
  const page = await openPage(browser, server.url);
  await load(page, chord);
  const state = await rollState(page);
  assert.equal(state.notes.length, 10);
  assert.equal(state.drawn, 10, 'every note of two measures is in view');
  // The inside of each voice's first note is mostly its colour (the
  // patterns lighten a part of it).
  const colours = ['#0072b2', '#d55e00', '#009e73', '#cc79a7', '#e69f00'];
  const found = await page.evaluate(() => {
    const { roll } = window.quintoraPage.page;
    const ctx = roll.canvas.getContext('2d');
    return roll.allNotes().slice(0, 5).map((note) => {
      const r = roll.view.rect(note);
      const k = roll.ratio;
      const at = (v) => Math.round(v * k);
      const data = ctx.getImageData(at(r.x + 3), at(r.y + 3), at(r.w - 6), at(r.h - 6)).data;
      const counts = new Map();
      for (let i = 0; i < data.length; i += 4) {
        const hex = `#${[data[i], data[i + 1], data[i + 2]].map((c) => c.toString(16).padStart(2, '0')).join('')}`;
        counts.set(hex, (counts.get(hex) ?? 0) + 1);
      }
      return [note.voice, [...counts].sort((a, b) => b[1] - a[1])[0][0]];
    });
  });
  assert.deepEqual(found, colours.map((c, i) => [i + 1, c]));

  // A long score: only the notes in view are drawn.
  await load(page, example('minuet_in_g'), 'minuet_in_g');
  const minuet = await rollState(page);
  const inView = minuet.notes.filter((n) => n.start < minuet.start + minuet.span && n.start + n.words > minuet.start);
  assert.ok(minuet.notes.length > inView.length, 'the song is longer than the view');
  assert.equal(minuet.drawn, inView.length);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// Equal notes written one after another sound as one: the roll draws one
// bar for as long as it sounds, a click on it goes to its first token, and
// the cursor on either token marks it.
test('a held note is one bar with both of its texts', async () => {
  const page = await openPage(browser, server.url);
  const text = 'W 0 0 V2 W 2 4 M\n';
  await load(page, text);
  const state = await rollState(page);
  assert.deepEqual(
    state.notes.map((n) => [n.voice, n.start, n.words, text.slice(n.from, n.to)]),
    [
      [1, 0, 61440, '0'],
      [2, 0, 30720, '2'],
      [2, 30720, 30720, '4'],
    ],
  );
  // The middle of the bar's second half, over the second token's time.
  const point = await page.evaluate(() => {
    const { roll } = window.quintoraPage.page;
    const r = roll.view.rect(roll.allNotes()[0]);
    const box = roll.canvas.getBoundingClientRect();
    return { x: box.left + r.x + (r.w * 3) / 4, y: box.top + r.y + r.h / 2 };
  });
  await page.mouse.click(point.x, point.y);
  assert.equal((await selection(page)).head, text.indexOf('0'), 'the cursor is on the first token');
  for (const at of [text.indexOf('0'), text.lastIndexOf('0')]) {
    await page.evaluate((p) => window.quintoraPage.view.dispatch({ selection: { anchor: p } }), at);
    assert.deepEqual((await rollState(page)).marked, [0], `the cursor at ${at}`);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a click on a note puts the cursor on its text; the cursor marks its notes', async () => {
  const page = await openPage(browser, server.url);
  const text = example('minuet_in_g');
  await load(page, text, 'minuet_in_g');
  const state = await rollState(page);
  // The third note of voice 2 in view.
  const i = state.notes.findIndex((n, k) => n.voice === 2 && state.notes.slice(0, k).filter((m) => m.voice === 2).length === 2);
  const note = state.notes[i];
  const point = await notePoint(page, i);
  await page.mouse.click(point.x, point.y);
  const at = await selection(page);
  assert.equal(at.head, note.from, 'the cursor is on the note\'s text');
  assert.ok(at.focused, 'the editor has the focus');
  assert.match(text.slice(note.from, note.to), /^[0-9A-F+\-#&%.;,'"]+$/, 'the text is a note');

  // The cursor on a note of the repeated section marks both of its hearings.
  const repeated = state.notes.findIndex((n) => n.voice === 1);
  const from = state.notes[repeated].from;
  await page.evaluate((p) => window.quintoraPage.view.dispatch({ selection: { anchor: p } }), from);
  const marked = (await rollState(page)).marked;
  const expected = state.notes.flatMap((n, k) => (n.from === from ? [k] : []));
  assert.equal(expected.length, 2, 'the section is played twice');
  assert.deepEqual(marked, expected);
  // A cursor in a comment marks none.
  await page.evaluate(() => window.quintoraPage.view.dispatch({ selection: { anchor: 3 } }));
  assert.deepEqual((await rollState(page)).marked, []);
  await page.close();
});

test('a drag across measures loops them, so does a selected text', async () => {
  const page = await openPage(browser, server.url);
  const text = example('minuet_in_g');
  await load(page, text, 'minuet_in_g');
  const a = await barPoint(page, 2);
  const b = await barPoint(page, 4, 30);
  await page.mouse.move(a.x, a.y + 40);
  await page.mouse.down();
  await page.mouse.move((a.x + b.x) / 2, a.y + 40, { steps: 4 });
  await page.mouse.move(b.x, b.y + 40, { steps: 4 });
  await page.mouse.up();
  assert.deepEqual((await rollState(page)).loop, { first: 2, last: 4 });
  assert.equal(await page.textContent('#roll-loop'), 'Loop: measures 2–4');
  await page.click('#roll-clear-loop');
  assert.equal((await rollState(page)).loop, null);
  assert.ok(await page.isDisabled('#roll-clear-loop'));

  // The text of bars 3 to 5 selected (from inside the third to inside the fifth).
  const { bars } = await rollState(page);
  await page.evaluate(
    ([from, to]) => window.quintoraPage.view.dispatch({ selection: { anchor: from, head: to } }),
    [bars[2].from + 2, bars[4].to - 2],
  );
  await page.click('#roll-loop-selection');
  assert.deepEqual((await rollState(page)).loop, { first: 3, last: 5 });
  await page.close();
});

test('the roll\'s keys choose notes and measures, jump to the text, loop, solo and mute', async () => {
  const page = await openPage(browser, server.url);
  await load(page, chord);
  await page.focus('#roll-canvas');
  const press = async (key) => {
    await page.keyboard.press(key);
    return rollState(page);
  };
  assert.equal((await press('Home')).selected, 0);
  assert.equal((await press('ArrowRight')).selected, 1);
  assert.equal((await press('ArrowUp')).selected, 2, 'voice 3 is above voice 2');
  assert.equal((await press('ArrowDown')).selected, 1);
  assert.equal((await press('ArrowLeft')).selected, 0);
  let state = await press('Control+ArrowRight');
  assert.deepEqual([state.bar, state.selected], [2, 5], 'the first note of measure 2');
  assert.equal(await page.textContent('#roll-said'), 'Voice 1, D4, measure 2');
  assert.deepEqual((await press('l')).loop, { first: 2, last: 2 });
  await press('PageUp');
  assert.deepEqual((await press('[')).loop, { first: 1, last: 2 });
  assert.equal((await press('x')).loop, null);
  await press('1');
  await press('Shift+Digit2');
  const pressed = await page.evaluate(() =>
    [1, 2, 3, 4, 5].map((v) => [
      document.getElementById(`solo-${v}`).getAttribute('aria-pressed'),
      document.getElementById(`mute-${v}`).getAttribute('aria-pressed'),
    ]),
  );
  assert.deepEqual(pressed[0], ['true', 'false']);
  assert.deepEqual(pressed[1], ['false', 'true']);
  assert.deepEqual(
    await page.evaluate(() => [1, 2, 3, 4, 5].map((v) => window.quintoraPage.page.practice.silenced(v))),
    [false, true, true, true, true],
  );
  await press('End');
  state = await press('Enter');
  const at = await selection(page);
  assert.equal(at.head, state.notes[9].from, 'Enter puts the cursor on the chosen note\'s text');
  assert.ok(at.focused);
  assert.equal(chord.slice(at.head, state.notes[9].to), '-6');
  // Space plays from the chosen measure, and stops.
  await page.focus('#roll-canvas');
  await page.keyboard.press('Space');
  await page.waitForSelector('body[data-playing=yes]');
  await page.keyboard.press('Space');
  await page.waitForSelector('body[data-playing=no]');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('while the sound runs the playhead moves and the notes heard light up', async () => {
  const page = await openPage(browser, server.url);
  await load(page, chord);
  await page.click('#play');
  await page.waitForFunction(() => Number(document.body.dataset.heard ?? 0) > 2000);
  const look = () =>
    page.evaluate(() => {
      const { roll } = window.quintoraPage.page;
      roll.frame();
      const word = roll.heardWord;
      const k = roll.ratio;
      // The playhead's left pixel, in the bar numbers' strip.
      const x = Math.round(Math.round(roll.view.x(word)) * k - 1);
      const [r, g, b] = roll.canvas.getContext('2d').getImageData(x, 2 * k, 1, 1).data;
      const sounding = roll.allNotes().filter((n) => n.start <= word && word < n.start + n.words).length;
      return { word, lit: roll.lit, sounding, colour: [r, g, b] };
    });
  const first = await look();
  assert.deepEqual(first.colour, [0xcf, 0x22, 0x2e], 'the playhead is drawn where the sound is');
  assert.equal(first.lit, 5, 'the chord being heard lights up');
  assert.equal(first.lit, first.sounding);
  await page.waitForTimeout(300);
  const later = await look();
  assert.ok(later.word > first.word, 'the playhead moves with the sound');
  assert.deepEqual(later.colour, [0xcf, 0x22, 0x2e]);
  await page.keyboard.press('Escape');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the roll reads on a screen 420 pixels wide', async () => {
  const page = await openPage(browser, server.url);
  await page.setViewportSize({ width: 420, height: 800 });
  await load(page, example('minuet_in_g'), 'minuet_in_g');
  const fit = await page.evaluate(() => {
    const canvas = document.getElementById('roll-canvas').getBoundingClientRect();
    const buttons = [...document.querySelectorAll('#roll button')].map((b) => b.getBoundingClientRect());
    return {
      scroll: document.documentElement.scrollWidth,
      canvas: canvas.width,
      inside: buttons.every((r) => r.left >= 0 && r.right <= 420 && r.height >= 24),
    };
  });
  assert.ok(fit.scroll <= 420, `nothing runs past the screen (${fit.scroll})`);
  assert.ok(fit.canvas >= 380, `the roll takes the width (${fit.canvas})`);
  assert.ok(fit.inside, 'every button is on the screen, big enough to touch');
  const state = await rollState(page);
  const bars = state.bars.filter((b) => b.start >= state.start && b.start < state.start + state.span).length;
  assert.ok(bars >= 2 && bars <= 4, `a few measures across (${bars})`);
  await page.close();
});

test('a finger\'s swipe scrolls the roll, the wheel leaves a narrow page its scrolling, zooming out stops', async () => {
  const page = await openPage(browser, server.url);
  await page.setViewportSize({ width: 420, height: 800 });
  await load(page, example('minuet_in_g'), 'minuet_in_g');
  await page.locator('#roll-canvas').scrollIntoViewIfNeeded();
  const box = await page.locator('#roll-canvas').boundingBox();
  const y = box.y + box.height / 2;
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
  const touch = (type, x) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y }] });
  await touch('touchStart', box.x + 300);
  for (let x = 290; x >= 100; x -= 10) await touch('touchMove', box.x + x);
  await touch('touchEnd');
  const swiped = await rollState(page);
  assert.equal(swiped.loop, null, 'a swipe sets no loop');
  assert.ok(swiped.start > 0, `the swipe scrolled the roll (${swiped.start})`);
  // The wheel over the roll scrolls the page, which scrolls as a whole here.
  const before = await page.evaluate(() => scrollY);
  await page.mouse.move(box.x + 200, y - (await page.evaluate(() => scrollY)) + before);
  await page.mouse.wheel(0, 200);
  await page.waitForFunction((b) => scrollY !== b, before, { timeout: 2000 }).catch(() => {});
  assert.ok((await page.evaluate(() => scrollY)) > before, 'the page scrolled');
  assert.equal((await rollState(page)).start, swiped.start, 'the roll did not');
  // Zooming out stops once the whole song is across the roll.
  await page.focus('#roll-canvas');
  for (let i = 0; i < 40; i += 1) await page.keyboard.press('-');
  const out = await page.evaluate(() => {
    const { roll } = window.quintoraPage.page;
    return { song: roll.score.totalWords / roll.view.wordsPerPixel, across: roll.view.width - roll.view.gutter };
  });
  assert.ok(out.song >= out.across - 1, `the whole song in ${out.song} of ${out.across} pixels`);
  assert.deepEqual(page.errors, []);
  await page.close();
});

const drums = "Q 0 2 M5 4 5 MB\nV1 Q 0 2 4 5 M\nV5 _ I 4' $ F' $ 4' $ F' $ M";

test('a loop changed by the keys is told; the fixed pitches\' rows are named, a drum named by its digit', async () => {
  const page = await openPage(browser, server.url);
  await load(page, drums);
  await page.focus('#roll-canvas');
  const said = () => page.textContent('#roll-said');
  await page.keyboard.press('l');
  assert.equal(await said(), 'Loop: measure 1');
  await page.keyboard.press('Control+ArrowRight');
  await page.keyboard.press(']');
  assert.equal(await said(), 'Loop: measures 1–2');
  await page.keyboard.press('x');
  assert.equal(await said(), 'No loop');
  const names = await page.evaluate(() => window.quintoraPage.page.roll.rowNames);
  for (const [pitch, name] of [[77, 'fixed 4'], [88, 'fixed F'], [37, 'C4']]) {
    assert.ok(names.some((n) => n.pitch === pitch && n.name === name), `${name} in ${JSON.stringify(names)}`);
  }
  const drum = (await rollState(page)).notes.findIndex((n) => n.pitch === 77);
  await page.evaluate((i) => window.quintoraPage.page.roll.choose(i), drum);
  await page.waitForFunction(() => document.getElementById('roll-said').textContent.startsWith('Voice 5'));
  assert.equal(await said(), 'Voice 5, fixed 4, measure 4');
  await page.close();
});

test('bar numbers and labels stand apart; a drum\'s hits are seen', async () => {
  const page = await openPage(browser, server.url);
  await load(page, drums);
  const look = await page.evaluate(() => {
    const { roll } = window.quintoraPage.page;
    const k = roll.ratio;
    const ctx = roll.canvas.getContext('2d');
    const background = [...ctx.getImageData(roll.view.gutter * k + 2, roll.canvas.height - 2, 1, 1).data].join();
    // The columns of a drum hit's row that are drawn, from its start on.
    const hits = roll.allNotes().filter((n) => n.pitch >= 73).map((n) => {
      const r = roll.view.rect(n);
      let drawn = 0;
      for (let dx = 0; dx < 5; dx += 1) {
        const pixel = ctx.getImageData(Math.round((r.x + dx + 0.5) * k), Math.round((r.y + r.h / 2) * k), 1, 1).data;
        if ([...pixel].join() !== background) drawn += 1;
      }
      return drawn;
    });
    return { header: roll.headerTexts, hits };
  });
  // "1" then its label "5", "2" then "B": apart, not "1 5" read as 15.
  for (const [number, label] of [['1', '5'], ['2', 'B']]) {
    const n = look.header.findIndex((t) => t.text === number && !t.label);
    assert.ok(n >= 0, `bar ${number} in ${JSON.stringify(look.header)}`);
    const l = look.header[n + 1];
    assert.ok(l && l.label && l.text === label, `its label ${label}`);
    assert.ok(l.x - look.header[n].right >= 4, `apart by ${l.x - look.header[n].right} pixels`);
  }
  assert.ok(look.hits.length > 0);
  for (const drawn of look.hits) assert.ok(drawn >= 4, `a hit drawn ${drawn} pixels wide`);
  await page.close();
});

test('the notes being heard light up in their own voice\'s colour', async () => {
  const page = await openPage(browser, server.url);
  await load(page, chord);
  await page.click('#play');
  await page.waitForFunction(() => Number(document.body.dataset.heard ?? 0) > 2000);
  const notes = await page.evaluate(() => {
    const { roll } = window.quintoraPage.page;
    roll.frame();
    const k = roll.ratio;
    const head = roll.view.x(roll.heardWord);
    const ctx = roll.canvas.getContext('2d');
    const word = roll.heardWord;
    return roll.allNotes()
      .filter((n) => n.start <= word && word < n.start + n.words)
      .map((n) => {
        const r = roll.view.rect(n);
        const pixels = [];
        for (let x = Math.ceil(r.x + 2); x < r.x + r.w - 2; x += 2) {
          if (Math.abs(x - head) < 4) continue;
          const [red, g, b] = ctx.getImageData(Math.round(x * k), Math.round((r.y + r.h / 2) * k), 1, 1).data;
          pixels.push([red, g, b]);
        }
        return { voice: n.voice, pixels };
      });
  });
  await page.keyboard.press('Escape');
  const colours = { 1: [0x00, 0x72, 0xb2], 2: [0xd5, 0x5e, 0x00], 3: [0x00, 0x9e, 0x73], 4: [0xcc, 0x79, 0xa7], 5: [0xe6, 0x9f, 0x00] };
  const near = (p, q) => Math.hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]) < 40;
  assert.equal(notes.length, 5);
  for (const { voice, pixels } of notes) {
    const own = pixels.filter((p) => near(p, colours[voice])).length;
    assert.ok(own >= pixels.length * 0.8, `voice ${voice}: ${own} of ${pixels.length} pixels in its colour`);
    assert.ok(!pixels.some((p) => near(p, [0xcf, 0x22, 0x2e])), `voice ${voice}: no red`);
  }
  await page.close();
});

test('at 200 % zoom each voice\'s note keeps its pattern', async () => {
  const zoomed = await launch({ deviceScaleFactor: 2, viewport: { width: 640, height: 400 } });
  try {
    const page = await openPage(zoomed, server.url);
    await load(page, chord);
    const shares = await page.evaluate(() => {
      const { roll } = window.quintoraPage.page;
      const k = roll.ratio;
      const ctx = roll.canvas.getContext('2d');
      const found = {};
      for (const n of roll.allNotes()) {
        const r = roll.view.rect(n);
        if (n.voice === 1 || found[n.voice] || r.x < roll.view.gutter || r.x + r.w > roll.view.width || r.w < 12) continue;
        const data = ctx.getImageData(Math.round(r.x * k), Math.round(r.y * k), Math.round(r.w * k), Math.round(r.h * k)).data;
        // The pattern is the voice's colour lightened: pixels well above the
        // darkest in the note.
        const light = [];
        for (let p = 0; p < data.length; p += 4) light.push(data[p] + data[p + 1] + data[p + 2]);
        const darkest = Math.min(...light);
        found[n.voice] = light.filter((v) => v > darkest + 120).length / light.length;
      }
      return found;
    });
    for (const voice of [2, 3, 4, 5]) {
      if (shares[voice] === undefined) continue;
      assert.ok(shares[voice] >= 0.12, `voice ${voice}: its pattern is ${Math.round(shares[voice] * 100)} % of the note`);
    }
    assert.equal(Object.keys(shares).length, 4, `voices checked: ${Object.keys(shares)}`);
    await page.close();
  } finally {
    await zoomed.close();
  }
});

test('a screenshot of the roll for the docs', async () => {
  const page = await openPage(browser, server.url);
  await page.setViewportSize({ width: 900, height: 700 });
  const text = example('when_the_saints');
  await load(page, text, 'when_the_saints');
  await page.evaluate(() => {
    const { page: p } = window.quintoraPage;
    p.practice.setLoop(2, 3);
    p.practice.toggleMute(3);
  });
  // The cursor on a note of the second measure.
  const { bars, notes } = await rollState(page);
  const note = notes.find((n) => n.bar === 2 && n.voice === 1);
  await page.evaluate((at) => window.quintoraPage.view.dispatch({ selection: { anchor: at } }), note.from);
  await page.click('#play');
  await page.waitForFunction((w) => Number(document.body.dataset.heard ?? 0) > w, bars[1].start + 4000);
  const out = process.env.QUINTORA_ROLL_SCREENSHOT ?? path.join(webBuild, 'piano_roll.png');
  await page.locator('#roll').screenshot({ path: out });
  await page.keyboard.press('Escape');
  assert.ok(fs.statSync(out).size > 5000);
  assert.deepEqual(page.errors, []);
  await page.close();
});
