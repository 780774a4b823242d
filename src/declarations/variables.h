// The DEF section: global variables and defines.
#pragma once

#include "base/context.h"

namespace dscc {

// def-section := ( define | declaration )* ; up to the next header
LineCode parse_def_section(Context& ctx);

// Exact lookups; none gives a null pointer.
const GlobalVariable* find_global_variable(const Context& ctx, const char* name);
const Constant* find_constant(const Context& ctx, const char* name);
// The same lookups for a name used in a table: the one found is marked used
// (for --lint).
const GlobalVariable* use_global_variable(Context& ctx, const char* name);
const Constant* use_constant(Context& ctx, const char* name);
bool find_static_char(const Context& ctx);
// Whether name is a global variable or a define.
bool is_declared_name(const Context& ctx, const char* name);

}  // namespace dscc
