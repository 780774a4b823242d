#include "tables/entries.h"

#include "declarations/variables.h"
#include "base/diagnostics.h"
#include "lexer/keywords.h"
#include "lexer/line_reader.h"
#include "lexer/strings_numbers.h"
#include "lexer/text_pool.h"
#include "base/keyword_tables.h"
#include "tables/current_entry.h"

namespace dscc {

namespace {

constexpr int MAX_LOCAL_NUMBER = 9;
constexpr int OPERAND_TYPE = 4;         // a source that is an operand, not a constant
constexpr int SECOND_OPERAND_TYPE = 8;  // an operation whose second operand is an operand

void complete_value_line(Context& ctx, int chain) {
    TableState& t = ctx.tables;
    if (chain == 0) {  // the value table has no header slot
        t.value_table_opened = true;
        return;
    }
    t.value_lines[t.value_line_count].chain = static_cast<uint16_t>(chain);
    if (t.value_line_count == VALUE_SPARE_SLOT)
        report_once(ctx, msg::too_many_value_table_lines);
    else
        t.value_line_count += 1;
}

void complete_lookup_entry(Context& ctx, int chain) {
    TableState& t = ctx.tables;
    LookupEntry& entry = t.lookup_entries[t.lookup_entry_count];
    if (chain == 0) {
        entry.local_expression = static_cast<uint16_t>(ctx.tables.current_table_code & 0x3F);
        // The walk over the lookup bodies tells an empty last table by its header slot.
        t.last_lookup_header_slot = t.lookup_entry_count;
    }
    entry.chain = static_cast<uint16_t>(chain);
    // The condition-only lines before this one take over its chain.
    for (; t.pending_lines > 0; --t.pending_lines) {
        int slot = t.lookup_entry_count - t.pending_lines;
        if (slot >= 1) t.lookup_entries[slot].chain = static_cast<uint16_t>(chain);
    }
    count_lookup_entry(ctx);
}

void complete_index_entry(Context& ctx, int chain) {
    TableState& t = ctx.tables;
    if (chain == 0)
        t.index_table_start[ctx.tables.current_table_code & 0x3F] = static_cast<uint16_t>(t.index_entry_count + 1);
    t.index_entries[t.index_entry_count].chain = static_cast<uint16_t>(chain);
    t.index_entry_count += 1;
    // The slot behind the last line ends the table; the array has one slot
    // beyond the limit, so this write stays inside it.
    t.index_entries[t.index_entry_count].chain = 0;
    if (t.index_entry_count == INDEX_ENTRY_LIMIT) {
        report_once(ctx, msg::too_many_index_table_entries);
        t.index_entry_count = INDEX_ENTRY_LIMIT - 1;
    }
}

void give_up_operation(Context& ctx) {
    report(ctx, msg::undefined_operation_operand);
    skip_to_char(ctx, '}');
}

uint8_t local_code(int32_t n) { return static_cast<uint8_t>(LOCAL_VARIABLE_BASE + n); }

// A source or second operand: an operand code, or a constant.
struct Source {
    bool constant = false;
    int32_t value = 0;
    uint8_t code = 0;
};

// An operand read by read_operation_operand as a source; false for a name
// that is no variable, TELL or TELLPART.
// source := local-variable | define-name | variable-name | 'TELL' | 'TELLPART'
bool resolve_source(Context& ctx, Source& source) {
    OperationOperand operand = read_operation_operand(ctx);
    switch (operand.kind) {
        case OperandKind::local_variable:
            source.code = local_code(operand.number);
            return true;
        case OperandKind::define:
            source.constant = true;
            source.value = operand.number;
            return true;
        case OperandKind::name:
            break;
    }
    if (const GlobalVariable* variable = use_global_variable(ctx, operand.name)) {
        source.code = static_cast<uint8_t>(variable->code);
        return true;
    }
    if (const KeywordEntry* tell = find_keyword(operand.name, tell_keywords, true)) {
        source.code = static_cast<uint8_t>(tell->code);
        return true;
    }
    return false;
}

// The operator written behind the source, or 0 after syntax error 28.
// operator := '+' | '-' | '*' | '/' | '%' | '&' | '|' | '<<' | '>>'
int read_operator(Context& ctx) {
    char c = current_char(ctx);
    int op = 0;
    switch (c) {
        case '+': op = 1; break;
        case '-': op = 2; break;
        case '*': op = 3; break;
        case '/': op = 4; break;
        case '%': op = 5; break;
        case '&': op = 6; break;
        case '|': op = 7; break;
        case '<': op = 8; break;
        case '>': op = 9; break;
        default:
            report(ctx, msg::illegal_operation_unknown_operator);
            skip_to_char(ctx, '}');
            return 0;
    }
    step_over(ctx);
    if (c == '<' || c == '>') {
        if (current_char(ctx) != c) report(ctx, msg::illegal_operation_assignment_or_shift);
        step_over(ctx);  // taken even when it is not the second '<' or '>'
    }
    return op;
}

}  // namespace

void complete_entry(Context& ctx, int chain) {
    switch (ctx.tables.current_table_code & TABLE_KIND_MASK) {
        case VALUE_TABLE_CODE: complete_value_line(ctx, chain); break;
        case LOOKUP_TABLE_BASE: complete_lookup_entry(ctx, chain); break;
        case INDEX_TABLE_BASE: complete_index_entry(ctx, chain); break;
        default: break;  // end of input: no table is open
    }
}

void count_lookup_entry(Context& ctx) {
    TableState& t = ctx.tables;
    if (t.lookup_entry_count == LOOKUP_SPARE_SLOT)
        report_once(ctx, msg::too_many_lookup_table_entries);
    else
        t.lookup_entry_count += 1;
}

// local-variable := '$' unsigned
uint32_t read_local_number(Context& ctx) {
    step_over(ctx);
    uint32_t n = read_unsigned(ctx);
    if (n == 0 || n > MAX_LOCAL_NUMBER)
        report(ctx, msg::illegal_local_variable_number, n);
    else if (static_cast<int>(n) > ctx.tables.group_local_count)
        report(ctx, msg::local_variable_not_defined_in_condition, n);
    return n;
}

// operation-operand := local-variable | name
OperationOperand read_operation_operand(Context& ctx) {
    OperationOperand result;
    if (current_char(ctx) == '$') {
        result.kind = OperandKind::local_variable;
        result.number = static_cast<int32_t>(read_local_number(ctx));
        return result;
    }
    const char* name = read_name(ctx, false);
    if (const Constant* constant = use_constant(ctx, name)) {
        result.kind = OperandKind::define;
        result.number = constant->value;
        return result;
    }
    result.name = name;
    return result;
}

// operation := [ destination '=' ( number | source [ operator second-operand ] ) ]
// destination := local-variable | variable-name
// second-operand := "'" character "'" | number | source
void compile_operation(Context& ctx) {
    char c = current_char(ctx);
    if (c == ';' || c == '}') return;

    uint8_t destination;
    OperationOperand target = read_operation_operand(ctx);
    if (target.kind == OperandKind::local_variable) {
        destination = local_code(target.number);
    } else if (const GlobalVariable* variable =
                   target.kind == OperandKind::name ? use_global_variable(ctx, target.name) : nullptr) {
        destination = static_cast<uint8_t>(variable->code);
    } else {
        give_up_operation(ctx);
        return;
    }

    skip_blanks_continued(ctx, true);
    if (current_char(ctx) != '=') report(ctx, msg::illegal_operation_assignment_or_shift);
    step_over(ctx);  // taken even when it is not the '='
    skip_blanks_continued(ctx, true);

    Source source;
    c = current_char(ctx);
    if (is_ascii_digit(c) || c == '\'' || c == '-' || c == '+') {
        source.constant = true;
        source.value = read_number(ctx);
    } else if (!resolve_source(ctx, source)) {
        give_up_operation(ctx);
        return;
    }
    int type = source.constant ? value_size_type(source.value, 1, 2, 3) : OPERAND_TYPE;

    skip_blanks_to_operator(ctx);
    c = current_char(ctx);
    if (c == ';' || c == '}') {
        append_condition_byte(ctx, static_cast<uint8_t>(type * 16));
        append_condition_byte(ctx, destination);
        put_value_bytes(ctx, source.value, type, source.code);
        skip_blanks_continued(ctx, false);
        return;
    }

    if (source.constant) {
        const char item[] = {c, '\0'};
        report(ctx, msg::unexpected_operation_after_constant, item);
        return;
    }
    int op = read_operator(ctx);
    if (op == 0) return;

    skip_blanks_continued(ctx, true);
    Source second;
    c = current_char(ctx);
    if (c == '\'') {
        // No escapes here: the character behind the quote is the value.
        step_over(ctx);
        second.constant = true;
        second.value = static_cast<int8_t>(current_char(ctx));
        step_over(ctx);
        if (current_char(ctx) != '\'') report(ctx, msg::missing_quote_after_character_constant);
        step_over(ctx);
    } else if (is_ascii_digit(c) || c == '-' || c == '+') {
        second.constant = true;
        second.value = read_number(ctx);
    } else if (!resolve_source(ctx, second)) {
        give_up_operation(ctx);
        return;
    }
    type = second.constant ? value_size_type(second.value, 5, 6, 7) : SECOND_OPERAND_TYPE;

    append_condition_byte(ctx, static_cast<uint8_t>(type * 16 + op));
    append_condition_byte(ctx, destination);
    append_condition_byte(ctx, source.code);
    // The value part has the layout of the relational item four types below.
    put_value_bytes(ctx, second.value, type - 4, second.code);
    skip_blanks_continued(ctx, false);
}

}  // namespace dscc
