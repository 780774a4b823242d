#include "format/format_parser.h"

#include "lexer/line_reader.h"

// Until the FORMAT entries are compiled, the section's lines are read and
// passed over up to the next section header.
int parse_format_section(Context& ctx) { return skip_section_lines(ctx, LINE_FORMAT_HEADER); }
