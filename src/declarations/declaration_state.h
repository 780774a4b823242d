// Plain data of the DEF and EQU sections: global variables, defines, table
// declarations and label identifiers.
#pragma once

#include <cstdint>

#include "lexer/lexer_state.h"

namespace dscc {

constexpr int MAX_GLOBAL_VARIABLES = 32;
constexpr int MAX_CONSTANTS = 129;
constexpr int MAX_TABLE_NAMES = 129;  // 64 lookup, 64 index and one value table
constexpr int MAX_TABLES_PER_KIND = 64;
constexpr int MAX_LABEL_IDENTIFIERS = 64;

constexpr uint16_t STATIC_CHAR_CODE = 0xF0;
constexpr int16_t VALUE_TABLE_CODE = 0x40;
constexpr int16_t INDEX_TABLE_BASE = 0x80;
constexpr int16_t LOOKUP_TABLE_BASE = 0xC0;
constexpr int TABLE_KIND_MASK = 0xC0;

// The line of each declaration, and whether a table names it, are kept
// for --lint only.
struct GlobalVariable {
    const char* name = "";
    uint16_t code = 0;  // type class in bits 7..5, index in bits 4..0
    int32_t line = 0;
    bool used = false;
};

struct Constant {
    const char* name = "";
    int16_t value = 0;
    int32_t line = 0;
    bool used = false;
};

struct LabelIdentifier {
    const char* name = "";
    int16_t label_slot = -1;  // -1 while the label is not defined
    int16_t group = 0;        // index of the entry heading the group
};

struct DeclarationState {
    GlobalVariable global_variables[MAX_GLOBAL_VARIABLES] = {};
    int global_variable_count = 0;
    Constant constants[MAX_CONSTANTS] = {};
    int constant_count = 0;
    TextIndex* constant_index = nullptr;  // in the context's zeroed block

    KeywordEntry table_names[MAX_TABLE_NAMES] = {};
    int table_name_count = 0;
    TextIndex* table_name_index = nullptr;  // in the context's zeroed block
    int32_t table_name_lines[MAX_TABLE_NAMES] = {};  // for --lint: where declared
    bool table_name_called[MAX_TABLE_NAMES] = {};    // and whether a chain calls it
    int lookup_table_count = 0;
    int index_table_count = 0;

    LabelIdentifier label_identifiers[MAX_LABEL_IDENTIFIERS] = {};
    int label_identifier_count = 0;
    TextIndex* label_identifier_index = nullptr;  // in the context's zeroed block
};

}  // namespace dscc
