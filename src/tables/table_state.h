// Plain data of the table sections: entries of the three table kinds,
// relational conditions and their byte store, pattern conditions, local
// variables, command chains, print strings and blocks of operations.
#pragma once

#include <cstdint>
#include <vector>

#include "lexer/hashing.h"
#include "lexer/lexer_state.h"

namespace dscc {

// Entries.
constexpr int LOOKUP_ENTRY_SLOTS = 1025;  // slots 1..1023 and the spare slot 1024
constexpr int LOOKUP_SPARE_SLOT = 1024;
constexpr int INDEX_ENTRY_SLOTS = 2048;   // 2047 slots, and room for the slot behind the last
constexpr int INDEX_ENTRY_LIMIT = 2047;
constexpr int VALUE_LINE_SLOTS = 65;      // slots 1..63 and the spare slot 64
constexpr int VALUE_SPARE_SLOT = 64;
constexpr int MAX_INDEX_TABLES = 64;

// Condition items.
constexpr int CONDITION_BYTES_LIMIT = 65272;
constexpr int CONDITION_BYTES_SIZE = CONDITION_BYTES_LIMIT + 16;  // room for one item beyond the limit
constexpr int RELATIONAL_SLOTS = 1024;                            // slots 1..1023

// Pattern conditions and local variables.
constexpr int OPERAND_COUNT = 49;  // labels 0..15, variables 16..47, the static char 48
constexpr int STATIC_CHAR_OPERAND = 48;
constexpr int PATTERN_RECORD_SLOTS = 400;
constexpr int PATTERN_WORD_SLOTS = 1000;
constexpr int LOCAL_RECORD_SLOTS = 400;
constexpr int LOCAL_WORD_SLOTS = 1000;
constexpr int USAGE_SLOTS = 256;  // slots 1..255
constexpr int MAX_GROUP_LOCALS = 9;
constexpr int MAX_SEQUENCE_FLAGS = 16;

// Command chains.
constexpr int COMMAND_ARRAY_SIZE = 6144;
constexpr uint16_t CHAIN_END = 0xFFFF;
constexpr uint16_t PRINT_STRING_CODE = 63;
constexpr uint16_t GLOBAL_COMMANDS_CODE = 62;
constexpr int PRINT_STRING_SLOTS = 1023;    // slots 1..1022
constexpr int GLOBAL_COMMAND_SLOTS = 1024;  // slots 1..1023

// Operand codes of condition items.
constexpr uint8_t LOCAL_VARIABLE_BASE = 0xE0;

struct LookupEntry {
    uint16_t local_expression = 0;
    uint16_t chain = 0;
    uint16_t relation = 0;
    uint16_t pattern = 0;
};

struct IndexEntry {
    uint16_t local_expression = 0;
    uint16_t chain = 0;
};

struct ValueLine {
    uint16_t local_expression = 0;
    uint16_t chain = 0;
};

struct PatternRecord {
    uint8_t zero = 0;
    uint8_t operand = 0;  // operand number 0..48, or 0x40 + k + 1 for clock sequence k
    uint32_t mask = 0;
    uint32_t value = 0;
};

struct LocalVariableRecord {
    uint8_t operand = 0;
    uint8_t zero = 0;
    uint32_t mask = 0;
};

// Where the chains of command_array begin, as far as it has been looked at:
// a cache of find_equal_chain's walk.
struct ChainStarts {
    // COMMAND_ARRAY_SIZE entries each, in the context's zeroed block.
    int* at = nullptr;         // chain k (from 1) begins at at[k - 1]
    uint32_t* hash = nullptr;  // of its words up to its end word
    int count = 0;
    int ended = 0;    // chains 1..ended have their end word below scanned
    int scanned = 1;  // words below this have been looked at
    uint32_t running = HASH_START;  // hash of the words of the chain being scanned
    // Chains 1..ended by their hash: open addressing, a slot holds k + 1.
    static constexpr int BUCKETS = 8192;   // a power of two above the number of chains
    uint16_t (*bucket)[BUCKETS] = nullptr;  // 16 bits: half the cache lines to miss; in the zeroed block
    static_assert(COMMAND_ARRAY_SIZE < 65536);
};

// Item strings filed in a table, by a hash of their bytes, so that an equal
// earlier string is found at a glance. It holds only while filed strings never
// change: once a table's last slot is reused or the byte store was cut back at
// its limit, the lookup compares with every filed string instead.
constexpr int ITEM_INDEX_SLOTS = 1024;
static_assert(RELATIONAL_SLOTS <= ITEM_INDEX_SLOTS && GLOBAL_COMMAND_SLOTS <= ITEM_INDEX_SLOTS);

struct ItemStringIndex {
    static constexpr int BUCKETS = 2 * ITEM_INDEX_SLOTS;  // a power of two
    uint16_t bucket[BUCKETS] = {};                        // slot numbers; 0 is empty
    uint32_t hash[ITEM_INDEX_SLOTS] = {};                 // by slot
    bool stale = false;
};

// The pattern conditions stored in pattern_words, as far as they have been
// looked at: a cache of find_equal_pattern_sequence's walk. Each run of
// record slots is kept with a hash of its records' contents.
struct PatternRuns {
    static constexpr int MAX_RUNS = PATTERN_WORD_SLOTS / 2;  // a run takes a record word and its end word
    static constexpr int BUCKETS = 1024;                     // a power of two above MAX_RUNS
    // MAX_RUNS + 1 entries each, and the buckets, in the context's zeroed block.
    int* at = nullptr;  // run k (from 1) begins at at[k]
    int* length = nullptr;
    uint32_t* hash = nullptr;
    int count = 0;                    // runs ended below scanned
    int scanned = 1;                  // words below this have been looked at
    int run_begin = 1;                // where the run being scanned began
    uint32_t running = HASH_START;
    uint16_t (*bucket)[BUCKETS] = nullptr;  // run numbers by hash; 0 is empty
};

// An index-table or value-table call whose operand is a number or a define,
// and the line where it was written: --lint compares it with the table's length.
struct ConstantTableOperand {
    int16_t table = 0;
    uint16_t value = 0;
    int32_t line = 0;
};

// The arrays below that are held by pointer lie in the context's zeroed
// block, each as long as the constant beside it says.
struct TableState {
    // Entries of the three table kinds; the current entry is the slot at the count.
    LookupEntry* lookup_entries = nullptr;  // LOOKUP_ENTRY_SLOTS
    int lookup_entry_count = 1;
    IndexEntry* index_entries = nullptr;  // INDEX_ENTRY_SLOTS
    int index_entry_count = 1;
    ValueLine value_lines[VALUE_LINE_SLOTS] = {};
    int value_line_count = 1;
    uint16_t index_table_start[MAX_INDEX_TABLES] = {};
    bool first_table_opened = false;
    int last_lookup_header_slot = 0;  // header slot of the lookup table opened last

