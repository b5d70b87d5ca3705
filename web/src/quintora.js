// The Quintora engine for the browser: the player's compiler, sound tables and
// mixer, compiled to WebAssembly from the same sources as the native programs.
// See docs/web.md for the API.
import createQuintoraEngine from './quintora_engine.mjs';

let engine = null;
let loaded = null; // the engine once it is there
let compiled = null; // the engine's WebAssembly module

// Where this module's files are: beside it, or in a bundle beside the page.
function here() {
  return import.meta.url ?? globalThis.document?.baseURI ?? globalThis.location.href;
}

// A classic script beside this module that sets `name` on the global object
// (read from the disk a page may load scripts, but fetch nothing).
export function scriptValue(file, name) {
  if (globalThis[name] !== undefined) return Promise.resolve(globalThis[name]);
  const doc = globalThis.document;
  if (doc === undefined) return Promise.reject(new Error(`quintora: ${file} can only be loaded in a page`));
  return new Promise((resolve, reject) => {
    const script = doc.createElement('script');
    script.src = new URL(file, here()).href;
    script.onload = () => (globalThis[name] === undefined ? reject(new Error(`quintora: ${file} did not load`)) : resolve(globalThis[name]));
    script.onerror = () => reject(new Error(`quintora: ${file} did not load`));
    doc.head.append(script);
  });
}

// The engine's WebAssembly (quintora_engine.wasm), compiled while it
// streams in; from a server that does not call it application/wasm, read
// whole first; opened from the disk, where nothing can be fetched, from the
// same bytes in a script (quintora_engine_wasm.js). Compiled once: a new
// engine (after a long sound's memory was let go) only instantiates it.
function compileEngine() {
  if (compiled === null) {
    const url = new URL('quintora_engine.wasm', here());
    compiled = WebAssembly.compileStreaming(fetch(url))
      .catch(async () => {
        const response = await fetch(url);
        if (!response.ok) throw new Error(`quintora: ${url} gave ${response.status}`);
        return WebAssembly.compile(await response.arrayBuffer());
      })
      .catch(async () => {
        const text = await scriptValue('quintora_engine_wasm.js', 'quintoraEngineWasm');
        return WebAssembly.compile(Uint8Array.from(atob(text), (c) => c.charCodeAt(0)));
      });
    compiled.catch(() => (compiled = null)); // the next call tries again
  }
  return compiled;
}

function loadEngine() {
  if (engine === null) {
    engine = compileEngine()
      .then(
        (module) =>
          new Promise((resolve, reject) => {
            createQuintoraEngine({
              locateFile: (name) => name,
              instantiateWasm(imports, receive) {
                WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module), reject);
                return {};
              },
            }).then(resolve, reject);
          }),
      )
      .then((m) => (loaded = m));
    engine.catch(() => (engine = null));
  }
  return engine;
}

// A WebAssembly memory never shrinks: once a long sound has grown the
// engine's past this, the engine is let go after the run, memory and all,
// and the next run starts a new one (a few milliseconds).
const keptMemoryBytes = 64 * 1024 * 1024;

function letGoIfLarge(m) {
  if (m.HEAPU8.length > keptMemoryBytes && loaded === m) {
    engine = null;
    loaded = null;
  }
}

// The bytes of memory the engine holds now (0 before it is loaded).
export function engineMemory() {
  return loaded === null ? 0 : loaded.HEAPU8.length;
}

// The end of a console that ran to exit(0), its exit line made exit(2):
// for a sound that was made but could not be handed out.
function outOfMemoryConsole(console) {
  const exit = new TextEncoder().encode('\nexit(0)\n');
  const end = console.length - exit.length;
  const head = end >= 0 && exit.every((b, i) => console[end + i] === b) ? console.subarray(0, end) : console;
  const out = new Uint8Array(head.length + exit.length);
  out.set(head);
  out.set(new TextEncoder().encode('\nexit(2)\n'), head.length);
  return out;
}

// Where the fields of the engine's records lie, from the engine itself
// (src/web/web_engine.cpp lists them once): per record its size in 32-bit
// words and the word of each field; the exit statuses and run modes by name.
let layout = null;

const decoder = new TextDecoder();

function cString(heap, address) {
  const end = heap.indexOf(0, address);
  return end === address ? '' : decoder.decode(heap.subarray(address, end));
}

function layoutOf(m) {
  if (layout === null) {
    layout = JSON.parse(cString(m.HEAPU8, m._quintoraLayout()));
  }
  return layout;
}

// How to read a record's fields, worked out once per record kind: a field
// and its "High" twin make one count under the name without "Low"; a text
// field ("s") is read as the UTF-8 it points at.
const readers = new WeakMap();

