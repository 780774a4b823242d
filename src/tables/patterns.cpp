#include "tables/patterns.h"

#include <bit>

#include "base/bits.h"
#include "base/diagnostics.h"
#include "format/labels.h"
#include "lexer/bit_patterns.h"
#include "lexer/line_reader.h"
#include "lexer/strings_numbers.h"
#include "lexer/text_index.h"
#include "lexer/text_pool.h"
#include "tables/current_entry.h"

namespace dscc {

namespace {

constexpr uint8_t NOT_IN_OPERAND = 255;
constexpr uint8_t OPEN = 3;
constexpr uint8_t UNTESTED = 2;
constexpr int COLUMNS = 32;
constexpr int LABEL_OPERANDS = 16;
constexpr int FIRST_VARIABLE_OPERAND = 16;
constexpr uint8_t NO_CHANNEL = 0xFF;

// Past this many repetitions of one "<c>n" digit the pattern is longer than
// any operand and its columns hold nothing but the repeated digit, so more
// repetitions change nothing that is read later; a digit that reports an
// error each time has ended the run long before. The cap keeps a huge count
// from stalling the compiler.
constexpr int32_t MAX_REPEAT = 64;

bool has_positions(int op) { return op >= 0 && op < OPERAND_COUNT; }

struct FreshRow {
    int width;
    uint32_t channels;  // bit i: the column i places above the lowest has a channel
};

// An operand's row as a condition group begins it: within its width, a
// column is open where it has a channel (a variable has one in each).
FreshRow fresh_row(Context& ctx, int op) {
    TableState& t = ctx.tables;
    const uint64_t bit = uint64_t{1} << op;
    if (!(t.known_operands & bit)) {
        int w = operand_width(ctx, op);
        uint32_t channels = low_bits(w);
        if (op < LABEL_OPERANDS) {
            const uint8_t* map = ctx.format.channel_map[op];
            channels = 0;
            for (int i = 0; i < w; ++i)
                if (map[COLUMNS - 1 - i] != NO_CHANNEL) channels |= 1u << i;
        }
        t.operand_widths[op] = static_cast<uint8_t>(w);
        t.channel_columns[op] = channels;
        t.known_operands |= bit;
    }
    return {t.operand_widths[op], t.channel_columns[op]};
}

// The open columns left in a row once count bits were shifted in: the
// fresh row's columns moved up by count, those moved past its width gone.
uint32_t open_columns(const FreshRow& fresh, int count) {
    return count < fresh.width ? fresh.channels & low_bits(fresh.width - count) : 0;
}

bool operand_has_open_column(Context& ctx, int op) {
    if (!has_positions(op)) return false;
    return open_columns(fresh_row(ctx, op), ctx.tables.shifted_bits[op].count) != 0;
}

// Shifts bits states in at once, newest last; tested and ones hold them
// as the row keeps them.
void shift_in_bits(TableState& t, int op, int bits, uint32_t tested, uint32_t ones) {
    TableState::ShiftedBits& row = t.shifted_bits[op];
    row.tested = static_cast<uint32_t>((uint64_t{row.tested} << bits) | tested);
    row.ones = static_cast<uint32_t>((uint64_t{row.ones} << bits) | ones);
    row.count = row.count + bits < COLUMNS ? row.count + bits : COLUMNS;
    t.shifted_operands |= uint64_t{1} << op;
}

// Whether bits more bits shifted into the operand's row all land in open
// columns within the pattern's 32, so that none of them has a message.
bool bits_fit(Context& ctx, int op, int bits) {
    TableState& t = ctx.tables;
    if (!has_positions(op) || bits <= 0 || t.pattern_bits + bits > COLUMNS) return false;
    FreshRow fresh = fresh_row(ctx, op);
    int count = t.shifted_bits[op].count;
    if (count + bits > fresh.width) return false;
    uint32_t needed = low_bits(bits) << (fresh.width - count - bits);
    return (fresh.channels & needed) == needed;
}

// A run of digits from text on that have no message of their own: dots,
// and in a lookup table the radix's digits; at most 32 bits of them.
struct DigitRun {
    int digits = 0;
    int bits = 0;
    uint32_t tested = 0;  // as the row keeps them, the last digit lowest
    uint32_t ones = 0;
};

DigitRun scan_digit_run(const char* text, int radix, bool lookup) {
    const int per_digit = bits_per_digit(radix);
    const uint32_t digit_mask = low_bits(per_digit);
    DigitRun run;
    uint64_t tested = 0, ones = 0;
    for (; run.bits + per_digit <= COLUMNS; ++run.digits, run.bits += per_digit) {
        char c = text[run.digits];
        int v = c == '.' ? 0 : lookup ? plain_digit_value(c, radix) : -1;
        if (v < 0) break;
        tested = tested << per_digit | (c == '.' ? 0 : digit_mask);
        ones = ones << per_digit | static_cast<uint32_t>(v);
    }
    run.tested = static_cast<uint32_t>(tested);
    run.ones = static_cast<uint32_t>(ones);
    return run;
}

// Builds the usage string of the bits first..pattern_bits-1 at the end of
// the text pool and files it in usage_strings, once per distinct string.
void store_usage_string(Context& ctx, int op, int first) {
    TableState& t = ctx.tables;
    LexerState& lex = ctx.lex;
    int w = operand_width(ctx, op);
    // Bits beyond the operand's width (already an error 86 or 87) have no
    // column and give no byte, so the string never outgrows a row.
    int end = t.pattern_bits < w ? t.pattern_bits : w;
    int length = end > first ? end - first : 0;
    if (lex.text_pool_next + length + 1 > TEXT_POOL_SIZE) report_text_pool_full(ctx);

    int start = lex.text_pool_next;
    char* text = lex.text_pool + start;
    for (int k = first; k < end; ++k) {
        // Global variables have no channels: each of their bits is written
        // as "no channel", so the string still holds one byte per bit.
        uint8_t code = op < LABEL_OPERANDS ? ctx.format.channel_map[op][COLUMNS - w + k] : NO_CHANNEL;
        text[k - first] = static_cast<char>(code == 0 ? NO_CHANNEL : code);
    }
    text[length] = '\0';

    if (find_text(ctx, *t.usage_string_index, text, 1, t.usage_count,
                  [&t](int entry) { return t.usage_strings[entry]; }) > 0)
        return;  // left uncommitted: taken back

    int slot = t.usage_count;
    if (slot >= USAGE_SLOTS) {
        report_once(ctx, msg::too_many_local_variable_usages);
        slot = USAGE_SLOTS - 1;
    } else {
        t.usage_count += 1;
    }
    t.usage_strings[slot] = text;
    file_text(*t.usage_string_index, text, slot);
    lex.text_pool_next = start + length + 1;
}

void close_local_variable(Context& ctx, int op, int first) {
    store_usage_string(ctx, op, first);
    ctx.tables.local_definition_count += 1;
    define_local_variable(ctx, op, first, ctx.tables.pattern_bits - 1);
}

// The position of the i-th word of the run that begins at start; words
// beyond the table's end all went into its last slot.
int run_word_position(int start, int i) {
    int position = start + i;
    return position < PATTERN_WORD_SLOTS ? position : PATTERN_WORD_SLOTS - 1;
}

bool records_equal(const PatternRecord& a, const PatternRecord& b) {
    return a.zero == b.zero && a.operand == b.operand && a.mask == b.mask && a.value == b.value;
}

// Equal records give equal hashes, whatever their slots.
uint32_t add_record_hash(uint32_t hash, const PatternRecord& r) {
    for (uint32_t part : {uint32_t{r.zero}, uint32_t{r.operand}, r.mask, r.value})
        hash = hash_step(hash, part);
    return hash;
}

// The full walk: every stored run below start compared record by record.
int walk_for_equal_sequence(const TableState& t, int start, int length) {
    int run = 1;
    int j = 1;
    while (j < start) {
        int run_start = j;
        while (j < start && t.pattern_words[j] != 0) ++j;
        // A run cut off by start has no end word and is not a stored condition.
        if (j >= start) break;
        if (j - run_start == length) {
            bool equal = true;
            for (int i = 0; i < length && equal; ++i) {
                uint16_t old_slot = t.pattern_words[run_start + i];
                uint16_t new_slot = t.pattern_words[run_word_position(start, i)];
                equal = old_slot < PATTERN_RECORD_SLOTS && new_slot < PATTERN_RECORD_SLOTS &&
                        records_equal(t.pattern_records[old_slot], t.pattern_records[new_slot]);
            }
            if (equal) return run;
        }
        ++j;  // the end word
        ++run;
    }
    return 0;
}

}  // namespace

int operand_width(const Context& ctx, int operand_number) {
    if (operand_number >= 0 && operand_number < LABEL_OPERANDS) {
        const LabelEntry& label = ctx.format.format_record.labels[operand_number];
        int width = label.channel_count;
        int parts = ctx.format.part_count;
        if (parts > 1 && parts_label(ctx) == &label) width /= parts;
        // A label never holds more than 32 channels; the clamp keeps every
        // column derived from the width inside a row.
        return width < COLUMNS ? width : COLUMNS;
    }
    if (operand_number == STATIC_CHAR_OPERAND) return 8;
    int i = operand_number - FIRST_VARIABLE_OPERAND;
    if (i >= 0 && i < ctx.decl.global_variable_count && i < MAX_GLOBAL_VARIABLES) {
        switch (ctx.decl.global_variables[i].code & 0x60) {
            case 0x20: return 16;
            case 0x40: return 8;
            default: return 32;
        }
    }
    return 0;
}

void reset_bit_positions(Context& ctx) {
    TableState& t = ctx.tables;
    // Only the rows a pattern shifted differ from their fresh state.
    for (uint64_t rows = t.shifted_operands; rows != 0; rows &= rows - 1)
        t.shifted_bits[std::countr_zero(rows)] = {};
    t.shifted_operands = 0;
}

void forget_fresh_bit_positions(Context& ctx) { ctx.tables.known_operands = 0; }

uint8_t column_state(Context& ctx, int operand_number, int column) {
    if (!has_positions(operand_number) || column < 0 || column >= COLUMNS) return NOT_IN_OPERAND;
    FreshRow fresh = fresh_row(ctx, operand_number);
    const TableState::ShiftedBits& row = ctx.tables.shifted_bits[operand_number];
    int i = COLUMNS - 1 - column;
    if (i >= fresh.width) return NOT_IN_OPERAND;
    if (i < row.count) {
        if (!(row.tested >> i & 1u)) return UNTESTED;
        return static_cast<uint8_t>(row.ones >> i & 1u);
    }
    return fresh.channels >> (i - row.count) & 1u ? OPEN : NOT_IN_OPERAND;
}

void shift_in_operand_bit(Context& ctx, int operand_number, int state) {
    TableState& t = ctx.tables;
    t.pattern_bits += 1;
    if (t.pattern_bits > COLUMNS) {
        if (t.bit_errors == 0) report(ctx, msg::too_many_pattern_channels);
        t.bit_errors += 1;
    }
    // An operand without columns takes no bit: every bit is one too many,
    // as for an operand without width.
    FreshRow fresh = has_positions(operand_number) ? fresh_row(ctx, operand_number) : FreshRow{0, 0};
    // The bit shifted in pushes the row's most significant column out: the
    // bit fits where that column is still open.
    int count = t.shifted_bits[operand_number].count;
    bool top_open = count < fresh.width && (fresh.channels >> (fresh.width - 1 - count) & 1u);
    if (!top_open) {
        if (t.bit_errors == 0)
            report(ctx, msg::too_many_digits_in_bit_pattern);
        t.bit_errors += 1;
    }
    // Nothing moves for an operand without columns; its bit goes nowhere.
    // Every column inside the width moves, a column without a channel
    // included; channel rows are filled from column 31 on without gaps, so
    // such a column only occurs in a label that is not required.
    if (fresh.width == 0) return;
    shift_in_bits(t, operand_number, 1, state != UNTESTED, state == 1);
}

void add_pattern_digit(Context& ctx, int operand_number, char digit, int radix) {
    TableState& t = ctx.tables;
    int bits = bits_per_digit(radix);
    int v = 0;
    if (digit != '.') {
        if (!table_is_lookup_kind(ctx))
            report(ctx, msg::illegal_digit_in_index_table_pattern);
        v = plain_digit_value(digit, radix);
        if (v < 0) v = digit_value(ctx, digit, radix);
    }
    // The usual case, where every bit lands in an open column within 32
    // bits, shifts the digit in at once; the others bit by bit, for their
    // messages.
    if (bits_fit(ctx, operand_number, bits)) {
        t.pattern_bits += bits;
        bool tested = digit != '.';
        shift_in_bits(t, operand_number, bits, tested ? low_bits(bits) : 0, static_cast<uint32_t>(v));
        return;
    }
    if (digit == '.') {
        for (int i = 0; i < bits; ++i) shift_in_operand_bit(ctx, operand_number, UNTESTED);
        return;
    }
    for (int i = bits - 1; i >= 0; --i) shift_in_operand_bit(ctx, operand_number, (v >> i) & 1);
}

void compile_bit_pattern(Context& ctx, int operand_number, int radix) {
    TableState& t = ctx.tables;
    LexerState& lex = ctx.lex;
    step_over(ctx);  // the radix letter
    t.pattern_bits = 0;
    t.bit_errors = 0;
    int64_t digits = 0;
    bool blank_seen = false;
    bool bracket_open = false;
    int opening_bit = 0;
    int end_position = 0;

    for (;;) {
        if (blank_seen && current_char(ctx) != ',' && current_char(ctx) != ')') {
            report(ctx, msg::illegal_space_in_bit_pattern);
            skip_to_char(ctx, ')');
            end_position = lex.cursor;
            break;
        }
        end_position = lex.cursor;
        char c = current_char(ctx);
        step_over(ctx);
        if (c == ',' || c == ')') {
            if (digits == 0) report(ctx, msg::missing_bit_pattern_digits);
            break;
        }
        if (c == '\0' || c == '!') break;
        switch (c) {
            case ' ':
            case '\t':
                blank_seen = true;
                skip_blanks(ctx);
                break;
            case '<': {
                char repeated;
                int32_t n;
                if (!read_repeat(ctx, ')', repeated, n)) return;
                int32_t done = n < MAX_REPEAT ? n : MAX_REPEAT;
                for (int32_t i = 0; i < done; ++i) add_pattern_digit(ctx, operand_number, repeated, radix);
                digits += n;
                break;
            }
            case '[':
                opening_bit = t.pattern_bits;
                bracket_open = true;
                t.group_local_count += 1;
                if (t.group_local_count > MAX_GROUP_LOCALS)
                    report(ctx, msg::too_many_local_variables_in_group);
                break;
            case ']':
                if (!bracket_open) {
                    report(ctx, msg::missing_bracket_before_local_variable);
                } else {
                    bracket_open = false;
                    close_local_variable(ctx, operand_number, opening_bit);
                }
                break;
            case '_':
                break;
            default: {  // '.' and every other character, the line's newline included
                // A run of digits without messages is shifted in at once
                // where all its bits fit; the others go digit by digit.
                DigitRun run = scan_digit_run(lex.line_buffer + lex.cursor - 1, radix, table_is_lookup_kind(ctx));
                if (run.digits > 1 && bits_fit(ctx, operand_number, run.bits)) {
                    t.pattern_bits += run.bits;
                    shift_in_bits(t, operand_number, run.bits, run.tested, run.ones);
                    lex.cursor += run.digits - 1;  // the first was stepped over
                    digits += run.digits;
                    break;
                }
                add_pattern_digit(ctx, operand_number, c, radix);
                digits += 1;
                break;
            }
        }
    }

    if (bracket_open)
        report(ctx, msg::missing_bracket_after_local_variable);
    lex.cursor = end_position;
    char ended_by = current_char(ctx);
    if (ended_by != ',' && ended_by != ')')
        report(ctx, msg::illegal_end_of_bit_pattern);
    if (operand_has_open_column(ctx, operand_number))
        report(ctx, msg::not_enough_bits_in_bit_pattern);
}

void define_local_variable(Context& ctx, int operand_number, int first, int last) {
    int w = operand_width(ctx, operand_number);
    uint32_t mask = 0;
    for (int k = first; k < w; ++k) {
        mask <<= 1;
        if (k <= last) mask |= 1u;
    }
    add_local_word(ctx, static_cast<uint16_t>(add_local_record(ctx, operand_number, mask)));
    uint16_t& expression = current_local_expression(ctx);
    if (expression == 0) expression = static_cast<uint16_t>(ctx.tables.next_local_expression++);
}

int add_local_record(Context& ctx, int operand_number, uint32_t mask) {
    TableState& t = ctx.tables;
    int slot = t.local_record_count;
    if (slot >= LOCAL_RECORD_SLOTS) {
        report_once(ctx, msg::too_many_local_variables_in_total);
        slot = LOCAL_RECORD_SLOTS - 1;
    } else {
        t.local_record_count += 1;
    }
    t.local_records[slot] = {static_cast<uint8_t>(operand_number), 0, mask};
    return slot;
}

void add_local_word(Context& ctx, uint16_t word) {
    TableState& t = ctx.tables;
    int position = t.local_word_count;
    if (position >= LOCAL_WORD_SLOTS) {
        report_once(ctx, msg::too_many_local_variable_expression_bytes);
        position = LOCAL_WORD_SLOTS - 1;
    } else {
        t.local_word_count += 1;
    }
    t.local_words[position] = word;
}

int add_pattern_record(Context& ctx, int operand, uint32_t mask, uint32_t value) {
    TableState& t = ctx.tables;
    int slot = t.pattern_record_count;
    if (slot >= PATTERN_RECORD_SLOTS) {
        report_once(ctx, msg::too_many_pattern_conditions);
        slot = PATTERN_RECORD_SLOTS - 1;
    } else {
        t.pattern_record_count += 1;
    }
    t.pattern_records[slot] = {0, static_cast<uint8_t>(operand), mask, value};
    return slot;
}

void add_pattern_word(Context& ctx, uint16_t word) {
    TableState& t = ctx.tables;
    int position = t.pattern_word_count;
    if (position >= PATTERN_WORD_SLOTS) {
        report_once(ctx, msg::too_many_pattern_condition_bytes);
        position = PATTERN_WORD_SLOTS - 1;
    } else {
        t.pattern_word_count += 1;
    }
    t.pattern_words[position] = word;
}

int find_equal_pattern_sequence(const Context& ctx, int start, int length) {
    const TableState& t = ctx.tables;
    if (start > PATTERN_WORD_SLOTS) start = PATTERN_WORD_SLOTS;
    PatternRuns& runs = t.pattern_runs;
    // Past a limit the last word and record keep changing, and a start below
    // what was scanned means the words were not laid down run after run:
    // walk in full then.
    bool fits = length > 0 && start + length <= PATTERN_WORD_SLOTS;
    if (was_reported(ctx, msg::too_many_pattern_condition_bytes) || was_reported(ctx, msg::too_many_pattern_conditions) ||
        start < runs.scanned || !fits)
        return walk_for_equal_sequence(t, start, length);

    // Words below start never change again (a sequence found equal is taken
    // back from start on), so each run is hashed once, when its end is passed.
    for (; runs.scanned < start; ++runs.scanned) {
        uint16_t w = t.pattern_words[runs.scanned];
        if (w != 0) {
            if (w < PATTERN_RECORD_SLOTS) runs.running = add_record_hash(runs.running, t.pattern_records[w]);
            continue;
        }
        if (runs.count < PatternRuns::MAX_RUNS) {
            int k = ++runs.count;
            runs.at[k] = runs.run_begin;
            runs.length[k] = runs.scanned - runs.run_begin;
            runs.hash[k] = runs.running;
            file_in_buckets(*runs.bucket, runs.running, static_cast<uint16_t>(k));
        }
        runs.running = HASH_START;
        runs.run_begin = runs.scanned + 1;
    }
    if (runs.count >= PatternRuns::MAX_RUNS) return walk_for_equal_sequence(t, start, length);

    uint32_t hash = HASH_START;
    for (int i = 0; i < length; ++i) {
        uint16_t w = t.pattern_words[start + i];
        if (w >= PATTERN_RECORD_SLOTS) return walk_for_equal_sequence(t, start, length);
        hash = add_record_hash(hash, t.pattern_records[w]);
    }
    // Stored sequences all differ from each other: the first equal one is the only one.
    return find_in_buckets(*runs.bucket, hash, [&](int k) {
        if (runs.hash[k] != hash || runs.length[k] != length) return false;
        for (int i = 0; i < length; ++i) {
            uint16_t old_slot = t.pattern_words[runs.at[k] + i];
            if (old_slot >= PATTERN_RECORD_SLOTS ||
                !records_equal(t.pattern_records[old_slot], t.pattern_records[t.pattern_words[start + i]]))
                return false;
        }
        return true;
    });
}

void build_pattern_condition(Context& ctx, bool named) {
    TableState& t = ctx.tables;
    int start_words = t.pattern_word_count;
    int start_records = t.pattern_record_count;
    int added = 0;

    // A row as the reset left it has an open column before any tested one,
    // so it gives no record; nor does a row with a column still open, which
    // lies in front of the bits shifted in.
    for (uint64_t rows = t.shifted_operands; rows != 0; rows &= rows - 1) {
        int op = std::countr_zero(rows);
        FreshRow fresh = fresh_row(ctx, op);
        const TableState::ShiftedBits& row = t.shifted_bits[op];
        if (open_columns(fresh, row.count) != 0) continue;
        // The bits within the width, most significant first: each tested
        // one is in the mask.
        int positions = row.count < fresh.width ? row.count : fresh.width;
        uint32_t mask = row.tested & low_bits(positions);
        add_pattern_word(ctx, static_cast<uint16_t>(add_pattern_record(ctx, op, mask, row.ones & mask)));
        added += 1;
    }

    int sequences = ctx.format.clock_sequence_count;
    for (int k = 0; k < sequences && k < MAX_SEQUENCE_FLAGS; ++k) {
        if (!t.sequence_flags[k]) continue;
        add_pattern_word(ctx, static_cast<uint16_t>(add_pattern_record(ctx, 0x40 + k + 1, 0, 0)));
        added += 1;
    }

    int number = 0;
    if (added > 0) {
        number = find_equal_pattern_sequence(ctx, start_words, added);
        if (number > 0) {
            t.pattern_word_count = start_words;
            t.pattern_record_count = start_records;
        } else {
            add_pattern_word(ctx, 0);
            number = t.next_pattern_number++;
        }
    }

    if (named)
        t.lookup_entries[t.lookup_entry_count].pattern = static_cast<uint16_t>(number);
    else
        t.start_pattern = static_cast<uint16_t>(number);
}

}  // namespace dscc
