// The editor's help, from the engine's analysis (the language server's, the
// one compiler's reading of the text): the warnings marked apart from the
// fault (an underline of their own and a mark in a gutter, the fault's mark
// there too) and listed beside the editor, the hover on notes, commands and
// part references (F2 shows it at the cursor, for the keyboard), and
// completion (Ctrl+Space, editor_later.js) of commands, degrees and a measure of five voices.
// The page's own fault mark stays decorations.js'.
import { Prec, RangeSet, StateEffect, StateField } from '@codemirror/state';
import { Decoration, EditorView, GutterMarker, gutter, hoverTooltip, keymap, showTooltip } from '@codemirror/view';
import { analyze, hoverAt } from './quintora.js';
import { completionSlot, loadLater } from './editor.js';
import { bytePositions, bytesOf } from './positions.js';
import {
  findingCode,
  findingMessage,
  lineCounter,
  markdownParts,
  warningsOf,
} from './help_text.js';

// The findings of the text as it is, in editor positions:
// [{ from, to, severity, code, message, hint }].
export const setFindings = StateEffect.define();

class FindingMarker extends GutterMarker {
  constructor(severity, title) {
    super();
    this.severity = severity;
    this.title = title;
  }
  eq(other) {
    return other.severity === this.severity && other.title === this.title;
  }
  toDOM() {
    const mark = document.createElement('span');
    mark.className = `cm-finding-${this.severity}`;
    mark.textContent = this.severity === 'error' ? '●' : '▲';
    mark.title = this.title;
    return mark;
  }
}

function findingTitle(finding) {
  const what = finding.severity === 'error' ? `error ${finding.code}` : findingCode(finding);
  return `${what}: ${findingMessage(finding)}`;
}

// The warnings' underlines and the gutter's marks (one a line, the fault's
// over a warning's).
function marksOf(doc, findings) {
  const underlines = [];
  const byLine = new Map();
  for (const finding of findings) {
    if (finding.severity === 'warning' && finding.to > finding.from) {
      underlines.push(
        Decoration.mark({ class: 'cm-warning-mark', attributes: { title: findingTitle(finding) } }).range(
          finding.from,
          finding.to,
        ),
      );
    }
    const line = doc.lineAt(Math.min(finding.from, doc.length)).from;
    const kept = byLine.get(line);
    if (kept === undefined || (kept.severity === 'warning' && finding.severity === 'error')) byLine.set(line, finding);
  }
  const gutterMarks = [...byLine.entries()]
    .sort(([a], [b]) => a - b)
    .map(([line, finding]) => new FindingMarker(finding.severity, findingTitle(finding)).range(line));
  return { underlines: Decoration.set(underlines, true), gutter: RangeSet.of(gutterMarks) };
}

const findingsField = StateField.define({
  create: () => ({ underlines: Decoration.none, gutter: RangeSet.empty }),
  update(value, tr) {
    let next = { underlines: value.underlines.map(tr.changes), gutter: value.gutter.map(tr.changes) };
    for (const effect of tr.effects) {
      if (effect.is(setFindings)) next = marksOf(tr.state.doc, effect.value);
    }
    return next;
  },
  provide: (field) => EditorView.decorations.from(field, (value) => value.underlines),
});

const findingsGutter = gutter({
  class: 'cm-findings-gutter',
  markers: (view) => view.state.field(findingsField).gutter,
});

// The UTF-8 offset of editor position `pos` of `text`.
function byteOffset(text, pos) {
  return bytesOf(text.slice(0, pos)).length;
}

// A hover's markdown as elements (no HTML is parsed); `spoken` for the one
// asked for by a key, which a screen reader reads out as it appears.
function hoverDom(markdown, spoken = false) {
  const box = document.createElement('div');
  box.className = 'cm-quintora-hover';
  if (spoken) box.setAttribute('aria-live', 'polite');
  for (const runs of markdownParts(markdown)) {
    const paragraph = document.createElement('p');
    for (const run of runs) {
      if (run.kind === 'text') {
        paragraph.append(run.text);
      } else {
        const element = document.createElement(run.kind === 'strong' ? 'strong' : 'code');
        element.textContent = run.text;
        paragraph.append(element);
      }
    }
    box.append(paragraph);
  }
  return box;
}

const scoreHover = hoverTooltip(async (view, pos, side) => {
  const text = view.state.doc.toString();
  // The character under the pointer: before the position or after it.
  const at = side < 0 && pos > 0 ? pos - 1 : pos;
  const hover = await hoverAt(bytesOf(text), byteOffset(text, at));
  if (hover === null || view.state.doc.toString() !== text) return null;
  const position = bytePositions(text);
  return {
    pos: position(hover.begin),
    end: position(hover.end),
    above: true,
    create: () => ({ dom: hoverDom(hover.markdown) }),
  };
});

// The hover at the cursor, asked for by F2: { pos, end, markdown } or null,
// gone with the next edit or move of the cursor (or Esc).
const setCursorHover = StateEffect.define();

