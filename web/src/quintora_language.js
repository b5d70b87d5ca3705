// The score language's highlighting for the editor. The rules are those of
// editors/textmate/quintora.tmLanguage.json, tried in the same order at each
// position, with the same character classes; tests/web/grammar.test.mjs holds
// the page to it and to editors/vim/syntax/quintora.vim.
import { StreamLanguage, HighlightStyle } from '@codemirror/language';
import { tags } from '@lezer/highlight';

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

// The editor's language: tokens per line, no state between lines (no rule of
// the grammar spans a line break).
export const quintoraLanguage = StreamLanguage.define({
  name: 'quintora',
  startState: () => ({ tokens: null, line: null }),
  token(stream, state) {
    if (stream.sol() || state.line !== stream.string) {
      state.line = stream.string;
      state.tokens = lineTokens(stream.string);
    }
    const token = state.tokens[stream.pos];
    stream.next();
    while (!stream.eol() && state.tokens[stream.pos] === token) {
      stream.next();
    }
    return token;
  },
  copyState: (state) => ({ tokens: state.tokens, line: state.line }),
  tokenTable: {
    comment: tags.lineComment,
    bar: tags.controlKeyword,
    label: tags.labelName,
    command: tags.keyword,
    number: tags.number,
    sign: tags.operator,
    wave: tags.typeName,
    duration: tags.unit,
    mode: tags.modifier,
    rest: tags.null,
    note: tags.literal,
    accidental: tags.special(tags.operator),
    articulation: tags.punctuation,
    invalid: tags.invalid,
  },
  languageData: { commentTokens: { line: '/' } },
});

// The colours are the style sheet's (style.css), so that they follow the
// light or dark scheme.
export const quintoraHighlight = HighlightStyle.define([
  { tag: tags.lineComment, color: 'var(--hl-comment)', fontStyle: 'italic' },
  { tag: tags.controlKeyword, color: 'var(--hl-bar)', fontWeight: 'bold' },
  { tag: tags.labelName, color: 'var(--hl-bar)' },
  { tag: tags.keyword, color: 'var(--hl-command)', fontWeight: 'bold' },
  { tag: tags.number, color: 'var(--hl-number)' },
  { tag: tags.operator, color: 'var(--hl-sign)' },
  { tag: tags.typeName, color: 'var(--hl-length)' },
  { tag: tags.unit, color: 'var(--hl-length)', fontWeight: 'bold' },
  { tag: tags.modifier, color: 'var(--hl-sign)', fontWeight: 'bold' },
  { tag: tags.null, color: 'var(--hl-rest)' },
  { tag: tags.literal, color: 'var(--hl-note)' },
  { tag: tags.special(tags.operator), color: 'var(--hl-accidental)' },
  { tag: tags.punctuation, color: 'var(--hl-articulation)' },
  { tag: tags.invalid, color: 'var(--hl-invalid-ink)', backgroundColor: 'var(--hl-invalid)' },
]);
