// Lengths of sound as the page writes them, under node.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { clock } from '../../../web/src/clock.js';

const rate = 11025;

test('minutes and seconds, hours in a song of an hour or more, whole seconds only', () => {
  const cases = [
    // seconds, the song's seconds (undefined: the time is the song's length), text
    [0, undefined, '0:00'],
    [59.99, undefined, '0:59'],
    [65, undefined, '1:05'],
    [3599, undefined, '59:59'],
    [3599.99, undefined, '59:59'],
    [3600, undefined, '1:00:00'],
    [12 * 3600 + 2 * 60 + 14, undefined, '12:02:14'],
    [60 * 3600 + 23 * 60 + 3, undefined, '60:23:03'],
    [568977.3, undefined, '158:02:57'],
    // Every time of a song of an hour or more has the hours, as the player's status line.
    [12, 3600, '0:00:12'],
    [12, 3599.99, '0:12'],
  ];
  for (const [seconds, song, text] of cases) {
    const songWords = song === undefined ? undefined : Math.round(song * rate);
    assert.equal(clock(Math.round(seconds * rate), rate, songWords), text, `${seconds} s of ${song}`);
  }
});

test('the rate is the words of a second', () => {
  assert.equal(clock(3 * 8000, 8000), '0:03');
  assert.equal(clock(3 * 8000 - 1, 8000), '0:02');
});
