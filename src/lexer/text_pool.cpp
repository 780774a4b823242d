#include "lexer/text_pool.h"

#include <cstring>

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
    for (char c = current_char(ctx); is_identifier_char(c); c = current_char(ctx)) {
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
    const char* p = lex.line_buffer + lex.cursor;
    int length = 0;
    char* name = lex.text_pool + lex.text_pool_next;
    if (lex.text_pool_next + LINE_BUFFER_SIZE < TEXT_POOL_SIZE) {
        // Room for any name the line can hold: copied as it is scanned.
        if (is_ascii_letter(*p)) {
            do {
                name[length] = p[length];
                ++length;
            } while (is_identifier_char(p[length]));
            name[length] = '\0';
            lex.cursor += length;
            if (commit) lex.text_pool_next += length + 1;
            return name;
        }
    } else if (is_ascii_letter(*p)) {
        while (is_identifier_char(p[length])) ++length;
    }
    if (lex.text_pool_next + length + 1 > TEXT_POOL_SIZE) report_text_pool_full(ctx);
    name = lex.text_pool + lex.text_pool_next;
    if (length == 0) {
        report(ctx, msg::missing_identifier);
        name[0] = '\0';
        return name;
    }
    // Past a full pool's rescue point the name is cut to what is left.
    int capacity = TEXT_POOL_SIZE - lex.text_pool_next;
    int kept = length < capacity ? length : capacity - 1;
    std::memcpy(name, p, static_cast<size_t>(kept));
    name[kept] = '\0';
    lex.cursor += length;
    if (commit) lex.text_pool_next += kept + 1;
    return name;
}

}  // namespace dscc
