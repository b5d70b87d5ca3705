// The piano roll: the score map's notes on a canvas, time across and pitch
// up, each voice in a colour and a pattern of its own with its number on the
// note; bar lines with their numbers and labels, the loop, the playhead and
// the notes being heard. A click on a note puts the editor's cursor on the
// text that wrote it, the cursor's notes are marked in the roll, a drag
// across measures loops them, and the roll's own buttons solo and mute the
// voices. Everything also works from the keyboard (see roll_frame.js `keys` and
// docs/web.md). The roll draws only the notes in view, and while the sound
// runs it redraws once a frame.
import { StateEffect } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import {
  barAt,
  firstNoteOf,
  listSource,
  moveNote,
  noteAtPoint,
  noteOf,
  notesBetween,
  notesOfText,
  rollScore,
  RollView,
  sharesText,
} from './roll_model.js';
import { mapSounds, mapSoundsByIndex, mapSoundsOfText, noteLabels } from './quintora.js';
import { measureNumberAt, measuresOfSelection } from './practice.js';
import { noteName } from './note_name.js';
import { bytesOf } from './positions.js';

// A colour-blind reader tells the voices by pattern and number too; the
// colours are the Okabe–Ito set, apart for every kind of colour vision.
export const voiceStyles = [
  { color: '#0072B2', pattern: 'plain' },
  { color: '#D55E00', pattern: 'stripes' },
  { color: '#009E73', pattern: 'dots' },
  { color: '#CC79A7', pattern: 'bars' },
  { color: '#E69F00', pattern: 'checks' },
];

// The roll's own colours, from the style sheet's custom properties (they
// follow the light or dark scheme); the voices' colours stay the same in both.
const themeColors = {
  background: '--roll-bg',
  blackKey: '--roll-black-key',
  octave: '--roll-octave',
  ink: '--roll-ink',
  muted: '--roll-muted',
  header: '--roll-header',
  bar: '--roll-bar',
  band: '--roll-band',
  loop: '--roll-loop',
  drag: '--roll-drag',
  playhead: '--roll-playhead',
  marked: '--roll-marked',
  focus: '--roll-focus',
  chip: '--roll-chip',
};

const blackKeys = new Set([1, 3, 6, 8, 10]);
// A fixed pitch (a drum hit, often a tick or two) is drawn at least this
// wide, so that it shows at every zoom.
const hitPixels = 5;
// Zoomed in no further than a word a pixel; out no further than the whole
// song across the roll (or this many words a pixel for a short one).
const minWordsPerPixel = 1;
const shortSongWordsPerPixel = 256;
const dragPixels = 4; // a press that moves less is a click

function makePattern(doc, { color, pattern }) {
  const tile = doc.createElement('canvas');
  tile.width = tile.height = 8;
  const c = tile.getContext('2d');
  c.fillStyle = color;
  c.fillRect(0, 0, 8, 8);
  c.fillStyle = 'rgba(255,255,255,0.55)';
  c.strokeStyle = 'rgba(255,255,255,0.55)';
  c.lineWidth = 2;
  if (pattern === 'stripes') {
    c.beginPath();
    c.moveTo(-2, 10);
    c.lineTo(10, -2);
    c.moveTo(-2, 2);
    c.lineTo(2, -2);
    c.moveTo(6, 10);
    c.lineTo(10, 6);
    c.stroke();
  } else if (pattern === 'dots') {
    c.beginPath();
    c.arc(4, 4, 1.6, 0, 2 * Math.PI);
    c.fill();
  } else if (pattern === 'bars') {
    c.fillRect(3, 0, 2, 8);
  } else if (pattern === 'checks') {
    c.fillRect(0, 0, 3, 3);
    c.fillRect(4, 4, 3, 3);
  }
  return tile;
}

// The sounds of a run's score map, read from the engine a stretch at a time.
function mapSource(map) {
  if (map === null) return listSource([]);
  return {
    count: map.soundCount,
    low: map.lowPitch,
    high: map.highPitch,
    longest: map.longestWords,
    between: (from, to) => mapSounds(map, from, to),
    byIndex: (first, count) => mapSoundsByIndex(map, first, count),
    ofText: (from, to) => mapSoundsOfText(map, from, to),
  };
}

