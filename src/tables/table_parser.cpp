#include "tables/table_parser.h"

#include "lexer/line_reader.h"

// Until table lines are compiled, a named table's lines are passed over up
// to the next table header or the end of input.
int compile_table_body(Context& ctx) {
    for (;;) {
        int code = next_line_code(ctx);
        if (code == LINE_TABLE_HEADER || code == LINE_EOF) return code;
    }
}

void compile_table_line(Context&, bool) {}
void compile_condition_group(Context&, bool) {}
void compile_label_condition(Context&, int) {}
void check_duplicate_conditions(Context&, int, int, int) {}
