#include "lexer/keywords.h"

namespace dscc {

const KeywordEntry section_keywords[] = {
    {"START", LINE_START_HEADER},
    {"FORMAT", LINE_FORMAT_HEADER},
    {"DEF", LINE_DEF_HEADER},
    {"EQU", LINE_EQU_HEADER},
};
const int section_keyword_count = 4;

bool texts_equal_from(const char* a, const char* b, bool fold) {
    for (;; ++a, ++b) {
        char x = fold ? fold_ascii(*a) : *a;
        char y = fold ? fold_ascii(*b) : *b;
        if (x != y) return false;
        if (x == '\0') return true;
    }
}

const KeywordEntry* find_keyword(const char* name, const KeywordEntry* table, int count, bool fold) {
    for (int i = 0; i < count; ++i)
        if (texts_equal(name, table[i].name, fold)) return &table[i];
    return nullptr;
}

const KeywordEntry* find_keyword_by_code(int code, const KeywordEntry* table, int count) {
    for (int i = 0; i < count; ++i)
        if (table[i].code == code) return &table[i];
    return nullptr;
}

int find_name_index(const char* name, const KeywordEntry* table, int count) {
    for (int i = 0; i < count; ++i)
        if (texts_equal(name, table[i].name, false)) return i;
    return -1;
}

}  // namespace dscc
