#include "declarations/declaration_parsers.h"

#include "lexer/line_reader.h"

// Until variables, defines and table declarations are compiled, the
// sections' lines are read and passed over up to the next section header.
int parse_def_section(Context& ctx) { return skip_section_lines(ctx, LINE_DEF_HEADER); }
int parse_equ_section(Context& ctx) { return skip_section_lines(ctx, LINE_EQU_HEADER); }

void check_label_definitions(Context&) {}
