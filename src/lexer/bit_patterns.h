// Bit patterns of label symbols: a decimal number, or binary, octal or
// hexadecimal digits after "0b", "0o" or "0x" in which '.' marks a digit
// whose bits do not matter, '_' separates groups and '<d>n' repeats d n times.
#pragma once

#include <cstdint>

#include "base/context.h"

namespace dscc {

// Reads one pattern of the given width (32 or more means 32) into mask
// (1 = the bit is fixed) and value (0 wherever the mask is 0).
void read_bit_pattern(Context& ctx, int width, uint32_t& mask, uint32_t& value);

// The bits one digit of a radix stands for: 1, 3 or 4; 0 for another radix.
int bits_per_digit(int radix);

// Appends one digit of the radix; '.' appends bits that do not matter.
void shift_in_digit(Context& ctx, uint32_t& mask, uint32_t& value, int radix, char ch);

// The d>n of a repeat '<d>n', the cursor behind the '<'. A missing '>' is
// error 79: the line is skipped to resync and false returned.
bool read_repeat(Context& ctx, char resync, char& repeated, int32_t& count);

// Appends one bit: 0 or 1 fixed, 2 for a bit that does not matter.
void shift_in_bit(uint32_t& mask, uint32_t& value, int bit);

}  // namespace dscc
