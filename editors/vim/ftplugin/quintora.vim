" Quintora scores: comments start with "/", and a tab is an error in a score,
" so indent with spaces.
if exists("b:did_ftplugin")
    finish
endif
let b:did_ftplugin = 1

setlocal commentstring=/\ %s
setlocal comments=:/
setlocal expandtab
setlocal formatoptions-=t

let b:undo_ftplugin = "setlocal commentstring< comments< expandtab< formatoptions<"
