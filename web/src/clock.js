// A length of sound as a person reads it.

// `words` at `rate` words a second as "1:05", or with hours "12:02:14" (by
// default for an hour or more).
export function clock(words, rate, withHours = words >= 3600 * rate) {
  const seconds = Math.floor(words / rate);
  const pad = (n) => String(n).padStart(2, '0');
  if (withHours) {
    return `${Math.floor(seconds / 3600)}:${pad(Math.floor(seconds / 60) % 60)}:${pad(seconds % 60)}`;
  }
  return `${Math.floor(seconds / 60)}:${pad(seconds % 60)}`;
}
