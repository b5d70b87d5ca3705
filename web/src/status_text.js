// What the page says about a score: the status while it plays (as the
// player's status line reads) and the message after each check. `result` is
// the engine's check or render of it, `rate` its words a second.
import { clock } from './clock.js';
import { partAt } from './timeline.js';

// "0:12 / 1:05  part 2 of 3 (id 0A)" at word `heard`.
export function statusText(heard, result, rate) {
  const total = result.totalWords;
  let text = `${clock(Math.min(heard, total), rate, total)} / ${clock(total, rate)}`;
  const part = partAt(result.parts, heard);
  if (part !== null) {
    text += `  part ${part.number} of ${result.parts.length}`;
    if (part.id !== 0) text += ` (id ${part.id.toString(16).toUpperCase().padStart(2, '0')})`;
  }
  return text;
}

// A fault as the editor shows it beside its line; with the analysis' hint
// (`error.hint`), what to write instead after "; ", as the language server
// says it.
export function errorText(error) {
  const text = `error ${error.code}: ${error.text}`;
  return error.hint ? `${text}; ${error.hint}` : text;
}

// Why a song the engine could not hold does not play: its length, when a
// check knows it (`words`, else 0), and what its sound would take.
export function tooLongText(words, rate) {
  const text = "This song is too long to mix in this browser's memory";
  if (words === 0) return `${text}.`;
  return `${text}: ${clock(words, rate)} of sound would take ${((words * 2) / 1e9).toFixed(1)} GB.`;
}

// The message after a check or a render: the fault with its place, the song
// too long (`knownWords` its length from the last check of the same text,
// else 0), or what compiled.
export function checkedText(result, rate, knownWords = 0) {
  if (result.error !== null) {
    const e = result.error;
    return `line ${e.trueLine}, column ${e.trueColumn}: ${errorText(e)}`;
  }
  if (result.status !== 0) return tooLongText(knownWords, rate);
  return `compiles: ${clock(result.totalWords, rate)} in ${result.parts.length} part(s)`;
}

// The score's state for a screen reader (announce.js).
export function checkedState(result) {
  if (result.error !== null) return 'fault';
  return result.status !== 0 ? 'memory' : 'compiles';
}
