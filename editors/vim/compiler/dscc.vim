" Vim compiler file for dscc, the description file compiler.
" Messages read "file(line): error N: text" and "file(line): warning N: text";
" the duplicate-conditions warning has no line, and the 51st error ends the
" run with a "fatal error" line. Everything else (banner, progress dots,
" the table-space report) is dropped.

if exists("current_compiler")
  finish
endif
let current_compiler = "dscc"

if exists(":CompilerSet") != 2
  command -nargs=* CompilerSet setlocal <args>
endif

let s:cpo_save = &cpo
set cpo&vim

CompilerSet makeprg=dscc\ %:S
CompilerSet errorformat=%f(%l):\ %trror\ %n:\ %m,
                       \%f(%l):\ %tarning\ %n:\ %m,
                       \%f(%l):\ fatal\ error:\ %m,
                       \%f(%l):\ lint:\ %m,
                       \%f:\ %tarning\ %n:\ %m,
                       \%-G%.%#

let &cpo = s:cpo_save
unlet s:cpo_save
