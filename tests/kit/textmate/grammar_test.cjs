// Feeds scores through the TextMate grammar with the engine that VS Code uses
// and checks the scopes it gives.
//   node grammar_test.cjs GRAMMAR NODE_MODULES EXAMPLES_DIR
// Checks that notes, accidentals, durations, commands and comments get their
// scopes (including the places where one character means two things, such as
// "A" as a note and as a waveform letter), and that no example score, all of
// which compile, shows a character as invalid.
'use strict';

const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');

const [grammarPath, modules, examplesDir] = process.argv.slice(2);
const vsctm = require(path.join(modules, 'vscode-textmate'));
const oniguruma = require(path.join(modules, 'vscode-oniguruma'));

async function loadGrammar() {
    const wasm = fs.readFileSync(path.join(modules, 'vscode-oniguruma', 'release', 'onig.wasm'));
    await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.length));
    const registry = new vsctm.Registry({
        onigLib: Promise.resolve({
            createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
            createOnigString: (text) => new oniguruma.OnigString(text),
        }),
        loadGrammar: async (scopeName) =>
            scopeName === 'source.quintora'
                ? vsctm.parseRawGrammar(fs.readFileSync(grammarPath, 'utf8'), grammarPath)
                : null,
    });
    return registry.loadGrammar('source.quintora');
}

// The scopes of every character of every line: result[line][column] is the
// scope list, outermost first.
function tokenize(grammar, text) {
    let stack = vsctm.INITIAL;
    return text.split('\n').map((line) => {
        const result = grammar.tokenizeLine(line, stack);
        stack = result.ruleStack;
        const scopes = new Array(line.length);
        for (const token of result.tokens) {
            for (let i = token.startIndex; i < Math.min(token.endIndex, line.length); ++i) {
                scopes[i] = token.scopes;
            }
        }
        return scopes;
    });
}

