// The page: an editor that checks the score on every edit, the player's
// console, Play / Stop, the WAV download and the link that carries the score.
import { EditorState, StateEffect, StateField, Annotation } from '@codemirror/state';
import {
  Decoration,
  EditorView,
  WidgetType,
  drawSelection,
  highlightActiveLine,
  highlightActiveLineGutter,
  keymap,
  lineNumbers,
} from '@codemirror/view';
import { defaultKeymap, history, historyKeymap } from '@codemirror/commands';
import { syntaxHighlighting } from '@codemirror/language';
import examples from 'quintora:examples';
import { quintoraHighlight, quintoraLanguage } from './quintora_language.js';
import { check, render, sampleRate, wavFile } from './quintora.js';
import { Player } from './player.js';
import { carriesScore, decodeScore, encodeScore } from './share.js';

const storageKey = 'quintora.text';
const $ = (id) => document.getElementById(id);

// ---- Positions: the engine counts bytes of the UTF-8 text, the editor counts
// UTF-16 units.

function utf8Length(codePoint) {
  if (codePoint < 0x80) return 1;
  if (codePoint < 0x800) return 2;
  if (codePoint < 0x10000) return 3;
  return 4;
}

// The editor position of byte `offset` of the UTF-8 form of `text`.
function charIndexOfByte(text, offset) {
  let bytes = 0;
  let index = 0;
  while (index < text.length && bytes < offset) {
    const codePoint = text.codePointAt(index);
    bytes += utf8Length(codePoint);
    index += codePoint > 0xffff ? 2 : 1;
  }
  return index;
}

// The editor position of every byte offset of the UTF-8 form of `text`, as
// a function (the identity for ASCII text).
function bytePositions(text) {
  const length = bytesOf(text).length;
  if (length === text.length) return (offset) => offset;
  const positions = new Int32Array(length + 1);
  let bytes = 0;
  for (let index = 0; index < text.length; ) {
    const codePoint = text.codePointAt(index);
    const size = utf8Length(codePoint);
    positions.fill(index, bytes, bytes + size);
    bytes += size;
    index += codePoint > 0xffff ? 2 : 1;
  }
  positions[length] = text.length;
  return (offset) => positions[Math.min(Math.max(offset, 0), length)];
}

// ---- Decorations: the error mark and the measure being played.

const setError = StateEffect.define();
const setPlaying = StateEffect.define();

class MessageWidget extends WidgetType {
  constructor(text) {
    super();
    this.text = text;
  }
  eq(other) {
    return other.text === this.text;
  }
  toDOM() {
    const span = document.createElement('span');
    span.className = 'cm-error-message';
    span.textContent = this.text;
    return span;
  }
}

// The fault's place in the document: the character read last on its line.
function errorRange(doc, error) {
  const lineNumber = Math.min(Math.max(error.trueLine, 1), doc.lines);
  const line = doc.line(lineNumber);
  const column = charIndexOfByte(line.text, Math.max(error.trueColumn, 0));
  const to = line.from + Math.min(column, line.length);
  const from = column > 0 ? line.from + charIndexOfByte(line.text, error.trueColumn - 1) : to;
  return { line, from, to: Math.max(to, from) };
}

const errorField = StateField.define({
  create: () => Decoration.none,
  update(marks, tr) {
    marks = marks.map(tr.changes);
    for (const effect of tr.effects) {
      if (effect.is(setError)) {
        const error = effect.value;
        if (error === null) {
          marks = Decoration.none;
          continue;
        }
        const { line, from, to } = errorRange(tr.state.doc, error);
        const ranges = [Decoration.line({ class: 'cm-error-line' }).range(line.from)];
        if (to > from) {
          ranges.push(Decoration.mark({ class: 'cm-error-mark' }).range(from, to));
        }
        ranges.push(
          Decoration.widget({ widget: new MessageWidget(messageOf(error)), side: 1 }).range(line.to),
        );
        marks = Decoration.set(ranges, true);
      }
    }
    return marks;
  },
  provide: (field) => EditorView.decorations.from(field),
});

