// The FORMAT section: the dispatcher and the simple settings entries.
#pragma once

#include <cstdint>

#include "base/context.h"

namespace dscc {

// format-section := ( format-keyword ':' entry )* ; up to a header other than FORMAT
LineCode parse_format_section(Context& ctx);
void finish_format_section(Context& ctx);
// 0 positive, 1 negative.
int read_polarity(Context& ctx);
// A voltage with at most one decimal, in tenths of a volt; false on failure.
bool read_threshold_level(Context& ctx, int16_t& level);

}  // namespace dscc
