" Description files of the dscc disassembler compiler.
autocmd BufNewFile,BufRead *.dsc setfiletype dsc
