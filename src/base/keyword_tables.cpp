#include "base/keyword_tables.h"

namespace dscc {

namespace {

constexpr KeywordEntry command_keyword_table[] = {
    {"NEXT", 61},     {"PREV", 60},     {"ERROR", 59}, {"UNPUT", 58}, {"PREVPART", 55},
    {"NEXTPART", 56}, {"PROG", 54},     {"UNUSED", 53}, {"MR", 51},   {"MW", 50},
    {"IOR", 49},      {"IOW", 48},      {"SKIP", 52},  {"GOTO", 46},  {"GOTOPART", 45},
    {"UNGET", 57},
};

constexpr KeywordEntry tell_keyword_table[] = {
    {"TELL", TELL_CODE},
    {"TELLPART", TELLPART_CODE},
};

}  // namespace

const std::span<const KeywordEntry> command_keywords = command_keyword_table;
const std::span<const KeywordEntry> tell_keywords = tell_keyword_table;

}  // namespace dscc
