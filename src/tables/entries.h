// The entry arrays of the three table kinds, and the operations inside
// blocks of command chains.
#pragma once

#include <cstdint>

#include "base/context.h"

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

}  // namespace dscc
