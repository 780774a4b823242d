// CLOCKSEQ entries.
#pragma once

#include "base/context.h"

namespace dscc {

void parse_clock_sequence(Context& ctx);

// Index of the clock sequence called exactly name, or -1.
int find_clock_sequence(const Context& ctx, const char* name);
bool is_clock_sequence_name(const Context& ctx, const char* name);

// Enters identifier behind the others, for the record at position.
void enter_clock_sequence_identifier(FormatState& format, const char* identifier, int position);

}  // namespace dscc
