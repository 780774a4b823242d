// Identifiers and the text pool that holds every name and string of a run.
#pragma once

#include "base/context.h"

namespace dscc {

// Copies an identifier from the read position into out (at most
// capacity - 1 characters are kept; the rest is still consumed).
// 0, or -1 with error 99 when no identifier starts here.
int read_identifier(Context& ctx, char* out, int capacity);

// Reads an identifier into the pool; with commit set it stays there.
const char* read_name(Context& ctx, bool commit);

// Gives a committed name back: the pool's fill level returns to its start.
inline void give_back_name(Context& ctx, const char* name) {
    ctx.lex.text_pool_next = static_cast<int>(name - ctx.lex.text_pool);
}

// Reports the full pool and moves the fill level back to its last 64 bytes;
// the run has failed, so what is read from then on only keeps it going.
void report_text_pool_full(Context& ctx);

}  // namespace dscc
