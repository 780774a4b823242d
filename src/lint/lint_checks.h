// The checks of --lint: mistakes that compile without a message. They read
// what the compilation left in the states of the tables, the FORMAT section
// and the declarations, and collect their findings in ctx.lint.
#pragma once

#include <string>

#include "base/context.h"

namespace dscc {

// Runs every check on a description read without an error; the findings
// go into ctx.lint.findings, ordered by line.
void run_lint_checks(Context& ctx);

// A finding as the console shows it: "file(line): lint: text" and a newline.
std::string lint_line(const Context& ctx, const LintFinding& finding);

}  // namespace dscc
