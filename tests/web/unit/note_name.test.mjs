// The piano roll's names of pitches, under node: the same table as the
// engine's analysis (tests/analysis), so the roll and the hover agree.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { noteName, writtenSign } from '../../../web/src/note_name.js';

const table = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../support/note_names.txt');

test('pitches are named as the engine names them', () => {
  const rows = fs
    .readFileSync(table, 'utf8')
    .split('\n')
    .filter((line) => line !== '' && !line.startsWith('#'));
  assert.ok(rows.length > 0);
  for (const row of rows) {
    const [pitch, sign, ...name] = row.split(' ');
    assert.equal(noteName(Number(pitch), sign === '-' ? '' : sign), name.join(' '), row);
  }
});

test('the sign a token writes', () => {
  for (const [token, sign] of [['2&', '&'], ["3#'", '#'], ['5', ''], ['5%#', '#'], ['+6&&', '&']]) {
    assert.equal(writtenSign(token), sign, token);
  }
});
