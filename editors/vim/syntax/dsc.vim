" Vim syntax file
" Language:   description files of dscc, the disassembler compiler (*.dsc)
"
" The FORMAT, DEF and EQU sections are regions of their own, so that their
" attribute, value and type words are coloured there only; everything
" behind the START header (the tables) is matched at the top level.

if exists("b:current_syntax")
  finish
endif

let s:cpo_save = &cpo
set cpo&vim

" Keywords, attribute and value words match in any case.
syn case ignore

" Comments run from /* to the first */, over any number of lines.
syn keyword dscTodo       contained TODO FIXME XXX NOTE
syn region  dscComment    start=+/\*+ end=+\*/+ contains=dscTodo,@Spell

" A backslash at the end of a line continues a table line.
syn match   dscContinuation /\\\s*$/

" Section headers: %% and a section keyword, or the name of a table.
syn keyword dscSectionKeyword contained START FORMAT DEF EQU
syn match   dscHeader     /^\s*%%\s*\h\w*/ contains=dscSectionKeyword

" Strings, their escapes and print formats; character constants.
syn match   dscEscape     contained /\\./
syn match   dscPrintFormat contained /%\%(%\|\d\{1,2}[bcdox]\|[bcdox]\|<\h\w*>\%(\.\d\{1,2}\)\=s\)/
syn region  dscString     start=/"/ skip=/\\./ end=/"/ end=/$/ contains=dscEscape,dscPrintFormat
syn match   dscChar       /'\\\=.'/

" Numbers: decimal, and hexadecimal, octal and binary with a prefix.
syn match   dscNumber     /\<\d\+\>/
syn match   dscNumber     /\<0x\x\+\>/
syn match   dscNumber     /\<0o\o\+\>/
syn match   dscNumber     /\<0b[01]\+\>/

" Bit patterns: a prefix and digits with '.' (bits not tested), '_'
" (separator), <d>n (repeated digit) or [ ] (a local variable).
syn match   dscLocalBracket contained /[\[\]]/
syn match   dscBitPattern /\<0[box][0-9a-f._<>\[\]]*[._<>\[\]][0-9a-f._<>\[\]]*/ contains=dscLocalBracket

" FORMAT section: entry keywords, value words and attribute words. The
" attribute words are those followed by '='; they are defined after the value
" words so that "timing =" is an attribute and "= timing" a value.
syn match   dscFormatKeyword contained /^\s*\<\%(TAB\|HEAD\|PODS\|CLOCK\|LABEL\|CLOCKSEQ\|LOGO\|BLOCKSIZE\|SYMBOLIC\)\>\ze\s*:/
syn match   dscValue      contained /\<\%(rising\|falling\|any\|positive\|negative\|trigger\|dataandtrigger\)\>/
syn match   dscValue      contained /\<\%(yes\|no\|state\|timing\|stateandtiming\|high\|low\)\>/
syn match   dscValue      contained /\<\%(bin\|oct\|dec\|hex\|ascii\|little\|little_endian\|big\|big_endian\)\>/
syn match   dscValue      contained /\<\%(ttl\|ecl\|var\|MIN\|MINIMUM\|MAX\|MAXIMUM\|TOTAL\|UNIQ\|UNIQUE\)\>/
syn match   dscAttribute  contained /\<\%(name\|channel\|channels\|edge\|polarity\|timing\|required\|display\)\>\ze\s*=/
syn match   dscAttribute  contained /\<\%(qualifier\|mergeclock\|levels\|delays\|clocks\|radix\|type\|parts\)\>\ze\s*=/
syn match   dscAttribute  contained /\<\%(symbolic\|symbol\|symbolviewsize\|threshold\)\>\ze\s*=/
syn keyword dscNone       none
syn region  dscFormatSection matchgroup=dscHeader start=/^\s*%%\s*FORMAT\>/ end=/^\s*%%/me=s-1
      \ contains=dscComment,dscFormatKeyword,dscAttribute,dscValue,dscNone,dscString,dscNumber,dscBitPattern

" DEF section: variable types and defines. #define is written in lower or
" upper case only.
syn keyword dscType       contained int char long unsigned static
syn case match
syn match   dscDefine     contained /^\s*#\s*\%(define\|DEFINE\)\>/
syn match   dscTableKind  contained /^\s*\%(LT\|IT\|VT\)\ze\s*:/
syn case ignore
syn region  dscDefSection matchgroup=dscHeader start=/^\s*%%\s*DEF\>/ end=/^\s*%%/me=s-1
      \ contains=dscComment,dscType,dscDefine,dscNumber,dscChar

" EQU section: table declarations (LT, IT, VT in upper case) and label lines.
syn region  dscEquSection matchgroup=dscHeader start=/^\s*%%\s*EQU\>/ end=/^\s*%%/me=s-1
      \ contains=dscComment,dscTableKind

" Tables: condition groups in parentheses and command chains between '!'.
syn keyword dscPredefined TELL TELLPART
syn match   dscLocalVar   /\$\d/
syn match   dscRelation   contained /[<>!=]=\|[<>=]/
syn region  dscCondition  matchgroup=dscParen start=/(/ end=/)/
      \ contains=dscComment,dscBitPattern,dscNumber,dscChar,dscPredefined,dscRelation,dscContinuation

syn keyword dscCommand    contained NEXT PREV NEXTPART PREVPART GOTO GOTOPART SKIP ERROR
syn keyword dscCommand    contained UNPUT UNGET PROG UNUSED MR MW IOR IOW
syn case match
syn match   dscCommand    contained /\<W\ze\[/
syn case ignore
syn match   dscOperator   contained /<<\|>>\|[-+*\/%&|=;]/
syn region  dscBlock      contained matchgroup=dscBrace start=/{/ end=/}/ end=/\\\@<!$/
      \ contains=dscComment,dscNumber,dscChar,dscLocalVar,dscPredefined,dscOperator,dscContinuation
syn region  dscChain      matchgroup=dscChainMark start=/!=\@!/ end=/!/ end=/\\\@<!$/
      \ contains=dscComment,dscCommand,dscString,dscBlock,dscLocalVar,dscNumber,dscContinuation

syn sync fromstart

hi def link dscTodo           Todo
hi def link dscComment        Comment
hi def link dscContinuation   Special
hi def link dscSectionKeyword PreProc
hi def link dscHeader         PreProc
hi def link dscEscape         SpecialChar
hi def link dscPrintFormat    SpecialChar
hi def link dscString         String
hi def link dscChar           Character
hi def link dscNumber         Number
hi def link dscLocalBracket   Special
hi def link dscBitPattern     Constant
hi def link dscFormatKeyword  Statement
hi def link dscAttribute      Type
hi def link dscValue          Constant
hi def link dscNone           Constant
hi def link dscType           Type
hi def link dscDefine         PreProc
hi def link dscTableKind      Statement
hi def link dscPredefined     Identifier
hi def link dscLocalVar       Identifier
hi def link dscRelation       Operator
hi def link dscParen          Delimiter
hi def link dscCommand        Keyword
hi def link dscOperator       Operator
hi def link dscBrace          Delimiter
hi def link dscChainMark      Delimiter

let b:current_syntax = "dsc"

let &cpo = s:cpo_save
unlet s:cpo_save
