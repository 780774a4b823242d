// The entry being compiled: its table kind, its fields, and the byte store
// that its relational conditions and operations append their items to.
#pragma once

#include <cstdint>

#include "base/context.h"
#include "declarations/declaration_state.h"

namespace dscc {

inline bool table_is_lookup_kind(const Context& ctx) {
    return (ctx.tables.current_table_code & TABLE_KIND_MASK) == LOOKUP_TABLE_BASE;
}

// The local-variable expression field of the current entry of the table
// being compiled (the slot at the count of its kind).
inline uint16_t& current_local_expression(Context& ctx) {
    TableState& t = ctx.tables;
    switch (ctx.tables.current_table_code & TABLE_KIND_MASK) {
    case INDEX_TABLE_BASE: return t.index_entries[t.index_entry_count].local_expression;
    case VALUE_TABLE_CODE: return t.value_lines[t.value_line_count].local_expression;
    default: return t.lookup_entries[t.lookup_entry_count].local_expression;
    }
}

// The item type that holds value: t1 for one byte, t2 for two, t3 for four.
int value_size_type(int32_t value, int t1, int t2, int t3);
void append_condition_byte(Context& ctx, uint8_t byte);
// Past its limit, the byte store is cut back to it (error 43); true when it was.
bool cut_condition_bytes_at_limit(Context& ctx);
// The value part of an item of the given type, most significant byte first;
// type 4 is the second operand's code.
void put_value_bytes(Context& ctx, int32_t value, int type, uint8_t second_operand);

}  // namespace dscc