export class PianoRoll {
  // The roll in the page's #roll section; `page` lends its editor (view),
  // its last check, what plays (playing, player), play(), stop() and the
  // Practice it plays with.
  constructor(page) {
    this.page = page;
    this.doc = page.doc;
    this.score = null; // rollScore of the last good check
    this.text = null; // its text
    this.view = new RollView({ gutter: 46, header: 18 });
    this.zoomed = false; // the person chose the zoom
    this.selected = -1; // the chosen note
    this.bar = 0; // the chosen measure
    this.marked = []; // the notes of the editor's cursor, the first hearing of each
    this.latest = null; // the last check shown or waiting: { text, result }
    this.pinned = false; // the roll shows what plays
    this.rereading = false;
    this.drag = null;
    this.dragRange = null;
    this.following = false;
    this.drawn = 0; // notes drawn last time (for the tests)
    this.heardWord = null;
    this.drawMs = 0; // how long the last drawing took (for the benchmark)
    this.toldLoop = 'No loop'; // the loop a screen reader was last told of
    this.build();
    this.patterns = voiceStyles.map((style) => this.layerCtx.createPattern(makePattern(this.doc, style), 'repeat'));
    this.readTheme();
    // The colours follow a change of the system's scheme at once.
    window.matchMedia?.('(prefers-color-scheme: dark)').addEventListener?.('change', () => {
      this.readTheme();
      this.draw();
    });
    // Told of every move of the cursor and edit, after the page's own listener.
    page.view.dispatch({
      effects: StateEffect.appendConfig.of(
        EditorView.updateListener.of((update) => {
          if (update.selectionSet || update.docChanged) this.markCursor();
        }),
      ),
    });
    page.practice.onChange(() => this.practiceChanged());
    new ResizeObserver(() => this.resize()).observe(this.canvas);
    this.resize();
  }

  build() {
    const doc = this.doc;
    Object.assign(this, this.page.rollFrame);
    this.loopButton.addEventListener('click', () => this.loopSelection());
    this.clearButton.addEventListener('click', () => this.page.practice.clearLoop());
    this.voiceButtons.forEach(({ solo, mute }, i) => {
      solo.addEventListener('click', () => this.page.practice.toggleSolo(i + 1));
      mute.addEventListener('click', () => this.page.practice.toggleMute(i + 1));
    });
    this.ctx = this.canvas.getContext('2d');
    // What stays while the sound runs, painted once (see frame()).
    this.layer = doc.createElement('canvas');
    this.layerCtx = this.layer.getContext('2d');
    this.dirty = true;
    this.layerKey = '';
    this.canvas.addEventListener('pointerdown', (e) => this.pointerDown(e));
    this.canvas.addEventListener('pointermove', (e) => this.pointerMove(e));
    this.canvas.addEventListener('pointerup', (e) => this.pointerUp(e));
    this.canvas.addEventListener('pointercancel', () => {
      this.drag = this.dragRange = null;
      this.draw();
    });
    this.canvas.addEventListener('keydown', (e) => this.keyDown(e));
    this.canvas.addEventListener('wheel', (e) => this.wheel(e), { passive: false });
    this.canvas.addEventListener('focus', () => this.draw());
    this.canvas.addEventListener('blur', () => this.draw());
    this.updateToolbar();
  }

  readTheme() {
    const style = getComputedStyle(this.canvas);
    this.theme = {};
    for (const [name, property] of Object.entries(themeColors)) {
      this.theme[name] = style.getPropertyValue(property).trim() || '#808080';
    }
  }

  // ---- The score.

  // The last check of `text`: its notes when it compiled, else none. While
  // the sound runs the roll keeps showing what plays (pin), and shows the
  // check once that is over.
  show(text, result) {
    this.latest = { text, result };
    if (!this.pinned) this.display(text, result);
  }

  // While the sound of `text` runs (`result` a run of it), the roll shows it.
  pin(text, result) {
    this.pinned = true;
    if (this.text !== text || this.score === null) this.display(text, result);
  }

  // The sound is over: the roll shows the last check again.
  unpin() {
    this.pinned = false;
    const latest = this.latest;
    if (latest !== null && (latest.text !== this.text || latest.result.status !== 0)) this.display(latest.text, latest.result);
  }

