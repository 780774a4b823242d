#include "tables/conditions.h"

// Stand-ins until relational conditions are compiled.
int item_length(uint8_t) { return 0; }
int value_size_type(int32_t, int t1, int, int) { return t1; }
void append_condition_byte(Context&, uint8_t) {}
void put_value_bytes(Context&, int32_t, int, uint8_t) {}
void compile_relational_condition(Context&, int) {}
void compile_relational_operand(Context&, int, int) {}
int find_equal_item_string(const Context&, int, const int*, int) { return 0; }
