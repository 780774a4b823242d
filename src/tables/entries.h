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

// A lookup table's lines: slots first to end - 1 of the lookup entries,
// behind the header slot first - 1, which holds the table's number.
struct LookupBody {
    int first;
    int end;
    int number;
};

// Calls visit(body) for each lookup table, in the order of the entries.
// Slot 1 is the START line and slot 2 the first table's header. A table
// whose header is the last slot counted has no lines; it is still visited,
// as every other table without lines is. Behind the last table's lines lie
// only condition-only lines dropped at the end of the input: taken as a
// header, such a slot would hand a table's directory entry to an empty body.
template <typename Visit>
void for_each_lookup_body(const TableState& t, Visit visit) {
    int count = t.lookup_entry_count < LOOKUP_ENTRY_SLOTS ? t.lookup_entry_count : LOOKUP_ENTRY_SLOTS - 1;
    int first = 3;
    while (first <= count && first - 1 <= t.last_lookup_header_slot) {
        int end = first;
        while (end < count && t.lookup_entries[end].chain != 0) ++end;
        visit(LookupBody{first, end, t.lookup_entries[first - 1].local_expression});
        first = end + 1;
    }
}

}  // namespace dscc