function readerOf(record) {
  let reader = readers.get(record);
  if (reader === undefined) {
    reader = Object.entries(record.fields)
      .filter(([name]) => !name.endsWith('High'))
      .map(([name, [at, kind]]) =>
        name.endsWith('Low')
          ? { name: name.slice(0, -3), at, kind: 'wide', high: record.fields[`${name.slice(0, -3)}High`][0] }
          : { name, at, kind },
      );
    readers.set(record, reader);
  }
  return reader;
}

// The `count` records at `address` as objects.
function readRecords(heap, address, count, record) {
  const words = new Uint32Array(heap.buffer, address, count * record.size);
  const signed = new Int32Array(heap.buffer, address, count * record.size);
  const fields = readerOf(record);
  const list = new Array(count);
  for (let n = 0, base = 0; n < count; n += 1, base += record.size) {
    const value = {};
    for (const { name, at, kind, high } of fields) {
      if (kind === 'wide') value[name] = words[base + high] * 0x100000000 + words[base + at];
      else if (kind === 'i') value[name] = signed[base + at];
      else if (kind === 's') value[name] = cString(heap, words[base + at]);
      else value[name] = words[base + at];
    }
    list[n] = value;
  }
  return list;
}

// The practice options as the command line writes them: { from, to } a
// measure (a number in playing order from 1, or 'label:NAME'), `loop`, and
// `solo` and `mute` lists of voices 1 to 5.
export function practiceArguments({ from, to, loop = false, solo = [], mute = [] } = {}) {
  const args = [];
  if (from !== undefined && from !== null && from !== '') args.push('--from', String(from));
  if (to !== undefined && to !== null && to !== '') args.push('--to', String(to));
  if (loop) args.push('--loop');
  if (solo.length > 0) args.push('--solo', solo.join(','));
  if (mute.length > 0) args.push('--mute', mute.join(','));
  return args;
}

// One run of the player on the bytes of a score file; `how` is 'check',
// 'render' (the sound too), 'midi' (the MIDI file too) or 'practice' (the
// sound of the plan for the command line's practice options `args`).
async function run(bytes, how, args = []) {
  const play = how === 'render' || how === 'practice';
  if (!(bytes instanceof Uint8Array)) {
    throw new TypeError('quintora: the score must be a Uint8Array of the file\'s bytes');
  }
  const m = await loadEngine();
  const { run: runRecord, part, measure, note, exit, mode } = layoutOf(m);
  const input = m._quintoraAllocate(bytes.length);
  m.HEAPU8.set(bytes, input);
  let address;
  let options = 0;
  try {
    if (how === 'practice') {
      // Each argument ended by a NUL byte.
      const encoded = new TextEncoder().encode(args.map((a) => `${a}\0`).join(''));
      options = m._quintoraAllocate(encoded.length);
      m.HEAPU8.set(encoded, options);
      address = m._quintoraRunPractice(input, bytes.length, options, encoded.length);
    } else {
      address = m._quintoraRun(input, bytes.length, mode[how]);
    }
  } finally {
    m._quintoraFree(input);
    if (options !== 0) m._quintoraFree(options);
  }
  // Views are taken after the run: memory may have grown during it.
  const heap = m.HEAPU8;
  const [r] = readRecords(heap, address, 1, runRecord);
  let pcm = new Uint8Array(0);
  let status = r.status;
  let console = heap.slice(r.console, r.console + r.consoleBytes);
  if (play) {
    try {
      pcm = heap.slice(r.pcm, r.pcm + r.pcmBytes);
    } catch (error) {
      if (!(error instanceof RangeError)) throw error;
      // No room in the tab for the copy: out of memory, as the engine's own.
      status = exit.memory;
      console = outOfMemoryConsole(console);
    }
  }
  const result = {
    status,
    console,
    pcm,
    error: null,
    totalWords: r.totalWords,
    parts: readRecords(heap, r.parts, r.partCount, part),
    measures: readRecords(heap, r.measures, r.measureCount, measure),
    map: mapOf(m, r),
  };
  // Every note event, read only when asked for: a long song has millions.
  Object.defineProperty(result, 'notes', {
    enumerable: false,
    get: () => (result.map === null ? [] : mapNotesByIndex(result.map, 0, result.map.noteCount) ?? []),
  });
  if (how === 'practice') {
    const why = r.practiceError;
    result.practiceError = why === '' ? null : why;
    result.plan = {
      from: r.planFrom,
      words: r.planWords,
      firstMeasure: r.firstMeasure,
      lastMeasure: r.lastMeasure,
      loop: r.planLoop === 1,
    };
  }
  if (how === 'midi') {
    result.midi = heap.slice(r.midi, r.midi + r.midiBytes);
    const why = r.midiError;
    result.midiError = why === '' ? null : why;
  }
  if (result.status === exit.score) {
    result.error = {
      code: r.errorCode,
      line: r.errorLine,
      column: r.errorColumn,
      trueLine: r.errorTrueLine,
      trueColumn: r.errorTrueColumn,
      text: r.errorText,
    };
  }
  if (status !== r.status) {
    result.totalWords = 0;
    result.parts = [];
    result.measures = [];
    result.map = null;
  }
  // The sound has been copied out: let the engine's copy go.
  m._quintoraRelease();
  letGoIfLarge(m);
  return result;
}