  display(text, result) {
    if (result.status !== 0) {
      this.score = null;
      this.text = null;
      this.draw();
      return;
    }
    const before = this.score;
    this.score = rollScore(text, result, mapSource(result.map));
    this.text = text;
    const { score, view } = this;
    // A row of room, and at least an octave and a half.
    const middle = (score.low + score.high) / 2;
    const half = Math.max(9, (score.high - score.low) / 2 + 1);
    view.low = Math.max(1, Math.floor(middle - half));
    view.high = Math.ceil(middle + half);
    if (!this.zoomed || before === null) this.fitZoom();
    if (view.start > score.totalWords) view.start = 0;
    if (this.selected >= score.count) this.selected = -1;
    if (this.bar > score.bars.length) this.bar = 0;
    this.page.practice.fit(score.bars.length);
    this.markCursor();
  }

  // A measure in about 110 pixels, two to eight of them across.
  fitZoom() {
    const { score, view } = this;
    const bars = Math.max(1, score.bars.length);
    const perBar = score.totalWords / bars || 11025;
    const across = Math.max(2, Math.min(8, bars, Math.round((view.width - view.gutter) / 110)));
    view.wordsPerPixel = Math.max(4, (perBar * across) / Math.max(100, view.width - view.gutter));
  }

  // Whether the roll's text places are those of the editor's text now.
  current() {
    return this.score !== null && this.text === this.page.currentText();
  }

  markCursor() {
    this.marked = [];
    if (this.current()) {
      const { from, to } = this.page.view.state.selection.main;
      this.marked = notesOfText(this.score, from, to).map((i) => noteOf(this.score, i));
      // The roll shows the cursor's first note, unless it follows the sound.
      const first = this.marked[0];
      if (first !== undefined && !this.following) this.reveal(first.start);
    }
    this.draw();
  }

  // Every note of the score, in playing order (for the tests: a long song
  // has millions, and the roll itself reads only those it draws).
  allNotes() {
    if (this.score === null) return [];
    return Array.from({ length: this.score.count }, (_, i) => noteOf(this.score, i));
  }

  // Whether `note` is one the editor's cursor marks (any hearing of it).
  isMarked(note) {
    return this.marked.some((m) => sharesText(m, note));
  }

  // The map the score reads its notes from is gone (the engine let a long
  // sound's memory go): the text is checked again and read from the new one.
  async reread() {
    const { score, text } = this;
    if (this.rereading || score === null || !score.gone) return;
    this.rereading = true;
    try {
      const result = await this.page.checkText(text);
      if (this.score === score && result.status === 0) {
        this.zoomed = true; // the view stays as it is
        this.display(text, result);
      }
    } finally {
      this.rereading = false;
    }
  }

  inView(word) {
    return word >= this.view.start && word < this.view.start + this.view.span;
  }

  // Scrolls so that `word` is in view, near the left.
  reveal(word) {
    if (this.inView(word) && word < this.view.start + this.view.span * 0.9) return;
    this.view.start = Math.max(0, word - this.view.span * 0.1);
  }

  // ---- Drawing.

  resize() {
    const rect = this.canvas.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    this.canvas.width = Math.max(1, Math.round(rect.width * ratio));
    this.canvas.height = Math.max(1, Math.round(rect.height * ratio));
    this.ratio = ratio;
    this.view.width = rect.width;
    this.view.height = rect.height;
    if (this.score !== null && !this.zoomed) this.fitZoom();
    this.draw();
  }

  heard() {
    const playing = this.page.playing;
    return playing === null ? null : this.page.player.heardWords();
  }

  // Draws the roll anew (the score, the view, the marks or the practice
  // changed).
  draw() {
    this.dirty = true;
    this.frame();
  }

