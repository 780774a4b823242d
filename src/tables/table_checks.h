// Checks of the tables as a whole, made once the input is read.
#pragma once

#include "base/context.h"

namespace dscc {

// Duplicate conditions of each lookup table (warning 1), lookup tables
// declared but not defined (4), no index table defined (6) and index tables
// declared but not defined (5), in that order.
void check_tables(Context& ctx);
// The line pairs of slots first to end - 1 with the same relational and
// pattern conditions, numbered from first; table_number names the table.
void check_duplicate_conditions(Context& ctx, int first, int end, int table_number);

}  // namespace dscc
