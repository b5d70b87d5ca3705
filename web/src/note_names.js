// The notes' names behind their tokens (the language server's inlay hints),
// shown while the Note names button is pressed: for the text in view, from
// the engine's analysis of the text as it is (a score with a fault has none).
import { StateEffect, StateField } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, WidgetType } from '@codemirror/view';
import { noteLabels } from './quintora.js';
import { bytePositions, bytesOf } from './positions.js';

// Whether the names are shown.
export const showNoteNames = StateEffect.define();
// The names of the text in view: [{ at, name }] in editor positions.
const setNames = StateEffect.define();

class NameWidget extends WidgetType {
  constructor(name) {
    super();
    this.name = name;
  }
  eq(other) {
    return other.name === this.name;
  }
  toDOM() {
    const span = document.createElement('span');
    span.className = 'cm-note-name';
    span.textContent = this.name;
    return span;
  }
}

const namesField = StateField.define({
  create: () => ({ on: false, marks: Decoration.none }),
  update(value, tr) {
    let { on, marks } = value;
    marks = marks.map(tr.changes);
    for (const effect of tr.effects) {
      if (effect.is(showNoteNames)) {
        on = effect.value;
        if (!on) marks = Decoration.none;
      } else if (effect.is(setNames) && on) {
        const widgets = effect.value.map(({ at, name }) =>
          Decoration.widget({ widget: new NameWidget(name), side: 1 }).range(at),
        );
        marks = Decoration.set(widgets, true);
      }
    }
    return { on, marks };
  },
  provide: (field) => EditorView.decorations.from(field, (value) => value.marks),
});

// Asks the engine for the names in view after every change of the text, the
// view or the switch; an answer for a text or view that has changed since
// is dropped.
const namesFetcher = ViewPlugin.fromClass(
  class {
    constructor(view) {
      this.serial = 0;
      this.fetch(view);
    }
    update(update) {
      const switched = update.transactions.some((tr) => tr.effects.some((e) => e.is(showNoteNames)));
      if (update.docChanged || update.viewportChanged || switched) this.fetch(update.view);
    }
    async fetch(view) {
      const serial = ++this.serial;
      if (!view.state.field(namesField).on) return;
      const text = view.state.doc.toString();
      const { from, to } = view.viewport;
      const bytes = bytesOf(text);
      const before = (pos) => bytesOf(text.slice(0, pos)).length;
      const labels = await noteLabels(bytes, before(from), before(to));
      if (serial !== this.serial || view.state.doc.toString() !== text) return;
      const position = bytePositions(text);
      const names = labels.map(({ at, name }) => ({ at: position(at), name })).sort((a, b) => a.at - b.at);
      view.dispatch({ effects: setNames.of(names) });
    }
  },
);

export const noteNames = [namesField, namesFetcher];

// The Note names button (`button`, with aria-pressed) switches the names of
// `view` on and off.
export function wireNoteNames(view, button) {
  button.addEventListener('click', () => {
    const on = !view.state.field(namesField).on;
    button.setAttribute('aria-pressed', String(on));
    view.dispatch({ effects: showNoteNames.of(on) });
  });
}
