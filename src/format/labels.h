// LABEL entries.
#pragma once

#include "base/context.h"

namespace dscc {

void parse_label(Context& ctx);
// Slot 0..31 of a label record, or -1 for a record that is none of them.
int label_slot_of(const Context& ctx, const LabelEntry* label);
// The label carrying the parts marker, searched from the last one down.
const LabelEntry* parts_label(const Context& ctx);

}  // namespace dscc
