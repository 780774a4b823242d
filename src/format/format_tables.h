// Plain data of the FORMAT section: the acquisition format and display
// settings, clock sequences and the label attributes that choose the template.
#pragma once

#include <cstdint>

#include "lexer/lexer_tables.h"

constexpr int MAX_CLOCK_SEQUENCES = 15;

struct FormatState {
    const char* logo_text = "";
    int16_t part_count = 1;   // 1, 2 or 4
    int16_t byte_order = 0;   // 1 little-endian, 0 big-endian

    KeywordEntry clock_sequence_identifiers[MAX_CLOCK_SEQUENCES] = {};
    int clock_sequence_identifier_count = 0;
};
