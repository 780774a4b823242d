/*
 * Expands lint_texts.def into one constant table, in LintId's order, and hands out a view.
 */
#include "lint/lint_texts.h"

namespace dscc {

namespace {

constexpr LintTextEntry entries[] = {
#define DSCC_LINT(name, words, ...) {#name, words},
#include "lint/lint_texts.def"
#undef DSCC_LINT
};

}  // namespace

std::span<const LintTextEntry> lint_text_table() { return entries; }

}  // namespace dscc
