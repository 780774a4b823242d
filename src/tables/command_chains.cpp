#include "tables/command_chains.h"

#include <cstdio>
#include <cstring>

#include "declarations/table_declarations.h"
#include "declarations/variables.h"
#include "base/diagnostics.h"
#include "lexer/keywords.h"
#include "lexer/line_reader.h"
#include "lexer/strings_numbers.h"
#include "lexer/text_index.h"
#include "lexer/text_pool.h"
#include "base/keyword_tables.h"
#include "tables/conditions.h"
#include "tables/current_entry.h"
#include "tables/entries.h"

namespace dscc {

namespace {

constexpr uint16_t GOTO_CODE = 46;
constexpr uint16_t GOTOPART_CODE = 45;

// Type words of call operands.
constexpr uint16_t OPERAND_CONSTANT = 0x10;
constexpr uint16_t OPERAND_VARIABLE = 0x40;

constexpr int MAX_CALL_CONSTANT = 255;

bool is_name_char(char c) { return is_ascii_alnum(c) || c == '_'; }

// The bracketed operand of GOTO, GOTOPART and W: the brackets must stand
// right at the keyword and the operand.
// goto-operand := '[' call-operand ']'
void compile_goto_operand(Context& ctx) {
    if (current_char(ctx) == '[')
        step_over(ctx);
    else
        report(ctx, msg::missing_bracket_before_goto_operand);
    compile_call_operand(ctx);
    char closer = current_char(ctx);
    step_over(ctx);
    if (closer != ']') report(ctx, msg::missing_bracket_after_goto_operand);
}

// The bracketed operand of an index-table or value-table call; blanks may
// stand before the closing bracket, and a character in its place is left
// for the chain. The errors name the kind of table that was called.
// table-operand := '[' call-operand ']'
void compile_table_operand(Context& ctx, int16_t table, const Message<>& missing_open,
                           const Message<>& missing_close) {
    if (current_char(ctx) == '[')
        step_over(ctx);
    else
        report(ctx, missing_open);
    int32_t line = ctx.lex.line_number;
    int constant = compile_call_operand(ctx);
    if (constant >= 0) ctx.tables.constant_operands.push_back({table, static_cast<uint16_t>(constant), line});
    skip_blanks_continued(ctx, true);
    if (current_char(ctx) == ']')
        step_over(ctx);
    else
        report(ctx, missing_close);
}

}  // namespace

// command-chain := command* '!'   (behind its opening '!')
// command       := print-string | global-commands | 'W' goto-operand
//                | index-table-name table-operand | value-table-name table-operand
//                | lookup-table-name | command-keyword | ( 'GOTO' | 'GOTOPART' ) goto-operand
void compile_command_chain(Context& ctx) {
    TableState& t = ctx.tables;
    int start = t.command_count;
    ctx.lex.opener_line = ctx.lex.line_number;

    for (;;) {
        skip_blanks_continued(ctx, true);
        char c = current_char(ctx);
        if (c == '\0') {
            // The chain stays unfinished: no end word, no number, no entry.
            report(ctx, msg::missing_chain_end_or_backslash);
            return;
        }
        if (c == '!') break;
        if (c == '"') {
            compile_print_string(ctx);
            continue;
        }
        if (c == '{') {
            compile_global_commands(ctx);
            continue;
        }
        // Only the capital W stands alone for GOTO; a W that begins a longer
        // name is that name.
        if (c == 'W' && !is_name_char(char_after(ctx))) {
            step_over(ctx);
            add_command(ctx, GOTO_CODE);
            compile_goto_operand(ctx);
            continue;
        }

        const char* name = read_name(ctx, false);
        // A declared table comes first; command keywords are refused as
        // table names, so the sixteen keywords can be looked at before the
        // long list of tables without changing what a word means.
        const KeywordEntry* command = find_command_keyword(name);
        const KeywordEntry* table = command ? nullptr : call_table_name(ctx, name);
        if (table) {
            uint16_t code = static_cast<uint16_t>(table->code);
            add_command(ctx, code);
            int kind = code & TABLE_KIND_MASK;
            if (kind == INDEX_TABLE_BASE)
                compile_table_operand(ctx, table->code, msg::missing_bracket_before_index_table_operand,
                                      msg::missing_bracket_after_index_table_operand);
            else if (kind == VALUE_TABLE_CODE)
                compile_table_operand(ctx, table->code, msg::missing_bracket_before_value_table_operand,
                                      msg::missing_bracket_after_value_table_operand);
            continue;
        }
        if (command) {
            uint16_t code = static_cast<uint16_t>(command->code);
            add_command(ctx, code);
            if (code == GOTO_CODE || code == GOTOPART_CODE) compile_goto_operand(ctx);
            continue;
        }
        report(ctx, msg::undeclared_table_name, name);
        return;
    }

    add_command(ctx, CHAIN_END);
    int number = find_equal_chain(ctx, start);
    if (number != 0)
        t.command_count = start;
    else
        number = t.next_chain_number++;
    complete_entry(ctx, number);

    if (ctx.lex.text_pool_next > TEXT_POOL_LIMIT) report_text_pool_full(ctx);

    step_over(ctx);  // the closing '!'
    skip_blanks(ctx);
    if (!at_line_end(ctx)) report(ctx, msg::symbols_after_command_chain);
}

void add_command(Context& ctx, uint16_t word) {
    TableState& t = ctx.tables;
    if (t.command_count >= COMMAND_ARRAY_SIZE) {
        report_once(ctx, msg::too_many_commands);
        t.command_array[COMMAND_ARRAY_SIZE - 1] = word;
        t.command_count = COMMAND_ARRAY_SIZE;
        return;
    }
    t.command_array[t.command_count++] = word;
}

int find_equal_chain(const Context& ctx, int start) {
    const TableState& t = ctx.tables;
    const uint16_t* words = t.command_array;
    // The new chain is start..end-1. Once the array overflowed it may be
    // empty (start at the array's end); it then equals nothing.
    int end = t.command_count < COMMAND_ARRAY_SIZE ? t.command_count : COMMAND_ARRAY_SIZE;
    // An unfinished chain has no end word; its words run on into the next
    // chain, which the comparison then sees as one.
    auto equal_from = [&](int pos) {
        for (int i = pos, j = start; i < COMMAND_ARRAY_SIZE && j < end && words[i] == words[j]; ++i, ++j)
            if (words[i] == CHAIN_END) return true;
        return false;
    };
    if (was_reported(ctx, msg::too_many_commands)) {
        // After the overflow the last word keeps changing: walk in full.
        int number = 1;
        for (int pos = 1; pos < start && pos < COMMAND_ARRAY_SIZE; ++number) {
            if (equal_from(pos)) return number;
            while (pos < COMMAND_ARRAY_SIZE && words[pos] != CHAIN_END) ++pos;
            ++pos;
        }
        return 0;
    }
    // Words below start never change again (a chain found equal is removed
    // from start on, and the next one begins there), so the places where the
    // chains begin are found once: behind each end word below start.
    ChainStarts& known = t.chain_starts;
    if (known.count == 0) {
        known.at[known.count++] = 1;
        known.scanned = 1;
    }
    // Each chain that ended below start also keeps a hash of its words, so
    // that most earlier chains are told apart from the new one at a glance.
    for (; known.scanned < start; ++known.scanned) {
        uint16_t w = words[known.scanned];
        known.running = hash_step(known.running, w);
        if (w == CHAIN_END && known.count < COMMAND_ARRAY_SIZE) {
            known.hash[known.count - 1] = known.running;
            known.ended = known.count;
            file_in_buckets(*known.bucket, known.running, static_cast<uint16_t>(known.count));
            known.running = HASH_START;
            known.at[known.count++] = known.scanned + 1;
        }
    }
    uint32_t hash = HASH_START;
    for (int j = start; j < end; ++j) {
        hash = hash_step(hash, words[j]);
        if (words[j] == CHAIN_END) break;
    }
    // The chains that ended are distinct from one another, so at most one of
    // them equals the new chain; it is found among those of the same hash.
    int found = find_in_buckets(*known.bucket, hash, [&](int filed) {
        int k = filed - 1;
        return known.hash[k] == hash && known.at[k] < start && equal_from(known.at[k]);
    });
    if (found != 0) return found;
    // A chain without its end below start (left unfinished) is compared in full.
    for (int k = known.ended; k < known.count && known.at[k] < start; ++k)
        if (equal_from(known.at[k])) return k + 1;
    return 0;
}

// print-string := string
void compile_print_string(Context& ctx) {
    LexerState& lex = ctx.lex;
    TableState& t = ctx.tables;
    const char* read = read_string(ctx, 0, 0, TEXT_CHARS);
    add_command(ctx, PRINT_STRING_CODE);

    // Only a missing opening quote gives a text outside the pool.
    bool pooled = read >= lex.text_pool && read < lex.text_pool + TEXT_POOL_SIZE;
    int text_start = pooled ? static_cast<int>(read - lex.text_pool) : -1;
    if (pooled) check_print_formats(ctx, lex.text_pool + text_start);

    int slot = find_text(ctx, *t.print_string_index, read, 1, t.print_string_count,
                         [&t](int entry) { return t.print_strings[entry]; });
    if (slot > 0) {
        // A string cut at the pool's end has already moved the fill level
        // back; never move it forward here.
        if (pooled && text_start < lex.text_pool_next) lex.text_pool_next = text_start;
        add_command(ctx, static_cast<uint16_t>(slot));
    } else {
        slot = t.print_string_count;
        if (slot >= PRINT_STRING_SLOTS) {
            report(ctx, msg::too_many_print_strings);
            slot = PRINT_STRING_SLOTS - 1;
        } else {
            t.print_string_count += 1;
        }
        t.print_strings[slot] = read;
        file_text(*t.print_string_index, read, slot);
        add_command(ctx, static_cast<uint16_t>(slot));
    }

    // After an unclosed string the cursor is on the next line's first
    // character, which belongs to that line.
    if (current_char(ctx) == '"') step_over(ctx);
}

// print-format := '%' '0'* [ width ] ( 'b' | 'c' | 'd' | 'o' | 'x' ) | '%%' | symbol-format
// width        := nonzero-digit [ digit ]
void check_print_formats(Context& ctx, char* text) {
    for (char* p = text; *p != '\0'; ++p) {
        if (*p != '%') continue;
        if (p[1] == '<') {
            // Rewritten or not, the scan goes on behind the '%'.
            resolve_symbol_format(ctx, p + 1);
            continue;
        }
        char* q = p + 1;
        int width_digits = 0;
        for (;; ++q) {
            char c = *q;
            if ((c >= '1' && c <= '9') || (c == '0' && width_digits > 0)) {
                width_digits += 1;
                if (width_digits == 3) {
                    report(ctx, msg::illegal_print_format_width, p);
                    break;
                }
                continue;
            }
            if (c == '0') continue;  // a leading zero
            if (c != '\0' && std::strchr("bcdox", c) != nullptr) break;
            // "%%" must stand right behind the first '%': "%0%" is no "%%".
            if (c == '%' && q == p + 1) break;
            report(ctx, msg::illegal_print_format_conversion, p);
            break;
        }
        if (*q == '\0') break;
        p = q;
    }
}

// symbol-format := '%<' label-identifier '>' [ '.' digit [ digit ] ] 's'
bool resolve_symbol_format(Context& ctx, char* position) {
    char* close = std::strchr(position + 1, '>');
    bool well_formed = false;
    if (close) {
        const char* q = close + 1;
        bool precision_ok = true;
        if (*q == '.') {
            ++q;
            if (is_ascii_digit(*q)) {
                ++q;
                if (is_ascii_digit(*q)) ++q;
            } else {
                precision_ok = false;
            }
        }
        well_formed = precision_ok && *q == 's';
    }

    int label = -1;
    if (well_formed) {
        // The name is looked up in place, cut off at its '>' for the moment.
        *close = '\0';
        const LabelIdentifier* identifier = lookup_label_identifier(ctx, position + 1);
        *close = '>';
        if (identifier && identifier->label_slot >= 0) label = identifier->label_slot;
    }
    if (label < 0) {
        report(ctx, msg::illegal_symbol_print_format, position - 1);
        return false;
    }

    char digits[12];
    int n = std::snprintf(digits, sizeof digits, "%d", label);
    std::memcpy(position, digits, static_cast<size_t>(n));
    std::memmove(position + n, close + 1, std::strlen(close + 1) + 1);
    return true;
}

// global-commands := '{' operation ( ';' operation )* '}'
void compile_global_commands(Context& ctx) {
    TableState& t = ctx.tables;
    int start = t.condition_bytes_used;
    add_command(ctx, GLOBAL_COMMANDS_CODE);
    do {
        step_over(ctx);  // the '{' or the ';'
        skip_blanks_continued(ctx, true);
        compile_operation(ctx);
        // A block that began beyond the cut begins at the cut now, so that
        // its slot never points behind its own ending byte.
        if (cut_condition_bytes_at_limit(ctx) && start > t.condition_bytes_used) start = t.condition_bytes_used;
    } while (current_char(ctx) == ';');
    t.condition_bytes[t.condition_bytes_used++] = 0;

    char closer = current_char(ctx);
    step_over(ctx);
    if (closer != '}') report(ctx, msg::missing_brace_after_operations);

    int slot = find_equal_item_string(ctx, start, t.global_commands, t.global_command_count,
                                      *t.global_command_index);
    if (slot != 0) {
        add_command(ctx, static_cast<uint16_t>(slot));
        t.condition_bytes_used = start;
        return;
    }
    slot = t.global_command_count;
    bool reused = slot >= GLOBAL_COMMAND_SLOTS;
    if (reused) {
        report_once(ctx, msg::too_many_global_variable_commands);
        slot = GLOBAL_COMMAND_SLOTS - 1;
    } else {
        t.global_command_count += 1;
    }
    t.global_commands[slot] = start;
    file_item_string(ctx, *t.global_command_index, start, slot, reused);
    add_command(ctx, static_cast<uint16_t>(slot));
}

// call-operand := local-variable | unsigned | define-name | variable-name
int compile_call_operand(Context& ctx) {
    uint16_t type = OPERAND_CONSTANT;
    uint32_t value = 0;
    char c = current_char(ctx);
    if (c == '$') {
        uint32_t n = read_local_number(ctx);
        type = OPERAND_VARIABLE;
        value = (LOCAL_VARIABLE_BASE + n) & 0xFF;
    } else if (is_ascii_digit(c)) {
        value = read_unsigned(ctx);
    } else {
        const char* name = read_name(ctx, false);
        if (const Constant* constant = use_constant(ctx, name)) {
            value = static_cast<uint32_t>(static_cast<int32_t>(constant->value));
        } else if (const GlobalVariable* variable = use_global_variable(ctx, name)) {
            type = OPERAND_VARIABLE;
            value = variable->code;
        } else {
            report(ctx, msg::undefined_call_operand, name);
        }
    }
    // Negative defines are above the limit as unsigned values too.
    if (type == OPERAND_CONSTANT && value > MAX_CALL_CONSTANT) {
        report(ctx, msg::define_or_operand_value_too_big);
        value = MAX_CALL_CONSTANT;
    }
    add_command(ctx, type);
    add_command(ctx, static_cast<uint16_t>(value));
    return type == OPERAND_CONSTANT ? static_cast<int>(value) : -1;
}

}  // namespace dscc
