// Condition items: the lengths of relational conditions and operations, the
// relational conditions of condition groups, and the search for equal item
// strings.
#pragma once

#include <cstdint>

#include "base/context.h"

namespace dscc {

// Length of an item by the high nibble of its first byte; 0 for none.
int item_length(uint8_t first_byte);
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
