#include "lexer/text_pool.h"

#include "base/diagnostics.h"
#include "lexer/line_reader.h"

namespace dscc {

int read_identifier(Context& ctx, char* out, int capacity) {
    if (!is_ascii_letter(current_char(ctx))) {
        report(ctx, msg::missing_identifier);
        if (capacity > 0) out[0] = '\0';
        return -1;
    }
    int n = 0;
    for (char c = current_char(ctx); is_ascii_alnum(c) || c == '_'; c = current_char(ctx)) {
        if (n + 1 < capacity) out[n++] = c;
        step_over(ctx);
    }
    if (capacity > 0) out[n] = '\0';
    return 0;
}

void report_text_pool_full(Context& ctx) {
    report(ctx, msg::too_many_text_symbols);
    ctx.lex.text_pool_next = TEXT_POOL_RESCUE;
    ctx.lex.text_pool_rescued = true;
}

const char* read_name(Context& ctx, bool commit) {
    LexerState& lex = ctx.lex;
    // Names are not limited in length, but must never reach past the pool.
    int length = 0;
    if (is_ascii_letter(current_char(ctx))) {
        const char* p = lex.line_buffer + lex.cursor;
        while (is_ascii_alnum(p[length]) || p[length] == '_') ++length;
    }
    if (lex.text_pool_next + length + 1 > TEXT_POOL_SIZE) report_text_pool_full(ctx);
    char* name = lex.text_pool + lex.text_pool_next;
    int capacity = TEXT_POOL_SIZE - lex.text_pool_next;
    if (read_identifier(ctx, name, capacity) == 0 && commit) {
        int stored = 0;
        while (name[stored]) ++stored;
        lex.text_pool_next += stored + 1;
    }
    return name;
}

}  // namespace dscc
