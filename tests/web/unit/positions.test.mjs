// Byte offsets of the engine to positions of the editor, under node.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { bytePositions, charIndexOfByte, errorRange } from '../../../web/src/positions.js';

// A letter of each UTF-8 length, and one of two UTF-16 units.
const wide = 'aé€🎵b';
// Byte offset, editor position: the bytes of a letter all map to its start.
const wideCases = [
  [0, 0],
  [1, 1],
  [2, 1],
  [3, 2],
  [5, 2],
  [6, 3],
  [9, 3],
  [10, 5],
  [11, 6],
];

test('every byte of a letter is at the letter', () => {
  const at = bytePositions(wide);
  for (const [offset, position] of wideCases) {
    assert.equal(at(offset), position, `byte ${offset}`);
  }
  assert.equal(at(-3), 0, 'before the text');
  assert.equal(at(99), wide.length, 'past the text');
});

test('charIndexOfByte counts whole letters up to the offset', () => {
  // An offset inside a letter is past it.
  const cases = [[0, 0], [1, 1], [2, 2], [3, 2], [6, 3], [7, 5], [10, 5], [11, 6], [40, 6]];
  for (const [offset, position] of cases) {
    assert.equal(charIndexOfByte(wide, offset), position, `byte ${offset}`);
  }
});

test('ASCII text is its own positions', () => {
  const at = bytePositions('Q 0 2 4 M');
  for (const offset of [0, 4, 9]) assert.equal(at(offset), offset);
});

// A document of lines as the editor has them.
function docOf(text) {
  const lines = [];
  let from = 0;
  for (const line of text.split('\n')) {
    lines.push({ from, to: from + line.length, text: line, length: line.length });
    from += line.length + 1;
  }
  return { lines: lines.length, line: (n) => lines[n - 1] };
}

test('a fault is the character read last on its line, past wide letters', () => {
  const doc = docOf('Q 0 / é 🎵\nQ ü x\nM');
  const cases = [
    // line, column (bytes from 1, at the letter's first byte), the marked
    // text, where it starts
    [2, 3, 'ü', 'Q 0 / é 🎵\nQ '.length],
    [2, 1, 'Q', 'Q 0 / é 🎵\n'.length],
    [1, 10, '🎵', 'Q 0 / é '.length],
    [3, 1, 'M', 'Q 0 / é 🎵\nQ ü x\n'.length],
  ];
  const text = 'Q 0 / é 🎵\nQ ü x\nM';
  for (const [line, column, marked, from] of cases) {
    const range = errorRange(doc, { trueLine: line, trueColumn: column });
    assert.equal(range.from, from, `line ${line} column ${column}`);
    assert.equal(text.slice(range.from, range.to), marked);
    assert.equal(range.line.from, doc.line(line).from);
  }
  // Column 0 (nothing read yet on the line) marks nothing, at the line's
  // start; a column past the line marks nothing, at its end.
  const line3 = doc.line(3);
  const bare = (column) => errorRange(doc, { trueLine: 3, trueColumn: column });
  assert.deepEqual([bare(0).from, bare(0).to], [line3.from, line3.from]);
  assert.deepEqual([bare(9).from, bare(9).to], [line3.to, line3.to]);
  // A line past the end is the last line.
  const past = errorRange(doc, { trueLine: 7, trueColumn: 1 });
  assert.equal(past.line.from, doc.line(3).from);
});