  // One frame: the layer of everything but the sound's place, painted again
  // only when it changed or the view moved, then the notes being heard and
  // the playhead over it. While the sound runs the view moves a page at a
  // time, so most frames copy the layer and draw a few notes.
  frame() {
    const began = performance.now();
    const { ctx, view, score } = this;
    const heard = score === null ? null : this.heard();
    this.heardWord = heard; // where the last frame put the playhead
    if (heard !== null && this.following) this.reveal(heard);
    const key = `${view.start} ${view.wordsPerPixel} ${view.width} ${view.height} ${this.canvas.width}`;
    if (this.dirty || key !== this.layerKey) {
      this.paintLayer();
      this.layerKey = key;
      this.dirty = false;
    }
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.drawImage(this.layer, 0, 0);
    if (heard === null) {
      this.lit = 0;
      this.drawMs = performance.now() - began;
      return;
    }
    ctx.setTransform(this.ratio, 0, 0, this.ratio, 0, 0);
    ctx.save();
    ctx.beginPath();
    ctx.rect(view.gutter, view.header, view.width - view.gutter, view.height - view.header);
    ctx.clip();
    // The notes being heard light up in their own voice's colour: solid,
    // with a halo of it, so the voices stay apart while they sound.
    const lit = notesBetween(score, heard, heard + 1);
    for (const i of lit) {
      const note = noteOf(score, i);
      const r = this.noteRect(note);
      const { color } = voiceStyles[note.voice - 1];
      ctx.shadowColor = color;
      ctx.shadowBlur = 8;
      ctx.fillStyle = color;
      ctx.fillRect(r.x, r.y, r.w, r.h);
      ctx.shadowBlur = 0;
    }
    ctx.restore();
    // The playhead, on whole pixels: crisp.
    const x = Math.round(view.x(heard));
    if (x >= view.gutter && x <= view.width) {
      ctx.fillStyle = this.theme.playhead;
      ctx.fillRect(x - 1, 0, 2, view.height);
    }
    this.lit = lit.length;
    this.drawMs = performance.now() - began;
  }

