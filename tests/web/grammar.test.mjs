// The page's highlighting stays in step with the editors' grammars: on every
// example and on the lines where one character means two things, each
// character gets the token that its TextMate scope stands for, and the one
// that its Vim syntax group stands for.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import { createRequire } from 'node:module';
import path from 'node:path';
import { test } from 'node:test';
import { lineTokens } from '../../web/src/quintora_language.js';
import { exampleFiles, root } from './support.mjs';

const requireFromWeb = createRequire(path.join(root, 'web', 'package.json'));
const vsctm = requireFromWeb('vscode-textmate');
const oniguruma = requireFromWeb('vscode-oniguruma');

const grammarPath = path.join(root, 'editors', 'textmate', 'quintora.tmLanguage.json');

async function loadGrammar() {
  const wasm = fs.readFileSync(requireFromWeb.resolve('vscode-oniguruma/release/onig.wasm'));
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.length));
  const registry = new vsctm.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (text) => new oniguruma.OnigString(text),
    }),
    loadGrammar: async () => vsctm.parseRawGrammar(fs.readFileSync(grammarPath, 'utf8'), grammarPath),
  });
  return registry.loadGrammar('source.quintora');
}

// The page's token for a TextMate scope (the innermost one); first match wins.
const scopeTokens = [
  [/^(comment|punctuation\.definition\.comment)\./, 'comment'],
  [/^keyword\.control\.bar\./, 'bar'],
  [/^entity\.name\.label\.bar\./, 'label'],
  [/^keyword\.operator\.accidental\./, 'accidental'],
  [/^keyword\.operator\.(sign|direction)\./, 'sign'],
  [/^keyword\.operator\.articulation\./, 'articulation'],
  [/^keyword\.operator\.note-mode\./, 'mode'],
  [/^(keyword\.control|keyword\.other\.ignored|meta\.part)\./, 'command'],
  [/^constant\.numeric\./, 'number'],
  [/^constant\.language\.note-value\./, 'duration'],
  [/^(entity\.name\.type\.waveform|storage\.type\.waveform-form)\./, 'wave'],
  [/^(storage\.type|storage\.modifier)\.duration/, 'duration'],
  [/^constant\.language\.rest\./, 'rest'],
  [/^constant\.other\.note\./, 'note'],
  [/^invalid\./, 'invalid'],
];

function tokenOfScopes(scopes) {
  const inner = scopes[scopes.length - 1];
  if (scopes.length === 1) return null; // only the source scope: white space
  for (const [pattern, token] of scopeTokens) {
    if (pattern.test(inner)) return token;
  }
  throw new Error(`no token for the scope ${inner}`);
}

function textMateTokens(grammar, text) {
  let stack = vsctm.INITIAL;
  return text.split('\n').map((line) => {
    const result = grammar.tokenizeLine(line, stack);
    stack = result.ruleStack;
    const out = new Array(line.length).fill(null);
    for (const token of result.tokens) {
      for (let i = token.startIndex; i < Math.min(token.endIndex, line.length); i += 1) {
        out[i] = tokenOfScopes(token.scopes);
      }
    }
    return out;
  });
}

const lines = [
  '/ a comment with notes 0 1 2 and commands V2 M',
  "Q 0 3# 5&' +G -7, 2%; 4## 6&& 1\" $ $'",
  'I A B C D E F G H: 0 W:. 1 S.. 2 T 3 X 4',
  'K3# K2& V2 U+7 U-2 UE =C0 NI YB Z9 O1 <2 >0 L3 * @ _ (0 1)3',
  'JAS48F8F200F JER0001B4008 JCT5 P01 R01 P / done',
  'M M12 0 M4/x 1 M 2',
  'Q 0 x\t? v2',
  'V6 V0 K8# =G0 NW YF ZA P0 R R0 )G J JAX U+ < > P',
  'Q 0 \r 2 M',
];

