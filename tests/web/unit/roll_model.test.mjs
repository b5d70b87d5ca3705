// What the piano roll shows and where, and the moves of its keys, under node.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  RollView,
  barLabel,
  firstNoteOf,
  moveNote,
  noteAtPoint,
  notesBetween,
  noteOf,
  listSource,
  notesOfText,
  rollScore,
  sharesText,
} from '../../../web/src/roll_model.js';

// Two measures: a chord of three voices, then two notes of voice 1 against
// a long note of voice 2 (the map's bytes are the editor's positions here).
const text = 'Q 0 V2 4 V3 7 M1a\nQ 2 3 V2 H 5 M\n';
const at = (token, from = 0) => text.indexOf(token, from);
const note = (start, words, voice, pitch, token, from = 0) => ({
  start,
  words,
  voice,
  slot: voice - 1,
  pitch,
  from: at(token, from),
  to: at(token, from) + token.length,
  measure: 0,
});
const result = {
  totalWords: 400,
  measures: [
    { start: 0, words: 200, from: 0, to: at('M1a') + 1 },
    { start: 200, words: 200, from: at('Q 2'), to: at(' M\n') + 2 },
  ],
  notes: [
    note(0, 200, 2, 41, '4'),
    note(0, 200, 1, 37, '0'),
    note(0, 200, 3, 44, '7'),
    note(200, 100, 1, 39, '2', at('Q 2')),
    note(200, 200, 2, 42, '5', at('Q 2')),
    note(300, 100, 1, 40, '3', at('Q 2')),
  ],
};
const score = rollScore(text, result);

test('the notes in time order, each with its measure; bar lines with their labels', () => {
  assert.deepEqual(
    Array.from({ length: score.count }, (_, i) => noteOf(score, i)).map((n) => [n.start, n.voice, n.bar, text.slice(n.from, n.to)]),
    [
      [0, 1, 1, '0'],
      [0, 2, 1, '4'],
      [0, 3, 1, '7'],
      [200, 1, 2, '2'],
      [200, 2, 2, '5'],
      [300, 1, 2, '3'],
    ],
  );
  assert.deepEqual(score.bars.map((b) => [b.number, b.label]), [[1, '1a'], [2, '']]);
  assert.deepEqual([score.low, score.high, score.longest], [37, 44, 200]);
  assert.equal(barLabel('Q 0 M12 4', 5), '12');
  assert.equal(barLabel('Q 0 2', 5), '', 'no bar line, no label');
});

test('the notes in a stretch of time, at a point of the canvas, of a place in the text', () => {
  assert.deepEqual(notesBetween(score, 250, 260), [3, 4]);
  assert.deepEqual(notesBetween(score, 199, 200), [0, 1, 2]);
  assert.deepEqual(notesBetween(score, 400, 500), []);
  const view = new RollView({ start: 0, wordsPerPixel: 2, width: 230, height: 96, gutter: 30, header: 16, low: 37, high: 44 });
  assert.equal(view.rowHeight, 10);
  const r = view.rect(noteOf(score, 5));
  assert.deepEqual(r, { x: 180, y: 56, w: 50, h: 10 });
  assert.equal(noteAtPoint(score, view, 200, 60), 5, 'inside the note');
  assert.equal(noteAtPoint(score, view, 200, 70), -1, 'a row below: no note there then');
  assert.equal(noteAtPoint(score, view, 150, 70), 3, 'that row earlier');
  assert.equal(noteAtPoint(score, view, 20, 60), -1, 'the pitch names');
  assert.equal(noteAtPoint(score, view, 200, 8), -1, 'the bar numbers');
  // A cursor inside a token, at its start, right behind it; a selection.
  assert.deepEqual(notesOfText(score, at('4'), at('4')), [1]);
  assert.deepEqual(notesOfText(score, at('4') + 1, at('4') + 1), [1]);
  assert.deepEqual(notesOfText(score, at('Q 2') + 2, at('Q 2') + 5), [3, 5]);
  assert.deepEqual(notesOfText(score, at('V2'), at('V2')), []);
});

// W 0 0: voice 1 holds C4 over both tokens, one sound as the engine's map
// hands it out; voice 2 strikes E4 twice. A replay of the part sounds the
// held note again, with the same texts.
test('a sound of two equal notes is one bar that both texts mark', () => {
  const held = 'W 0 0 V2 H 2 2 M\n';
  const token = (from) => ({ from, to: from + 1 });
  const sound = (start, words, voice, pitch, ...froms) => ({
    start, words, voice, pitch, ...token(froms[0]), texts: froms.map(token),
  });
  const joined = rollScore(
    held,
    { totalWords: 800, measures: [{ start: 0, words: 400, from: 0, to: held.indexOf('M') + 1 }] },
    listSource([
      sound(0, 400, 1, 37, 2, 4),
      sound(0, 200, 2, 41, 11),
      sound(200, 200, 2, 41, 13),
      sound(400, 400, 1, 37, 2, 4),
    ]),
  );
  assert.equal(joined.count, 4);
  assert.deepEqual([noteOf(joined, 0).start, noteOf(joined, 0).words, noteOf(joined, 0).from], [0, 400, 2]);
  const cases = [
    ['the first token', 2, 2, [0]],
    ['the second token', 4, 4, [0]],
    ['right behind the second', 5, 5, [0]],
    ['a selection over both', 1, 6, [0]],
    ['voice 2\'s second note', 13, 13, [2]],
  ];
  for (const [name, from, to, expected] of cases) {
    assert.deepEqual(notesOfText(joined, from, to), expected, name);
  }
  const [marked] = notesOfText(joined, 4, 4).map((i) => noteOf(joined, i));
  assert.deepEqual(
    [0, 1, 2, 3].filter((i) => sharesText(marked, noteOf(joined, i))),
    [0, 3],
    'every hearing of the held note is marked',
  );
  assert.deepEqual(notesBetween(joined, 300, 301), [0, 2], 'heard all along');
});

test('the keys move in time, up and down the chord, and to a measure', () => {
  const cases = [
    [-1, 'next', 0],
    [-1, 'last', 5],
    [0, 'next', 1],
    [0, 'previous', 0],
    [0, 'up', 1],
    [1, 'up', 2],
    [2, 'up', 2],
    [2, 'down', 1],
    [0, 'down', 0],
    [5, 'up', 4],
    [3, 'first', 0],
    [3, 'last', 5],
  ];
  for (const [from, move, to] of cases) {
    assert.equal(moveNote(score, from, move), to, `${move} from ${from}`);
  }
  assert.equal(firstNoteOf(score, 2), 3);
  assert.equal(firstNoteOf(score, 3), -1);
});
