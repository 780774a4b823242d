#include "format/attribute_lists.h"

#include "base/diagnostics.h"
#include "lexer/line_reader.h"
#include "lexer/lists.h"
#include "lexer/strings_numbers.h"

namespace dscc {

// attribute-list := '{' [ attribute ( ',' attribute )* ] '}'
// attribute      := attribute-name '=' value
bool read_attribute_list(Context& ctx, const AttributeListSyntax& syntax, AttributeHandler& handler) {
    if (!expect_char(ctx, '{')) {
        report(ctx, syntax.missing_open_brace);
        return false;
    }
    handler.start();
    // Any missing token ends the list; the '}' is still looked for where
    // the reading stopped.
    for (bool first = true;; first = false) {
        skip_blanks_across_lines(ctx);
        if (current_char(ctx) == '}') break;
        if (!first && !expect_char(ctx, ',')) {
            report(ctx, syntax.missing_comma);
            break;
        }
        const ListItem name = read_list_item(ctx, syntax.attributes);
        const bool known = name.code >= 0;  // "none" is no attribute either
        if (!known) {
            report(ctx, syntax.unknown_attribute, name.word);
            if (!syntax.read_on_after_unknown) break;
        }
        if (!expect_char(ctx, '=')) {
            report(ctx, syntax.missing_equals);
            break;
        }
        if (known) handler.value(name.code);
    }
    handler.end();
    if (!expect_char(ctx, '}')) report(ctx, syntax.missing_close_brace);
    return true;
}

}  // namespace dscc
