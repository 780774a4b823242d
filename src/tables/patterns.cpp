#include "tables/patterns.h"

// Stand-ins until bit-pattern conditions are compiled.
void reset_bit_positions(Context&) {}
int operand_width(const Context&, int) { return 0; }
void compile_bit_pattern(Context&, int, int) {}
void add_pattern_digit(Context&, int, char, int) {}
void shift_in_operand_bit(Context&, int, int) {}
void define_local_variable(Context&, int, int, int) {}
int add_local_record(Context&, int, uint32_t) { return 0; }
void add_local_word(Context&, uint16_t) {}
void build_pattern_condition(Context&, bool) {}
int add_pattern_record(Context&, int, uint32_t, uint32_t) { return 0; }
void add_pattern_word(Context&, uint16_t) {}
int find_equal_pattern_sequence(const Context&, int, int) { return 0; }
