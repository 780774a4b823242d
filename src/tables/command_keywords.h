// The command keywords of command chains and the words TELL and TELLPART:
// reserved words of the table language.
#pragma once

#include "lexer/lexer_state.h"

namespace dscc {

extern const KeywordEntry command_keywords[];
extern const int command_keyword_count;

extern const KeywordEntry tell_keywords[];
extern const int tell_keyword_count;

}  // namespace dscc
