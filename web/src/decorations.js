// The editor's marks: the fault, with its message at the end of its line, and
// the measure being heard. Each is set by its effect (null takes it away)
// and follows the edits made after it.
import { StateEffect, StateField } from '@codemirror/state';
import { Decoration, EditorView, WidgetType } from '@codemirror/view';
import { errorRange } from './positions.js';
import { errorText } from './status_text.js';

// The engine's error of a check, or null.
export const setError = StateEffect.define();
// { from, to } in the editor, or null.
export const setPlaying = StateEffect.define();

class MessageWidget extends WidgetType {
  constructor(text) {
    super();
    this.text = text;
  }
  eq(other) {
    return other.text === this.text;
  }
  toDOM() {
    const span = document.createElement('span');
    span.className = 'cm-error-message';
    span.textContent = this.text;
    return span;
  }
}

const errorField = StateField.define({
  create: () => Decoration.none,
  update(marks, tr) {
    marks = marks.map(tr.changes);
    for (const effect of tr.effects) {
      if (effect.is(setError)) {
        const error = effect.value;
        if (error === null) {
          marks = Decoration.none;
          continue;
        }
        const { line, from, to } = errorRange(tr.state.doc, error);
        const ranges = [Decoration.line({ class: 'cm-error-line' }).range(line.from)];
        if (to > from) {
          ranges.push(Decoration.mark({ class: 'cm-error-mark' }).range(from, to));
        }
        ranges.push(
          Decoration.widget({ widget: new MessageWidget(errorText(error)), side: 1 }).range(line.to),
        );
        marks = Decoration.set(ranges, true);
      }
    }
    return marks;
  },
  provide: (field) => EditorView.decorations.from(field),
});

const playingField = StateField.define({
  create: () => Decoration.none,
  update(marks, tr) {
    marks = marks.map(tr.changes);
    for (const effect of tr.effects) {
      if (effect.is(setPlaying)) {
        const range = effect.value;
        marks =
          range === null || range.to <= range.from
            ? Decoration.none
            : Decoration.set([
                Decoration.mark({ class: 'cm-playing-measure' }).range(range.from, range.to),
              ]);
      }
    }
    return marks;
  },
  provide: (field) => EditorView.decorations.from(field),
});

// The editor's extensions for both marks.
export const marks = [errorField, playingField];
