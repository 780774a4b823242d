// The command keywords of command chains and the words TELL and TELLPART:
// reserved words of the table language.
#pragma once

#include <span>

#include "lexer/lexer_state.h"

namespace dscc {

// Views of tables kept in the .cpp, where the codes of the table language
// are at hand.
extern const std::span<const KeywordEntry> command_keywords;
extern const std::span<const KeywordEntry> tell_keywords;

}  // namespace dscc
