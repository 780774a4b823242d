// Bit-pattern conditions, pattern conditions and local variables.
#pragma once

#include <cstdint>

#include "base/context.h"

namespace dscc {

void reset_bit_positions(Context& ctx);
// To be called where table lines begin after other sections: the rows
// reset_bit_positions copies are then worked out again.
void forget_fresh_bit_positions(Context& ctx);
int operand_width(const Context& ctx, int operand_number);
void compile_bit_pattern(Context& ctx, int operand_number, int radix);
void add_pattern_digit(Context& ctx, int operand_number, char digit, int radix);
void shift_in_operand_bit(Context& ctx, int operand_number, int state);
// A column of the operand's row as the condition group stands: 255 outside
// the operand, 3 open, 2 a bit not tested, or the bit 0 or 1 it tests.
uint8_t column_state(Context& ctx, int operand_number, int column);
void define_local_variable(Context& ctx, int operand_number, int first, int last);
int add_local_record(Context& ctx, int operand_number, uint32_t mask);
void add_local_word(Context& ctx, uint16_t word);
void build_pattern_condition(Context& ctx, bool named);
int add_pattern_record(Context& ctx, int operand, uint32_t mask, uint32_t value);
void add_pattern_word(Context& ctx, uint16_t word);
int find_equal_pattern_sequence(const Context& ctx, int start, int length);

}  // namespace dscc
