// The image sections of the compiled tables.
#pragma once

#include "base/context.h"

namespace dscc {

void write_command_chains(Context& ctx);
void write_relational_conditions(Context& ctx);
void write_pattern_conditions(Context& ctx);
void write_local_variables(Context& ctx);
void write_usage_strings(Context& ctx);
void write_lookup_tables(Context& ctx);
void write_index_tables(Context& ctx);
void write_value_table(Context& ctx);

}  // namespace dscc
