// Condition items: the byte form of relational conditions and operations,
// their store, and the relational conditions of condition groups.
#pragma once

#include <cstdint>

#include "base/context.h"

namespace dscc {

// Length of an item by the high nibble of its first byte; 0 for none.
int item_length(uint8_t first_byte);
int value_size_type(int32_t value, int t1, int t2, int t3);
void append_condition_byte(Context& ctx, uint8_t byte);
// Past its limit, the byte store is cut back to it (error 43); true when it was.
bool cut_condition_bytes_at_limit(Context& ctx);
void put_value_bytes(Context& ctx, int32_t value, int type, uint8_t second_operand);
void compile_relational_condition(Context& ctx, int operand_code);
void compile_relational_operand(Context& ctx, int operand_code, int op);
// The slot in 1..count-1 of table whose item string equals the one at
// new_start, or 0. index is the table's own.
int find_equal_item_string(const Context& ctx, int new_start, const int* table, int count,
                           const ItemStringIndex& index);
// Records in index that slot now holds the item string at start; reused says
// the slot held another string before.
void file_item_string(const Context& ctx, ItemStringIndex& index, int start, int slot, bool reused);

}  // namespace dscc
