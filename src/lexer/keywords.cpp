/*
 * Compares texts character by character, folding ASCII case on request, and searches keyword
 * tables from front to back by name or code, so the first of several matching entries wins.
 */
#include "lexer/keywords.h"

namespace dscc {

bool texts_equal_from(const char* a, const char* b, bool fold) {
    for (;; ++a, ++b) {
        char x = fold ? fold_ascii(*a) : *a;
        char y = fold ? fold_ascii(*b) : *b;
        if (x != y) return false;
        // Both characters are equal here, so a zero in x ends both texts at once.
        if (x == '\0') return true;
    }
}

const KeywordEntry* find_keyword(const char* name, std::span<const KeywordEntry> table, bool fold) {
    for (const KeywordEntry& entry : table)
        if (texts_equal(name, entry.name, fold)) return &entry;
    return nullptr;
}

const KeywordEntry* find_keyword_by_code(int code, std::span<const KeywordEntry> table) {
    for (const KeywordEntry& entry : table)
        if (entry.code == code) return &entry;
    return nullptr;
}

int find_name_index(const char* name, std::span<const KeywordEntry> table) {
    for (size_t i = 0; i < table.size(); ++i)
        if (texts_equal(name, table[i].name, false)) return static_cast<int>(i);
    return -1;
}

}  // namespace dscc
