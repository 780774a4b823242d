// Table sections: the START table and the named tables.
#pragma once

#include "driver/context.h"

int compile_table_body(Context& ctx);
void compile_table_line(Context& ctx, bool named);
