// Label symbols: the "symbol" and "symbolviewsize" attributes of a label.
#pragma once

#include "base/context.h"

namespace dscc {

void parse_symbol(Context& ctx, const LabelEntry& label);
void parse_symbol_viewsize(Context& ctx, const LabelEntry& label);
void recheck_symbol_values(Context& ctx, const LabelEntry& label);

}  // namespace dscc