    // The table whose lines are being read (START_TABLE_CODE for START),
    // and how many of its lines still wait for a command chain.
    int16_t current_table_code = 0;
    int pending_lines = 0;

    // What only --lint reads. The condition-only lines that the table's lines
    // read so far end with (no chain follows them yet) and the line of the
    // first, and the table whose lines the end of the input ended: those the
    // end drops without a message. Whether the value table's header was
    // read, where the START line compares a value, and the calls with
    // constant operands.
    int trailing_condition_lines = 0;
    int32_t first_trailing_line = 0;
    int16_t table_at_end = 0;
    bool value_table_opened = false;
    int32_t start_comparison_line = 0;
    std::vector<ConstantTableOperand> constant_operands;

    // Per condition group.
    bool sequence_flags[MAX_SEQUENCE_FLAGS] = {};
    int group_local_count = 0;
    bool group_has_relation = false;

    // Relational conditions and the byte store shared with blocks of operations.
    uint8_t* condition_bytes = nullptr;  // CONDITION_BYTES_SIZE bytes, in the context's zeroed block
    int condition_bytes_used = 0;
    int* relational_conditions = nullptr;  // RELATIONAL_SLOTS: start positions in condition_bytes
    int relational_condition_count = 1;
    ItemStringIndex* relational_index = nullptr;
    bool condition_bytes_cut = false;  // cut back at the limit (43) at least once

    // Bit patterns of the current condition group. An operand's bits are
    // shifted in at its least significant column: its row holds how many
    // were shifted in since the group began and their states, the newest in
    // bit 0 (tested: a 0 or 1 was given; ones: it was a 1).
    struct ShiftedBits {
        uint32_t tested = 0;
        uint32_t ones = 0;
        int count = 0;  // stops at 32, beyond every width
    };
    ShiftedBits shifted_bits[OPERAND_COUNT] = {};
    // The rows as every condition group begins them. They follow from the
    // labels and variables, which only FORMAT and DEF sections change, so
    // each operand's is worked out when a run of table lines first uses it.
    uint32_t channel_columns[OPERAND_COUNT] = {};  // bit i: the column i places above the lowest has a channel
    uint8_t operand_widths[OPERAND_COUNT] = {};
    uint64_t known_operands = 0;    // bit op: its width and channel columns are worked out
    uint64_t shifted_operands = 0;  // bit op: row op shifted since the last reset
    static_assert(OPERAND_COUNT <= 64);
    int pattern_bits = 0;
    int bit_errors = 0;

    // Pattern conditions.
    PatternRecord* pattern_records = nullptr;  // PATTERN_RECORD_SLOTS
    int pattern_record_count = 1;
    uint16_t* pattern_words = nullptr;  // PATTERN_WORD_SLOTS
    int pattern_word_count = 1;
    int next_pattern_number = 1;
    mutable PatternRuns pattern_runs;
    uint16_t start_pattern = 0xFFFF;

    // Local variables.
    LocalVariableRecord* local_records = nullptr;  // LOCAL_RECORD_SLOTS
    int local_record_count = 1;
    uint16_t* local_words = nullptr;  // LOCAL_WORD_SLOTS
    int local_word_count = 1;
    int next_local_expression = 1;
    const char** usage_strings = nullptr;  // USAGE_SLOTS, in the text pool
    int usage_count = 1;
    TextIndex* usage_string_index = nullptr;
    int local_definition_count = 0;

    // Command chains, print strings and blocks of operations.
    uint16_t* command_array = nullptr;  // COMMAND_ARRAY_SIZE
    int command_count = 1;
    mutable ChainStarts chain_starts;
    int next_chain_number = 1;
    const char** print_strings = nullptr;  // PRINT_STRING_SLOTS, in the text pool
    int print_string_count = 1;
    TextIndex* print_string_index = nullptr;
    int* global_commands = nullptr;  // GLOBAL_COMMAND_SLOTS: start positions in condition_bytes
    int global_command_count = 1;
    ItemStringIndex* global_command_index = nullptr;
};

}  // namespace dscc
