#include "tables/table_parser.h"

#include <algorithm>

#include "declarations/table_declarations.h"
#include "declarations/variables.h"
#include "base/diagnostics.h"
#include "format/clock_sequences.h"
#include "lexer/keywords.h"
#include "lexer/line_reader.h"
#include "lexer/strings_numbers.h"
#include "lexer/text_pool.h"
#include "tables/command_chains.h"
#include "base/keyword_tables.h"
#include "tables/conditions.h"
#include "tables/current_entry.h"
#include "tables/entries.h"
#include "tables/patterns.h"

namespace dscc {

namespace {

constexpr int RELATIONAL_LIMIT = RELATIONAL_SLOTS - 1;  // usable slots 1..1023
constexpr uint8_t EQUAL_OPERATOR = 10;

// The chain field of the current entry of the table being compiled.
uint16_t& current_chain(Context& ctx) {
    TableState& t = ctx.tables;
    switch (ctx.tables.current_table_code & TABLE_KIND_MASK) {
    case INDEX_TABLE_BASE: return t.index_entries[t.index_entry_count].chain;
    case VALUE_TABLE_CODE: return t.value_lines[t.value_line_count].chain;
    default: return t.lookup_entries[t.lookup_entry_count].chain;
    }
}

LookupEntry& current_lookup_entry(Context& ctx) {
    return ctx.tables.lookup_entries[ctx.tables.lookup_entry_count];
}

// Moves to the next ")" or "," of the line, where a broken condition ends.
void skip_condition(Context& ctx) { skip_to_char(ctx, ')'); }

// Files the group's relational string, or shares an equal earlier one and
// takes the new copy back.
void finish_relational_condition(Context& ctx, int start) {
    TableState& t = ctx.tables;
    append_condition_byte(ctx, 0);
    int equal = find_equal_item_string(ctx, start, t.relational_conditions, t.relational_condition_count,
                                       *t.relational_index);
    if (equal > 0) {
        current_lookup_entry(ctx).relation = static_cast<uint16_t>(equal);
        t.condition_bytes_used = start;
        return;
    }
    int slot = t.relational_condition_count;
    bool reused = slot > RELATIONAL_LIMIT;
    if (reused) {
        report_once(ctx, msg::too_many_relational_conditions);
        slot = RELATIONAL_LIMIT;  // the new string takes the last slot
    } else {
        t.relational_condition_count += 1;
    }
    t.relational_conditions[slot] = start;
    file_item_string(ctx, *t.relational_index, start, slot, reused);
    current_lookup_entry(ctx).relation = static_cast<uint16_t>(slot);
}

// The number of the label called name, or -1. A label identifier that was
// declared but never defined has no number; it is not taken for a label, so
// the condition fails as an unknown name (88, or 91 in the START table)
// rather than compiling with a made-up operand.
int label_number_of(const Context& ctx, const char* name) {
    const LabelIdentifier* label = lookup_label_identifier(ctx, name);
    if (!label || label->label_slot < 0 || label->label_slot >= MAX_LABELS) return -1;
    return label->label_slot;
}

// Lines of the table that still wait for a command chain get none: a
// lookup or START table's line is an error, a value table's a warning.
void end_table_lines(Context& ctx) {
    TableState& t = ctx.tables;
    if (t.pending_lines == 0) return;
    int kind = t.current_table_code & TABLE_KIND_MASK;
    if (kind == LOOKUP_TABLE_BASE) {
        // The START table has no declared name; it is named as its header reads.
        report(ctx, msg::missing_command_chain_in_lookup_table, table_name(ctx, t.current_table_code, "START"));
    } else if (kind == VALUE_TABLE_CODE) {
        report(ctx, msg::missing_command_chain_in_value_table);
    }
    t.pending_lines = 0;
}

}  // namespace

LineCode next_table_line(Context& ctx) {
    TableState& t = ctx.tables;
    int code = next_line(ctx);
    if (code == LINE_EOF) {
        t.table_at_end = t.current_table_code;
        t.current_table_code = 0;
        t.pending_lines = 0;
        return {LINE_EOF};
    }
    if (code != LINE_HEADER) return {code};
    end_table_lines(ctx);
    t.trailing_condition_lines = 0;
    LineCode line = read_header(ctx);
    if (line.code == LINE_TABLE_HEADER) t.current_table_code = line.table;
    return line;
}

// table-body := table-line*
LineCode compile_table_body(Context& ctx, int16_t table_code) {
    TableState& t = ctx.tables;
    t.current_table_code = table_code;
    forget_fresh_bit_positions(ctx);
    if (!t.first_table_opened) {
        t.first_table_opened = true;
        // A START table that completed no line would leave slot 1 to the first
        // named table, while the image takes slot 1 as the START line: keep it.
        if (t.lookup_entry_count == 1) count_lookup_entry(ctx);
        complete_entry(ctx, 0);
    }
    for (;;) {
        LineCode line = next_table_line(ctx);
        if (line.code == LINE_TABLE_HEADER || line.code == LINE_EOF) {
            // At the end of input the table code is 0 and nothing is opened.
            complete_entry(ctx, 0);
            return line;
        }
        if (line.code == LINE_TEXT) {
            report(ctx, msg::illegal_table_line);
            continue;
        }
        // A table line, or a START, FORMAT, DEF or EQU header: among the named
        // tables those are no sections, and what follows the word is a line.
        compile_table_line(ctx, true);
    }
}

// table-line := ( '(' condition-group )* [ '!' command-chain ]
// (a line of groups only waits for the chain of a following line)
void compile_table_line(Context& ctx, bool named) {
    TableState& t = ctx.tables;
    t.group_local_count = 0;
    int groups = 0;
    const int32_t first_line = ctx.lex.line_number;
    for (;;) {
        skip_blanks_continued(ctx, false);
        char c = current_char(ctx);
        if (c == '\0') return;
        if (c == '(') {
            step_over(ctx);
            // Several groups on a line are compiled into the same entry in
            // turn; the entry keeps what the last group gave it.
            compile_condition_group(ctx, named);
            ++groups;
            skip_blanks_continued(ctx, false);
            if (at_line_end(ctx)) {
                // The line waits for the chain of a following line.
                t.pending_lines += 1;
                if (t.trailing_condition_lines++ == 0) t.first_trailing_line = first_line;
                if (table_is_lookup_kind(ctx)) count_lookup_entry(ctx);
                return;
            }
            continue;
        }
        if (c == '!') {
            step_over(ctx);
            t.trailing_condition_lines = 0;
            if (named && table_is_lookup_kind(ctx) && groups == 0) {
                report(ctx, msg::missing_condition_in_lookup_table_line);
                skip_to_char(ctx, '!');
                return;
            }
            compile_command_chain(ctx);
            return;
        }
        const char* name = read_name(ctx, false);
        report(ctx, msg::undefined_symbol_after_condition, name);
        return;
    }
}

// condition-group := condition ( ',' condition )* ')'   (behind its '(')
// condition       := clock-sequence | label-condition
//                  | ( 'TELL' | 'TELLPART' | variable-name ) relational-condition
void compile_condition_group(Context& ctx, bool named) {
    TableState& t = ctx.tables;
    const int start = t.condition_bytes_used;
    const bool lookup = table_is_lookup_kind(ctx);
    if (lookup) {
        if (named) {
            current_lookup_entry(ctx).relation = 0;
            current_lookup_entry(ctx).pattern = 0;
        }
        std::fill(std::begin(t.sequence_flags), std::end(t.sequence_flags), false);
    }
    reset_bit_positions(ctx);
    // The START entry is never cleared.
    if (named) {
        current_local_expression(ctx) = 0;
        current_chain(ctx) = 0;
    }
    t.group_local_count = 0;
    t.group_has_relation = false;

    for (;;) {
        skip_blanks_continued(ctx, true);
        if (at_line_end(ctx)) return;
        // A scratch name: used for the lookups and messages below only.
        const char* name = read_name(ctx, false);
        int sequence = find_clock_sequence(ctx, name);
        int label = sequence >= 0 ? -1 : label_number_of(ctx, name);
        if (sequence >= 0) {
            if (sequence < MAX_SEQUENCE_FLAGS) t.sequence_flags[sequence] = true;
        } else if (label >= 0) {
            LabelEntry& entry = ctx.format.format_record.labels[label];
            if (!(entry.flags & LABEL_REQUIRED)) {
                report(ctx, msg::not_required_label_in_table, name);
                entry.flags |= LABEL_REQUIRED;  // reported once per label
            }
            int32_t line = ctx.lex.line_number;
            compile_label_condition(ctx, label);
            if (!named && t.group_has_relation && t.start_comparison_line == 0) t.start_comparison_line = line;
        } else if (named) {
            skip_blanks_continued(ctx, false);
            const KeywordEntry* tell = find_keyword(name, tell_keywords, true);
            const GlobalVariable* variable = tell ? nullptr : use_global_variable(ctx, name);
            if (!tell && !variable) {
                report(ctx, msg::undefined_condition_operand);
                skip_condition(ctx);
                return;
            }
            int operand = tell ? tell->code : variable->code;
            skip_blanks_continued(ctx, true);
            compile_relational_condition(ctx, operand);
        } else {
            report(ctx, msg::illegal_start_table_condition);
            skip_condition(ctx);
            if (current_char(ctx) == ')' || current_char(ctx) == ',') step_over(ctx);
        }

        skip_blanks_continued(ctx, false);
        char c = current_char(ctx);
        if (c == ',') {
            step_over(ctx);
            continue;
        }
        if (c == ')') {
            step_over(ctx);
        } else {
            report(ctx, msg::missing_end_of_condition);
            skip_to_char(ctx, '!');
        }
        break;
    }

    if (t.group_has_relation) finish_relational_condition(ctx, start);
    if (lookup) build_pattern_condition(ctx, named);
    if (current_local_expression(ctx) != 0) add_local_word(ctx, 0);
}

// label-condition := label ( relational-condition | ( '=' | '==' ) ( bit-pattern | relational-operand ) )
void compile_label_condition(Context& ctx, int label) {
    skip_blanks_continued(ctx, true);
    if (current_char(ctx) != '=') {
        compile_relational_condition(ctx, label);
        return;
    }
    step_over(ctx);
    if (current_char(ctx) == '=') step_over(ctx);
    skip_blanks_continued(ctx, true);
    if (current_char(ctx) == '0') {
        char letter = char_after(ctx);
        int radix = radix_of_letter(letter);
        if (radix != 0) {
            step_over(ctx);  // onto the radix letter
            compile_bit_pattern(ctx, label, radix);
            return;
        }
    }
    if (!table_is_lookup_kind(ctx)) {
        report(ctx, msg::relational_condition_in_index_table);
        skip_condition(ctx);
        return;
    }
    compile_relational_operand(ctx, label, EQUAL_OPERATOR);
}

}  // namespace dscc
