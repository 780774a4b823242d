#include "format/format_parser.h"

#include "driver/diagnostics.h"
#include "lexer/keywords.h"
#include "lexer/line_reader.h"
#include "lexer/text_pool.h"

namespace {
const KeywordEntry polarity_words[] = {{"POSITIVE", 0}, {"NEGATIVE", 1}};
}  // namespace

// Until the FORMAT entries are compiled, the section's lines are read and
// passed over up to the next section header.
int parse_format_section(Context& ctx) { return skip_section_lines(ctx, LINE_FORMAT_HEADER); }
void finish_format_section(Context&) {}
bool read_threshold_level(Context&, int16_t&) { return false; }

int read_polarity(Context& ctx) {
    skip_blanks_continued(ctx, true);
    char c = current_char(ctx);
    if (c == '-' || c == '+') {
        step_over(ctx);
        return c == '-' ? 1 : 0;
    }
    const char* word = read_name(ctx, false);
    if (const KeywordEntry* entry = find_keyword(word, polarity_words, 2, true)) return entry->code;
    emit_error(ctx, ERR_SEMANTIC, 72, "illegal polarity", empty_text);
    return 0;
}
