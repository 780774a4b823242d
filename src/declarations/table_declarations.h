// The EQU section: table declarations and label identifiers.
#pragma once

#include "base/context.h"

namespace dscc {

// equ-section := ( table-declaration | label-line )* ; up to the next header
LineCode parse_equ_section(Context& ctx);

// The declared table called name, or null.
const KeywordEntry* find_table_name(const Context& ctx, const char* name);
// The same lookup for a call in a command chain: the table found is marked
// called (for --lint).
const KeywordEntry* call_table_name(Context& ctx, const char* name);
// The name of the declared table with code, or none.
const char* table_name(const Context& ctx, int code, const char* none = "");
// False for "none" (lower case only), the command keywords, TELL and
// TELLPART (those three case folded): words a clock, label or clock
// sequence may not be called.
bool is_free_name(const char* name);

// header := '%%' ( section-keyword | table-name ): what the header that
// next_line found names. An undeclared name ends the run.
LineCode read_header(Context& ctx);
// The next line of a FORMAT, DEF or EQU section, its header read.
LineCode next_section_line(Context& ctx);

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
