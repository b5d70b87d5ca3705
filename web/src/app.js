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
import { check, engineMemory, render, sampleRate, wavFile } from './quintora.js';
import { Player } from './player.js';
import { linkOf } from './share.js';
import { openFragment } from './link_opening.js';
import { copyLink } from './copy_link.js';
import { TextStore } from './storage.js';
import { Announcer } from './announce.js';

const $ = (id) => document.getElementById(id);
const store = new TextStore();
const announcer = new Announcer($('announce'));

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
// Where the editor's text came from: `kind` is 'own' (the person's: the
// stored text, or their last text brought back), 'example', 'file', 'link' or
// 'other', `text` the text as it came. An edit makes it the person's own.
let origin = { kind: 'other', name: 'score', text: '' };
// The person's own text that is not in the editor, to go back to; null when
// there is none.
let lastOwn = null;
let lastHandled = -Infinity; // when the person last scrolled or typed in the editor
const followAfterMs = 3000;

function currentText() {
  return view.state.doc.toString();
}

function bytesOf(text) {
  return new TextEncoder().encode(text);
}

// "1:05", or with hours "12:02:14" (by default for an hour or more).
function clock(words, withHours = words >= 3600 * sampleRate) {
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

// Why a song the engine could not hold does not play: its length, when the
// last check knows it, and what its sound would take.
function tooLongText() {
  const words = checked !== null && checked.text === currentText() ? checked.result.totalWords : 0;
  const text = "This song is too long to mix in this browser's memory";
  if (words === 0) return `${text}.`;
  return `${text}: ${clock(words)} of sound would take ${((words * 2) / 1e9).toFixed(1)} GB.`;
}

function showChecked(result) {
  showConsole(result);
  view.dispatch({ effects: setError.of(result.error) });
  let text;
  if (result.error !== null) {
    const e = result.error;
    text = `line ${e.trueLine}, column ${e.trueColumn}: ${messageOf(e)}`;
  } else if (result.status !== 0) {
    text = tooLongText();
  } else {
    text = `compiles: ${clock(result.totalWords)} in ${result.parts.length} part(s)`;
  }
  showMessage(text, result.status !== 0);
  announcer.state(result.error !== null ? 'fault' : result.status !== 0 ? 'memory' : 'compiles', text);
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
    rendered = null; // the last sound is let go before the next one is made
    rendered = { text, result: await render(bytesOf(text)) };
  }
  return rendered.result;
}

// ---- Playing.

// What a measure covers in the editor: its bytes of the text as positions,
// without what stands between measures (the label of the bar line or the id
// of the part before it, white space, comments).
function measureRanges(text, measures) {
  const at = bytePositions(text);
  const space = (c) => c === ' ' || c === '\n' || c === '\r' || c === '\t';
  return measures.map((measure) => {
    let from = at(measure.from);
    let to = at(measure.to);
    if (text[from - 1] === 'M') {
      while (from < to && !space(text[from])) from += 1;
    } else if (text[from - 1] === 'P' && /^[0-9A-F]{2}/.test(text.slice(from, from + 2))) {
      from += 2;
    }
    for (;;) {
      while (from < to && space(text[from])) from += 1;
      if (text[from] !== '/') break;
      while (from < to && text[from] !== '\n') from += 1;
    }
    while (to > from && space(text[to - 1])) to -= 1;
    return { start: measure.start, from, to };
  });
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
  announcer.say(`Playing from ${clock(from)} of ${clock(result.totalWords)}`);
  await player.start(result.pcm, from, () => stop(true));
  statusTimer = setInterval(updatePlaying, 100);
  updatePlaying();
}

