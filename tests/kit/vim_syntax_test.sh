#!/usr/bin/env bash
# Loads the Vim syntax, ftdetect and ftplugin files into a bare Vim, opens a
# sample and every example, and checks the highlight group of characters that
# mean different things in different places; no example, all of which compile,
# may show an error.
#   vim_syntax_test.sh EDITORS_VIM_DIR EXAMPLES_DIR
set -euo pipefail
rtp=$1
examples=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# line, column, expected group (empty: no group)
cat >"$work/sample.qnt" <<'SCORE'
/ a comment 0 1 V2
K3# M1a Q. 0 3# 5&' +G I: A%% $; _ F" *
V2 U+7 =C0 NI YB JAS48F8F200F JER0001B4008 Z9 O1 <2 L3
P01 R01 P (0 1)3 M4/x x	5
SCORE
cat >"$work/expect.txt" <<'EXPECT'
1 1 qntComment
1 13 qntComment
2 1 qntCommand
2 2 qntKey
2 3 qntKey
2 5 qntBar
2 6 qntBarLabel
2 9 qntDuration
2 10 qntDurationMark
2 12 qntNote
2 14 qntNote
2 15 qntAccidental
2 18 qntAccidental
2 19 qntArticulation
2 21 qntNote
2 22 qntNote
2 24 qntDuration
2 25 qntDurationMark
2 27 qntNote
2 28 qntAccidental
2 31 qntRest
2 32 qntArticulation
2 34 qntMode
2 36 qntNote
2 37 qntArticulation
3 1 qntCommand
3 2 qntDigit
3 4 qntCommand
3 5 qntSign
3 8 qntCommand
3 9 qntByte
3 13 qntNoteValue
3 16 qntWave
3 18 qntCommand
3 19 qntDefinedWave
3 20 qntWaveForm
3 21 qntWaveDigits
3 29 qntWaveDigits
3 32 qntDefinedWave
3 33 qntWaveForm
3 45 qntDigit
3 51 qntDigit
3 54 qntDigit
4 1 qntPart
4 2 qntPartId
4 5 qntPart
4 6 qntPartId
4 9 qntPart
4 11 qntRepeat
4 12 qntNote
4 15 qntRepeat
4 16 qntDigit
4 18 qntBar
4 20 qntBarLabel
4 21 qntBarLabel
4 23 qntError
4 24 qntError
4 25 qntNote
EXPECT

cat >"$work/check.vim" <<VIM
set nocompatible
let &runtimepath = '$rtp,' . &runtimepath
filetype plugin on
syntax on
let failures = []
let passed = 0
execute 'edit ' . fnameescape('$work/sample.qnt')
if &filetype !=# 'quintora' || &commentstring !=# '/ %s' || !&expandtab
    call add(failures, 'ftdetect/ftplugin: filetype=' . &filetype . ' commentstring=' . &commentstring)
endif
for line in readfile('$work/expect.txt')
    let [l, c, group] = split(line)
    let got = synIDattr(synID(str2nr(l), str2nr(c), 1), 'name')
    if got ==# group
        let passed += 1
    else
        call add(failures, 'sample ' . l . ':' . c . ' ("' . getline(l)[c - 1] . '"): expected ' . group . ', got ' . got)
    endif
endfor
for file in sort(glob('$examples/*.qnt', 0, 1))
    execute 'edit ' . fnameescape(file)
    let bad = ''
    for l in range(1, line('$'))
        for c in range(1, len(getline(l)))
            if synIDattr(synID(l, c, 1), 'name') ==# 'qntError' && bad ==# ''
                let bad = fnamemodify(file, ':t') . ':' . l . ':' . c . ' ("' . getline(l)[c - 1] . '") shown as an error'
            endif
        endfor
    endfor
    if bad ==# ''
        let passed += 1
    else
        call add(failures, bad)
    endif
endfor
call writefile(map(copy(failures), '"FAIL: " . v:val') + [passed . ' passed, ' . len(failures) . ' failed'], '$work/result.txt')
qall!
VIM
vim -u NONE -i NONE -N -es -S "$work/check.vim" </dev/null || true
if [[ ! -f "$work/result.txt" ]]; then
    echo "FAIL: vim did not run the check"
    exit 1
fi
cat "$work/result.txt"
[[ $(tail -n 1 "$work/result.txt") == *" 0 failed" ]]
