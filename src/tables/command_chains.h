// Command chains, print strings and blocks of operations on global variables.
#pragma once

#include <cstdint>

#include "base/context.h"

namespace dscc {

void compile_command_chain(Context& ctx);
void add_command(Context& ctx, uint16_t word);
int find_equal_chain(const Context& ctx, int start);
void compile_print_string(Context& ctx);
// Checks the print formats of a text in the pool and rewrites its symbol
// formats in place.
void check_print_formats(Context& ctx, char* text);
bool resolve_symbol_format(Context& ctx, char* position);
void compile_global_commands(Context& ctx);
// A call's operand; the value of a number or a define, -1 for a variable.
int compile_call_operand(Context& ctx);

}  // namespace dscc
