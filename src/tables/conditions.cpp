#include "tables/conditions.h"

#include <cstring>

#include "declarations/variables.h"
#include "base/diagnostics.h"
#include "lexer/line_reader.h"
#include "lexer/strings_numbers.h"
#include "lexer/text_pool.h"
#include "tables/current_entry.h"
#include "tables/patterns.h"

namespace dscc {

namespace {

constexpr int OP_EQUAL = 10;
constexpr int OP_NOT_EQUAL = 11;
constexpr int OP_GREATER = 12;
constexpr int OP_LESS = 13;
constexpr int OP_GREATER_EQUAL = 14;
constexpr int OP_LESS_EQUAL = 15;

// Codes from 0xF8 on are the predefined operands TELL and TELLPART, which
// have no bit pattern of their own.
constexpr int PREDEFINED_OPERANDS = 0xF8;

// Lengths by high nibble; the item's first byte counts.
constexpr int ITEM_LENGTH[16] = {0, 3, 4, 6, 3, 4, 5, 7, 4, 0, 0, 0, 0, 0, 0, 0};

// The operand number of the bit-pattern tables for an operand code.
int pattern_operand_number(int code) {
    if (code == STATIC_CHAR_CODE) return STATIC_CHAR_OPERAND;
    // Labels only come here through a direct call; they keep their own number
    // rather than being taken for a variable.
    if (code < 16) return code;
    return 16 + (code & 0x1F);
}

void skip_to_condition_end(Context& ctx) { skip_to_char(ctx, ')'); }

}  // namespace

int item_length(uint8_t first_byte) { return ITEM_LENGTH[first_byte >> 4]; }

void compile_relational_condition(Context& ctx, int operand_code) {
    int op = 0;
    // Set when the look at the right side had to follow a backslash onto the
    // next line: the operator is gone from the buffer and the cursor already
    // stands past it and its blanks.
    bool past_operator = false;
    switch (current_char(ctx)) {
        case '!':
            op = OP_NOT_EQUAL;
            if (char_after(ctx) != '=') report(ctx, msg::equals_after_exclamation_assumed);
            step_over(ctx);  // onto the character taken as '='
            break;
        case '<':
            op = char_after(ctx) == '=' ? OP_LESS_EQUAL : OP_LESS;
            if (op == OP_LESS_EQUAL) step_over(ctx);
            break;
        case '>':
            op = char_after(ctx) == '=' ? OP_GREATER_EQUAL : OP_GREATER;
            if (op == OP_GREATER_EQUAL) step_over(ctx);
            break;
        case '=': {
            op = OP_EQUAL;
            int operator_position = ctx.lex.cursor;
            int32_t operator_line = ctx.lex.line_number;
            step_over(ctx);
            if (current_char(ctx) == '=') step_over(ctx);
            skip_blanks_continued(ctx, true);
            int radix = current_char(ctx) == '0' ? radix_of_letter(char_after(ctx)) : 0;
            if (radix != 0 && operand_code < PREDEFINED_OPERANDS) {
                step_over(ctx);  // onto the radix letter
                compile_bit_pattern(ctx, pattern_operand_number(operand_code), radix);
                return;
            }
            if (ctx.lex.line_number != operator_line) {
                past_operator = true;
            } else {
                ctx.lex.cursor = operator_position;
                if (char_after(ctx) == '=') step_over(ctx);
            }
            break;
        }
        default:
            report(ctx, msg::illegal_condition_operator);
            skip_to_condition_end(ctx);
            return;
    }

    if (!table_is_lookup_kind(ctx)) {
        report(ctx, msg::relational_condition_in_index_table);
        skip_to_condition_end(ctx);
        return;
    }
    if (!past_operator) step_over(ctx);  // the operator's last character
    skip_blanks_continued(ctx, true);
    compile_relational_operand(ctx, operand_code, op);
}

void compile_relational_operand(Context& ctx, int operand_code, int op) {
    TableState& t = ctx.tables;
    char c = current_char(ctx);
    int32_t value = 0;
    int type;
    uint8_t second_operand = 0;
    if (is_ascii_digit(c) || c == '\'' || c == '-' || c == '+') {
        value = read_number(ctx);
        type = value_size_type(value, 1, 2, 3);
    } else {
        const char* name = read_name(ctx, false);
        if (const GlobalVariable* variable = use_global_variable(ctx, name)) {
            type = 4;
            second_operand = static_cast<uint8_t>(variable->code);
        } else if (const Constant* constant = use_constant(ctx, name)) {
            value = constant->value;
            type = value_size_type(value, 1, 2, 3);
        } else {
            report(ctx, msg::undefined_relational_value);
            skip_to_condition_end(ctx);
            return;
        }
    }

    append_condition_byte(ctx, static_cast<uint8_t>(type * 16 + op));
    append_condition_byte(ctx, static_cast<uint8_t>(operand_code));
    put_value_bytes(ctx, value, type, second_operand);

    cut_condition_bytes_at_limit(ctx);
    t.group_has_relation = true;
    skip_blanks_continued(ctx, true);
}

namespace {

// The length of the item string at start, its ending 0 included, walked item
// by item; 0 for a string cut short at the store's end.
int item_string_length(const uint8_t* bytes, int start) {
    auto in_store = [](int position) { return position >= 0 && position < CONDITION_BYTES_SIZE; };
    if (!in_store(start)) return 0;
    for (int b = start;;) {
        if (bytes[b] == 0) return b - start + 1;
        int n = item_length(bytes[b]);
        if (n == 0) n = 1;  // no such item is compiled; step on byte by byte
        if (!in_store(b + n)) return 0;
        b += n;
    }
}

uint32_t item_string_hash(const uint8_t* bytes, int start, int length) {
    uint32_t hash = HASH_START;
    for (int i = 0; i < length; ++i) hash = hash_step(hash, bytes[start + i]);
    return hash;
}

}  // namespace

int find_equal_item_string(const Context& ctx, int new_start, const int* table, int count,
                           const ItemStringIndex& index) {
    const uint8_t* bytes = ctx.tables.condition_bytes;
    // A string cut short equals nothing. Two strings are equal exactly when
    // their first `length` bytes are: equal bytes give equal item lengths on
    // both walks.
    int length = item_string_length(bytes, new_start);
    if (length == 0) return 0;
    if (!index.stale && !ctx.tables.condition_bytes_cut) {
        // The filed strings are all different, so at most one is equal.
        uint32_t hash = item_string_hash(bytes, new_start, length);
        return find_in_buckets(index.bucket, hash, [&](int s) {
            return s < count && index.hash[s] == hash &&
                   std::memcmp(bytes + table[s], bytes + new_start, static_cast<size_t>(length)) == 0;
        });
    }
    for (int s = 1; s < count; ++s) {
        int a = table[s];
        if (a < 0 || a + length > CONDITION_BYTES_SIZE) continue;
        // Most strings differ in their last value byte: looked at first.
        if (length > 1 && bytes[a + length - 2] != bytes[new_start + length - 2]) continue;
        if (std::memcmp(bytes + a, bytes + new_start, static_cast<size_t>(length)) == 0) return s;
    }
    return 0;
}

void file_item_string(const Context& ctx, ItemStringIndex& index, int start, int slot, bool reused) {
    const uint8_t* bytes = ctx.tables.condition_bytes;
    int length = item_string_length(bytes, start);
    if (reused || length == 0 || slot <= 0 || slot >= ITEM_INDEX_SLOTS) {
        index.stale = true;
        return;
    }
    uint32_t hash = item_string_hash(bytes, start, length);
    index.hash[slot] = hash;
    file_in_buckets(index.bucket, hash, static_cast<uint16_t>(slot));
}

}  // namespace dscc
