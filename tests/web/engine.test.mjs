// The engine in the browser gives the native programs' bytes: for every
// example, a table of small scores (faults, line ends, the echo's edges) and
// a few hundred generated scores, build-web/quintora.js's `render` equals the
// player's standard output and exit status (quintora on the null output) and
// quintora-export's WAV data chunk, and `midiFile` quintora-export's MIDI file.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import {
  exampleFiles,
  launch,
  nativeExport,
  nativeMidi,
  nativePlay,
  renderInPage,
  root,
  serve,
  sha256,
} from './support.mjs';

let server;
let browser;
let page;

before(async () => {
  server = await serve();
  browser = await launch();
  page = await browser.context.newPage();
  await page.goto(server.url);
});

after(async () => {
  await browser.close();
  server.close();
});

// Compares the engine with quintora-export on score files, in batches.
async function compareFiles(files) {
  for (let i = 0; i < files.length; i += 25) {
    const batch = files.slice(i, i + 25);
    const results = await renderInPage(
      page,
      batch.map((file) => fs.readFileSync(file)),
    );
    batch.forEach((file, n) => {
      const native = nativeExport(file);
      const player = nativePlay(file);
      const web = results[n];
      const name = path.basename(file);
      assert.equal(web.status, player.status, `${name}: status`);
      assert.deepEqual(web.console, player.console, `${name}: console bytes`);
      assert.equal(native.status, player.status, `${name}: quintora-export's status`);
      assert.equal(web.pcmBytes, native.data.length, `${name}: sound length`);
      assert.equal(web.pcm, sha256(native.data), `${name}: sound bytes`);
      assert.equal(2 * web.totalWords, web.pcmBytes, `${name}: the map's length is the sound's`);
      if (native.status === 0) {
        assert.equal(web.wav, sha256(native.wav), `${name}: WAV file`);
      }
      const midi = nativeMidi(file);
      assert.equal(web.midiStatus, midi.status, `${name}: the MIDI run's status`);
      assert.equal(web.midiError, null, `${name}: no song here is too long for a MIDI file`);
      assert.equal(web.midiBytes, midi.midi.length, `${name}: MIDI file length`);
      assert.equal(web.midi, sha256(midi.midi), `${name}: MIDI file bytes`);
    });
  }
}

function scratchDir() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'quintora-web-scores-'));
}

test('every example sounds and prints as quintora-export', async () => {
  await compareFiles(exampleFiles());
});

// Small scores with the places where the console or the status could differ.
const cases = [
  ['empty', ''],
  ['two lines without end', 'A\nB'],
  ['two lines with end', 'A\nB\n'],
  ['crlf', '=A0 Q\r\n0 2 4 M\r\n'],
  ['lone cr', 'Q 0\r2 M\n'],
  ['ctrl-z ends the text', 'Q 0 2 M\x1Aq q q'],
  ['twelve lines', Array.from({ length: 12 }, (_, i) => `/ line ${i + 1}`).join('\n') + '\nQ 0'],
  ['error 2', 'Q 0 2 x 4 M\n'],
  ['error 2 at the end', 'Q 0 =A'],
  ['error 3', 'V6 0\n'],
  ['error 4', 'P05 Q 0 M P05 Q 0\n'],
  ['error 6', 'W. 0\n'],
  ['error 7', 'S ' + '0 '.repeat(300) + 'M\n'],
  ['error 8', '(' + 'S 0 V2 1 V3 2 V4 3 V5 4 '.repeat(40) + 'M)F\n'.repeat(1) + 'R00'],
  ['repeat runs the lines ahead', 'Q\n(0\n2\n)3\nx\n'],
  ['a tab', 'Q\t0\n'],
  ['a 0xFF ends compilation', 'Q 0 2 M\xFFnot read'],
  ['parts and replays', 'P01 =80 Q 0 2 4 M P02 H 7 M R01 R02 R01'],
  ['waveforms and layout', 'JAS123456789 JER0001B4008 Z6 YA Q 0 V5 YE _ I F\' $ M'],
];