const playingField = StateField.define({
  create: () => Decoration.none,
  update(marks, tr) {
    marks = marks.map(tr.changes);
    for (const effect of tr.effects) {
      if (effect.is(setPlaying)) {
        const range = effect.value;
        marks =
          range === null || range.to <= range.from
            ? Decoration.none
            : Decoration.set([
                Decoration.mark({ class: 'cm-playing-measure' }).range(range.from, range.to),
              ]);
      }
    }
    return marks;
  },
  provide: (field) => EditorView.decorations.from(field),
});

function messageOf(error) {
  return `error ${error.code}: ${error.text}`;
}

// ---- The page's state.

const player = new Player();
const loading = Annotation.define(); // text put in by the page, not typed
let checked = null; // the last check: { text, result }
let rendered = null; // the last render: { text, result }
let checkSerial = 0;
let playing = null; // { result, text } while the sound runs
let statusTimer = null;
let fragmentTimer = null;
let scoreName = 'score';
let lastHandled = -Infinity; // when the person last scrolled or typed in the editor
const followAfterMs = 3000;

function currentText() {
  return view.state.doc.toString();
}

function bytesOf(text) {
  return new TextEncoder().encode(text);
}

function clock(words, withHours) {
  const seconds = Math.floor(words / sampleRate);
  const pad = (n) => String(n).padStart(2, '0');
  if (withHours) {
    return `${Math.floor(seconds / 3600)}:${pad(Math.floor(seconds / 60) % 60)}:${pad(seconds % 60)}`;
  }
  return `${Math.floor(seconds / 60)}:${pad(seconds % 60)}`;
}

// "0:12 / 1:05  part 2 of 3 (id 0A)", as the player's status line reads.
function statusText(heard, result) {
  const total = result.totalWords;
  const withHours = Math.floor(total / sampleRate) >= 3600;
  let text = `${clock(Math.min(heard, total), withHours)} / ${clock(total, withHours)}`;
  let part = null;
  for (const candidate of result.parts) {
    if (candidate.start <= heard || part === null) part = candidate;
  }
  if (part !== null) {
    text += `  part ${part.number} of ${result.parts.length}`;
    if (part.id !== 0) text += ` (id ${part.id.toString(16).toUpperCase().padStart(2, '0')})`;
  }
  return text;
}

function showConsole(result) {
  $('console').textContent = new TextDecoder().decode(result.console);
}

function showMessage(text, isError) {
  const message = $('message');
  message.textContent = text;
  message.className = isError ? 'error' : '';
}

function showChecked(result) {
  showConsole(result);
  view.dispatch({ effects: setError.of(result.error) });
  if (result.error !== null) {
    const e = result.error;
    showMessage(`line ${e.trueLine}, column ${e.trueColumn}: ${messageOf(e)}`, true);
  } else if (result.status !== 0) {
    showMessage(`the player would end with status ${result.status}`, true);
  } else {
    showMessage(`compiles: ${clock(result.totalWords, false)} in ${result.parts.length} part(s)`);
  }
  if (playing === null) {
    $('status').textContent = result.status === 0 ? statusText(0, result) : '';
  }
  $('play').disabled = $('play-here').disabled = $('download').disabled = result.status !== 0;
}

// Compiles the text at once; a later edit overtakes an earlier check.
async function recheck() {
  const text = currentText();
  const serial = ++checkSerial;
  const result = await check(bytesOf(text));
  if (serial !== checkSerial) return;
  checked = { text, result };
  showChecked(result);
  document.body.dataset.checked = String(serial);
}

async function renderText(text) {
  if (rendered === null || rendered.text !== text) {
    rendered = { text, result: await render(bytesOf(text)) };
  }
  return rendered.result;
}

// ---- Playing.

// What a measure covers in the editor: the map's bytes of the text (from its
// first token to its bar line) as positions.
function measureRanges(text, measures) {
  const at = bytePositions(text);
  return measures.map((measure) => ({ start: measure.start, from: at(measure.from), to: at(measure.to) }));
}

