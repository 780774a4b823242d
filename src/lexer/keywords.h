// Keyword tables and their lookups.
#pragma once

#include <span>

#include "base/ascii_fold.h"
#include "lexer/lexer_state.h"

namespace dscc {

inline constexpr KeywordEntry section_keywords[] = {
    {"START", LINE_START_HEADER},
    {"FORMAT", LINE_FORMAT_HEADER},
    {"DEF", LINE_DEF_HEADER},
    {"EQU", LINE_EQU_HEADER},
};

bool texts_equal_from(const char* a, const char* b, bool fold);

// Whether a and b are the same text, ignoring the case of ASCII letters when
// fold is set. Inline: the lookups call it for every entry of their tables,
// and most entries differ in the first character.
inline bool texts_equal(const char* a, const char* b, bool fold) {
    // Names often share their first character (Q1, Q2 ...): the second is
    // looked at inline too.
    for (int i = 0; i < 2; ++i) {
        if (fold ? fold_ascii(a[i]) != fold_ascii(b[i]) : a[i] != b[i]) return false;
        if (a[i] == '\0') return true;
    }
    return texts_equal_from(a + 2, b + 2, fold);
}

// The first entry of the table that matches; tables that grow while the
// description is read are passed as the part filled so far.
const KeywordEntry* find_keyword(const char* name, std::span<const KeywordEntry> table, bool fold);
const KeywordEntry* find_keyword_by_code(int code, std::span<const KeywordEntry> table);
// The position of the first entry called exactly name, or -1.
int find_name_index(const char* name, std::span<const KeywordEntry> table);

}  // namespace dscc
