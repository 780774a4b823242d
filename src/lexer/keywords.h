// Keyword tables and their lookups.
#pragma once

#include "lexer/lexer_tables.h"

extern const KeywordEntry section_keywords[];
extern const int section_keyword_count;

bool texts_equal(const char* a, const char* b, bool fold);

const KeywordEntry* find_keyword(const char* name, const KeywordEntry* table, int count, bool fold);
const KeywordEntry* find_keyword_by_code(int code, const KeywordEntry* table, int count);
int find_name_index(const char* name, const KeywordEntry* table, int count);
int find_text_index(const char* text, const char* const* texts, int count);