// The measure heard at word `heard`: the last one that starts at or before it.
function measureAt(ranges, heard) {
  let low = 0;
  let high = ranges.length - 1;
  let found = null;
  while (low <= high) {
    const mid = (low + high) >> 1;
    if (ranges[mid].start <= heard) {
      found = ranges[mid];
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  return found;
}

// The first word of the measure under the cursor, the first time it is
// heard; between measures, of the next one in the text.
function startWordAtCursor(ranges) {
  const cursor = view.state.selection.main.head;
  let best = null;
  for (const range of ranges) {
    if (range.from <= cursor && cursor <= range.to) return range.start;
    if (range.from > cursor && (best === null || range.from < best.from)) best = range;
  }
  return best === null ? 0 : best.start;
}

function updatePlaying() {
  if (playing === null) return;
  const heard = player.heardWords();
  $('status').textContent = statusText(heard, playing.result);
  document.body.dataset.heard = String(heard);
  const measure = measureAt(playing.ranges, heard);
  const unchanged = currentText() === playing.text;
  const range = measure !== null && unchanged ? measure : null;
  const key = range === null ? '' : `${range.from}-${range.to}`;
  if (key !== playing.shown) {
    playing.shown = key;
    const effects = [setPlaying.of(range)];
    // The text follows the sound, unless the person has just scrolled or
    // typed: then it is left where they put it.
    if (range !== null && performance.now() - lastHandled > followAfterMs) {
      effects.push(EditorView.scrollIntoView(range.from, { y: 'nearest' }));
    }
    view.dispatch({ effects });
  }
}

async function play(fromCursor) {
  const text = currentText();
  const result = await renderText(text);
  if (result.status !== 0) {
    showChecked(result);
    return;
  }
  const ranges = measureRanges(text, result.measures);
  const from = fromCursor ? startWordAtCursor(ranges) : 0;
  playing = { result, text, ranges, shown: null };
  $('stop').disabled = false;
  document.body.dataset.playing = 'yes';
  await player.start(result.pcm, from, () => stop());
  statusTimer = setInterval(updatePlaying, 100);
  updatePlaying();
}

function stop() {
  player.stop();
  if (statusTimer !== null) {
    clearInterval(statusTimer);
    statusTimer = null;
  }
  if (playing !== null) {
    playing = null;
    view.dispatch({ effects: setPlaying.of(null) });
  }
  $('stop').disabled = true;
  document.body.dataset.playing = 'no';
  if (checked !== null && checked.result.status === 0) {
    $('status').textContent = statusText(0, checked.result);
  }
}

// ---- Download, examples, link and storage.

async function download() {
  const result = await renderText(currentText());
  if (result.status !== 0) return;
  const url = URL.createObjectURL(new Blob([wavFile(result.pcm)], { type: 'audio/wav' }));
  const a = document.createElement('a');
  a.href = url;
  a.download = `${scoreName}.wav`;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

function loadText(text, name) {
  stop();
  scoreName = name;
  view.dispatch({
    changes: { from: 0, to: view.state.doc.length, insert: text },
    selection: { anchor: 0 },
    annotations: loading.of(true),
  });
}

// A line above the editor; with `action`, a button after the text.
function showNotice(text, action = null) {
  const notice = $('notice');
  notice.textContent = text;
  if (action !== null) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = action.label;
    button.addEventListener('click', action.run);
    notice.append(' ', button);
  }
  notice.hidden = text === '';
}

async function updateFragment() {
  const fragment = await encodeScore(currentText());
  window.history.replaceState(null, '', `#${fragment}`);
}

function onDocChanged(update) {
  if (!update.docChanged) return;
  rendered = null;
  if (!update.transactions.some((tr) => tr.annotation(loading))) {
    localStorage.setItem(storageKey, currentText());
    showNotice('');
  }
  recheck();
  clearTimeout(fragmentTimer);
  fragmentTimer = setTimeout(updateFragment, 250);
}

const view = new EditorView({
  parent: $('editor'),
  state: EditorState.create({
    doc: '',
    extensions: [
      lineNumbers(),
      highlightActiveLineGutter(),
      highlightActiveLine(),
      drawSelection(),
      history(),
      quintoraLanguage,
      syntaxHighlighting(quintoraHighlight),
      errorField,
      playingField,
      keymap.of([
        { key: 'Mod-Enter', run: () => (play(true), true) },
        { key: 'Escape', run: () => (stop(), true) },
        ...defaultKeymap,
        ...historyKeymap,
      ]),
      EditorView.updateListener.of(onDocChanged),
    ],
  }),
});

for (const example of examples) {
  const option = document.createElement('option');
  option.value = example.name;
  option.textContent = example.title;
  $('examples').append(option);
}
$('examples').addEventListener('change', (event) => {
  const example = examples.find((e) => e.name === event.target.value);
  if (example) loadText(example.text, example.name);
});
$('play').addEventListener('click', () => play(false));
$('play-here').addEventListener('click', () => play(true));
$('stop').addEventListener('click', stop);
$('download').addEventListener('click', download);
$('share').addEventListener('click', async () => {
  await updateFragment();
  try {
    await navigator.clipboard.writeText(location.href);
    showNotice('The link to this score is in the clipboard (and in the address bar).');
  } catch {
    showNotice('The link to this score is in the address bar: copy it from there.');
  }
});
// A score file from the disk, its bytes read as UTF-8 (the editor holds text).
async function openFile(file) {
  const name = file.name.replace(/\.qnt$/i, '') || 'score';
  loadText(new TextDecoder().decode(await file.arrayBuffer()), name);
  localStorage.setItem(storageKey, currentText());
}
$('open').addEventListener('click', () => $('file').click());
$('file').addEventListener('change', (event) => {
  const [file] = event.target.files;
  if (file) openFile(file);
  event.target.value = '';
});
for (const type of ['wheel', 'keydown', 'pointerdown', 'touchmove']) {
  $('editor').addEventListener(type, () => (lastHandled = performance.now()), { passive: true });
}
$('editor').addEventListener('dragover', (event) => event.preventDefault());
$('editor').addEventListener('drop', (event) => {
  const [file] = event.dataTransfer.files;
  if (file) {
    event.preventDefault();
    openFile(file);
  }
});
document.addEventListener('keydown', (event) => {
  if (event.key === 'Escape') stop();
});

// What the page opens with: the score of the link, else the last text typed
// here, else the first example. A link that does not decode loses nothing:
// the last text stays.
async function start() {
  const fragment = location.hash.slice(1);
  const stored = localStorage.getItem(storageKey);
  const fallback = () =>
    stored !== null ? loadText(stored, 'score') : loadText(examples[0].text, examples[0].name);
  if (carriesScore(fragment)) {
    try {
      const shared = await decodeScore(fragment);
      loadText(shared, 'shared');
      // The person's own last text stays where it was until they edit this
      // one; until then, one click brings it back.
      if (stored !== null && stored !== shared) {
        showNotice('This is the score from the link.', {
          label: 'Back to your last text',
          run: () => {
            loadText(stored, 'score');
            showNotice('');
          },
        });
      }
    } catch {
      fallback();
      showNotice(
        'This link does not hold a score that can be read (it may have been cut short). ' +
          'Your last text is shown instead.',
      );
      document.body.dataset.linkFailed = 'yes';
    }
  } else {
    fallback();
  }
  document.body.dataset.ready = 'yes';
}

// For the browser tests: whether the last check is of the text as it is now.
const settled = () => checked !== null && checked.text === currentText();
// Served over http(s), the page stays usable offline after its first visit
// (opened from the disk it needs nothing of the kind).
if ('serviceWorker' in navigator && location.protocol.startsWith('http')) {
  navigator.serviceWorker.register('sw.js').catch(() => {});
}

window.quintoraPage = { view, player, render, check, loadText, stop, settled, measureRanges };
start();
