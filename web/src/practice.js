// What a person practises in the page: a range of measures played over and
// over, voices played alone (solo) or left out (mute). The page turns it into
// the player's own practice options (--from, --to, --loop, --solo, --mute),
// so the engine makes the plan the native player makes. Measures are numbers
// in playing order from 1: the index of a measure in the map's `measures`
// (as heard) plus one.

export const voiceCount = 5;

// The number of the measure whose text holds editor position `position`,
// the first time it is heard; between measures, of the next one in the text;
// null past the last. `ranges` as timeline.js's measureRanges gives them.
export function measureNumberAt(ranges, position) {
  let best = null;
  for (let i = 0; i < ranges.length; i += 1) {
    const range = ranges[i];
    if (range.from <= position && position <= range.to) return i + 1;
    if (range.from > position && (best === null || range.from < ranges[best].from)) best = i;
  }
  return best === null ? null : best + 1;
}

// The measures a selection of the text [from, to) covers, in playing order:
// the first heard measure whose text it touches, and the measures heard
// right after it that it touches too; null when it touches none.
export function measuresOfSelection(ranges, from, to) {
  const touches = (range) => range.from < Math.max(to, from + 1) && from < Math.max(range.to, range.from + 1);
  const first = ranges.findIndex(touches);
  if (first < 0) return null;
  let last = first;
  while (last + 1 < ranges.length && touches(ranges[last + 1])) last += 1;
  return { first: first + 1, last: last + 1 };
}

export class Practice {
  constructor() {
    this.loop = null; // { first, last }: measure numbers, or null
    this.solo = new Set(); // voices 1 to 5
    this.mute = new Set();
    this.listeners = [];
  }

  // `listener()` is told of every change.
  onChange(listener) {
    this.listeners.push(listener);
  }

  changed() {
    for (const listener of this.listeners) listener();
  }

  // Loops measures `a` to `b` (either order).
  setLoop(a, b = a) {
    const first = Math.min(a, b);
    const last = Math.max(a, b);
    if (this.loop !== null && this.loop.first === first && this.loop.last === last) return;
    this.loop = { first, last };
    this.changed();
  }

  clearLoop() {
    if (this.loop === null) return;
    this.loop = null;
    this.changed();
  }

  // Keeps the loop inside a song of `count` measures (the text changed).
  fit(count) {
    if (this.loop !== null && this.loop.last > count) this.clearLoop();
  }

  toggleSolo(voice) {
    if (!this.solo.delete(voice)) this.solo.add(voice);
    this.changed();
  }

  toggleMute(voice) {
    if (!this.mute.delete(voice)) this.mute.add(voice);
    this.changed();
  }

  // Whether voice `voice` rests: muted, or another voice is soloed and it is not.
  silenced(voice) {
    return this.mute.has(voice) || (this.solo.size > 0 && !this.solo.has(voice));
  }

  // The player's options for a play (see practiceArguments in quintora.js):
  // from measure `fromMeasure` to the end once, or without one the loop, the
  // whole song when there is none; null when nothing is asked beyond the
  // whole song as it is.
  options(fromMeasure = null) {
    const voices = {
      solo: [...this.solo].sort((a, b) => a - b),
      mute: [...this.mute].sort((a, b) => a - b),
    };
    if (fromMeasure !== null) return { from: fromMeasure, ...voices };
    if (this.loop !== null) return { from: this.loop.first, to: this.loop.last, loop: true, ...voices };
    if (voices.solo.length === 0 && voices.mute.length === 0) return null;
    return voices;
  }

  // What is asked, in words: "loop 3–5, solo 1, mute 2", or ''.
  describe() {
    const parts = [];
    if (this.loop !== null) {
      parts.push(this.loop.first === this.loop.last ? `loop ${this.loop.first}` : `loop ${this.loop.first}–${this.loop.last}`);
    }
    if (this.solo.size > 0) parts.push(`solo ${[...this.solo].sort().join(', ')}`);
    if (this.mute.size > 0) parts.push(`mute ${[...this.mute].sort().join(', ')}`);
    return parts.join(', ');
  }
}
