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

// What each measure covers in the editor, { start, from, to }: the map's
// bytes of `text` (from the measure's first token to its bar line) as
// positions.
export function measureRanges(text, measures) {
  const at = bytePositions(text);
  return measures.map((measure) => ({ start: measure.start, from: at(measure.from), to: at(measure.to) }));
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
