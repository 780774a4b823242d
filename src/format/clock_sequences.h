// CLOCKSEQ entries.
#pragma once

#include "base/context.h"

namespace dscc {

void parse_clock_sequence(Context& ctx);

}  // namespace dscc
