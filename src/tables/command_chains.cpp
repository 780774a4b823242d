#include "tables/command_chains.h"

// Stand-ins until command chains are compiled.
void compile_command_chain(Context&) {}
void add_command(Context&, uint16_t) {}
int find_equal_chain(const Context&, int) { return 0; }
void compile_print_string(Context&) {}
void check_print_formats(Context&, char*) {}
bool resolve_symbol_format(Context&, char*) { return false; }
void compile_global_commands(Context&) {}
void compile_call_operand(Context&) {}