// ---- The score map of a run, kept in the engine for reading its note events
// a stretch at a time (the piano roll reads only what it draws). The engine
// keeps the maps of its last few runs that compiled; a map it no longer
// keeps (or whose engine was let go) reads as null.

function mapOf(m, r) {
  if (r.map === 0) return null;
  return {
    id: r.map,
    engine: m,
    noteCount: r.noteCount,
    soundCount: r.soundCount,
    lowPitch: r.lowPitch,
    highPitch: r.highPitch,
    longestWords: r.longestWords,
  };
}

function readNotes(map, call) {
  const m = map === null ? null : map.engine;
  if (m === null || m !== loaded) return null;
  const { noteList, note, text } = layoutOf(m);
  const [list] = readRecords(m.HEAPU8, call(m), 1, noteList);
  if (list.found === 0) return null;
  const notes = readRecords(m.HEAPU8, list.items, list.count, note);
  const count = notes.reduce((sum, n) => sum + n.textCount, 0);
  const texts = readRecords(m.HEAPU8, list.texts, count, text);
  for (const n of notes) {
    n.texts = texts.slice(n.firstText, n.firstText + n.textCount);
    delete n.firstText;
    delete n.textCount;
  }
  return notes;
}

const high = (words) => Math.floor(words / 0x100000000);
const low = (words) => words % 0x100000000;

// The note events of `map` (a run's `map`) that sound somewhere in words
// [from, to), in playing order, at most `limit`: render's notes, each with
// its `index` in playing order and its `texts` (its own { from, to }); null
// when the map is no longer kept.
export function mapNotes(map, from, to, limit = 50000, sounds = 0) {
  const a = Math.max(0, Math.floor(from));
  const b = Math.max(a, Math.ceil(to));
  return readNotes(map, (m) => m._quintoraMapNotes(map.id, low(a), high(a), low(b), high(b), limit, sounds));
}

// Events `first` to `first + count` of `map` in playing order.
export function mapNotesByIndex(map, first, count, sounds = 0) {
  return readNotes(map, (m) => m._quintoraMapNotesByIndex(map.id, low(first), high(first), count, sounds));
}

// The first hearing of each note of `map` whose text touches bytes
// [from, to] (overlapping it, or ending or starting at one of its ends).
export function mapNotesOfText(map, from, to, sounds = 0) {
  return readNotes(map, (m) => m._quintoraMapNotesOfText(map.id, from, to, sounds));
}

// The same by sound, as heard: equal notes one after another (also across
// parts) are one sound, numbered among `map.soundCount`, its first note's
// text as `from` and `to`, `words` its whole length, `texts` the { from, to }
// of every note it sounds.
export const mapSounds = (map, from, to, limit = 50000) => mapNotes(map, from, to, limit, 1);
export const mapSoundsByIndex = (map, first, count) => mapNotesByIndex(map, first, count, 1);
export const mapSoundsOfText = (map, from, to) => mapNotesOfText(map, from, to, 1);

// The engine's record layout, exit statuses and run modes (for tests and
// benchmarks that call the engine directly).
export async function engineLayout() {
  return layoutOf(await loadEngine());
}

// Compiles the score and renders its whole sound, as `quintora-export` does.
export function render(bytes) {
  return run(bytes, 'render');
}

// Compiles the score and renders what the player plays with the practice
// `options` (see practiceArguments; an array is taken as the command line's
// own arguments): one pass of the range, with the voices left out resting.
// The result is render's, with `pcm` the words from the song's word
// `plan.from` on, `plan.words` of them (a loop is that pass over and over),
// `plan.firstMeasure` and `plan.lastMeasure` the measures played and
// `plan.loop`; status 1 and `practiceError` when the options or the range do
// not make a plan.
export function renderPractice(bytes, options = {}) {
  return run(bytes, 'practice', Array.isArray(options) ? options : practiceArguments(options));
}

// Compiles the score and builds its tables, without rendering the sound: the
// console, the status, the error and the score's length and parts.
export function check(bytes) {
  return run(bytes, 'check');
}

// The check's run that also writes the score's MIDI file from the map of
// that one compilation, as `quintora-export SCORE OUT.mid` does: everything
// check gives, plus `midi` (the file's bytes; empty unless the status is 0
// and the song fits) and `midiError` (null, or why the song has no MIDI
// file: it is too long for one).
export function midiFile(bytes) {
  return run(bytes, 'midi');
}