const cursorHoverField = StateField.define({
  create: () => null,
  update(value, tr) {
    if (value !== null && (tr.docChanged || tr.selection)) value = null;
    for (const effect of tr.effects) {
      if (effect.is(setCursorHover)) value = effect.value;
    }
    return value;
  },
  provide: (field) =>
    showTooltip.from(field, (value) =>
      value === null
        ? null
        : { pos: value.pos, end: value.end, above: true, create: () => ({ dom: hoverDom(value.markdown, true) }) },
    ),
});

// The hover of the character after the cursor, else of the one before it.
async function showCursorHover(view) {
  const text = view.state.doc.toString();
  const bytes = bytesOf(text);
  const pos = view.state.selection.main.head;
  let hover = await hoverAt(bytes, byteOffset(text, pos));
  if (hover === null && pos > 0) hover = await hoverAt(bytes, byteOffset(text, pos - 1));
  if (view.state.doc.toString() !== text || view.state.selection.main.head !== pos) return;
  const position = bytePositions(text);
  const value =
    hover === null ? null : { pos: position(hover.begin), end: position(hover.end), markdown: hover.markdown };
  view.dispatch({ effects: setCursorHover.of(value) });
}

const cursorHoverKeys = Prec.high(
  keymap.of([
    { key: 'F2', run: (view) => (showCursorHover(view), true) },
    {
      key: 'Escape',
      run: (view) => {
        if (view.state.field(cursorHoverField) === null) return false;
        view.dispatch({ effects: setCursorHover.of(null) });
        return true;
      },
    },
  ]),
);

// Ctrl+Space (or Alt+` on a Mac) before completion is there: it is loaded,
// then opened. Once it is there, its own keys take these first.
const completionStarter = (view) => {
  loadLater(view).then((module) => module.startCompletion(view));
  return true;
};

// The editor's extensions of the help.
export const scoreHelp = [
  findingsField,
  findingsGutter,
  scoreHover,
  cursorHoverField,
  cursorHoverKeys,
  completionSlot.of([]),
  keymap.of([
    { key: 'Ctrl-Space', run: completionStarter },
    { mac: 'Alt-`', run: completionStarter },
  ]),
];

// The analysis of a text, for the page: its findings (quintora.js analyze).
export function analyzeText(text) {
  return analyze(bytesOf(text));
}

// The most warnings the list beside the editor shows; the rest are marked in
// the editor and its gutter, and the list says how many they are.
export const listedWarnings = 100;

// What each list shows: { key (its items' texts), text, warnings }.
const shownLists = new WeakMap();

// Shows the findings of `text` (the editor's text as it is) in `view` and
// lists its first warnings in `list` (an element of the page, hidden when
// there are none): each a button that selects the warning's text.
export function showFindings(view, list, text, findings) {
  const position = bytePositions(text);
  const placed = findings.map((finding) => ({
    ...finding,
    from: position(finding.begin),
    to: position(finding.end),
  }));
  view.dispatch({ effects: setFindings.of(placed) });
  const warnings = warningsOf(placed);
  const doc = list.ownerDocument;
  const lineOf = lineCounter(text);
  const listed = warnings.slice(0, listedWarnings).map((warning) => ({
    warning,
    label: `line ${lineOf(warning.from)}: ${findingCode(warning)}`,
    message: ` ${findingMessage(warning)}`,
  }));
  const more = warnings.length - listed.length;
  const moreText = more > 0 ? `and ${more.toLocaleString('en')} more warnings, each marked ▲ in the gutter` : null;
  // The items' clicks read the text and the warnings shown last.
  const key = JSON.stringify(listed.map(({ label, message }) => label + message));
  const shown = shownLists.get(list);
  shownLists.set(list, { key, text, warnings: listed.map(({ warning }) => warning) });
  // Typing below the listed warnings leaves them as they read: the items
  // stay, and only the count of the rest is told anew (a list of a hundred
  // remade costs a layout on every key).
  const last = list.lastElementChild;
  if (shown !== undefined && shown.key === key && moreText !== null && last?.className === 'findings-more') {
    if (last.textContent !== moreText) last.textContent = moreText;
    return;
  }
  const items = listed.map(({ label, message }, i) => {
    const item = doc.createElement('li');
    const button = doc.createElement('button');
    button.type = 'button';
    button.textContent = label;
    button.title = 'Select the warning’s text';
    button.addEventListener('click', () => {
      const { text: shownText, warnings: shownWarnings } = shownLists.get(list);
      const warning = shownWarnings[i];
      if (view.state.doc.toString() === shownText) {
        view.dispatch({ selection: { anchor: warning.from, head: warning.to }, scrollIntoView: true });
      }
      view.focus();
    });
    item.append(button, message);
    return item;
  });
  if (moreText !== null) {
    const item = doc.createElement('li');
    item.className = 'findings-more';
    item.textContent = moreText;
    items.push(item);
  }
  list.replaceChildren(...items);
  list.hidden = items.length === 0;
}
