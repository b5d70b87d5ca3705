// The editor: CodeMirror with the language's highlighting, the page's marks,
// its keys (Ctrl+Enter or ⌘+Enter plays from the cursor, Esc stops) and the
// name a screen reader gives it.
import { EditorState } from '@codemirror/state';
import {
  EditorView,
  drawSelection,
  highlightActiveLine,
  highlightActiveLineGutter,
  keymap,
  lineNumbers,
} from '@codemirror/view';
import { defaultKeymap, history, historyKeymap } from '@codemirror/commands';
import { syntaxHighlighting } from '@codemirror/language';
import { quintoraHighlight, quintoraLanguage } from './quintora_language.js';
import { marks } from './decorations.js';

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
        history(),
        quintoraLanguage,
        syntaxHighlighting(quintoraHighlight),
        marks,
        keymap.of([
          { key: 'Mod-Enter', run: () => (on.playFromCursor(), true) },
          { key: 'Escape', run: () => (on.stop(), true) },
          ...defaultKeymap,
          ...historyKeymap,
        ]),
        EditorView.updateListener.of((update) => on.update(update)),
        EditorView.contentAttributes.of({ 'aria-label': 'Score' }),
      ],
    }),
  });
}
