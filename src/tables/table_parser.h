// Table sections: the START table and the named tables, their lines and
// condition groups.
#pragma once

#include "base/context.h"

namespace dscc {

int compile_table_body(Context& ctx);
void compile_table_line(Context& ctx, bool named);
void compile_condition_group(Context& ctx, bool named);
void compile_label_condition(Context& ctx, int label);

}  // namespace dscc
