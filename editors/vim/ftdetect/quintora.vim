" Quintora scores: *.qnt
autocmd BufRead,BufNewFile *.qnt setfiletype quintora
