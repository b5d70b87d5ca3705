// Lengths of sound as the page writes them, under node.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { clock } from '../../../web/src/clock.js';

const rate = 11025;

test('minutes and seconds, hours from an hour on, whole seconds only', () => {
  const cases = [
    // seconds, with hours (undefined: by the length), text
    [0, undefined, '0:00'],
    [59.99, undefined, '0:59'],
    [65, undefined, '1:05'],
    [3599, undefined, '59:59'],
    [3600, undefined, '1:00:00'],
    [12 * 3600 + 2 * 60 + 14, undefined, '12:02:14'],
    [60 * 3600 + 23 * 60 + 3, undefined, '60:23:03'],
    [12, true, '0:00:12'],
    [3725, false, '62:05'],
  ];
  for (const [seconds, withHours, text] of cases) {
    assert.equal(clock(Math.round(seconds * rate), rate, withHours), text, `${seconds} s`);
  }
});

test('the rate is the words of a second', () => {
  assert.equal(clock(3 * 8000, 8000), '0:03');
  assert.equal(clock(3 * 8000 - 1, 8000), '0:02');
});
