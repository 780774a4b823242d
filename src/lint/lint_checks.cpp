#include "lint/lint_checks.h"

#include <algorithm>
#include <type_traits>

#include "base/diagnostics.h"
#include "declarations/declaration_state.h"
#include "declarations/table_declarations.h"
#include "format/format_state.h"
#include "tables/table_state.h"

namespace dscc {

namespace {

// The text's type has checked the values against its words.
template <typename... Values>
void add_finding(Context& ctx, int32_t line, const LintText<Values...>& text, std::type_identity_t<Values>... values) {
    const char* words = lint_text_table()[static_cast<size_t>(text.id)].words;
    ctx.lint.findings.push_back({text.id, line, diagnostics_detail::fill_words(words, values...)});
}

// The lines of index table n as the image holds them: from its first slot
// up to the empty slot that ends it; none when it was never defined.
int index_table_lines(const TableState& t, int n) {
    if (t.index_table_start[n] == 0) return 0;
    int lines = 0;
    for (int slot = t.index_table_start[n]; slot < INDEX_ENTRY_SLOTS && t.index_entries[slot].chain != 0; ++slot)
        ++lines;
    return lines;
}

int value_table_lines(const TableState& t) {
    int lines = 0;
    for (int slot = 1; slot < t.value_line_count && slot < VALUE_LINE_SLOTS; ++slot)
        if (t.value_lines[slot].chain != 0) ++lines;
    return lines;
}

// A number or a define in the brackets of a call names one line of the
// table, counted from 0.
void check_constant_operands(Context& ctx) {
    const TableState& t = ctx.tables;
    for (const ConstantTableOperand& use : t.constant_operands) {
        bool value_table = use.table == VALUE_TABLE_CODE;
        int lines = value_table ? value_table_lines(t) : index_table_lines(t, use.table & 0x3F);
        if (use.value < lines) continue;
        const char* name = table_name(ctx, use.table);
        if (value_table)
            add_finding(ctx, use.line, lint_text::value_operand_past_end, use.value, name, lines);
        else
            add_finding(ctx, use.line, lint_text::index_operand_past_end, use.value, name, lines);
    }
}

// The sibling of warnings 4 and 5, which the value table does not get.
void check_value_table_defined(Context& ctx) {
    const DeclarationState& decl = ctx.decl;
    if (ctx.tables.value_table_opened) return;
    for (int i = 0; i < decl.table_name_count; ++i)
        if (decl.table_names[i].code == VALUE_TABLE_CODE)
            add_finding(ctx, decl.table_name_lines[i], lint_text::value_table_not_defined, decl.table_names[i].name);
}

// Condition-only lines wait for the chain of a following line; at the end
// of the input none follows.
void check_dropped_lines(Context& ctx) {
    const TableState& t = ctx.tables;
    if (t.trailing_condition_lines == 0) return;
    // Until a named table is opened, the lines read are the START table's.
    const char* name = t.first_table_opened ? table_name(ctx, t.table_at_end) : "START";
    add_finding(ctx, t.first_trailing_line, lint_text::condition_lines_at_end, t.trailing_condition_lines, name);
}

void check_start_comparison(Context& ctx) {
    if (ctx.tables.start_comparison_line != 0)
        add_finding(ctx, ctx.tables.start_comparison_line, lint_text::start_table_comparison);
}

// The identifier of a label as its LABEL entry (or the head of its EQU
// line) gives it.
const char* label_identifier(const Context& ctx, int slot) {
    const DeclarationState& decl = ctx.decl;
    for (int i = 0; i < decl.label_identifier_count; ++i)
        if (decl.label_identifiers[i].group == i && decl.label_identifiers[i].label_slot == slot)
            return decl.label_identifiers[i].name;
    return ctx.format.format_record.labels[slot].name;
}

// A decimal symbol value is not compared with the width of a label whose
// channels came first; the image keeps its low bits. A negative value fits
// when those bits read back as it in two's complement (-1 sets them all).
void check_symbol_values(Context& ctx) {
    const FormatState& f = ctx.format;
    for (int i = 0; i < f.symbol_count && i < MAX_SYMBOLS; ++i) {
        const SymbolEntry& symbol = f.symbols[i];
        if (symbol.label_slot >= MAX_LABELS) continue;
        int width = f.format_record.labels[symbol.label_slot].channel_count;
        if (width == 0 || width >= 32) continue;
        const uint32_t values[2] = {symbol.first_value, symbol.second_value};
        for (int k = 0; k < (symbol.has_second_value ? 2 : 1); ++k) {
            const int64_t written = static_cast<int32_t>(values[k]);
            const int64_t low = -(int64_t{1} << (width - 1));
            if ((values[k] >> width) == 0 || (written < 0 && written >= low)) continue;
            add_finding(ctx, symbol.value_lines[k], lint_text::symbol_value_cut, static_cast<long>(written),
                        symbol.name, width, label_identifier(ctx, symbol.label_slot),
                        static_cast<long>(values[k] & ((1u << width) - 1)));
        }
    }
}

void check_unused_names(Context& ctx) {
    const DeclarationState& decl = ctx.decl;
    for (int i = 0; i < decl.table_name_count; ++i)
        if (!decl.table_name_called[i])
            add_finding(ctx, decl.table_name_lines[i], lint_text::table_never_called, decl.table_names[i].name);
    for (int i = 0; i < decl.global_variable_count; ++i)
        if (!decl.global_variables[i].used)
            add_finding(ctx, decl.global_variables[i].line, lint_text::variable_never_used,
                        decl.global_variables[i].name);
    for (int i = 0; i < decl.constant_count; ++i)
        if (!decl.constants[i].used)
            add_finding(ctx, decl.constants[i].line, lint_text::define_never_used, decl.constants[i].name);
}

}  // namespace

void run_lint_checks(Context& ctx) {
    check_constant_operands(ctx);
    check_value_table_defined(ctx);
    check_dropped_lines(ctx);
    check_start_comparison(ctx);
    check_symbol_values(ctx);
    check_unused_names(ctx);
    std::stable_sort(ctx.lint.findings.begin(), ctx.lint.findings.end(),
                     [](const LintFinding& a, const LintFinding& b) { return a.line < b.line; });
}

std::string lint_line(const Context& ctx, const LintFinding& finding) {
    return ctx.driver.input_name + "(" + std::to_string(finding.line) + "): lint: " + finding.text + "\n";
}

}  // namespace dscc
