#include "lexer/keywords.h"

const KeywordEntry section_keywords[] = {
    {"START", 15},
    {"FORMAT", 4},
    {"DEF", 6},
    {"EQU", 5},
};
const int section_keyword_count = 4;

namespace {
char fold_char(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool texts_equal(const char* a, const char* b, bool fold) {
    for (;; ++a, ++b) {
        char x = fold ? fold_char(*a) : *a;
        char y = fold ? fold_char(*b) : *b;
        if (x != y) return false;
        if (x == '\0') return true;
    }
}

const KeywordEntry* find_keyword(const char* name, const KeywordEntry* table, int count, bool fold) {
    for (int i = 0; i < count; ++i)
        // Exact lookups look at the first character before calling.
        if ((fold || table[i].name[0] == name[0]) && texts_equal(name, table[i].name, fold)) return &table[i];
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

int find_text_index(const char* text, const char* const* texts, int count) {
    for (int i = 1; i < count; ++i)
        if (texts[i][0] == text[0] && texts_equal(text, texts[i], false)) return i;
    return 0;
}
