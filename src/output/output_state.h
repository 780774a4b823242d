// Plain data of the disassembler file output: the output stream, the file's
// bytes as they are composed, the running image offset and the offsets
// recorded while the image is written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "declarations/declaration_state.h"
#include "format/format_state.h"
#include "tables/table_state.h"

namespace dscc {

constexpr uint32_t TABLE_SPACE = 32768;
constexpr uint32_t TABLE_SPACE_START = 5668;  // behind the header and the format record

struct OutputState {
    std::string template_path;
    std::FILE* output_file = nullptr;
    bool writing_over = false;  // output_file was there before and is written over in place
    // The whole file is composed here and written in one go: the header
    // words are filled in behind the sections, which a file would pay for
    // with a seek and a reread of its buffer each time.
    std::string file_bytes;
    size_t file_end = 0;  // the file's length at the last seek; file_bytes may hold more room
    size_t position = 0;  // where the image writers put the next byte
    uint32_t image_start = 0;
    uint32_t logo_base = 0;
    uint32_t image_offset = 0;
    int table_space_percent = -1;  // once the image is written, even when too large

    // Section offsets for the header.
    uint16_t lookup_directory_offset = 0;
    uint16_t index_directory_offset = 0;
    uint16_t value_table_offset = 0;
    uint16_t pattern_records_offset = 0;
    uint16_t local_records_offset = 0;
    uint16_t clock_sequences_offset = 0;
    uint16_t command_chains_offset = 0;
    uint16_t parts_block_offset = 0;
    uint16_t tab_positions_offset = 0;
    uint16_t label_directory_offset = 0;

    // Offsets of the sections written, by number. Those held by pointer lie
    // in the context's zeroed block, as long as the constant beside them says.

    // Format sections.
    uint16_t* symbol_name_offsets = nullptr;  // MAX_SYMBOLS
    uint16_t symbol_table_offsets[MAX_LABELS] = {};

    // Table sections, indexed by number; every chain takes at least one word.
    uint16_t* chain_offsets = nullptr;              // COMMAND_ARRAY_SIZE + 1
    uint16_t* relational_offsets = nullptr;         // RELATIONAL_SLOTS
    uint16_t* pattern_condition_offsets = nullptr;  // PATTERN_WORD_SLOTS + 1
    uint16_t* local_expression_offsets = nullptr;   // LOCAL_WORD_SLOTS + 1
    uint16_t lookup_body_offsets[MAX_TABLES_PER_KIND] = {};
    bool lookup_defined[MAX_TABLES_PER_KIND] = {};
    uint16_t index_body_offsets[MAX_TABLES_PER_KIND] = {};
};

}  // namespace dscc
