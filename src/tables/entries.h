// The entry arrays of the three table kinds, and the operations inside
// blocks of command chains.
#pragma once

#include <cstdint>

#include "base/context.h"
#include "declarations/declaration_state.h"

namespace dscc {

void complete_entry(Context& ctx, int chain);
void count_lookup_entry(Context& ctx);
void compile_operation(Context& ctx);

// What read_operation_operand found.
enum class OperandKind { local_variable, define, name };
struct OperationOperand {
    OperandKind kind = OperandKind::name;
    int32_t number = 0;      // n of $n, or the define's value
    const char* name = "";   // the name read, for the other kinds
};
OperationOperand read_operation_operand(Context& ctx);
// Reads the local variable number n of $n, the cursor on the $: n must be
// 1..9, and a number above the group's locals is warned about.
uint32_t read_local_number(Context& ctx);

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

inline bool table_is_lookup_kind(const Context& ctx) {
    return (ctx.tables.current_table_code & TABLE_KIND_MASK) == LOOKUP_TABLE_BASE;
}

}  // namespace dscc