// One line of a score, and for characters in it the innermost scope they must
// get. `at` finds the character: the first occurrence of `find` (after `after`
// occurrences of it), plus `offset`.
const cases = [
    {
        line: '/ a comment with notes 0 1 2 and commands V2 M',
        checks: [
            { find: '/', scope: 'punctuation.definition.comment.quintora' },
            { find: '0', scope: 'comment.line.slash.quintora' },
            { find: 'V2', scope: 'comment.line.slash.quintora' },
        ],
    },
    {
        line: "Q 0 3# 5&' +G -7, 2%; 4## 6&& 1\" $ $'",
        checks: [
            { find: 'Q', scope: 'storage.type.duration.quintora' },
            { find: '0', scope: 'constant.other.note.quintora' },
            { find: '3#', scope: 'constant.other.note.quintora' },
            { find: '3#', offset: 1, scope: 'keyword.operator.accidental.quintora' },
            { find: '5&', offset: 1, scope: 'keyword.operator.accidental.quintora' },
            { find: "&'", offset: 1, scope: 'keyword.operator.articulation.quintora' },
            { find: '+G', scope: 'keyword.operator.direction.quintora' },
            { find: '+G', offset: 1, scope: 'constant.other.note.quintora' },
            { find: '-7', scope: 'keyword.operator.direction.quintora' },
            { find: '-7,', offset: 2, scope: 'keyword.operator.articulation.quintora' },
            { find: '2%;', offset: 1, scope: 'keyword.operator.accidental.quintora' },
            { find: '2%;', offset: 2, scope: 'keyword.operator.articulation.quintora' },
            { find: '4##', offset: 2, scope: 'keyword.operator.accidental.quintora' },
            { find: '6&&', offset: 2, scope: 'keyword.operator.accidental.quintora' },
            { find: '1"', offset: 1, scope: 'keyword.operator.articulation.quintora' },
            { find: '$', scope: 'constant.language.rest.quintora' },
            { find: "$'", offset: 1, scope: 'keyword.operator.articulation.quintora' },
        ],
    },
    {
        // Letters A to G are notes (degrees 10 to 16) unless a command takes them.
        line: 'I A B C D E F G H: 0 W:. 1 S.. 2 T 3 X 4',
        checks: [
            { find: 'I', scope: 'storage.type.duration.quintora' },
            { find: 'A', scope: 'constant.other.note.quintora' },
            { find: 'E', scope: 'constant.other.note.quintora' },
            { find: 'G', scope: 'constant.other.note.quintora' },
            { find: 'H:', scope: 'storage.type.duration.quintora' },
            { find: 'H:', offset: 1, scope: 'storage.modifier.duration.triplet.quintora' },
            { find: 'W:.', offset: 1, scope: 'storage.modifier.duration.triplet.quintora' },
            { find: 'W:.', offset: 2, scope: 'storage.modifier.duration.dot.quintora' },
            { find: 'S..', scope: 'storage.type.duration.quintora' },
            { find: 'S..', offset: 2, scope: 'storage.modifier.duration.dot.quintora' },
            { find: 'T', scope: 'storage.type.duration.quintora' },
            { find: 'X', scope: 'storage.type.duration.quintora' },
        ],
    },
    {
        line: 'K3# K2& V2 U+7 U-2 UE =C0 NI YB Z9 O1 <2 >0 L3 * @ _ (0 1)3',
        checks: [
            { find: 'K3#', scope: 'keyword.control.key-signature.quintora' },
            { find: 'K3#', offset: 1, scope: 'constant.numeric.key-count.quintora' },
            { find: 'K3#', offset: 2, scope: 'keyword.operator.accidental.key.quintora' },
            { find: 'K2&', offset: 2, scope: 'keyword.operator.accidental.key.quintora' },
            { find: 'V2', scope: 'keyword.control.voice.quintora' },
            { find: 'V2', offset: 1, scope: 'constant.numeric.voice.quintora' },
            { find: 'U+7', scope: 'keyword.control.voice-transpose.quintora' },
            { find: 'U+7', offset: 1, scope: 'keyword.operator.sign.quintora' },
            { find: 'U+7', offset: 2, scope: 'constant.numeric.hex.quintora' },
            { find: 'UE', offset: 1, scope: 'constant.numeric.hex.quintora' },
            { find: '=C0', scope: 'keyword.control.tempo.quintora' },
            { find: '=C0', offset: 1, scope: 'constant.numeric.hex.quintora' },
            { find: 'NI', scope: 'keyword.control.tempo-unit.quintora' },
            { find: 'NI', offset: 1, scope: 'constant.language.note-value.quintora' },
            { find: 'YB', scope: 'keyword.control.waveform.quintora' },
            { find: 'YB', offset: 1, scope: 'entity.name.type.waveform.quintora' },
            { find: 'Z9', scope: 'keyword.control.layout.quintora' },
            { find: 'O1', scope: 'keyword.control.options.quintora' },
            { find: '<2', scope: 'keyword.control.transpose.quintora' },
            { find: '>0', scope: 'keyword.control.transpose.quintora' },
            { find: 'L3', scope: 'keyword.other.ignored.quintora' },
            { find: '*', scope: 'keyword.operator.note-mode.up.quintora' },
            { find: '@', scope: 'keyword.operator.note-mode.down.quintora' },
            { find: '_', scope: 'keyword.operator.note-mode.fixed.quintora' },
            { find: '(', scope: 'keyword.control.repeat.begin.quintora' },
            { find: '(0', offset: 1, scope: 'constant.other.note.quintora' },
            { find: ')3', scope: 'keyword.control.repeat.end.quintora' },
            { find: ')3', offset: 1, scope: 'constant.numeric.repeat-count.quintora' },
        ],
    },
    {
        line: 'JAS48F8F200F JER0001B4008 JCT5 P01 R01 P / done',
        checks: [
            { find: 'JAS', scope: 'keyword.control.wave-definition.quintora' },
            { find: 'JAS', offset: 1, scope: 'entity.name.type.waveform.quintora' },
            { find: 'JAS', offset: 2, scope: 'storage.type.waveform-form.quintora' },
            { find: 'JAS', offset: 3, scope: 'constant.numeric.hex.quintora' },
            { find: 'JAS', offset: 11, scope: 'constant.numeric.hex.quintora' },
            { find: 'JER', offset: 2, scope: 'storage.type.waveform-form.quintora' },
            { find: 'JER', offset: 6, scope: 'constant.numeric.hex.quintora' },
            { find: 'JCT5', offset: 3, scope: 'constant.numeric.hex.quintora' },
            { find: 'P01', scope: 'keyword.control.part.quintora' },
            { find: 'P01', offset: 1, scope: 'constant.numeric.part-id.quintora' },
            { find: 'R01', scope: 'keyword.control.replay.quintora' },
            { find: 'R01', offset: 2, scope: 'constant.numeric.part-id.quintora' },
            { find: 'P /', scope: 'meta.part.quintora' },
            { find: '/ done', scope: 'punctuation.definition.comment.quintora' },
        ],
    },
    {
        // A bar label runs to the next space, and takes a "/" with it.
        line: 'M M12 0 M4/x 1 M 2',
        checks: [
            { find: 'M', scope: 'keyword.control.bar.quintora' },
            { find: 'M12', scope: 'keyword.control.bar.quintora' },
            { find: 'M12', offset: 1, scope: 'entity.name.label.bar.quintora' },
            { find: 'M12', offset: 2, scope: 'entity.name.label.bar.quintora' },
            { find: '2 0', offset: 2, scope: 'constant.other.note.quintora' },
            { find: 'M4/x', offset: 2, scope: 'entity.name.label.bar.quintora' },
            { find: 'x 1', offset: 2, scope: 'constant.other.note.quintora' },
            { find: 'M 2', offset: 2, scope: 'constant.other.note.quintora' },
        ],
    },
    {
        // What the compiler refuses: lower case, tabs, stray characters.
        line: 'Q 0 x\t? v2',
        checks: [
            { find: 'x', scope: 'invalid.illegal.character.quintora' },
            { find: '\t', scope: 'invalid.illegal.tab.quintora' },
            { find: '?', scope: 'invalid.illegal.character.quintora' },
            { find: 'v', scope: 'invalid.illegal.character.quintora' },
        ],
    },
];

