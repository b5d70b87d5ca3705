// Where the sound is in the score: the parts and the measures as heard (the
// engine's `parts` and `measures`, by first word) and the text each measure
// was written in. The page asks only these four functions.
import { bytePositions } from './positions.js';

// The last of `items` (sorted by `start`) that starts at or before word
// `heard`; null when there is none.
function lastStartingBy(items, heard) {
  let low = 0;
  let high = items.length - 1;
  let found = null;
  while (low <= high) {
    const mid = (low + high) >> 1;
    if (items[mid].start <= heard) {
      found = items[mid];
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  return found;
}

// The part heard at word `heard`; before the first part's start, the first
// part; null for no parts.
export function partAt(parts, heard) {
  return lastStartingBy(parts, heard) ?? parts[0] ?? null;
}

// What each measure covers in the editor, { start, from, to }: its bytes of
// `text` as positions, without what stands between measures (the label of
// the bar line or the id of the part before it, white space, comments).
export function measureRanges(text, measures) {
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
export function measureAt(ranges, heard) {
  return lastStartingBy(ranges, heard);
}

// The first word of the measure at editor position `position`, the first
// time it is heard; between measures, of the next one in the text; 0 past
// the last.
export function startWordAt(ranges, position) {
  let best = null;
  for (const range of ranges) {
    if (range.from <= position && position <= range.to) return range.start;
    if (range.from > position && (best === null || range.from < best.from)) best = range;
  }
  return best === null ? 0 : best.start;
}