test('the page highlights as the TextMate grammar does', async () => {
  const grammar = await loadGrammar();
  const texts = [['lines', lines.join('\n')]];
  for (const file of exampleFiles()) {
    texts.push([path.basename(file), fs.readFileSync(file, 'latin1')]);
  }
  for (const [name, text] of texts) {
    const expected = textMateTokens(grammar, text);
    text.split('\n').forEach((line, n) => {
      assert.deepEqual(lineTokens(line), expected[n], `${name} line ${n + 1}: ${JSON.stringify(line)}`);
    });
  }
});

// The page's token for a Vim syntax group.
const groupTokens = {
  '': null,
  qntError: 'invalid',
  qntNote: 'note',
  qntAccidental: 'accidental',
  qntArticulation: 'articulation',
  qntRest: 'rest',
  qntDuration: 'duration',
  qntDurationMark: 'duration',
  qntNoteValue: 'duration',
  qntMode: 'mode',
  qntBar: 'bar',
  qntBarLabel: 'label',
  qntCommand: 'command',
  qntPart: 'command',
  qntRepeat: 'command',
  qntSign: 'sign',
  qntDigit: 'number',
  qntByte: 'number',
  qntKey: 'number',
  qntWaveDigits: 'number',
  qntPartId: 'number',
  qntWave: 'wave',
  qntDefinedWave: 'wave',
  qntWaveForm: 'wave',
  qntComment: 'comment',
  qntTodo: 'comment',
};

// The groups Vim gives every character of each file, line by line.
function vimGroups(files) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quintora-vim-'));
  const out = path.join(work, 'groups.txt');
  const script = path.join(work, 'dump.vim');
  fs.writeFileSync(
    script,
    [
      'set nocompatible',
      `let &runtimepath = '${path.join(root, 'editors', 'vim')},' . &runtimepath`,
      'filetype plugin on',
      'syntax on',
      'let out = []',
      `for file in ${JSON.stringify(files).replace(/"/g, "'")}`,
      "    execute 'edit ' . fnameescape(file)",
      "    for l in range(1, line('$'))",
      '        let names = []',
      '        for c in range(1, len(getline(l)))',
      "            call add(names, synIDattr(synID(l, c, 1), 'name'))",
      '        endfor',
      "        call add(out, join(names, ','))",
      '    endfor',
      "    call add(out, '=')",
      'endfor',
      `call writefile(out, '${out}')`,
      'qall!',
    ].join('\n'),
  );
  spawnSync('vim', ['-u', 'NONE', '-i', 'NONE', '-N', '-es', '-S', script], { stdio: 'ignore' });
  const lines = fs.readFileSync(out, 'utf8').split('\n');
  fs.rmSync(work, { recursive: true, force: true });
  const result = [[]];
  for (const line of lines.slice(0, -1)) {
    if (line === '=') result.push([]);
    else result[result.length - 1].push(line === '' ? [] : line.split(','));
  }
  return result.slice(0, files.length);
}

// Vim draws a note's sign as part of the note, and a key signature's sign as
// part of its count: the page's picture in Vim's terms.
function inVimTerms(tokens, line) {
  return tokens.map((token, i) => {
    if (token === 'sign' && tokens[i + 1] === 'note') return 'note';
    if (token === 'accidental' && tokens[i - 1] === 'number' && line[i - 2] === 'K') return 'number';
    return token;
  });
}

test('the page highlights as the Vim syntax does', () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quintora-lines-'));
  const sample = path.join(work, 'lines.qnt');
  fs.writeFileSync(sample, lines.join('\n'));
  const files = [sample, ...exampleFiles()];
  const groups = vimGroups(files);
  const texts = files.map((file) => fs.readFileSync(file, 'latin1'));
  fs.rmSync(work, { recursive: true, force: true });
  files.forEach((file, f) => {
    const text = texts[f].split('\n');
    if (text[text.length - 1] === '') text.pop();
    assert.equal(groups[f].length, text.length, `${path.basename(file)}: Vim read every line`);
    text.forEach((line, n) => {
      const expected = Array.from(line, (_, i) => groupTokens[groups[f][n][i] ?? '']);
      assert.deepEqual(
        inVimTerms(lineTokens(line), line),
        expected,
        `${path.basename(file)} line ${n + 1}: ${JSON.stringify(line)}`,
      );
    });
  });
});