function column(line, check) {
    let at = -1;
    for (let n = 0; n <= (check.after || 0); ++n) {
        at = line.indexOf(check.find, at + 1);
        assert.ok(at >= 0, `"${check.find}" not in "${line}"`);
    }
    return at + (check.offset || 0);
}

async function main() {
    const grammar = await loadGrammar();
    let passed = 0;
    let failed = 0;
    for (const testCase of cases) {
        const [scopes] = tokenize(grammar, testCase.line);
        for (const check of testCase.checks) {
            const at = column(testCase.line, check);
            const got = scopes[at] || [];
            if (got[got.length - 1] === check.scope) {
                ++passed;
            } else {
                ++failed;
                console.log(`FAIL: "${testCase.line}" column ${at} ("${testCase.line[at]}"):` +
                            ` expected ${check.scope}, got ${got.join(' ')}`);
            }
        }
    }

    // Every example compiles, so the grammar must not mark anything in it invalid.
    const examples = fs.readdirSync(examplesDir).filter((f) => f.endsWith('.qnt')).sort();
    assert.ok(examples.length > 0, `no scores in ${examplesDir}`);
    for (const name of examples) {
        const text = fs.readFileSync(path.join(examplesDir, name), 'latin1').replace(/\r\n/g, '\n');
        const lines = text.split('\n');
        let bad = 0;
        tokenize(grammar, text).forEach((scopes, l) => {
            scopes.forEach((list, c) => {
                if (list && list.some((s) => s.startsWith('invalid.'))) {
                    if (bad++ < 3) {
                        console.log(`FAIL: ${name}:${l + 1}:${c + 1}: "${lines[l][c]}" marked invalid`);
                    }
                }
            });
        });
        if (bad === 0) {
            ++passed;
        } else {
            ++failed;
        }
    }
    console.log(`${passed} passed, ${failed} failed`);
    process.exitCode = failed === 0 ? 0 : 1;
}

main().catch((error) => {
    console.error(error);
    process.exitCode = 1;
});