  paintLayer() {
    const { view, score } = this;
    const ctx = this.layerCtx;
    const practice = this.page.practice;
    if (this.layer.width !== this.canvas.width || this.layer.height !== this.canvas.height) {
      this.layer.width = this.canvas.width;
      this.layer.height = this.canvas.height;
    }
    ctx.setTransform(this.ratio, 0, 0, this.ratio, 0, 0);
    const theme = this.theme;
    ctx.fillStyle = theme.background;
    ctx.fillRect(0, 0, view.width, view.height);
    this.rowNames = [];
    this.headerTexts = [];
    if (score === null) {
      this.drawn = 0;
      ctx.fillStyle = theme.muted;
      ctx.font = '13px system-ui, sans-serif';
      ctx.fillText('No notes: the score does not compile.', 12, 28);
      this.canvas.dataset.drawn = '0';
      return;
    }
    const end = view.start + view.span;
    // Rows: the black keys shaded, a line and a name at every C; the fixed
    // pitches in a band of their own, each row named (every one when there is
    // room, else those with notes).
    const rowH = view.rowHeight;
    ctx.font = '10px system-ui, sans-serif';
    ctx.textBaseline = 'middle';
    const visible = notesBetween(score, view.start, end);
    const used = new Set(visible.map((i) => noteOf(score, i).pitch));
    let lastNameY = -Infinity;
    const name = (p, y) => {
      if (y - lastNameY < 10) return;
      lastNameY = y;
      const text = noteName(p);
      ctx.fillText(text, 4, y + rowH / 2);
      this.rowNames.push({ pitch: p, name: text });
    };
    for (let p = view.low; p <= view.high; p += 1) {
      const y = view.y(p);
      if (p <= 72 && blackKeys.has((p - 1) % 12)) {
        ctx.fillStyle = theme.blackKey;
        ctx.fillRect(view.gutter, y, view.width - view.gutter, rowH);
      }
      if (p === 73) {
        ctx.fillStyle = theme.band;
        ctx.fillRect(view.gutter, view.header, view.width - view.gutter, y + rowH - view.header);
        ctx.fillStyle = theme.octave;
        ctx.fillRect(view.gutter, y + rowH - 0.5, view.width - view.gutter, 1);
      }
    }
    // Named from the top down, so that a name never sits on the one above.
    for (let p = view.high; p >= view.low; p -= 1) {
      const y = view.y(p);
      if ((p - 1) % 12 === 0 && p <= 72) {
        ctx.fillStyle = theme.octave;
        ctx.fillRect(view.gutter, y + rowH - 0.5, view.width - view.gutter, 1);
        ctx.fillStyle = theme.muted;
        name(p, y);
      } else if (p >= 73 && (rowH >= 10 || used.has(p))) {
        ctx.fillStyle = theme.muted;
        name(p, y);
      }
    }
    // The loop, and the measures a drag is choosing.
    const shade = (range, color) => {
      const a = score.bars[range.first - 1];
      const b = score.bars[range.last - 1];
      if (!a || !b) return;
      const x0 = Math.max(view.gutter, view.x(a.start));
      const x1 = Math.min(view.width, view.x(b.start + b.words));
      if (x1 > x0) {
        ctx.fillStyle = color;
        ctx.fillRect(x0, 0, x1 - x0, view.height);
      }
    };
    if (practice.loop !== null) shade(practice.loop, theme.loop);
    if (this.dragRange !== null) shade(this.dragRange, theme.drag);
    // Bar lines with their numbers, and a label apart from its number in a
    // chip of its own ("5" and "A", never "5 A").
    ctx.fillStyle = theme.header;
    ctx.fillRect(view.gutter, 0, view.width - view.gutter, view.header);
    let b = Math.max(0, barAt(score, view.start) - 1);
    let lastLabelEnd = -Infinity;
    for (; b < score.bars.length && score.bars[b].start < end; b += 1) {
      const bar = score.bars[b];
      const x = view.x(bar.start);
      if (x >= view.gutter) {
        ctx.fillStyle = theme.bar;
        ctx.fillRect(Math.round(x) - 0.5, view.header, 1, view.height - view.header);
      }
      // A label that is its own number (M12 on the twelfth bar) is said once.
      const number = String(bar.number);
      const label = bar.label === '' || bar.label === number ? '' : bar.label;
      const lx = Math.max(view.gutter, x) + 3;
      if (lx > lastLabelEnd + 6 && lx < view.width) {
        ctx.font = '600 10px system-ui, sans-serif';
        ctx.fillStyle = b + 1 === this.bar ? theme.focus : theme.ink;
        ctx.fillText(number, lx, view.header / 2);
        let right = lx + ctx.measureText(number).width;
        this.headerTexts.push({ text: number, x: lx, right });
        if (label !== '') {
          ctx.font = '10px system-ui, sans-serif';
          const cx = right + 5;
          const w = ctx.measureText(label).width + 6;
          ctx.fillStyle = theme.chip;
          ctx.beginPath();
          ctx.roundRect(cx, 3, w, view.header - 6, 3);
          ctx.fill();
          ctx.fillStyle = theme.muted;
          ctx.fillText(label, cx + 3, view.header / 2);
          this.headerTexts.push({ text: label, x: cx, right: cx + w, label: true });
          right = cx + w;
        }
        lastLabelEnd = right;
      }
    }
    // The notes in view.
    ctx.save();
    ctx.beginPath();
    ctx.rect(view.gutter, view.header, view.width - view.gutter, view.height - view.header);
    ctx.clip();
    const marked = [];
    const labels = [];
    // One path per voice, filled once and outlined once: a few calls a
    // frame however many notes are in view.
    const fills = voiceStyles.map(() => new Path2D());
    const outlines = voiceStyles.map(() => new Path2D());
    // A thin row (a wide range, or a page zoomed in) keeps its pattern: the
    // outline is drawn only where it leaves the pattern room, and the
    // pattern's tile shrinks with the row.
    const outlined = rowH >= 9;
    const tile = Math.max(4, Math.min(8, rowH + 1)) / 8;
    for (const pattern of this.patterns) pattern.setTransform(new DOMMatrix([tile, 0, 0, tile, 0, 0]));
    for (const i of visible) {
      const note = noteOf(score, i);
      const r = this.noteRect(note);
      const v = note.voice - 1;
      fills[v].rect(r.x, r.y + 0.5, r.w, r.h - 1);
      if (outlined && r.w > 3) outlines[v].rect(r.x + 0.5, r.y + 1, r.w - 1, r.h - 2);
      if (r.w >= 10) labels.push([note.voice, r]);
      if (this.isMarked(note)) marked.push(r);
    }
    ctx.lineWidth = 1;
    voiceStyles.forEach((style, v) => {
      ctx.globalAlpha = practice.silenced(v + 1) ? 0.25 : 1;
      ctx.fillStyle = this.patterns[v];
      ctx.fill(fills[v]);
      ctx.strokeStyle = style.color;
      ctx.stroke(outlines[v]);
    });
    ctx.globalAlpha = 1;
    if (rowH >= 7) {
      ctx.font = `${Math.min(10, Math.floor(rowH))}px system-ui, sans-serif`;
      for (const [voice, r] of labels) {
        ctx.fillStyle = voice === 1 ? '#ffffff' : '#000000';
        ctx.fillText(String(voice), r.x + 2, r.y + r.h / 2);
      }
    }
    // The notes of the editor's cursor.
    ctx.strokeStyle = theme.marked;
    ctx.lineWidth = 2;
    for (const r of marked) ctx.strokeRect(r.x - 1, r.y - 0.5, r.w + 2, r.h + 1);
    ctx.globalAlpha = 1;
    // The chosen note, when the roll has the focus.
    const chosen = noteOf(score, this.selected);
    if (chosen !== null) {
      const r = this.noteRect(chosen);
      ctx.strokeStyle = this.doc.activeElement === this.canvas ? theme.focus : theme.bar;
      ctx.lineWidth = 2;
      ctx.setLineDash([3, 2]);
      ctx.strokeRect(r.x - 3, r.y - 2.5, r.w + 6, r.h + 5);
      ctx.setLineDash([]);
    }
    ctx.restore();
    this.drawn = visible.length;
    this.canvas.dataset.drawn = String(visible.length);
    if (score.gone) this.reread();
  }

