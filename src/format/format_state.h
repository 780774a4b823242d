// Plain data of the FORMAT section: the acquisition format record, display
// settings, channel bookkeeping, clock identifiers, clock sequences and label
// symbols.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "lexer/lexer_state.h"

namespace dscc {

constexpr int MAX_THRESHOLDS = 12;
constexpr int MAX_CLOCKS = 4;
constexpr int MAX_QUALIFIERS = 4;
constexpr int MAX_LABELS = 32;
constexpr int MAX_REQUIRED_LABELS = 16;
constexpr int MAX_LABEL_CHANNELS = 32;
constexpr int POD_COUNT = 12;
constexpr int CHANNEL_MAP_ROWS = 16;
constexpr int CHANNEL_MAP_COLUMNS = 32;
constexpr int MAX_CLOCK_SEQUENCES = 15;
constexpr int CLOCK_SEQUENCE_SLOTS = 5;
constexpr int MAX_TAB_POSITIONS = 256;
constexpr int MAX_SYMBOLS = 1638;
constexpr int SYMBOL_NAMES_SIZE = 32768;
constexpr int SYMBOL_NAMES_LIMIT = 32736;
constexpr int NAME_LENGTH = 8;  // display names of clocks and labels

constexpr uint16_t CHANNEL_NOT_GIVEN = 96;

struct ThresholdEntry {
    int16_t type = 0;   // 0 TTL, 1 ECL, 2 variable
    int16_t level = 0;  // tenths of a volt
};

struct QualifierChannel {
    uint16_t channel = 0;
    int8_t delay = 0;
    uint8_t level = 0;  // 1 high, 2 low
};

struct QualifierEntry {
    uint8_t flags = 0;
    uint16_t channel_count = 0;
    QualifierChannel channels[CHANNEL_COUNT] = {};
};

// The required bit of a clock's and of a label's flags: set by its
// "required" attribute, read again by the checks at the end of the FORMAT
// section and by the tables that use a label.
constexpr uint8_t CLOCK_REQUIRED = 0x10;
constexpr uint16_t LABEL_REQUIRED = 0x0800;

// The words of the attributes that clocks and labels share.
inline constexpr KeywordEntry timing_words[] = {{"none", 0}, {"trigger", 1}, {"dataandtrigger", 2}};
inline constexpr KeywordEntry yes_no_words[] = {{"yes", 0}, {"no", 1}};
inline constexpr KeywordEntry display_words[] = {{"none", 0}, {"state", 1}, {"timing", 2}, {"stateandtiming", 3}};

struct ClockEntry {
    char name[NAME_LENGTH + 1] = {};
    uint8_t flags = 0;
    uint16_t channel = 0;
    uint8_t reserved = 0;
    uint16_t edge = 0;  // 1 rising, 2 falling, 3 any, 0 not given
    uint16_t qualifier_count = 0;
    uint16_t qualifiers[MAX_QUALIFIERS] = {};
    int16_t merge_clock = 0;  // -1 once the entry starts: none
};

struct LabelEntry {
    char name[NAME_LENGTH + 1] = {};
    uint16_t flags = 0;
    uint16_t channel_count = 0;
    uint16_t channels[MAX_LABEL_CHANNELS] = {};
    int8_t delays[MAX_LABEL_CHANNELS] = {};
    uint16_t reserved = 0;
    uint8_t print_radix = 0;  // 0 bin, 1 oct, 2 dec, 3 hex, 4 ascii, 5 symbolic
    uint8_t reserved2 = 0;
    uint8_t reserved3 = 0;
    uint8_t marker = 0;  // bit 0: the parts label
};

struct FormatRecord {
    uint8_t threshold_count = 0;
    uint8_t block_size_code = 0;
    uint8_t clock_count = 0;
    uint16_t qualifier_count = 0;
    uint8_t label_count = 0;
    ThresholdEntry thresholds[MAX_THRESHOLDS] = {};
    ClockEntry clocks[MAX_CLOCKS] = {};
    QualifierEntry qualifiers[MAX_QUALIFIERS] = {};
    LabelEntry labels[MAX_LABELS] = {};
};

struct ChannelDelay {
    bool recorded = false;
    int8_t delay = 0;
};

struct ClockSequenceEntry {
    uint16_t number = 0;  // position + 1; 0 ends the list
    uint16_t clocks[CLOCK_SEQUENCE_SLOTS] = {};
};

struct SymbolEntry {
    uint16_t label_slot = 0;
    uint32_t first_value = 0;
    uint32_t first_mask = 0;
    uint32_t second_value = 0;
    uint32_t second_mask = 0;
    uint8_t has_second_value = 0;
    const char* name = "";  // in symbol_names
    int32_t value_lines[2] = {};  // where the values were written, for --lint
};

struct LabelSymbolSettings {
    uint8_t symbol_radix = 0;
    uint16_t view_size = 0;
};

struct FormatState {
    FormatState() { std::memset(channel_map, 0xFF, sizeof channel_map); }

    FormatRecord format_record;

    // Display and acquisition settings.
    const char* head_text = "Custom Disassembler";
    int16_t head_width = 25;
    const char* logo_text = "";
    int16_t first_tab = -1;
    int16_t tab_step = 8;
    int16_t tab_positions[MAX_TAB_POSITIONS] = {};
    int tab_position_count = 0;
    uint8_t symbolic_display = 0;

    // Entry kinds seen in the FORMAT section being parsed, by keyword position.
    bool entry_seen[9] = {};

    // Channel bookkeeping of required labels.
    bool pod_map[POD_COUNT] = {};
    int pods_in_use = 0;
    uint8_t channel_map[CHANNEL_MAP_ROWS][CHANNEL_MAP_COLUMNS];
    int label_rows_in_use = 0;

    // Clocks.
    KeywordEntry clock_identifiers[MAX_CLOCKS] = {};  // code: position + 1
    int clock_identifier_count = 0;
    ChannelDelay channel_delays[CHANNEL_COUNT] = {};
    bool not_required_clock_seen = false;
    bool not_required_qualifier_seen = false;

    // Labels: the two settings that choose the template.
    int16_t part_count = 1;  // 1, 2 or 4
    int16_t byte_order = 0;  // 1 little-endian, 0 big-endian
    bool not_required_label_seen = false;

    // Clock sequences: the records and the end record behind them.
    ClockSequenceEntry clock_sequences[MAX_CLOCK_SEQUENCES + 1] = {};
    int clock_sequence_count = 0;
    KeywordEntry clock_sequence_identifiers[MAX_CLOCK_SEQUENCES] = {};  // code: record position
    int clock_sequence_identifier_count = 0;
    // The first characters of the identifiers ever entered: every name of a
    // table line is looked up, and most begin with none of them.
    std::array<bool, 256> clock_sequence_initials = {};
    bool clock_used_in_sequence[MAX_CLOCKS] = {};

    // Label symbols.
    SymbolEntry* symbols = nullptr;  // MAX_SYMBOLS, in the context's zeroed block: a name is null there until set
    int symbol_count = 0;
    char* symbol_names = nullptr;  // SYMBOL_NAMES_SIZE bytes, in the context's zeroed block
    int symbol_names_next = 0;
    LabelSymbolSettings label_symbol_settings[MAX_LABELS] = {};
};

}  // namespace dscc
