// What the editor takes in once the page is shown (editor.js loadLater), a
// part of the served page of its own so that the first load is the smaller:
// the editor's keys and undo history, and completion (Ctrl+Space) of
// commands, degrees and a measure of five voices, from the engine's analysis.
import { Prec } from '@codemirror/state';
import { keymap } from '@codemirror/view';
import { defaultKeymap, history, historyKeymap } from '@codemirror/commands';
import { acceptCompletion, autocompletion, snippetCompletion, startCompletion } from '@codemirror/autocomplete';
import { lineTokens } from './quintora_language.js';
import { completionsAt } from './quintora.js';
import { bytesOf } from './positions.js';
import { completionStart, editorSnippet } from './help_text.js';

export { startCompletion };

// The editor's keys (after the page's own: Ctrl+Enter and Esc) and undo.
export const editorKeys = [history(), keymap.of([...defaultKeymap, ...historyKeymap])];

// The kinds' own icons (style.css): the editor's built-in ones are symbols
// that many fonts lack.
const optionTypes = { command: 'command', degree: 'degree', skeleton: 'measure' };

// `order`: the offer's place in the engine's list, which the list keeps
// (the commands as the reference lists them, V first), not the editor's
// alphabetical one, where `_` came first.
function optionOf(offer, order) {
  const option = { label: offer.label, detail: offer.detail, info: offer.documentation, type: optionTypes[offer.kind], order };
  if (offer.kind === 'skeleton') return snippetCompletion(editorSnippet(offer.insert), option);
  return { ...option, apply: offer.insert };
}

async function scoreCompletions(context) {
  // A comment is the person's own words: nothing is offered there.
  const line = context.state.doc.lineAt(context.pos);
  const column = context.pos - line.from;
  if (column > 0 && lineTokens(line.text)[column - 1] === 'comment') return null;
  const text = context.state.doc.toString();
  const offers = await completionsAt(bytesOf(text), bytesOf(text.slice(0, context.pos)).length);
  if (context.aborted) return null;
  return { from: completionStart(text, context.pos), to: context.pos, options: offers.map((offer, i) => optionOf(offer, i)) };
}

// Completion opens on Ctrl+Space (or Alt+` on a Mac), not on every
// character: a score is typed one character per note, and Enter would
// otherwise take an offer instead of a new line.
export const completion = [
  autocompletion({
    override: [scoreCompletions],
    activateOnTyping: false,
    compareCompletions: (a, b) => a.order - b.order,
  }),
  // Tab takes the offer chosen, as Enter does (without offers open it moves
  // the focus on: the editor takes no tabs).
  Prec.highest(keymap.of([{ key: 'Tab', run: acceptCompletion }])),
];