  // A note's rectangle as drawn: a fixed pitch (a drum hit) at least
  // hitPixels wide.
  noteRect(note) {
    const r = this.view.rect(note);
    if (note.pitch >= 73 && r.w < hitPixels) r.w = hitPixels;
    return r;
  }

  // Redraws once a frame while the sound runs (the page calls it at Play).
  follow() {
    if (this.following) return;
    this.following = true;
    const frame = () => {
      if (this.page.playing === null) {
        this.following = false;
        this.draw();
        return;
      }
      this.frame();
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  }

  // ---- Choosing, the loop, the voices.

  choose(i, { tell = true } = {}) {
    if (this.score === null || i < 0) return;
    const note = noteOf(this.score, i);
    if (note === null) return;
    this.selected = i;
    this.bar = note.bar;
    if (!this.following) this.reveal(note.start);
    if (tell) this.tellNote(i);
    this.draw();
  }

  // Tells a screen reader the chosen note, named as the editor's help names
  // it (spelled against the key in force: the engine knows it).
  async tellNote(i) {
    const note = noteOf(this.score, i);
    const text = this.text;
    const end = bytesOf(text.slice(0, note.to)).length;
    const labels = await noteLabels(bytesOf(text), end, end);
    if (this.text !== text || this.selected !== i) return;
    const name = labels.length > 0 ? labels[0].name : noteName(note.pitch);
    this.said.textContent = `Voice ${note.voice}, ${name}, measure ${note.bar}`;
  }

  chooseBar(bar) {
    const { score } = this;
    if (score === null || score.bars.length === 0) return;
    const number = Math.min(score.bars.length, Math.max(1, bar));
    const i = firstNoteOf(score, number);
    if (i >= 0) {
      this.choose(i);
      return;
    }
    this.bar = number;
    this.selected = -1;
    if (!this.following) this.reveal(score.bars[number - 1].start);
    this.said.textContent = `Measure ${number}, no notes`;
    this.draw();
  }

  // The editor's cursor on the text of note `i`.
  jumpToText(i, focus) {
    const note = this.current() ? noteOf(this.score, i) : null;
    if (note === null) return;
    const view = this.page.view;
    view.dispatch({ selection: { anchor: note.from }, effects: EditorView.scrollIntoView(note.from, { y: 'center' }) });
    if (focus) view.focus();
  }

  // Loops the measures of the editor's selection, or else the cursor's
  // measure (the one the roll shows), or else the roll's chosen one.
  // While the sound of an earlier text runs (the text has a fault since),
  // the selection is read in it where the two texts are the same.
  loopSelection() {
    const { from, to } = this.page.view.state.selection.main;
    const agree = this.text !== null && this.page.currentText().slice(0, to + 1) === this.text.slice(0, to + 1);
    if (!this.current() && !agree) return;
    const practice = this.page.practice;
    if (to > from) {
      const range = measuresOfSelection(this.score.bars, from, to);
      if (range !== null) practice.setLoop(range.first, range.last);
      return;
    }
    const bar = measureNumberAt(this.score.bars, from) ?? (this.bar > 0 ? this.bar : null);
    if (bar !== null) practice.setLoop(bar);
  }

  practiceChanged() {
    this.updateToolbar();
    // A screen reader hears the loop change, whatever changed it (the keys
    // L, [, ], X or the buttons).
    const loop = this.loopText.textContent;
    if (loop !== this.toldLoop) {
      this.toldLoop = loop;
      this.said.textContent = loop;
    }
    this.draw();
    // What plays follows at once.
    if (this.page.playing !== null) {
      const practice = this.page.practice;
      const heard = this.heard();
      const bar = practice.loop === null && this.score !== null ? barAt(this.score, heard) : 0;
      this.page.play(false, bar > 0 ? bar : null, true);
    }
  }

  updateToolbar() {
    const practice = this.page.practice;
    const loop = practice.loop;
    if (loop === null) this.loopText.textContent = 'No loop';
    else if (loop.first === loop.last) this.loopText.textContent = `Loop: measure ${loop.first}`;
    else this.loopText.textContent = `Loop: measures ${loop.first}–${loop.last}`;
    this.clearButton.disabled = loop === null;
    this.voiceButtons.forEach(({ solo, mute }, i) => {
      solo.setAttribute('aria-pressed', String(practice.solo.has(i + 1)));
      mute.setAttribute('aria-pressed', String(practice.mute.has(i + 1)));
    });
  }

  // ---- Pointer, wheel and keys.

  point(event) {
    const rect = this.canvas.getBoundingClientRect();
    return { x: event.clientX - rect.left, y: event.clientY - rect.top };
  }

  barAtX(x) {
    return Math.max(1, barAt(this.score, this.view.wordAt(Math.max(x, this.view.gutter))));
  }

  // A finger's swipe scrolls through time (a loop is set with the measure
  // tapped and Loop selection, or the keys); a mouse's or a pen's drag loops.
  pointerDown(event) {
    if (this.score === null || event.button !== 0) return;
    const { x, y } = this.point(event);
    const swipe = event.pointerType === 'touch';
    this.drag = { x, y, bar: this.barAtX(x), moved: false, swipe, start: this.view.start };
    this.canvas.setPointerCapture(event.pointerId);
  }

  pointerMove(event) {
    if (this.drag === null) return;
    const { x } = this.point(event);
    if (!this.drag.moved && Math.abs(x - this.drag.x) < dragPixels) return;
    this.drag.moved = true;
    if (this.drag.swipe) {
      this.scrollTo(this.drag.start - (x - this.drag.x) * this.view.wordsPerPixel);
      return;
    }
    const bar = this.barAtX(x);
    this.dragRange = { first: Math.min(bar, this.drag.bar), last: Math.max(bar, this.drag.bar) };
    this.draw();
  }

  pointerUp(event) {
    const drag = this.drag;
    this.drag = null;
    if (drag === null) return;
    if (drag.moved && drag.swipe) return;
    if (drag.moved && this.dragRange !== null) {
      const range = this.dragRange;
      this.dragRange = null;
      this.page.practice.setLoop(range.first, range.last);
      this.draw();
      return;
    }
    const { x, y } = this.point(event);
    const i = noteAtPoint(this.score, this.view, x, y);
    if (i >= 0) {
      this.choose(i, { tell: false });
      this.jumpToText(i, true);
    } else {
      this.bar = this.barAtX(x);
      this.canvas.focus();
      this.draw();
    }
  }

  // The wheel scrolls through time, Ctrl+wheel zooms. Where the page itself
  // scrolls (a narrow screen) an upright turn of the wheel is the page's:
  // sideways, or with Shift, it is the roll's.
  wheel(event) {
    if (this.score === null) return;
    const sideways = Math.abs(event.deltaX) > Math.abs(event.deltaY);
    const page = this.doc.scrollingElement ?? this.doc.documentElement;
    const pageScrolls = page.scrollHeight > window.innerHeight + 1;
    if (!event.ctrlKey && !sideways && !event.shiftKey && pageScrolls) return;
    event.preventDefault();
    if (event.ctrlKey) {
      this.zoom(event.deltaY < 0 ? 1 / 1.25 : 1.25);
      return;
    }
    this.scrollTo(this.view.start + (sideways ? event.deltaX : event.deltaY) * this.view.wordsPerPixel);
  }

  scrollTo(start) {
    this.view.start = Math.min(this.score.totalWords, Math.max(0, start));
    this.draw();
  }

  // The most words a pixel: the whole song across the roll, no less.
  maxWordsPerPixel() {
    const across = Math.max(1, this.view.width - this.view.gutter);
    return Math.max(shortSongWordsPerPixel, this.score === null ? 0 : this.score.totalWords / across);
  }

  zoom(factor) {
    const view = this.view;
    const middle = view.start + view.span / 2;
    view.wordsPerPixel = Math.min(this.maxWordsPerPixel(), Math.max(minWordsPerPixel, view.wordsPerPixel * factor));
    view.start = Math.max(0, middle - view.span / 2);
    this.zoomed = true;
    this.draw();
  }

  keyDown(event) {
    if (this.score === null) return;
    const practice = this.page.practice;
    const score = this.score;
    const measureKey = event.ctrlKey || event.metaKey;
    const handled = () => {
      event.preventDefault();
      event.stopPropagation();
    };
    const digit = /^Digit([1-5])$/.exec(event.code);
    if (digit !== null && !measureKey && !event.altKey) {
      const voice = Number(digit[1]);
      if (event.shiftKey) practice.toggleMute(voice);
      else practice.toggleSolo(voice);
      const state = practice.silenced(voice) ? 'rests' : 'sounds';
      this.said.textContent = `Voice ${voice} ${state}`;
      handled();
      return;
    }
    // With Ctrl, ⌘ or Alt only the measure keys are the roll's: the rest
    // stay the browser's (Ctrl+L, Ctrl+PageDown, Ctrl++).
    const arrow = event.key === 'ArrowLeft' || event.key === 'ArrowRight';
    if ((measureKey || event.altKey) && !(arrow && !event.altKey)) return;
    const bar = this.bar > 0 ? this.bar : 1;
    switch (event.key) {
      case 'ArrowRight':
      case 'ArrowLeft': {
        const forward = event.key === 'ArrowRight';
        if (measureKey) this.chooseBar(bar + (forward ? 1 : -1));
        else this.choose(moveNote(score, this.selected, forward ? 'next' : 'previous'));
        break;
      }
      case 'PageDown':
      case 'PageUp':
        this.chooseBar(bar + (event.key === 'PageDown' ? 1 : -1));
        break;
      case 'ArrowUp':
      case 'ArrowDown':
        this.choose(moveNote(score, this.selected, event.key === 'ArrowUp' ? 'up' : 'down'));
        break;
      case 'Home':
      case 'End':
        this.choose(moveNote(score, this.selected, event.key === 'Home' ? 'first' : 'last'));
        break;
      case 'Enter':
        this.jumpToText(this.selected, true);
        break;
      case ' ':
        if (this.page.playing !== null) this.page.stop();
        else this.page.play(false, practice.loop === null ? bar : null);
        break;
      case 'l':
      case 'L':
        practice.setLoop(bar);
        break;
      case '[':
        practice.setLoop(bar, practice.loop === null ? bar : practice.loop.last);
        break;
      case ']':
        practice.setLoop(practice.loop === null ? bar : practice.loop.first, bar);
        break;
      case 'x':
      case 'X':
        practice.clearLoop();
        break;
      case '+':
      case '=':
        this.zoom(1 / 1.5);
        break;
      case '-':
        this.zoom(1.5);
        break;
      default:
        return;
    }
    handled();
  }
}
