// The compiler as a library: one call compiles a description held in
// memory and returns what the console would print, as data, together with
// the names the description declared. It takes the console's path through
// the compiler (compile_description) with the image built in memory: no
// file is read or written, no template is looked for, and the table-space
// check (error 4) is made as on the console.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/sink.h"
#include "base/symbol_log.h"
#include "lint/lint_state.h"

namespace dscc {

struct CompileOptions {
    bool lint = false;  // --lint: run the extra checks, their findings in CompileResult::lint
};

// A declared name, at the line of its declaration, with what it is.
struct DeclaredSymbol {
    SymbolKind kind;
    std::string name;
    int line;
    // In words, for a reader: "clock: channel 24, rising edge", ...
    std::string detail;
    // The symbol it belongs to, by position in CompileResult::symbols, or
    // -1: a label symbol's label, an EQU name's head label, a table
    // header's declaration.
    int owner = -1;
    // The table kind of a table or table header: 'L', 'I' or 'V'.
    char table_kind = 0;
    // An EQU name's head: the label identifier that the line names first.
    std::string head;
};

struct CompileResult {
    int exit_code = 1;
    // Every report as the console makes it, in order; console_line() of
    // each is the console's line. A report's column (a byte offset into its
    // line) is -1 where the compiler's read position was not on that line.
    std::vector<Report> diagnostics;
    std::vector<LintFinding> lint;
    int table_space_percent = -1;  // once the image was written, too large or not
    std::vector<DeclaredSymbol> symbols;
    std::string image;  // the disassembler file's bytes, when exit_code is 0
};

// Where each line that the compiler numbers begins in text, as byte
// offsets. It reads at most 256 characters at a time and numbers each read,
// so a longer line counts as two or more; a byte-order mark at the start is
// passed over.
std::vector<size_t> read_starts(std::string_view text);

// name is the file name that the messages show.
CompileResult compile_source(const std::string& name, std::string_view text, const CompileOptions& options = {});

}  // namespace dscc
