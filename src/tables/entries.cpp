#include "tables/entries.h"

// Stand-ins until table contents are compiled.
void complete_entry(Context&, int) {}
void count_lookup_entry(Context&) {}
void compile_operation(Context&) {}
OperationOperand read_operation_operand(Context&) { return {}; }
