// The lookups of where the sound is in the score, under node.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { measureAt, measureRanges, partAt, startWordAt } from '../../../web/src/timeline.js';

const byteOf = (text, index) => new TextEncoder().encode(text.slice(0, index)).length;

test('a measure covers the bytes the map gives it, as editor positions', () => {
  const text = 'P01 Q 0 2 M1 / first\n  / more\nH 4 M2\n\nP0A\nW 2 M\n';
  const span = (from, to) => ({ from: text.indexOf(from), to: text.indexOf(to) + to.length });
  const measures = [
    { start: 0, ...span('Q 0', '2 M') },
    { start: 100, ...span('H 4', '4 M') },
    { start: 200, ...span('W 2', 'W 2 M') },
  ];
  const ranges = measureRanges(text, measures);
  assert.deepEqual(
    ranges.map((r) => text.slice(r.from, r.to)),
    ['Q 0 2 M', 'H 4 M', 'W 2 M'],
  );
  assert.deepEqual(ranges.map((r) => r.start), [0, 100, 200]);
});

test('measure ranges are editor positions past letters of several bytes', () => {
  const text = '/ é ü 🎵\nQ 0 2 M1 / ß\n4 M';
  const measures = [
    { start: 0, from: byteOf(text, text.indexOf('Q')), to: byteOf(text, text.indexOf('M1') + 1) },
    { start: 50, from: byteOf(text, text.indexOf('4 M')), to: byteOf(text, text.length) },
  ];
  const marked = measureRanges(text, measures).map((r) => text.slice(r.from, r.to));
  assert.deepEqual(marked, ['Q 0 2 M', '4 M']);
});

const ranges = [
  { start: 0, from: 10, to: 20 },
  { start: 100, from: 30, to: 40 },
  // A repeat: the first measure heard again.
  { start: 200, from: 10, to: 20 },
  { start: 300, from: 50, to: 60 },
];

test('the measure heard is the last one started', () => {
  const cases = [
    [0, 0],
    [99, 0],
    [100, 1],
    [250, 2],
    [1e9, 3],
  ];
  for (const [heard, index] of cases) {
    assert.equal(measureAt(ranges, heard), ranges[index], `word ${heard}`);
  }
  assert.equal(measureAt([], 5), null);
  assert.equal(measureAt([{ start: 10, from: 0, to: 1 }], 5), null, 'before the first measure');
});

test('the cursor starts the sound at its measure, the first time it is heard', () => {
  const cases = [
    // cursor, first word
    [10, 0],
    [15, 0],
    [20, 0],
    [25, 100],
    [40, 100],
    [55, 300],
    [5, 0],
    [61, 0],
  ];
  for (const [cursor, word] of cases) {
    assert.equal(startWordAt(ranges, cursor), word, `cursor at ${cursor}`);
  }
  assert.equal(startWordAt([], 3), 0);
});

test('the part heard is the last one started, else the first', () => {
  const parts = [
    { start: 0, words: 50, number: 1, id: 1 },
    { start: 50, words: 0, number: 2, id: 2 },
    { start: 50, words: 70, number: 3, id: 3 },
  ];
  assert.equal(partAt(parts, 0).number, 1);
  assert.equal(partAt(parts, 49).number, 1);
  assert.equal(partAt(parts, 50).number, 3, 'past a part of no words');
  assert.equal(partAt(parts, 500).number, 3);
  assert.equal(partAt([{ start: 10, number: 1 }], 0).number, 1, 'before the first part starts');
  assert.equal(partAt([], 0), null);
});
