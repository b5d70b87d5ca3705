// The practice's state and its options, and the measures of a place in the
// text, under node.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Practice, measureNumberAt, measuresOfSelection } from '../../../web/src/practice.js';

// Three measures written once, the second heard twice (a repeat): 1, 2, 2, 3.
const ranges = [
  { start: 0, from: 10, to: 20 },
  { start: 100, from: 25, to: 35 },
  { start: 200, from: 25, to: 35 },
  { start: 300, from: 40, to: 50 },
];

test('a place in the text is the measure heard first there, or the next one', () => {
  const cases = [
    [0, 1],
    [10, 1],
    [20, 1],
    [22, 2],
    [30, 2],
    [45, 4],
    [50, 4],
    [51, null],
  ];
  for (const [position, number] of cases) {
    assert.equal(measureNumberAt(ranges, position), number, `at ${position}`);
  }
});

test('a selection covers the measures it touches in playing order', () => {
  const cases = [
    [[12, 14], { first: 1, last: 1 }],
    [[12, 30], { first: 1, last: 3 }],
    [[30, 45], { first: 2, last: 4 }],
    [[21, 24], null],
    [[30, 30], { first: 2, last: 3 }],
  ];
  for (const [[from, to], range] of cases) {
    assert.deepEqual(measuresOfSelection(ranges, from, to), range, `${from}-${to}`);
  }
});

test('the practice becomes the options of the player\'s plan', () => {
  const practice = new Practice();
  let told = 0;
  practice.onChange(() => (told += 1));
  assert.equal(practice.options(), null, 'nothing asked: the whole song as it is');
  assert.deepEqual(practice.options(3), { from: 3, solo: [], mute: [] });
  practice.setLoop(5, 2);
  assert.deepEqual(practice.loop, { first: 2, last: 5 });
  practice.toggleSolo(3);
  practice.toggleSolo(1);
  practice.toggleMute(2);
  assert.deepEqual(practice.options(), { from: 2, to: 5, loop: true, solo: [1, 3], mute: [2] });
  assert.deepEqual(practice.options(4), { from: 4, solo: [1, 3], mute: [2] }, 'from a measure: once, to the end');
  assert.equal(practice.describe(), 'loop 2–5, solo 1, 3, mute 2');
  assert.deepEqual([1, 2, 3, 4, 5].map((v) => practice.silenced(v)), [false, true, false, true, true]);
  practice.toggleSolo(1);
  practice.toggleSolo(3);
  practice.clearLoop();
  assert.deepEqual(practice.options(), { solo: [], mute: [2] });
  assert.equal(told, 7, 'every change is told');
  practice.setLoop(7);
  practice.fit(6);
  assert.equal(practice.loop, null, 'a loop past the song\'s end goes');
});
