// Notes a declaration in the symbol log, when the caller asked for one.
#pragma once

#include "base/context.h"

namespace dscc {

inline void note_symbol(Context& ctx, SymbolKind kind, const char* name, int index) {
    if (ctx.symbol_log.recording) ctx.symbol_log.records.push_back({kind, name, ctx.lex.line_number, index});
}

}  // namespace dscc
