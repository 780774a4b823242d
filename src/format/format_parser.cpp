#include "format/format_parser.h"

#include <iterator>

#include "declarations/table_declarations.h"
#include "base/diagnostics.h"
#include "format/format_words.h"
#include "format/clock_sequences.h"
#include "format/clocks.h"
#include "format/labels.h"
#include "lexer/keywords.h"
#include "lexer/line_reader.h"
#include "lexer/strings_numbers.h"
#include "lexer/text_pool.h"

namespace dscc {

namespace {

// Entry keywords; the position in the table is also the entry's place in
// the seen flags and the repeat rules below.
const KeywordEntry format_keywords[] = {
    {"TAB", 20},      {"HEAD", 23}, {"PODS", 25},      {"CLOCK", 26},    {"LABEL", 28},
    {"CLOCKSEQ", 29}, {"LOGO", 30}, {"BLOCKSIZE", 32}, {"SYMBOLIC", 33},
};
constexpr int FORMAT_KEYWORD_COUNT = static_cast<int>(std::size(format_keywords));

enum FormatEntry { TAB_ENTRY, HEAD_ENTRY, PODS_ENTRY, CLOCK_ENTRY, LABEL_ENTRY, CLOCKSEQ_ENTRY,
                   LOGO_ENTRY, BLOCKSIZE_ENTRY, SYMBOLIC_ENTRY };

// The error for a second entry of the same kind in one section, per entry;
// none where the entry may repeat freely.
const Message<>* const repeat_errors[FORMAT_KEYWORD_COUNT] = {
    &msg::tab_declared_twice, &msg::head_declared_twice, &msg::pods_declared_twice,
    nullptr, nullptr, nullptr,  // CLOCK, LABEL, CLOCKSEQ
    &msg::logo_declared_twice, &msg::blocksize_declared_twice, &msg::symbolic_declared_twice,
};

const KeywordEntry threshold_types[] = {{"ttl", 0}, {"ecl", 1}, {"var", 2}};
const KeywordEntry block_sizes[] = {
    {"TOTAL", 2048}, {"MAX", 2048}, {"MAXIMUM", 2048}, {"MINIMUM", 16}, {"MIN", 16},
};
const KeywordEntry polarity_words[] = {{"POSITIVE", 0}, {"NEGATIVE", 1}};
const KeywordEntry symbolic_words[] = {{"yes", 1}, {"no", 0}};

constexpr int MAX_THRESHOLD_PAIRS = 12;
constexpr int16_t TTL_LEVEL = 14;
constexpr int16_t ECL_LEVEL = -13;
constexpr int16_t VARIABLE_THRESHOLD = 2;

static_assert(sizeof(FormatState::entry_seen) == FORMAT_KEYWORD_COUNT, "one seen flag per FORMAT keyword");

// tab-entry := signed ( ',' int )* [ signed ]
void parse_tab(Context& ctx) {
    FormatState& format = ctx.format;
    format.first_tab = static_cast<int16_t>(read_signed(ctx));
    // Only a backslash carries the entry over to the next line: a TAB entry
    // may end after any of its numbers.
    skip_blanks_continued(ctx, false);
    if (current_char(ctx) == ',') {
        int16_t previous = format.first_tab;
        do {
            step_over(ctx);
            int16_t position = read_int(ctx);
            if (position <= previous)
                report(ctx, msg::illegal_tab_position_order);
            // Positions beyond the table's room are read and checked but not
            // kept; the display could not use that many stops anyway.
            if (format.tab_position_count < MAX_TAB_POSITIONS)
                format.tab_positions[format.tab_position_count++] = position;
            previous = position;
            skip_blanks_continued(ctx, false);
        } while (current_char(ctx) == ',');
    }
    char c = current_char(ctx);
    if (is_ascii_digit(c) || c == '-' || c == '+') format.tab_step = static_cast<int16_t>(read_signed(ctx));
    if (format.first_tab <= 0 || format.tab_step <= 0)
        report(ctx, msg::illegal_tab_definition);
}

// A HEAD or LOGO text and the character after it, which is the closing
// quote unless the string reader has reported one missing.
// display-text := string
const char* read_display_text(Context& ctx, int max_len) {
    const char* text = read_string(ctx, 0, max_len, TEXT_CHARS);
    step_over(ctx);
    return text;
}

// head-entry := display-text int
void parse_head(Context& ctx) {
    FormatState& format = ctx.format;
    format.head_text = read_display_text(ctx, 64);
    format.head_width = read_int(ctx);
    if (format.head_width < 5)
        report(ctx, msg::head_width_too_small);
    else if (format.head_width > 64)
        report(ctx, msg::head_width_too_big);
}

// logo-entry := display-text
void parse_logo(Context& ctx) { ctx.format.logo_text = read_display_text(ctx, 37); }

// One threshold into the next free place of the format record. The record
// has room for twelve; a threshold beyond them is still read and checked,
// but goes into a scratch entry and is dropped without a message, so that
// it never reaches the clock records behind the thresholds.
// threshold := 'ttl' | 'ecl' | [ 'var' ] threshold-level
void parse_threshold(Context& ctx) {
    FormatRecord& record = ctx.format.format_record;
    ThresholdEntry dropped;
    bool has_place = record.threshold_count < MAX_THRESHOLDS;
    ThresholdEntry& entry = has_place ? record.thresholds[record.threshold_count] : dropped;

    skip_blanks_across_lines(ctx);
    entry.type = VARIABLE_THRESHOLD;
    if (is_ascii_letter(current_char(ctx))) {
        const char* word = read_name(ctx, false);
        const KeywordEntry* type = find_keyword(word, threshold_types, true);
        if (!type) {
            report(ctx, msg::illegal_threshold_type, word);
            entry.type = 0;
        } else {
            entry.type = type->code;
        }
        if (entry.type == 0) entry.level = TTL_LEVEL;
        if (entry.type == 1) entry.level = ECL_LEVEL;
    }
    if (entry.type == VARIABLE_THRESHOLD) {
        int16_t level;
        if (read_threshold_level(ctx, level))
            entry.level = level;
        else
            report(ctx, msg::illegal_threshold_value);
    }
    if (has_place) record.threshold_count += 1;
}

// threshold-pair := '{' threshold ',' threshold '}'
void parse_threshold_pair(Context& ctx) {
    if (!expect_char(ctx, '{')) {
        report(ctx, msg::missing_brace_before_threshold_pair);
        return;
    }
    parse_threshold(ctx);
    if (!expect_char(ctx, ',')) {
        report(ctx, msg::missing_comma_in_threshold_pair);
        return;
    }
    parse_threshold(ctx);
    if (!expect_char(ctx, '}')) report(ctx, msg::missing_brace_after_threshold_pair);
}

// pods-entry := 'threshold' '=' '{' threshold-pair ( ',' threshold-pair )* '}'
void parse_pods(Context& ctx) {
    skip_blanks_continued(ctx, false);
    const char* word = read_name(ctx, false);
    if (!texts_equal(word, "threshold", true)) report(ctx, msg::illegal_identifier, word);
    if (!expect_char(ctx, '=')) {
        report(ctx, msg::missing_equals_after_pods_threshold);
        return;
    }
    if (!expect_char(ctx, '{')) {
        report(ctx, msg::missing_brace_before_pods_thresholds);
        return;
    }
    for (int pair = 0; pair < MAX_THRESHOLD_PAIRS; ++pair) {
        parse_threshold_pair(ctx);
        skip_blanks_across_lines(ctx);
        if (current_char(ctx) == '}') break;
        if (!expect_char(ctx, ',')) {
            report(ctx, msg::missing_comma_between_threshold_pairs);
            break;
        }
    }
    if (!expect_char(ctx, '}')) report(ctx, msg::missing_brace_after_pods_thresholds);
}

bool is_block_size(int32_t size) { return size >= 16 && size <= 2048 && (size & (size - 1)) == 0; }

// blocksize-entry := 'TOTAL' | 'MAX' | 'MAXIMUM' | 'MINIMUM' | 'MIN' | signed
void parse_blocksize(Context& ctx) {
    skip_blanks_continued(ctx, false);
    int32_t size;
    if (is_ascii_letter(current_char(ctx))) {
        const char* word = read_name(ctx, false);
        const KeywordEntry* entry = find_keyword(word, block_sizes, true);
        if (!entry) {
            report(ctx, msg::illegal_block_size, word);
            return;
        }
        size = entry->code;
    } else {
        // Checked at full width, so that a number cut to 16 bits cannot pass.
        size = read_signed(ctx);
        if (!is_block_size(size)) {
            report(ctx, msg::illegal_block_size);
            return;
        }
    }
    // Code 0 already stands for the default of 32.
    if (size != 32) ctx.format.format_record.block_size_code = static_cast<uint8_t>(size / 16);
}

// symbolic-entry := 'yes' | 'no'
void parse_symbolic(Context& ctx) {
    skip_blanks_continued(ctx, false);
    const char* word = read_name(ctx, false);
    const KeywordEntry* entry = find_keyword(word, symbolic_words, true);
    if (entry)
        ctx.format.symbolic_display = static_cast<uint8_t>(entry->code);
    else
        report(ctx, msg::illegal_symbolic_definition, word);
}

// entry := tab-entry | head-entry | pods-entry | clock-entry | label-entry
//        | clock-sequence-entry | logo-entry | blocksize-entry | symbolic-entry
void parse_entry(Context& ctx, int entry) {
    if (ctx.format.entry_seen[entry] && repeat_errors[entry] != nullptr) {
        report(ctx, *repeat_errors[entry]);
        // The first TAB entry of a section stands; the others are parsed again.
        if (entry == TAB_ENTRY) return;
    }
    ctx.format.entry_seen[entry] = true;
    switch (entry) {
        case TAB_ENTRY: parse_tab(ctx); break;
        case HEAD_ENTRY: parse_head(ctx); break;
        case PODS_ENTRY: parse_pods(ctx); break;
        case CLOCK_ENTRY: parse_clock(ctx); break;
        case LABEL_ENTRY: parse_label(ctx); break;
        case CLOCKSEQ_ENTRY: parse_clock_sequence(ctx); break;
        case LOGO_ENTRY: parse_logo(ctx); break;
        case BLOCKSIZE_ENTRY: parse_blocksize(ctx); break;
        case SYMBOLIC_ENTRY: parse_symbolic(ctx); break;
        default: break;
    }
}

bool ends_section(int code) {
    return code == LINE_EOF || code == LINE_TABLE_HEADER || code == LINE_EQU_HEADER ||
           code == LINE_DEF_HEADER || code == LINE_START_HEADER;
}

}  // namespace

std::span<const KeywordEntry> format_entry_words() { return format_keywords; }
std::span<const KeywordEntry> threshold_type_words() { return threshold_types; }
std::span<const KeywordEntry> block_size_words() { return block_sizes; }
std::span<const KeywordEntry> symbolic_display_words() { return symbolic_words; }

// format-section := format-line*
// format-line    := format-keyword ':' entry | label-identifier ':' text
LineCode parse_format_section(Context& ctx) {
    for (bool& seen : ctx.format.entry_seen) seen = false;
    for (;;) {
        // A further FORMAT header is read as a line of this section; with
        // nothing after its keyword it is passed over.
        LineCode line = next_section_line(ctx);
        if (ends_section(line.code)) {
            finish_format_section(ctx);
            return line;
        }
        skip_blanks_continued(ctx, false);
        if (at_line_end(ctx)) continue;

        // A scratch name: nothing below reads another name before it is used.
        const char* word = read_name(ctx, false);
        const KeywordEntry* keyword = find_keyword(word, format_keywords, true);
        skip_blanks_continued(ctx, true);
        if (current_char(ctx) == ':') {
            step_over(ctx);
        } else {
            report(ctx, msg::missing_colon_after_format_keyword);
            skip_to_char(ctx, '(');
        }
        skip_blanks_continued(ctx, true);

        if (keyword)
            parse_entry(ctx, static_cast<int>(keyword - format_keywords));
        else if (!lookup_label_identifier(ctx, word))
            report(ctx, msg::illegal_format_definition, word);
        // Whatever the entry left on the line is dropped by next_section_line.
    }
}

void finish_format_section(Context& ctx) {
    FormatState& format = ctx.format;
    FormatRecord& record = format.format_record;

    format.pods_in_use = 0;
    for (bool used : format.pod_map)
        if (used) format.pods_in_use += 1;

    format.label_rows_in_use = 0;
    for (const auto& row : format.channel_map) {
        for (uint8_t byte : row) {
            if (byte != 0xFF) {
                format.label_rows_in_use += 1;
                break;
            }
        }
    }

    if (!format.entry_seen[CLOCK_ENTRY])
        report(ctx, msg::missing_clocks_in_format_section);
    if (!format.entry_seen[LABEL_ENTRY])
        report(ctx, msg::missing_labels_in_format_section);
    if (!format.entry_seen[CLOCKSEQ_ENTRY])
        report(ctx, msg::missing_clock_sequences_in_format_section);

    int clocks = record.clock_count < MAX_CLOCKS ? record.clock_count : MAX_CLOCKS;
    for (int i = 0; i < clocks; ++i) {
        if ((record.clocks[i].flags & CLOCK_REQUIRED) && !format.clock_used_in_sequence[i])
            report(ctx, msg::required_clock_not_in_any_sequence, clock_identifier(ctx, i));
    }

    if (const LabelEntry* label = parts_label(ctx)) {
        // A part count of 0 cannot come from a LABEL entry; it is only kept
        // out of the division.
        if (format.part_count != 1 && format.part_count != 0 && label->channel_count % format.part_count != 0)
            report(ctx, msg::label_channels_not_divisible_by_parts, label->name);
    } else {
        int labels = record.label_count < MAX_LABELS ? record.label_count : MAX_LABELS;
        for (int slot = labels - 1; slot >= 0; --slot) {
            if (record.labels[slot].flags & LABEL_REQUIRED) {
                record.labels[slot].marker |= 1;
                break;
            }
        }
    }
}

// threshold-level := [ '-' | '+' ] digit [ digit ] [ '.' digit ]
bool read_threshold_level(Context& ctx, int16_t& level) {
    skip_blanks_continued(ctx, true);
    bool negative = false;
    char c = current_char(ctx);
    if (c == '-' || c == '+') {
        negative = c == '-';
        step_over(ctx);
    }
    // The whole number is consumed even when it fails, so that the reader
    // after it goes on behind it rather than inside it.
    int whole = 0;
    int whole_digits = 0;
    for (c = current_char(ctx); is_ascii_digit(c); c = current_char(ctx)) {
        if (whole_digits < 2) whole = whole * 10 + (c - '0');
        whole_digits += 1;
        step_over(ctx);
    }
    int tenths = 0;
    int decimals = 1;
    if (current_char(ctx) == '.') {
        step_over(ctx);
        decimals = 0;
        for (c = current_char(ctx); is_ascii_digit(c); c = current_char(ctx)) {
            if (decimals == 0) tenths = c - '0';
            decimals += 1;
            step_over(ctx);
        }
    }
    if (decimals != 1 || whole_digits < 1 || whole_digits > 2) return false;
    int value = whole * 10 + tenths;
    if (negative) value = -value;
    if (value < -30 || value > 120) return false;
    level = static_cast<int16_t>(value);
    return true;
}

// polarity := '-' | '+' | 'POSITIVE' | 'NEGATIVE'
int read_polarity(Context& ctx) {
    skip_blanks_continued(ctx, true);
    char c = current_char(ctx);
    if (c == '-' || c == '+') {
        step_over(ctx);
        return c == '-' ? 1 : 0;
    }
    const char* word = read_name(ctx, false);
    if (const KeywordEntry* entry = find_keyword(word, polarity_words, true)) return entry->code;
    report(ctx, msg::illegal_polarity);
    return 0;
}

}  // namespace dscc
