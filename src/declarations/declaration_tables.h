// Plain data of the DEF and EQU sections.
#pragma once

#include "lexer/lexer_tables.h"

constexpr int MAX_TABLE_NAMES = 129;  // 64 lookup, 64 index and one value table

struct DeclarationState {
    KeywordEntry table_names[MAX_TABLE_NAMES] = {};
    int table_name_count = 0;
};
