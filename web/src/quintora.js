// The Quintora engine for the browser: the player's compiler, sound tables and
// mixer, compiled to WebAssembly from the same sources as the native programs.
// See docs/web.md for the API.
import createQuintoraEngine from './quintora_engine.mjs';

let engine = null;
let loaded = null; // the engine once it is there

function loadEngine() {
  if (engine === null) {
    engine = createQuintoraEngine().then((m) => (loaded = m));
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

// Field order of the engine's run record (32-bit words); see src/web/web_engine.cpp.
const field = {
  status: 0,
  console: 1,
  consoleBytes: 2,
  pcm: 3,
  pcmBytes: 4,
  errorCode: 5,
  errorLine: 6,
  errorColumn: 7,
  errorTrueLine: 8,
  errorTrueColumn: 9,
  errorText: 10,
  totalWordsLow: 11,
  totalWordsHigh: 12,
  parts: 13,
  partCount: 14,
  measures: 15,
  measureCount: 16,
};
const partWords = 6;
const measureWords = 4;

function cString(heap, address) {
  let end = address;
  while (heap[end] !== 0) {
    end += 1;
  }
  return new TextDecoder().decode(heap.subarray(address, end));
}

function wordCount(low, high) {
  return high * 0x100000000 + low;
}

// One run of the player on the bytes of a score file; `play` also renders
// the sound.
async function run(bytes, play) {
  if (!(bytes instanceof Uint8Array)) {
    throw new TypeError('quintora: the score must be a Uint8Array of the file\'s bytes');
  }
  const m = await loadEngine();
  const input = m._quintoraAllocate(bytes.length);
  m.HEAPU8.set(bytes, input);
  let record;
  try {
    record = m._quintoraRun(input, bytes.length, play ? 1 : 0);
  } finally {
    m._quintoraFree(input);
  }
  // Views are taken after the run: memory may have grown during it.
  const heap = m.HEAPU8;
  const words = new Uint32Array(heap.buffer, record, 17);
  const signed = new Int32Array(heap.buffer, record, 17);
  const at = (name) => words[field[name]];
  let pcm = new Uint8Array(0);
  let status = signed[field.status];
  let console = heap.slice(at('console'), at('console') + at('consoleBytes'));
  if (play) {
    try {
      pcm = heap.slice(at('pcm'), at('pcm') + at('pcmBytes'));
    } catch (error) {
      if (!(error instanceof RangeError)) throw error;
      // No room in the tab for the copy: out of memory, as the engine's own.
      status = 2;
      console = outOfMemoryConsole(console);
    }
  }
  const result = {
    status,
    console,
    pcm,
    error: null,
    totalWords: wordCount(at('totalWordsLow'), at('totalWordsHigh')),
    parts: [],
    measures: [],
  };
  if (result.status === 3) {
    result.error = {
      code: signed[field.errorCode],
      line: signed[field.errorLine],
      column: signed[field.errorColumn],
      trueLine: signed[field.errorTrueLine],
      trueColumn: signed[field.errorTrueColumn],
      text: cString(heap, at('errorText')),
    };
  }
  const parts = new Uint32Array(heap.buffer, at('parts'), at('partCount') * partWords);
  for (let i = 0; i < parts.length; i += partWords) {
    result.parts.push({
      start: wordCount(parts[i], parts[i + 1]),
      words: wordCount(parts[i + 2], parts[i + 3]),
      number: parts[i + 4],
      id: parts[i + 5],
    });
  }
  const measures = new Uint32Array(heap.buffer, at('measures'), at('measureCount') * measureWords);
  for (let i = 0; i < measures.length; i += measureWords) {
    result.measures.push({
      start: wordCount(measures[i], measures[i + 1]),
      from: measures[i + 2],
      to: measures[i + 3],
    });
  }
  if (status !== signed[field.status]) {
    result.totalWords = 0;
    result.parts = [];
    result.measures = [];
  }
  // The sound has been copied out: let the engine's copy go.
  m._quintoraRelease();
  letGoIfLarge(m);
  return result;
}

// Compiles the score and renders its whole sound, as `quintora-export` does.
export function render(bytes) {
  return run(bytes, true);
}

// Compiles the score and builds its tables, without rendering the sound: the
// console, the status, the error and the score's length and parts.
export function check(bytes) {
  return run(bytes, false);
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