// Stops the sound; `finished` when it ran to its end (a screen reader hears
// which).
function stop(finished = false) {
  const heardWords = player.heardWords();
  player.stop();
  if (statusTimer !== null) {
    clearInterval(statusTimer);
    statusTimer = null;
  }
  if (playing !== null) {
    announcer.say(finished ? 'Finished' : `Stopped at ${clock(heardWords)}`);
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

// The WAV's name: an example's or a link's while the text is as it came,
// an opened file's also after edits (it is the person's file), else "score".
function downloadName() {
  if (origin.kind === 'file') return origin.name;
  return origin.kind !== 'own' && currentText() === origin.text ? origin.name : 'score';
}

async function download() {
  const result = await renderText(currentText());
  if (result.status !== 0) {
    showChecked(result);
    return;
  }
  const url = URL.createObjectURL(new Blob([wavFile(result.pcm)], { type: 'audio/wav' }));
  const a = document.createElement('a');
  a.href = url;
  a.download = `${downloadName()}.wav`;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// Whether the editor holds the person's own text: theirs, or edited.
function ownInEditor() {
  return origin.kind === 'own' || currentText() !== origin.text;
}

// Puts a text in the editor (`kind` as in `origin`). The person's own text
// it replaces becomes their last text, one choice away; gives whether it did.
function loadText(text, name, kind = 'other') {
  stop();
  const replaced = kind !== 'own' && ownInEditor() && currentText() !== text;
  if (replaced) lastOwn = currentText();
  if (kind !== 'own') store.replaced();
  origin = { kind, name, text };
  // The menu names the example in the editor, and no other text.
  $('examples').value = kind === 'example' ? name : '';
  view.dispatch({
    changes: { from: 0, to: view.state.doc.length, insert: text },
    selection: { anchor: 0 },
    annotations: loading.of(true),
  });
  offerLastText();
  return replaced;
}

// Brings the person's last own text back; the own text in the editor, if
// any, takes its place as the last text (the two change places).
function backToLastText() {
  const back = lastOwn;
  if (back === null) return;
  const here = ownInEditor() ? currentText() : null;
  loadText(back, 'score', 'own');
  // It is the text kept from now on; the stored one moves aside.
  store.replaced();
  lastOwn = here ?? store.lastOwn();
  offerLastText();
  showNotice(store.save(back) ?? '');
}

// The Examples menu offers the last text while there is one to go back to.
function offerLastText() {
  const select = $('examples');
  let option = select.querySelector('option[value="last-text"]');
  const offer = lastOwn !== null && lastOwn !== currentText();
  if (offer && option === null) {
    option = new Option('Your last text', 'last-text');
    select.add(option, 1);
  } else if (!offer && option !== null) {
    option.remove();
  }
}

// After the page put `title` in place of the person's text, says that it is kept.
function noticeKept(title) {
  showNotice(`${title} is in the editor; your own text is kept.`, {
    label: 'Back to your last text',
    run: backToLastText,
  });
}

// A line above the editor; with `action`, a button after the text.
function showNotice(text, action = null) {
  const notice = $('notice');
  if (notice.textContent === text && action === null) return;
  if (text !== '') announcer.say(text);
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

// The address bar holds the link of the text, or no link when that would be
// too long to share.
async function updateFragment() {
  const link = await linkOf(currentText(), location.href);
  window.history.replaceState(null, '', link.fits ? link.href : link.base);
  return link;
}

function onDocChanged(update) {
  if (!update.docChanged) return;
  rendered = null;
  recheck();
  if (!update.transactions.some((tr) => tr.annotation(loading))) {
    // Stored or not, the text is checked; a refusal says why.
    showNotice(store.save(currentText()) ?? '');
    offerLastText();
  }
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
      EditorView.contentAttributes.of({ 'aria-label': 'Score' }),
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
  if (event.target.value === 'last-text') {
    event.target.value = '';
    backToLastText();
    return;
  }
  const example = examples.find((e) => e.name === event.target.value);
  if (example && loadText(example.text, example.name, 'example')) noticeKept(example.title);
});
$('play').addEventListener('click', () => play(false));
$('play-here').addEventListener('click', () => play(true));
$('stop').addEventListener('click', () => stop());
$('download').addEventListener('click', download);
$('share').addEventListener('click', async () => {
  copyLink(await updateFragment(), downloadName(), showNotice);
});
// A score file from the disk, its bytes read as UTF-8 (the editor holds text).
async function openFile(file) {
  const name = file.name.replace(/\.qnt$/i, '') || 'score';
  // Stored once it is edited, like any text the page puts in.
  if (loadText(new TextDecoder().decode(await file.arrayBuffer()), name, 'file')) noticeKept(file.name);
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

// What the page opens with, and shows whenever the fragment changes
// (link_opening.js decides which): the score of the link, else the person's
// own text. A link that does not decode loses nothing: the last text stays.
const linkPage = {
  // The score of a link in the editor; the person's own text it replaces, or
  // on a first visit the stored one, is kept one click (or the Examples menu)
  // away.
  showShared(shared) {
    const stored = store.text();
    if (!loadText(shared, 'shared', 'link') && stored !== null) lastOwn = stored;
    offerLastText();
    if (lastOwn !== null && lastOwn !== shared) {
      showNotice('This is the score from the link.', {
        label: 'Back to your last text',
        run: backToLastText,
      });
    } else {
      showNotice('');
    }
  },
  // The person's own text: the editor's if it holds theirs, else the stored
  // one, else on a first visit the first example; `notice` says why ('' for
  // nothing to say).
  showOwnText(notice) {
    if (!ownInEditor()) {
      const stored = store.text();
      if (stored !== null) loadText(stored, 'score', 'own');
      else if (currentText() === '') loadText(examples[0].text, examples[0].name, 'example');
      lastOwn = store.lastOwn();
      offerLastText();
    }
    showNotice(notice);
  },
};

async function start() {
  await openFragment(location.hash.slice(1), linkPage);
  document.body.dataset.ready = 'yes';
}
window.addEventListener('hashchange', () => openFragment(location.hash.slice(1), linkPage));

// For the browser tests: whether the last check is of the text as it is now.
const settled = () => checked !== null && checked.text === currentText();
// Served over http(s), the page stays usable offline after its first visit
// (opened from the disk it needs nothing of the kind).
if ('serviceWorker' in navigator && location.protocol.startsWith('http')) {
  navigator.serviceWorker.register('sw.js').catch(() => {});
}

window.quintoraPage = { view, player, render, check, engineMemory, loadText, stop, settled, measureRanges };
start();
