// What the browser tests share: the built folder served on a private port,
// Debian's chromium driven by playwright-core (no browser is downloaded), and
// the native programs to compare with.
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const webBuild = path.resolve(process.env.QUINTORA_WEB_BUILD ?? path.join(root, 'build-web'));
export const nativeBuild = path.resolve(process.env.QUINTORA_BUILD ?? path.join(root, 'build'));
export const examplesDir = path.join(root, 'examples');

// playwright-core is the page's development dependency, installed in web/.
const requireFromWeb = createRequire(path.join(root, 'web', 'package.json'));
const { chromium } = requireFromWeb('playwright-core');

function findChromium() {
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error('chromium not found on PATH (install Debian\'s chromium)');
}

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.css': 'text/css',
  '.png': 'image/png',
  '.wasm': 'application/wasm',
};

// A static server for `dir` on 127.0.0.1 and a port the system picks;
// `headers` are sent with every file.
export async function serve(dir = webBuild, { headers = {} } = {}) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(dir, name === '/' ? 'index.html' : name);
    if (!file.startsWith(dir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      ...headers,
      'content-type': types[path.extname(file)] ?? 'application/octet-stream',
    });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
}

// Headless chromium with its own empty profile and no background traffic;
// `deviceScaleFactor` 2 is a page zoomed to 200 % (with half the viewport).
export async function launch({ deviceScaleFactor = 1, viewport = { width: 1280, height: 800 }, serviceWorkers = 'allow' } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quintora-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    acceptDownloads: true,
    viewport,
    deviceScaleFactor,
    serviceWorkers,
    args: [
      '--headless',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  return {
    context,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// The page served and a browser launched for one file's tests, and both let
// go after them:
//   before(async () => ({ server, browser } = await openSession()));
//   after(() => closeSession({ server, browser }));
export async function openSession() {
  return { server: await serve(), browser: await launch() };
}

export async function closeSession({ server, browser }) {
  await browser.close();
  server.close();
}

export function sha256(bytes) {
  return crypto.createHash('sha256').update(bytes).digest('hex');
}

// quintora-export on `score`, with the command line's `options` before it:
// its standard output, status and the WAV file.
export function nativeExport(score, options = []) {
  const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'quintora-web-')), 'out.wav');
  const run = spawnSync(path.join(nativeBuild, 'quintora-export'), [...options, score, out], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const wav = fs.existsSync(out) ? fs.readFileSync(out) : Buffer.alloc(0);
  fs.rmSync(path.dirname(out), { recursive: true, force: true });
  return { console: run.stdout, status: run.status, wav, data: dataChunk(wav) };
}

// quintora-export writing `score` as a MIDI file: its standard output,
// status and the file (empty when none was written).
export function nativeMidi(score) {
  const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'quintora-web-')), 'out.mid');
  const run = spawnSync(path.join(nativeBuild, 'quintora-export'), [score, out], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const midi = fs.existsSync(out) ? fs.readFileSync(out) : Buffer.alloc(0);
  fs.rmSync(path.dirname(out), { recursive: true, force: true });
  return { console: run.stdout, status: run.status, midi };
}

// The player itself on `score`, sounding to the null output (at the mixer's
// speed): its standard output and status.
export function nativePlay(score) {
  const run = spawnSync(path.join(nativeBuild, 'quintora'), [score], {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, QUINTORA_OUTPUT: 'null' },
  });
  return { console: run.stdout, status: run.status };
}

// The data chunk's bytes of a WAV file.
export function dataChunk(wav) {
  let at = 12;
  while (at + 8 <= wav.length) {
    const id = wav.toString('latin1', at, at + 4);
    const size = wav.readUInt32LE(at + 4);
    if (id === 'data') return wav.subarray(at + 8, at + 8 + size);
    at += 8 + size + (size & 1);
  }
  return Buffer.alloc(0);
}

export function exampleFiles() {
  return fs
    .readdirSync(examplesDir)
    .filter((name) => name.endsWith('.qnt'))
    .sort()
    .map((name) => path.join(examplesDir, name));
}

