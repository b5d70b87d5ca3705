// The score language's highlighting for the editor. The rules are those of
// editors/textmate/quintora.tmLanguage.json, tried in the same order at each
// position, with the same character classes; tests/web/grammar.test.mjs holds
// the page to it and to editors/vim/syntax/quintora.vim.
import { EditorState, RangeSetBuilder } from '@codemirror/state';
import { Decoration, ViewPlugin } from '@codemirror/view';

// Each rule: a pattern anchored at the position, and the token of each of its
// groups in order (the groups cover the whole match).
const rules = [
  [/(\/.*)/, ['comment']],
  [/(M)(\S*)/, ['bar', 'label']],
  [/(P)([0-9A-F]{2})/, ['command', 'number']],
  [/(P)(?=\s|$)/, ['command']],
  [/(R)([0-9A-F]{2})/, ['command', 'number']],
  [/(=)([0-9A-F]{2})/, ['command', 'number']],
  [/(N)([HQIST])/, ['command', 'duration']],
  [/(K)([0-7])([#&])/, ['command', 'number', 'accidental']],
  [/(J)([A-E])([RS])([0-9A-F]{9})/, ['command', 'wave', 'wave', 'number']],
  [/(J)([A-E])(T)([0-9A-F])/, ['command', 'wave', 'wave', 'number']],
  [/(Y)([A-E])/, ['command', 'wave']],
  [/(V)([1-5])/, ['command', 'number']],
  [/(U)([+-]?)([0-9A-F])/, ['command', 'sign', 'number']],
  [/([<>])([0-9A-F])/, ['command', 'number']],
  [/(Z)([0-9])/, ['command', 'number']],
  [/(O)([0-9A-F])/, ['command', 'number']],
  [/(L)([0-9A-F])/, ['command', 'number']],
  [/(\()/, ['command']],
  [/(\))([0-9A-F])/, ['command', 'number']],
  [/([*@_])/, ['mode']],
  [/([WHQISTX])(:?)(\.*)/, ['duration', 'duration', 'duration']],
  [/(\$)(['",;]?)/, ['rest', 'articulation']],
  [/([+-]?)([0-9A-G])([#&%]{0,2})(['",;]?)/, ['sign', 'note', 'accidental', 'articulation']],
  [/(\t)/, ['invalid']],
  [/(\S)/, ['invalid']],
].map(([pattern, names]) => [new RegExp(pattern.source, 'y'), names]);

// The token of every character of one line, null for white space: the same
// picture the TextMate grammar gives, for the editor and the tests.
export function lineTokens(line) {
  const out = new Array(line.length).fill(null);
  let pos = 0;
  while (pos < line.length) {
    let matched = false;
    for (const [pattern, names] of rules) {
      pattern.lastIndex = pos;
      const m = pattern.exec(line);
      if (m === null || m[0].length === 0) {
        continue;
      }
      let at = pos;
      for (let g = 1; g < m.length; g += 1) {
        const text = m[g] ?? '';
        out.fill(names[g - 1], at, at + text.length);
        at += text.length;
      }
      pos += m[0].length;
      matched = true;
      break;
    }
    if (!matched) {
      pos += 1; // white space
    }
  }
  return out;
}

// Each token's mark: its class, whose colour and weight are the style
// sheet's (style.css), so that they follow the light or dark scheme.
const tokenMarks = {};
for (const token of ['comment', 'bar', 'label', 'command', 'number', 'sign', 'wave', 'duration', 'mode', 'rest', 'note', 'accidental', 'articulation', 'invalid']) {
  tokenMarks[token] = Decoration.mark({ class: `hl-${token}` });
}

// The marks of the lines in view: no rule of the grammar spans a line
// break, so a line's tokens are its own, and only the lines drawn are read.
function highlightsOf(view) {
  const builder = new RangeSetBuilder();
  const doc = view.state.doc;
  for (const { from, to } of view.visibleRanges) {
    for (let pos = from; pos <= to; ) {
      const line = doc.lineAt(pos);
      const tokens = lineTokens(line.text);
      for (let start = 0; start < tokens.length; ) {
        let end = start + 1;
        while (end < tokens.length && tokens[end] === tokens[start]) end += 1;
        if (tokens[start] !== null) builder.add(line.from + start, line.from + end, tokenMarks[tokens[start]]);
        start = end;
      }
      pos = line.to + 1;
    }
  }
  return builder.finish();
}

// The editor's highlighting, and the comment's sign for the editor's
// comment keys.
export const quintoraLanguage = [
  ViewPlugin.define(
    (view) => ({
      decorations: highlightsOf(view),
      update(update) {
        if (update.docChanged || update.viewportChanged) this.decorations = highlightsOf(update.view);
      },
    }),
    { decorations: (plugin) => plugin.decorations },
  ),
  EditorState.languageData.of(() => [{ commentTokens: { line: '/' } }]),
];
