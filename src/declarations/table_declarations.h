// The EQU section: table declarations and label identifiers.
#pragma once

#include "base/context.h"

namespace dscc {

int parse_equ_section(Context& ctx);

// Index of the label identifier called exactly name, or -1.
int find_label_identifier(const Context& ctx, const char* name);
const LabelIdentifier* lookup_label_identifier(const Context& ctx, const char* name);
bool is_label_identifier(const Context& ctx, const char* name);
// Appends an identifier; false, with error 65, when the table is full.
bool add_label_identifier(Context& ctx, const char* name, int label_slot, int group);
// Reports every group head whose label was never defined.
void check_label_definitions(Context& ctx);
// Whether a defined label's name equals text cut to 8 characters and trimmed.
bool is_label_name(const Context& ctx, const char* text);

}  // namespace dscc