// Runs `render` of build-web/quintora.js in the page on each score's bytes and
// gives back, per score, the console bytes, the status, the sound's length
// and digest, that of its WAV file and the score map's length; and of
// `midiFile` on the same bytes the status, the refusal, the file's length
// and digest.
export async function renderInPage(page, scores) {
  const inputs = scores.map((bytes) => Buffer.from(bytes).toString('base64'));
  const results = await page.evaluate(async (encoded) => {
    const { midiFile, render, wavFile } = await import('./quintora.js');
    const hex = (buffer) =>
      Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
    const out = [];
    for (const text of encoded) {
      const bytes = Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
      const r = await render(bytes);
      const m = await midiFile(bytes);
      let consoleText = '';
      for (const b of r.console) consoleText += String.fromCharCode(b);
      out.push({
        console: btoa(consoleText),
        status: r.status,
        pcmBytes: r.pcm.length,
        totalWords: r.totalWords,
        pcm: hex(await crypto.subtle.digest('SHA-256', r.pcm)),
        wav: r.status === 0 ? hex(await crypto.subtle.digest('SHA-256', wavFile(r.pcm))) : '',
        midiStatus: m.status,
        midiError: m.midiError,
        midiBytes: m.midi.length,
        midi: hex(await crypto.subtle.digest('SHA-256', m.midi)),
      });
    }
    return out;
  }, inputs);
  return results.map((r) => ({ ...r, console: Buffer.from(r.console, 'base64') }));
}

// A new tab of `browser` on `url`, once the page has put its first text in;
// `page.errors` collects what the page throws.
export async function openPage(browser, url) {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(url);
  await page.waitForSelector('body[data-ready=yes]');
  page.errors = errors;
  return page;
}

// Waits until the page has checked the editor's text as it is now.
export async function settled(page) {
  await page.waitForFunction(() => window.quintoraPage.settled());
}

// Picks an example from the menu and waits until its text is in the editor
// and checked.
export async function chooseExample(page, name) {
  const text = fs.readFileSync(path.join(examplesDir, `${name}.qnt`), 'latin1');
  await page.selectOption('#examples', name);
  await page.waitForFunction((t) => window.quintoraPage.view.state.doc.toString() === t, text);
  await settled(page);
}

// The words of the buffers the player has handed to Web Audio, in the order
// they sound, each buffer's as bytes (base64).
export function scheduledWords(page) {
  return page.evaluate(() =>
    window.quintoraPage.player.scheduled.map(({ word, buffer }) => {
      const left = buffer.getChannelData(0);
      const right = buffer.getChannelData(1);
      let bytes = '';
      for (let i = 0; i < buffer.length; i += 1) {
        bytes += String.fromCharCode(Math.round(left[i] * 128 + 128), Math.round(right[i] * 128 + 128));
      }
      return { word, bytes: btoa(bytes) };
    }),
  );
}

export function editorText(page) {
  return page.evaluate(() => window.quintoraPage.view.state.doc.toString());
}

// Types `text` into an emptied editor, as a person does.
export async function typeText(page, text) {
  await page.evaluate(() => window.quintoraPage.loadText('', 'typed'));
  await page.click('.cm-content');
  await page.keyboard.type(text);
  await settled(page);
}

// A long score for the page's speed: one busy part (sixteen measures of
// sixteenth notes in five voices, 1,280 notes in 29.7 s at tempo 7F) played `times`
// times in all; 1,464 times is 11:47 of sound and 1.9 million notes heard
// from 9 KB of text.
export function busyHours(times = 1464) {
  const measures = Array.from({ length: 16 }, (_, m) => {
    const voice = (v) => {
      const notes = Array.from({ length: 16 }, (_, n) => String(((m + n * (v + 1)) % 8) - (v > 2 ? 7 : 0)).replace(/^(\d)/, '+$1'));
      return `${v === 0 ? '' : `V${v + 1} `}S ${notes.join(' ')}`;
    };
    return `${[0, 1, 2, 3, 4].map(voice).join(' ')} M`;
  });
  const replays = [];
  for (let i = 1; i < times; i += 16) replays.push('R01 '.repeat(Math.min(16, times - i)).trimEnd());
  return `/ A busy part played ${times} times\n=7F YA V2YB V3YC V4YD V5YE\nP01\n${measures.join('\n')}\n${replays.join('\n')}\n`;
}

// A score of `count` warnings (W3: a voice's first note in a measure without
// a length letter of its own), four a measure. Each voice's pitch changes from
// a measure to the next, so that no two equal notes join into one (W14).
export function manyWarnings(count = 8000) {
  const lines = Array.from({ length: Math.ceil(count / 4) }, (_, i) => {
    const up = i % 2;
    return `Q ${i % 7} V2 -${7 - up} V3 -${3 - up} V4 +${2 + up} V5 +${4 + up} M`;
  });
  return `/ ${count} warnings\n${lines.join('\n')}\n`;
}