// Words per second of the sound: one word is one stereo sample.
export const sampleRate = 11025;

// The WAV file of a sound, byte for byte as quintora-export writes it: the
// 44-byte header of 8-bit unsigned stereo PCM at 11025 Hz, then `pcm` (as
// render gives it).
export function wavFile(pcm) {
  const file = new Uint8Array(44 + pcm.length);
  const view = new DataView(file.buffer);
  const ascii = (at, text) => {
    for (let i = 0; i < text.length; i += 1) file[at + i] = text.charCodeAt(i);
  };
  ascii(0, 'RIFF');
  view.setUint32(4, 36 + pcm.length, true);
  ascii(8, 'WAVE');
  ascii(12, 'fmt ');
  view.setUint32(16, 16, true); // the format chunk's size
  view.setUint16(20, 1, true); // PCM
  view.setUint16(22, 2, true); // channels
  view.setUint32(24, sampleRate, true);
  view.setUint32(28, sampleRate * 2, true); // bytes per second
  view.setUint16(32, 2, true); // bytes per frame
  view.setUint16(34, 8, true); // bits per sample
  ascii(36, 'data');
  view.setUint32(40, pcm.length, true);
  file.set(pcm, 44);
  return file;
}

// ---- The editor's help: what the language server tells of a text, from the
// same analysis (src/web/web_help.cpp). Each call takes the text's bytes; the
// engine keeps the last text's analysis, so a hover or a completion on the
// text just analysed compiles nothing again. Offsets are bytes of the text.

let helpLayout = null;

// One call of the engine's help on `bytes`, and `read` of its result: read
// at once, before any other call can reuse the engine's records.
async function withHelp(bytes, call, read) {
  if (!(bytes instanceof Uint8Array)) {
    throw new TypeError('quintora: the score must be a Uint8Array of its text\'s bytes');
  }
  const m = await loadEngine();
  if (helpLayout === null) helpLayout = JSON.parse(cString(m.HEAPU8, m._quintoraHelpLayout()));
  const input = m._quintoraAllocate(bytes.length);
  m.HEAPU8.set(bytes, input);
  let address;
  try {
    address = call(m, input, bytes.length);
  } finally {
    m._quintoraFree(input);
  }
  return read(m.HEAPU8, address, helpLayout);
}

// The records of kind `record` in the list at `address`.
function readList(heap, address, layout, record) {
  const [list] = readRecords(heap, address, 1, layout.list);
  return readRecords(heap, list.items, list.count, layout[record]);
}

// The errors and warnings of the text, as the language server publishes
// them: [{ severity: 'error' | 'warning', code, begin, end, message, hint }]
// (a warning's code is its number: W3 is 3; hint is '' when none helps).
export function analyze(bytes) {
  return withHelp(
    bytes,
    (m, at, size) => m._quintoraAnalyze(at, size),
    (heap, address, layout) => {
      const severity = Object.fromEntries(Object.entries(layout.severity).map(([k, v]) => [v, k]));
      return readList(heap, address, layout, 'diagnostic').map((d) => ({ ...d, severity: severity[d.severity] }));
    },
  );
}

// What the language server's hover says at byte `offset`: null, or
// { begin, end, markdown } (the token it is about, and a few lines of
// markdown: **bold**, `code`, paragraphs).
export function hoverAt(bytes, offset) {
  return withHelp(
    bytes,
    (m, at, size) => m._quintoraHover(at, size, offset),
    (heap, address, layout) => {
      const [hover] = readRecords(heap, address, 1, layout.hover);
      return hover.found ? { begin: hover.begin, end: hover.end, markdown: hover.markdown } : null;
    },
  );
}

// What the language server offers to write at byte `offset`:
// [{ kind: 'command' | 'degree' | 'skeleton', label, detail, documentation,
// insert }] (the skeleton's insert a snippet with $1..$5).
export function completionsAt(bytes, offset) {
  return withHelp(
    bytes,
    (m, at, size) => m._quintoraComplete(at, size, offset),
    (heap, address, layout) => {
      const kind = Object.fromEntries(Object.entries(layout.kind).map(([k, v]) => [v, k]));
      return readList(heap, address, layout, 'offer').map((o) => ({ ...o, kind: kind[o.kind] }));
    },
  );
}

// The notes' names within bytes [from, to): [{ at, name }], `at` the end of
// the note's token (the language server's inlay hints), in the order the
// notes are heard.
export function noteLabels(bytes, from, to) {
  return withHelp(
    bytes,
    (m, at, size) => m._quintoraNoteLabels(at, size, from, to),
    (heap, address, layout) => readList(heap, address, layout, 'label'),
  );
}
