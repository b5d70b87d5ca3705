// The name of a pitch index as the engine's analysis names it (hover, note
// names): the piano roll names its rows and the chosen note with it. The rule
// is the engine's noteName (src/analysis/note_spelling.cpp); both are held to
// tests/support/note_names.txt.
const sharps = ['C', 'C♯', 'D', 'D♯', 'E', 'F', 'F♯', 'G', 'G♯', 'A', 'A♯', 'B'];
const flats = ['C', 'D♭', 'D', 'E♭', 'E', 'F', 'G♭', 'G', 'A♭', 'A', 'B♭', 'B'];

// `pitch` 1..72 tempered ("E4"; a black key with `spelling` '#' or '&', both
// names without: "C♯4/D♭4"), 73..88 fixed ("fixed 4", "fixed F"), else "-".
export function noteName(pitch, spelling = '') {
  if (pitch >= 73 && pitch <= 88) return `fixed ${(pitch - 73).toString(16).toUpperCase()}`;
  if (!(pitch >= 1 && pitch <= 72)) return '-';
  const n = pitch - 1;
  const octave = String(1 + Math.floor(n / 12));
  const sharp = sharps[n % 12] + octave;
  const flat = flats[n % 12] + octave;
  if (sharp === flat || spelling === '#') return sharp;
  return spelling === '&' ? flat : `${sharp}/${flat}`;
}

// The sign a note's token writes ('#', '&' or ''): the last one in it.
export function writtenSign(token) {
  const signs = token.replace(/[^#&]/g, '');
  return signs === '' ? '' : signs[signs.length - 1];
}
