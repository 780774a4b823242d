// CLOCKSEQ entries.
#pragma once

#include "base/context.h"

namespace dscc {

void parse_clock_sequence(Context& ctx);

// Index of the clock sequence called exactly name, or -1.
int find_clock_sequence(const Context& ctx, const char* name);
bool is_clock_sequence_name(const Context& ctx, const char* name);

}  // namespace dscc
