" Vim syntax file
" Language:   Quintora score (*.qnt)
" Maintainer: the Quintora developers
"
" The language is upper case only: notes are degrees 0-9, A-G with optional
" sign, accidentals and articulation; commands are single characters with
" their hex arguments written directly behind them. Whatever matches none of
" the items below is shown as an error, as the compiler would reject it.

if exists("b:current_syntax")
    finish
endif

syn case match

" Defined first, so that every later item wins where it matches too.
syn match qntError /[^ \r]/
syn match qntError /\t/

" Notes and rests.
syn match qntNote /[+-]\=[0-9A-G]/ nextgroup=qntAccidental,qntArticulation
syn match qntAccidental /[#&%]\{1,2}/ contained nextgroup=qntArticulation
syn match qntArticulation /['",;]/ contained
syn match qntRest /\$/ nextgroup=qntArticulation

" Lengths: W H Q I S T X, then ":" for a triplet and dots.
syn match qntDuration /[WHQISTX]/ nextgroup=qntDurationMark
syn match qntDurationMark /:\=\.*/ contained

" Note modes: up, down, fixed pitches.
syn match qntMode /[*@_]/

" Bar lines with their labels.
syn match qntBar /M/ nextgroup=qntBarLabel
syn match qntBarLabel /[^ \t\r]\+/ contained

" Commands with one hex digit.
syn match qntCommand /[<>LO]\ze[0-9A-F]/ nextgroup=qntDigit
syn match qntCommand /V\ze[1-5]/ nextgroup=qntDigit
syn match qntCommand /Z\ze[0-9]/ nextgroup=qntDigit
syn match qntCommand /U\ze[+-]\=[0-9A-F]/ nextgroup=qntSign,qntDigit
syn match qntSign /[+-]/ contained nextgroup=qntDigit
syn match qntDigit /[0-9A-F]/ contained

" Commands with two hex digits.
syn match qntCommand /=\ze[0-9A-F]\{2}/ nextgroup=qntByte
syn match qntByte /[0-9A-F]\{2}/ contained

" Key signature: count and sign.
syn match qntCommand /K\ze[0-7][#&]/ nextgroup=qntKey
syn match qntKey /[0-7][#&]/ contained

" Tempo unit.
syn match qntCommand /N\ze[HQIST]/ nextgroup=qntNoteValue
syn match qntNoteValue /[HQIST]/ contained

" Waveforms: choice and definition.
syn match qntCommand /Y\ze[A-E]/ nextgroup=qntWave
syn match qntCommand /J\ze[A-E][RST]/ nextgroup=qntDefinedWave
syn match qntWave /[A-E]/ contained
syn match qntDefinedWave /[A-E]/ contained nextgroup=qntWaveForm
syn match qntWaveForm /[RS]/ contained nextgroup=qntWaveDigits
syn match qntWaveForm /T/ contained nextgroup=qntDigit
syn match qntWaveDigits /[0-9A-F]\{9}/ contained

" Parts: P with an id or followed by a space (anonymous), R with an id.
syn match qntPart /P\ze[0-9A-F]\{2}/ nextgroup=qntPartId
syn match qntPart /P\ze\s/
syn match qntPart /P$/
syn match qntPart /R\ze[0-9A-F]\{2}/ nextgroup=qntPartId
syn match qntPartId /[0-9A-F]\{2}/ contained

" Repeats.
syn match qntRepeat /(/
syn match qntRepeat /)\ze[0-9A-F]/ nextgroup=qntDigit

" Comments run from "/" to the end of the line.
syn keyword qntTodo contained TODO FIXME XXX NOTE
syn match qntComment "/.*$" contains=qntTodo

hi def link qntError        Error
hi def link qntNote         Constant
hi def link qntAccidental   Special
hi def link qntArticulation SpecialChar
hi def link qntRest         Constant
hi def link qntDuration     Type
hi def link qntDurationMark Type
hi def link qntMode         Operator
hi def link qntBar          Statement
hi def link qntBarLabel     Label
hi def link qntCommand      Keyword
hi def link qntSign         Operator
hi def link qntDigit        Number
hi def link qntByte         Number
hi def link qntKey          Number
hi def link qntNoteValue    Type
hi def link qntWave         Identifier
hi def link qntDefinedWave  Identifier
hi def link qntWaveForm     Identifier
hi def link qntWaveDigits   Number
hi def link qntPart         Structure
hi def link qntPartId       Number
hi def link qntRepeat       Repeat
hi def link qntTodo         Todo
hi def link qntComment      Comment

let b:current_syntax = "quintora"
