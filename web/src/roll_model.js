// What the piano roll shows, without drawing it: the notes of the score map
// with their text as editor positions and their measure in playing order,
// the bar lines with their labels, where a note or a time lies on the
// canvas, and the moves of the roll's keys from note to note.
import { bytePositions } from './positions.js';

// The last index of `items` (sorted by `start`) that starts at or before
// `word`; -1 when none does.
function lastStartingBy(items, word) {
  let low = 0;
  let high = items.length - 1;
  let found = -1;
  while (low <= high) {
    const mid = (low + high) >> 1;
    if (items[mid].start <= word) {
      found = mid;
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  return found;
}

// The label written directly behind the bar line that ends at `to` (the
// `M` included), up to a space or a line end; '' for none.
export function barLabel(text, to) {
  if (to < 1 || text[to - 1] !== 'M') return '';
  let end = to;
  while (end < text.length && !/\s/.test(text[end])) end += 1;
  return text.slice(to, end);
}

// The roll's score: `notes` sorted by start (then voice), each
// { start, words, voice, pitch, from, to, texts, bar } with `bar` the number
// of its measure in playing order; `bars` the measures as heard,
// { number, start, words, from, to, label }; the lowest and highest pitch;
// the longest note (for looking back from a time). A note is one sound, as
// long as it is heard: a note event that goes on with the sound of the one
// before it in its slot (equal notes written one after another) makes that
// note longer, and `texts` holds the { from, to } of every token it sounds,
// `from` and `to` those of the first.
export function rollScore(text, result) {
  const at = bytePositions(text);
  const bars = result.measures.map((m, i) => {
    const from = at(m.from);
    const to = at(m.to);
    return { number: i + 1, start: m.start, words: m.words, from, to, label: barLabel(text, to) };
  });
  const notes = [];
  const lastInSlot = new Map();
  for (const n of result.notes) {
    const written = { from: at(n.from), to: at(n.to) };
    const held = n.continues ? lastInSlot.get(n.slot) : undefined;
    if (held !== undefined) {
      held.words = n.start + n.words - held.start;
      held.texts.push(written);
      continue;
    }
    const note = {
      start: n.start,
      words: n.words,
      voice: n.voice,
      pitch: n.pitch,
      ...written,
      texts: [written],
      bar: lastStartingBy(bars, n.start) + 1,
    };
    lastInSlot.set(n.slot, note);
    notes.push(note);
  }
  notes.sort((a, b) => a.start - b.start || a.voice - b.voice);
  let low = Infinity;
  let high = -Infinity;
  let longest = 0;
  for (const note of notes) {
    low = Math.min(low, note.pitch);
    high = Math.max(high, note.pitch);
    longest = Math.max(longest, note.words);
  }
  if (notes.length === 0) {
    low = 25;
    high = 48;
  }
  return { notes, bars, low, high, longest, totalWords: result.totalWords };
}

// The indices of the notes that sound somewhere in [from, to) words.
export function notesBetween(score, from, to) {
  const { notes } = score;
  let i = lastStartingBy(notes, from - score.longest - 1) + 1;
  const found = [];
  for (; i < notes.length && notes[i].start < to; i += 1) {
    const note = notes[i];
    if (note.start + Math.max(note.words, 1) > from) found.push(i);
  }
  return found;
}

// The notes sounding at word `word`.
export function notesAt(score, word) {
  return notesBetween(score, word, word + 1);
}

// The measure number (from 1) heard at word `word`; 0 before the first.
export function barAt(score, word) {
  return lastStartingBy(score.bars, word) + 1;
}

// The notes whose text the editor's selection [from, to] touches: a
// selection that overlaps their token; a cursor (from === to) inside the
// token or at its start, else right behind it (as after typing it).
export function notesOfText(score, from, to) {
  const found = [];
  const behind = [];
  score.notes.forEach((note, i) => {
    const { texts } = note;
    if (from === to) {
      if (texts.some((t) => t.from <= from && from < t.to)) found.push(i);
      else if (texts.some((t) => t.to === from)) behind.push(i);
    } else if (texts.some((t) => t.from < to && from < t.to)) {
      found.push(i);
    }
  });
  return found.length > 0 ? found : behind;
}

// Where the roll shows what: `start` the first word at the left edge,
// `wordsPerPixel` the zoom, `width` and `height` in CSS pixels, `gutter`
// the room of the pitch names on the left, `header` the strip of the bar
// numbers on top, the pitches from `low` to `high`.
export class RollView {
  constructor({ start = 0, wordsPerPixel = 64, width = 600, height = 200, gutter = 30, header = 16, low = 25, high = 48 } = {}) {
    Object.assign(this, { start, wordsPerPixel, width, height, gutter, header, low, high });
  }

  get rows() {
    return this.high - this.low + 1;
  }

  get rowHeight() {
    return (this.height - this.header) / this.rows;
  }

  // The words the view shows.
  get span() {
    return (this.width - this.gutter) * this.wordsPerPixel;
  }

  x(word) {
    return this.gutter + (word - this.start) / this.wordsPerPixel;
  }

  wordAt(x) {
    return this.start + (x - this.gutter) * this.wordsPerPixel;
  }

  // The top of the row of `pitch`.
  y(pitch) {
    return this.header + (this.high - pitch) * this.rowHeight;
  }

  pitchAt(y) {
    return this.high - Math.floor((y - this.header) / this.rowHeight);
  }

  // The rectangle of a note, at least a pixel wide.
  rect(note) {
    const x = this.x(note.start);
    return { x, y: this.y(note.pitch), w: Math.max(1, note.words / this.wordsPerPixel), h: this.rowHeight };
  }
}

// The note under the point (x, y) of `view`: of those at its time, the one
// on its row; -1 for none.
export function noteAtPoint(score, view, x, y) {
  if (y < view.header || x < view.gutter) return -1;
  const word = view.wordAt(x);
  const pitch = view.pitchAt(y);
  // A note drawn a pixel wide is hit within its pixel too.
  const hits = notesBetween(score, word - view.wordsPerPixel, word + 1).filter((i) => {
    const r = view.rect(score.notes[i]);
    return score.notes[i].pitch === pitch && r.x <= x + 0.5 && x - 0.5 <= r.x + r.w;
  });
  return hits.length === 0 ? -1 : hits[hits.length - 1];
}

// The roll's keys as moves from note `i` (-1: none chosen yet): 'next' and
// 'previous' in time (then voice), 'up' and 'down' to the nearest higher or
// lower note sounding when note `i` starts, 'first' and 'last'; the note
// chosen, or `i` when there is none that way.
export function moveNote(score, i, move) {
  const { notes } = score;
  if (notes.length === 0) return -1;
  if (i < 0) return move === 'last' ? notes.length - 1 : 0;
  switch (move) {
    case 'next':
      return Math.min(notes.length - 1, i + 1);
    case 'previous':
      return Math.max(0, i - 1);
    case 'first':
      return 0;
    case 'last':
      return notes.length - 1;
    case 'up':
    case 'down': {
      // The notes sounding then, low to high (a unison by the order in time).
      const stack = notesAt(score, notes[i].start).sort((p, q) => notes[p].pitch - notes[q].pitch || p - q);
      const j = stack[stack.indexOf(i) + (move === 'up' ? 1 : -1)];
      return j === undefined ? i : j;
    }
    default:
      return i;
  }
}

// The first note of measure `bar` (a number from 1), or -1 when it has none.
export function firstNoteOf(score, bar) {
  const b = score.bars[bar - 1];
  if (b === undefined) return -1;
  const found = notesBetween(score, b.start, b.start + Math.max(b.words, 1)).find((i) => score.notes[i].start >= b.start);
  return found === undefined ? -1 : found;
}
