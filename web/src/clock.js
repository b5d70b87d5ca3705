// A length of sound as a person reads it: the player's status line's clock
// (src/compiler/clock_text.h), whole seconds heard.

// `words` at `rate` words a second of a song `songWords` long as "1:05", or
// with hours "12:02:14" when the song lasts an hour or more, so that every
// time of one song has the same form.
export function clock(words, rate, songWords = words) {
  const seconds = Math.floor(words / rate);
  const pad = (n) => String(n).padStart(2, '0');
  if (Math.floor(songWords / rate) >= 3600) {
    return `${Math.floor(seconds / 3600)}:${pad(Math.floor(seconds / 60) % 60)}:${pad(seconds % 60)}`;
  }
  return `${Math.floor(seconds / 60)}:${pad(seconds % 60)}`;
}
