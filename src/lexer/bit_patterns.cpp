/*
 * Turns the text of a bit pattern into a mask of fixed bits and their value. read_bit_pattern
 * takes a decimal number whole, or reads the digits after a radix prefix one by one;
 * shift_in_digit splits each into bits, and shift_in_bit appends these to both words. Mask and
 * value must always shift together, or their bits no longer match.
 */
#include "lexer/bit_patterns.h"

#include "base/bits.h"
#include "base/diagnostics.h"
#include "lexer/line_reader.h"
#include "lexer/strings_numbers.h"

namespace dscc {

namespace {

// Ends the digits. The line's end (its newline, or the end of a line
// without one) ends them too, so that a pattern never reads past the line.
bool ends_digits(char c) {
    return c == '\t' || c == ' ' || c == ',' || c == '}' || c == '\n' || c == '\0';
}

}  // namespace

// Any other radix gives 0, with which shift_in_digit appends nothing.
int bits_per_digit(int radix) {
    switch (radix) {
        case 2: return 1;
        case 8: return 3;
        case 16: return 4;
        default: return 0;
    }
}

void shift_in_bit(uint32_t& mask, uint32_t& value, int bit) {
    mask <<= 1;
    value <<= 1;
    if (bit == 2) return;
    mask |= 1u;
    if (bit == 1) value |= 1u;
}

void shift_in_digit(Context& ctx, uint32_t& mask, uint32_t& value, int radix, char ch) {
    int bits = bits_per_digit(radix);
    if (ch == '.') {
        for (int i = 0; i < bits; ++i) shift_in_bit(mask, value, 2);
        return;
    }
    int d = digit_value(ctx, ch, radix);
    // The highest bit goes first: octal 6 appends 1, 1, 0.
    for (int i = bits - 1; i >= 0; --i) shift_in_bit(mask, value, (d >> i) & 1);
}

bool read_repeat(Context& ctx, char resync, char& repeated, int32_t& count) {
    repeated = current_char(ctx);
    step_over(ctx);
    if (current_char(ctx) != '>') {
        report(ctx, msg::missing_angle_bracket_in_digit_repeat);
        skip_to_char(ctx, resync);
        return false;
    }
    step_over(ctx);
    count = read_signed(ctx);
    return true;
}

void read_bit_pattern(Context& ctx, int width, uint32_t& mask, uint32_t& value) {
    skip_blanks_across_lines(ctx);
    // A number starting with 0 must go on with a radix letter, so decimal numbers start with
    // another character.
    if (current_char(ctx) != '0') {
        // A plain decimal number; it is not compared with the width.
        value = static_cast<uint32_t>(read_signed(ctx));
        mask = low_bits(width);
        return;
    }
    step_over(ctx);
    int radix = radix_of_letter(current_char(ctx));
    if (radix == 0) {
        report(ctx, msg::missing_radix_prefix_in_symbol_value);
        skip_to_char(ctx, '}');
        step_over(ctx);
        return;
    }
    step_over(ctx);

    // Starting from all ones, every bit above the written digits stays fixed at 0.
    mask = 0xFFFFFFFFu;
    value = 0;
    int16_t digits = 0;
    for (;;) {
        char c = current_char(ctx);
        if (ends_digits(c)) {
            if (digits == 0) report(ctx, msg::missing_bit_pattern_digits);
            break;
        }
        if (c == '<') {
            step_over(ctx);
            char repeated;
            int32_t count;
            if (!read_repeat(ctx, '}', repeated, count)) return;
            int16_t n = static_cast<int16_t>(count);
            digits = static_cast<int16_t>(digits + n);
            // "0b<1>4" appends four ones and gives the value 15.
            for (int i = 0; i < n; ++i) shift_in_digit(ctx, mask, value, radix, repeated);
        } else if (c == '_') {
            step_over(ctx);
        } else {
            shift_in_digit(ctx, mask, value, radix, c);
            digits = static_cast<int16_t>(digits + 1);
            step_over(ctx);
        }
    }

    // Only ones above the width are an error; leading zeros and dots pass. At width 8, "0x1."
    // gives mask 0xF0 and value 0x10, while at width 4 its bit 0x10 is reported.
    if (width < 32) {
        uint32_t allowed = low_bits(width);
        if (value & ~allowed)
            report(ctx, msg::too_many_digits_in_bit_pattern);
        mask &= allowed;
    }
}

}  // namespace dscc
