// The editor: CodeMirror with the language's highlighting, the page's marks,
// its keys (Ctrl+Enter or ⌘+Enter plays from the cursor, Esc stops) and the
// name a screen reader gives it.
import { Compartment, EditorState } from '@codemirror/state';
import {
  EditorView,
  drawSelection,
  highlightActiveLine,
  highlightActiveLineGutter,
  keymap,
  lineNumbers,
} from '@codemirror/view';
import { quintoraLanguage } from './quintora_language.js';
import { marks } from './decorations.js';

// The editor's own keys and undo history, and completion (editor_later.js):
// they come in once the page is shown (loadLater).
const editorKeysSlot = new Compartment();
export const completionSlot = new Compartment();
let later = null;

// Puts the editor's later part in the editor of `view` (once); gives its
// module.
export function loadLater(view) {
  if (later === null) {
    later = import('./editor_later.js').then((module) => {
      view.dispatch({
        effects: [editorKeysSlot.reconfigure(module.editorKeys), completionSlot.reconfigure(module.completion)],
      });
      return module;
    });
    later.catch(() => (later = null)); // the next call tries again
  }
  return later;
}

// An empty editor in `parent`; `on` lends playFromCursor(), stop() and
// update(update), told of every update of the view.
export function createEditor(parent, on) {
  return new EditorView({
    parent,
    state: EditorState.create({
      doc: '',
      extensions: [
        lineNumbers(),
        highlightActiveLineGutter(),
        highlightActiveLine(),
        drawSelection(),
        quintoraLanguage,
        marks,
        keymap.of([
          { key: 'Mod-Enter', run: () => (on.playFromCursor(), true) },
          { key: 'Escape', run: () => (on.stop(), true) },
        ]),
        editorKeysSlot.of([]),
        EditorView.updateListener.of((update) => on.update(update)),
        EditorView.contentAttributes.of({ 'aria-label': 'Score' }),
      ],
    }),
  });
}
