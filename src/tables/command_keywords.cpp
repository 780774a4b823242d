/*
 * Pairs reserved words of the table language with numeric codes; operand resolution tries TELL and
 * TELLPART only after global variables, so a variable of that name wins.
 */
#include "tables/command_keywords.h"

#include "tables/table_state.h"

namespace dscc {

const KeywordEntry command_keywords[] = {
    {"NEXT", 61},     {"PREV", 60},     {"ERROR", 59}, {"UNPUT", 58}, {"PREVPART", 55},
    {"NEXTPART", 56}, {"PROG", 54},     {"UNUSED", 53}, {"MR", 51},   {"MW", 50},
    {"IOR", 49},      {"IOW", 48},      {"SKIP", 52},  {"GOTO", 46},  {"GOTOPART", 45},
    {"UNGET", 57},
};
const int command_keyword_count = 16;

const KeywordEntry tell_keywords[] = {
    {"TELL", TELL_CODE},
    {"TELLPART", TELLPART_CODE},
};
const int tell_keyword_count = 2;

}  // namespace dscc
