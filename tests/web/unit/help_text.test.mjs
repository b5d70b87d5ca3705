// The editor's help as text, under node: a hover's markdown in runs, a
// finding's code and message as the language server words them, the fault's
// hint, where a completion starts, the snippet's form, and the keys that
// open the help.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  completionStart,
  editorSnippet,
  errorHint,
  findingCode,
  findingMessage,
  lineCounter,
  markdownParts,
  opensHelp,
  pageKeys,
  warningsOf,
} from '../../../web/src/help_text.js';

test('a hover\'s markdown reads as paragraphs of plain, bold and code runs', () => {
  const cases = [
    ['', []],
    ['plain', [[{ kind: 'text', text: 'plain' }]]],
    [
      '**E♭4**, semitone 40\n\nquarter; measure 1 (bar label `1`)',
      [
        [
          { kind: 'strong', text: 'E♭4' },
          { kind: 'text', text: ', semitone 40' },
        ],
        [
          { kind: 'text', text: 'quarter; measure 1 (bar label ' },
          { kind: 'code', text: '1' },
          { kind: 'text', text: ')' },
        ],
      ],
    ],
    // Three line breaks are one paragraph break; an unpaired mark stays.
    ['a\n\n\nb `c', [[{ kind: 'text', text: 'a' }], [{ kind: 'text', text: 'b `c' }]]],
    ['**R01** replays', [[{ kind: 'strong', text: 'R01' }, { kind: 'text', text: ' replays' }]]],
  ];
  for (const [markdown, parts] of cases) assert.deepEqual(markdownParts(markdown), parts, markdown);
});

const warning = { severity: 'warning', code: 3, message: 'no length letter', hint: 'V2 Q -7' };
const error = { severity: 'error', code: 2, message: 'expected a digit', hint: '' };

test('a finding is worded as the language server publishes it', () => {
  assert.equal(findingCode(warning), 'W3');
  assert.equal(findingCode(error), '2');
  assert.equal(findingMessage(warning), 'no length letter; V2 Q -7');
  assert.equal(findingMessage(error), 'expected a digit');
  assert.deepEqual(warningsOf([error, warning]), [warning]);
  assert.equal(errorHint([warning, { ...error, hint: 'voices are V1 to V5' }]), 'voices are V1 to V5');
  assert.equal(errorHint([warning]), '');
});

test('a completion replaces the character just typed, and nothing after a space or line break', () => {
  const cases = [
    ['', 0, 0],
    ['V', 1, 0],
    ['Q 0 K', 5, 4],
    ['Q 0 ', 4, 4],
    ['Q 0\n', 4, 4],
    ['Q 0 2', 3, 2],
  ];
  for (const [text, pos, from] of cases) assert.equal(completionStart(text, pos), from, `${text}@${pos}`);
});

test('the measure\'s snippet takes the editor\'s field marks, and lines count from 1', () => {
  assert.equal(editorSnippet('Q $1 V2 Q $2 M'), 'Q ${1} V2 Q ${2} M');
  assert.equal(editorSnippet('no fields'), 'no fields');
  assert.equal(lineCounter('a\nb\nc')(0), 1);
  assert.equal(lineCounter('a\nb\nc')(2), 2);
  assert.equal(lineCounter('a\nb\nc')(4), 3);
  assert.equal(lineCounter('a\n')(1), 1);
});

test('F1 opens the help anywhere, ? only where no text is typed', () => {
  const key = (k, more = {}) => ({ key: k, ctrlKey: false, altKey: false, metaKey: false, ...more });
  const cases = [
    [key('?'), false, true],
    [key('?'), true, false],
    [key('F1'), true, true],
    [key('F1'), false, true],
    [key('?', { ctrlKey: true }), false, false],
    [key('/'), false, false],
  ];
  for (const [event, inText, opens] of cases) assert.equal(opensHelp(event, inText), opens, `${event.key} ${inText}`);
  // Every key the help names says what it does.
  for (const [keys, what] of pageKeys) assert.ok(keys !== '' && what !== '');
  assert.ok(pageKeys.some(([keys]) => keys.startsWith('Ctrl+Space')));
});
