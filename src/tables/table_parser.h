// Table sections: the START table and the named tables, their lines and
// condition groups.
#pragma once

#include "base/context.h"

namespace dscc {

// The lines of the named table that the header just read names, up to the
// next header that names a table, or the end of input.
LineCode compile_table_body(Context& ctx, int16_t table_code);
// The next line of a table, its header read: a header or the end of input
// first ends the lines of the table being read.
LineCode next_table_line(Context& ctx);
void compile_table_line(Context& ctx, bool named);
void compile_condition_group(Context& ctx, bool named);
void compile_label_condition(Context& ctx, int label);

}  // namespace dscc
