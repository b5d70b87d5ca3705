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

// Where the roll's notes come from: the sounds of the score map in playing
// order (by start word, then voice), each { index, start, words, voice,
// pitch, from, to, texts } with its number in that order, its first note's
// text as byte offsets, and in `texts` the { from, to } of every note it
// sounds: equal notes written one after another are heard as one, for as
// long as they sound together. `between(from, to)` gives those that sound
// somewhere in words [from, to), `byIndex(first, count)` those numbered
// from `first`, `ofText(from, to)` those of the first hearing of each note
// whose text touches bytes [from, to]; each null once the map is gone.
// `count`, `low`, `high` and `longest` (words) describe them all. The page's
// source is the engine's kept map, which joins the notes (piano_roll.js);
// listSource serves a plain list of sounds (a note of one text by default).
export function listSource(list) {
  const notes = [...list]
    .sort((a, b) => a.start - b.start || a.voice - b.voice)
    .map((n, index) => ({ texts: [{ from: n.from, to: n.to }], ...n, index }));
  let low = Infinity;
  let high = -Infinity;
  let longest = 0;
  for (const note of notes) {
    low = Math.min(low, note.pitch);
    high = Math.max(high, note.pitch);
    longest = Math.max(longest, note.words);
  }
  return {
    count: notes.length,
    low,
    high,
    longest,
    between: (from, to) => notes.filter((n) => n.start < to && n.start + Math.max(n.words, 1) > from),
    byIndex: (first, count) => notes.slice(first, first + count),
    ofText: (from, to) => {
      const seen = new Set();
      return notes.filter((n) => {
        const first = n.texts.filter((t) => t.from <= to && from <= t.to && !seen.has(`${t.from} ${t.to}`));
        for (const t of first) seen.add(`${t.from} ${t.to}`);
        return first.length > 0;
      });
    },
  };
}

// Notes read from a source are kept for drawing again, up to this many.
const keptNotes = 100000;

// The roll's score: `bars` the measures as heard, { number, start, words,
// from, to, label } with editor positions; `count` notes read from `source`
// (by default the run's own list) only where the roll looks; the lowest and
// highest pitch; the longest note (for looking back from a time). A note is
// read by its index with noteOf: { index, start, words, voice, pitch, from,
// to, texts, bar } (a sound, see listSource) with `bar` the number of its
// first note's measure in playing order.
export function rollScore(text, result, source = listSource(result.notes ?? [])) {
  const at = bytePositions(text);
  const bars = result.measures.map((m, i) => {
    const from = at(m.from);
    const to = at(m.to);
    return { number: i + 1, start: m.start, words: m.words, from, to, label: barLabel(text, to) };
  });
  const empty = source.count === 0;
  return {
    bars,
    low: empty ? 25 : source.low,
    high: empty ? 48 : source.high,
    longest: source.longest,
    count: source.count,
    totalWords: result.totalWords,
    text,
    at,
    source,
    read: new Map(),
    gone: false, // the source's map is gone: the score needs reading again
  };
}

function keep(score, raw) {
  if (raw === null) {
    score.gone = true;
    return [];
  }
  if (score.read.size > keptNotes) score.read.clear();
  return raw.map((n) => {
    let note = score.read.get(n.index);
    if (note === undefined) {
      note = {
        index: n.index,
        start: n.start,
        words: n.words,
        voice: n.voice,
        pitch: n.pitch,
        from: score.at(n.from),
        to: score.at(n.to),
        texts: n.texts.map((t) => ({ from: score.at(t.from), to: score.at(t.to) })),
        bar: lastStartingBy(score.bars, n.start) + 1,
      };
      score.read.set(n.index, note);
    }
    return note;
  });
}

// Note `i` of the score (null past the end, or when its map is gone).
export function noteOf(score, i) {
  if (i < 0 || i >= score.count) return null;
  return score.read.get(i) ?? keep(score, score.source.byIndex(i, 1))[0] ?? null;
}

// The indices of the notes that sound somewhere in [from, to) words.
export function notesBetween(score, from, to) {
  return keep(score, score.source.between(from, to)).map((n) => n.index);
}

// The notes sounding at word `word`.
export function notesAt(score, word) {
  return notesBetween(score, word, word + 1);
}

// The measure number (from 1) heard at word `word`; 0 before the first.
export function barAt(score, word) {
  return lastStartingBy(score.bars, word) + 1;
}

// The UTF-8 offset of editor position `pos` of the score's text.
function byteAt(score, pos) {
  return score.at(pos) === pos && score.at(score.text.length) === score.text.length
    ? pos
    : new TextEncoder().encode(score.text.slice(0, pos)).length;
}

// The notes whose text the editor's selection [from, to] touches, the
// first hearing of each: a selection that overlaps one of their tokens; a
// cursor (from === to) inside a token or at its start, else right behind
// one (as after typing it). Every hearing of one of them shares a text with
// it (sharesText).
export function notesOfText(score, from, to) {
  const candidates = keep(score, score.source.ofText(byteAt(score, from), byteAt(score, to)));
  const found = [];
  const behind = [];
  for (const note of candidates) {
    if (from === to) {
      if (note.texts.some((t) => t.from <= from && from < t.to)) found.push(note.index);
      else if (note.texts.some((t) => t.to === from)) behind.push(note.index);
    } else if (note.texts.some((t) => t.from < to && from < t.to)) {
      found.push(note.index);
    }
  }
  return found.length > 0 ? found : behind;
}

// Whether two notes sound a note of the same text (hearings of one note).
export function sharesText(a, b) {
  return a.texts.some((t) => b.texts.some((u) => t.from === u.from && t.to === u.to));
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
    const note = noteOf(score, i);
    const r = view.rect(note);
    return note.pitch === pitch && r.x <= x + 0.5 && x - 0.5 <= r.x + r.w;
  });
  return hits.length === 0 ? -1 : hits[hits.length - 1];
}

// The roll's keys as moves from note `i` (-1: none chosen yet): 'next' and
// 'previous' in time (then voice), 'up' and 'down' to the nearest higher or
// lower note sounding when note `i` starts, 'first' and 'last'; the note
// chosen, or `i` when there is none that way.
export function moveNote(score, i, move) {
  const { count } = score;
  if (count === 0) return -1;
  if (i < 0) return move === 'last' ? count - 1 : 0;
  switch (move) {
    case 'next':
      return Math.min(count - 1, i + 1);
    case 'previous':
      return Math.max(0, i - 1);
    case 'first':
      return 0;
    case 'last':
      return count - 1;
    case 'up':
    case 'down': {
      // The notes sounding then, low to high (a unison by the order in time).
      const pitch = (k) => noteOf(score, k).pitch;
      const stack = notesAt(score, noteOf(score, i).start).sort((p, q) => pitch(p) - pitch(q) || p - q);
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
  const found = notesBetween(score, b.start, b.start + Math.max(b.words, 1)).find((i) => noteOf(score, i).start >= b.start);
  return found === undefined ? -1 : found;
}