test('small scores print and sound as quintora-export', async () => {
  const dir = scratchDir();
  const files = cases.map(([name, text], i) => {
    const file = path.join(dir, `case_${String(i).padStart(2, '0')}.qnt`);
    fs.writeFileSync(file, Buffer.from(text, 'latin1'));
    return file;
  });
  try {
    await compareFiles(files);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// The measures as heard: the word each starts at and the text it was written
// in, from its first token to its bar line (labels, part ids, spaces and
// comments between measures belong to none).
const measureCases = [
  ['bars with labels', 'Q 0 2 M1 4 5 M2\n7', [[0, 'Q 0 2 M'], [15360, '4 5 M'], [30720, '7']]],
  [
    'a repeat group heard twice',
    'Q (0 M 2 M )1 4 M',
    [[0, 'Q (0 M'], [7680, '2 M'], [15360, '0 M'], [23040, '2 M'], [30720, ')1 4 M']],
  ],
  [
    'replayed parts',
    'P01 I 0 M 2 M P02 Q 4 M R01 R02',
    [
      [0, 'I 0 M'], [3840, '2 M'], [7680, 'Q 4 M'],
      [15360, 'I 0 M'], [19200, '2 M'], [23040, 'Q 4 M'],
    ],
  ],
  ['a repeat group of one measure', 'Q (0 2 M1 )1 4 M', [[0, 'Q (0 2 M'], [15360, '0 2 M'], [30720, ')1 4 M']]],
  ['a key before the first bar line', 'K2# M\n/ c\nQ 0 M', [[0, 'Q 0 M']]],
  ['a fault: none', 'Q 0 x', []],
];

test('the measures as heard, with their text', async () => {
  const results = await page.evaluate(async (texts) => {
    const { check } = await import('./quintora.js');
    const out = [];
    for (const text of texts) {
      const r = await check(new TextEncoder().encode(text));
      out.push(r.measures.map((m) => [m.start, text.slice(m.from, m.to)]));
    }
    return out;
  }, measureCases.map(([, text]) => text));
  measureCases.forEach(([name, , expected], i) => assert.deepEqual(results[i], expected, name));
});

// The notes as heard, each with its voice, pitch index, words and text: a
// note held over frames is one, a replayed part plays its notes again.
test('the note events of the map', async () => {
  const text = 'P01 H 0 V2 Q 2 4 M R01 =40';
  const notes = await page.evaluate(async (t) => {
    const { check } = await import('./quintora.js');
    const r = await check(new TextEncoder().encode(t));
    return r.notes.map((n) => [n.voice, n.pitch, n.start, n.words, t.slice(n.from, n.to), n.measure]);
  }, text);
  assert.deepEqual(notes, [
    [1, 37, 0, 15360, '0', 0],
    [2, 41, 0, 7680, '2', 0],
    [2, 44, 7680, 7680, '4', 0],
    [1, 37, 15360, 4992, '0', 0],
    [2, 41, 15360, 2496, '2', 0],
    [2, 44, 17856, 2496, '4', 0],
  ]);
});

// Equal notes one after another sound as one: the engine says which note
// goes on with the sound of the one before it, also into the next part.
// The apostrophe's gap comes after its own note.
test('the note events that continue the one before', async () => {
  const text = 'W 0 0 M Q 0\' 0 M P 0 M';
  const notes = await page.evaluate(async (t) => {
    const { check } = await import('./quintora.js');
    const r = await check(new TextEncoder().encode(t));
    return r.notes.map((n) => [n.start, n.words, n.continues]);
  }, text);
  assert.deepEqual(notes, [
    [0, 30720, 0],
    [30720, 30720, 1],
    [61440, 7520, 1],
    [69120, 7680, 0],
    [76800, 7680, 1],
  ]);
});

// What is heard, one sound for the notes that go on with each other, read
// whole from any stretch of it, by number and by any of its texts: a part
// replayed holds the sound on, with the texts it had.
test('the sounds of the map, equal notes one after another as one', async () => {
  const cases = [
    {
      text: "W 0 0 M Q 0' 0 M P 0 M",
      sounds: [
        [0, 68960, ['0', '0', "0'"]],
        [69120, 15360, ['0', '0']],
      ],
      at: [[30720, [0]], [75000, [1]], [80000, [1]]],
    },
    {
      text: 'P01 W 0 V2 H 2 4 M R01 R01 R01',
      sounds: [0, 30720, 61440, 92160].reduce(
        (list, start) => [...list, [start, 15360, ['2']], [start + 15360, 15360, ['4']]],
        [[0, 122880, ['0']]],
      ),
      at: [[100000, [0, 7]]],
    },
  ];
  for (const { text, sounds, at } of cases) {
    const read = await page.evaluate(
      async ([t, times]) => {
        const { check, mapSounds, mapSoundsByIndex, mapSoundsOfText } = await import('./quintora.js');
        const r = await check(new TextEncoder().encode(t));
        const shown = (list) => list.map((n) => [n.start, n.words, n.texts.map((x) => t.slice(x.from, x.to))]);
        const indices = (list) => list.map((n) => n.index);
        return {
          count: r.map.soundCount,
          sounds: shown(mapSoundsByIndex(r.map, 0, r.map.soundCount)),
          at: times.map(([word]) => [word, indices(mapSounds(r.map, word, word + 1))]),
          // The first hearing of a text is a sound that has it.
          ofText: mapSoundsByIndex(r.map, 0, r.map.soundCount).map((n) =>
            n.texts.map((x) =>
              mapSoundsOfText(r.map, x.from, x.from).some((found) => found.texts.some((y) => y.from === x.from)),
            ),
          ),
        };
      },
      [text, at],
    );
    assert.equal(read.count, sounds.length, text);
    assert.deepEqual(read.sounds, sounds, text);
    assert.deepEqual(read.at, at, text);
    assert.ok(read.ofText.flat().every(Boolean), text);
  }
});

// quintora.js reads the records where the engine says they are: every field
// has a word of its own inside its record, and the statuses are the player's.
test('the record layout comes from the engine', async () => {
  const layout = await page.evaluate(async () => (await import('./quintora.js')).engineLayout());
  for (const [name, record] of Object.entries(layout).filter(([n]) => !['exit', 'mode'].includes(n))) {
    const words = Object.values(record.fields).map(([at]) => at);
    assert.equal(new Set(words).size, words.length, `${name}: one word per field`);
    assert.ok(words.every((w) => w >= 0 && w < record.size), `${name}: inside the record`);
    assert.equal(words.length, record.size, `${name}: no word unused`);
  }
  assert.deepEqual(layout.exit, { success: 0, usage: 1, memory: 2, score: 3, device: 4 });
  const faulty = await page.evaluate(async () => (await (await import('./quintora.js')).check(new TextEncoder().encode('x'))).status);
  assert.equal(faulty, layout.exit.score);
});

test('every example\'s measures cover its sound in order', async () => {
  const texts = exampleFiles().map((file) => fs.readFileSync(file, 'latin1'));
  const results = await page.evaluate(async (all) => {
    const { check } = await import('./quintora.js');
    const out = [];
    for (const text of all) {
      const r = await check(new TextEncoder().encode(text));
      out.push({ measures: r.measures, total: r.totalWords, parts: r.parts });
    }
    return out;
  }, texts);
  results.forEach(({ measures, total, parts }, i) => {
    const name = path.basename(exampleFiles()[i]);
    assert.ok(measures.length > 4, `${name}: measures`);
    assert.equal(measures[0].start, 0, name);
    for (let m = 1; m < measures.length; m += 1) {
      assert.ok(measures[m].start > measures[m - 1].start, `${name}: measure ${m} starts later`);
    }
    assert.ok(measures[measures.length - 1].start < total, name);
    assert.ok(measures.every((m) => m.from < m.to && m.to <= texts[i].length), `${name}: text`);
    // Every part begins with one of its measures.
    for (const part of parts) {
      assert.ok(measures.some((m) => m.start === part.start), `${name}: part ${part.number}`);
    }
    const last = parts[parts.length - 1];
    assert.equal(last.start + last.words, total, `${name}: parts add up`);
  });
});

const generator = path.join(root, 'tests', 'support', 'generate_scores.py');

test('generated scores sound as quintora-export', async () => {
  const dir = scratchDir();
  try {
    const run = spawnSync('python3', [generator, '--seed', '2026', '--count', '300', '--out', dir], {
      stdio: 'inherit',
    });
    assert.equal(run.status, 0, 'the generator runs');
    const files = fs
      .readdirSync(dir)
      .filter((name) => name.endsWith('.qnt'))
      .sort()
      .map((name) => path.join(dir, name));
    assert.ok(files.length >= 300, 'the generator wrote its scores');
    await compareFiles(files);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
