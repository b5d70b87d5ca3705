// What the page says about a score, under node: the status while it plays,
// the message after a check, the screen reader's state.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { checkedState, checkedText, statusText, tooLongText } from '../../../web/src/status_text.js';

const rate = 11025;
const seconds = (s) => s * rate;

// A check's result as the engine gives it, with what a case needs.
function result(fields) {
  return { status: 0, error: null, totalWords: 0, parts: [], ...fields };
}

const threeParts = result({
  totalWords: seconds(65),
  parts: [
    { start: 0, words: seconds(20), number: 1, id: 0 },
    { start: seconds(20), words: seconds(20), number: 2, id: 0x0a },
    { start: seconds(40), words: seconds(25), number: 3, id: 0xff },
  ],
});

test('the status reads as the player\'s status line', () => {
  const cases = [
    [threeParts, 0, '0:00 / 1:05  part 1 of 3'],
    [threeParts, seconds(12), '0:12 / 1:05  part 1 of 3'],
    [threeParts, seconds(20), '0:20 / 1:05  part 2 of 3 (id 0A)'],
    [threeParts, seconds(64.9), '1:04 / 1:05  part 3 of 3 (id FF)'],
    [threeParts, seconds(99), '1:05 / 1:05  part 3 of 3 (id FF)'],
    [result({}), 0, '0:00 / 0:00'],
    [
      result({ totalWords: seconds(12 * 3600 + 134), parts: [{ start: 0, number: 1, id: 1 }] }),
      seconds(61),
      '0:01:01 / 12:02:14  part 1 of 1 (id 01)',
    ],
  ];
  for (const [r, heard, text] of cases) assert.equal(statusText(heard, r, rate), text);
});

test('the message after a check: the fault, the song too long, or what compiled', () => {
  const fault = result({
    status: 3,
    error: { code: 2, line: 9, column: 1, trueLine: 3, trueColumn: 7, text: 'expected a note here' },
  });
  const hinted = result({ status: 3, error: { ...fault.error, hint: 'notes are upper case: A' } });
  const refused = result({ status: 2 });
  const cases = [
    [fault, 0, 'line 3, column 7: error 2: expected a note here', 'fault'],
    [hinted, 0, 'line 3, column 7: error 2: expected a note here; notes are upper case: A', 'fault'],
    [result({ status: 3, error: { ...fault.error, hint: '' } }), 0, 'line 3, column 7: error 2: expected a note here', 'fault'],
    [threeParts, 0, 'compiles: 1:05 in 3 part(s)', 'compiles'],
    [result({}), 0, 'compiles: 0:00 in 0 part(s)', 'compiles'],
    [refused, 0, "This song is too long to mix in this browser's memory.", 'memory'],
    [
      refused,
      seconds(60 * 3600 + 23 * 60 + 3),
      "This song is too long to mix in this browser's memory: 60:23:03 of sound would take 4.8 GB.",
      'memory',
    ],
  ];
  for (const [r, known, text, state] of cases) {
    assert.equal(checkedText(r, rate, known), text);
    assert.equal(checkedState(r), state);
  }
  assert.equal(tooLongText(0, rate), "This song is too long to mix in this browser's memory.");
});
