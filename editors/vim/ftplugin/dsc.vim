" Settings for description files: C-style comments, and :make runs dscc.
if exists("b:did_ftplugin")
  finish
endif
let b:did_ftplugin = 1

setlocal commentstring=/*\ %s\ */
setlocal comments=s1:/*,mb:*,ex:*/
compiler dscc

let b:undo_ftplugin = "setlocal commentstring< comments< makeprg< errorformat<"
