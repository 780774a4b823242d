/*
 * Reads the EQU section and answers lookups of the names it declares. parse_equ_section fetches
 * lines through next_section_line and gives each to parse_table_declaration or parse_label_line,
 * until a line of another kind goes back to the caller. Table names get codes that tell their kind
 * and number; label identifiers form groups around the first name of their line. Both are entered
 * in an array and filed in a text index under the same position, which the find functions rely on.
 * A table must be declared before its header is read, since read_header ends the run on an unknown
 * name.
 */
#include "declarations/table_declarations.h"

#include "base/diagnostics.h"
#include "base/symbol_notes.h"
#include "lexer/keywords.h"
#include "lexer/line_reader.h"
#include "lexer/strings_numbers.h"
#include "lexer/text_index.h"
#include "lexer/text_pool.h"
#include "base/keyword_tables.h"

namespace dscc {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Section keywords are matched with their case, command keywords and W without it.
bool is_reserved_table_name(const char* name) {
    if (find_keyword(name, section_keywords, false)) return true;
    if (find_keyword(name, command_keywords, true)) return true;
    return texts_equal(name, "W", true);
}

// One name of a table declaration.
void declare_table(Context& ctx, const char* name, int16_t& code, int kind, int& value_names) {
    DeclarationState& decl = ctx.decl;
    // A refused name is reported before it is given back, as the report still prints it, and it
    // uses up no table code.
    if (find_table_name(ctx, name)) {
        report(ctx, msg::table_declared_twice, name);
        give_back_name(ctx, name);
        return;
    }
    if (is_reserved_table_name(name)) {
        report(ctx, msg::reserved_table_name, name);
        give_back_name(ctx, name);
        return;
    }
    // value_names counts the names of this one declaration. A second name is reported but still
    // entered, with the same code 0x40.
    if (kind == VALUE_TABLE_CODE && ++value_names > 1)
        report(ctx, msg::value_table_declared_twice);
    // Index codes run from 0x80 to 0xBF. A 65th table would get 0xC0, the first lookup code, so
    // the run ends here.
    if (kind == INDEX_TABLE_BASE && decl.index_table_count >= MAX_TABLES_PER_KIND) {
        report(ctx, msg::too_many_index_tables);
        end_run(1);
    }
    if (kind == LOOKUP_TABLE_BASE && decl.lookup_table_count >= MAX_TABLES_PER_KIND) {
        report(ctx, msg::too_many_lookup_tables);
        end_run(1);
    }
    // Index and lookup tables stop at 64 each, so with one value table 129 entries suffice; only
    // surplus value table names can lead here.
    if (decl.table_name_count >= MAX_TABLE_NAMES) {
        report(ctx, msg::too_many_table_names);
        decl.table_name_count = MAX_TABLE_NAMES - 1;  // the new entry replaces the last
    }
    // The count is passed before it rises, so the index, the line and the entry all share one
    // position.
    file_text(*decl.table_name_index, name, decl.table_name_count);
    decl.table_name_lines[decl.table_name_count] = ctx.lex.line_number;
    decl.table_names[decl.table_name_count++] = {name, code};
    note_symbol(ctx, SymbolKind::table, name, code);
    // The caller's code moves on for the next name: with no index table before it, "IT: A, B"
    // gives A 0x80 and B 0x81. The value table's code stays as it is.
    if (kind == INDEX_TABLE_BASE) {
        code += 1;
        decl.index_table_count += 1;
    } else if (kind == LOOKUP_TABLE_BASE) {
        code += 1;
        decl.lookup_table_count += 1;
    }
}

// table-declaration := ( 'LT' | 'IT' | 'VT' ) ':' name ( ',' name )*
void parse_table_declaration(Context& ctx, char letter, bool& value_table_seen) {
    DeclarationState& decl = ctx.decl;
    int kind = letter == 'I' ? INDEX_TABLE_BASE : letter == 'L' ? LOOKUP_TABLE_BASE : VALUE_TABLE_CODE;
    // Numbering continues from earlier declarations: after two index tables, a further IT line
    // starts at 0x82.
    int16_t code = static_cast<int16_t>(kind == INDEX_TABLE_BASE    ? INDEX_TABLE_BASE + decl.index_table_count
                                        : kind == LOOKUP_TABLE_BASE ? LOOKUP_TABLE_BASE + decl.lookup_table_count
                                                                    : VALUE_TABLE_CODE);
    if (kind == VALUE_TABLE_CODE) {
        // value_table_seen spans the section, so a second VT line is reported here and its names
        // are not read.
        if (value_table_seen) {
            report(ctx, msg::value_table_declared_twice);
            return;
        }
        value_table_seen = true;
    }
    // Passes the two keyword letters, which starts_table_declaration has checked at the cursor.
    step_over(ctx);
    step_over(ctx);
    skip_blanks(ctx);
    if (current_char(ctx) == ':') {
        step_over(ctx);
    } else {
        // Reading resumes after the next white space: in "IT A B" the A is passed over and B is
        // the first name declared.
        report(ctx, msg::missing_colon_in_table_declaration);
        step_over(ctx);
        while (!at_line_end(ctx) && !is_ascii_space(current_char(ctx))) step_over(ctx);
    }
    int value_names = 0;
    for (;;) {
        skip_blanks(ctx);
        const char* name = read_name(ctx, true);
        if (*name == '\0') return;
        declare_table(ctx, name, code, kind, value_names);
        skip_blanks(ctx);
        if (current_char(ctx) != ',') return;
        step_over(ctx);
    }
}

// A label line; false when the identifier table is full at its head.
// label-line := label-identifier ':' [ alias ( ',' alias )* ]
bool parse_label_line(Context& ctx) {
    DeclarationState& decl = ctx.decl;
    const char* head_name = read_name(ctx, true);
    // Without a head (error 99) the line declares nothing.
    if (*head_name == '\0') return true;
    // A first name that is already known is not entered again; its entry serves as the head and
    // the line adds aliases to it.
    int head = find_label_identifier(ctx, head_name);
    if (head >= 0) {
        give_back_name(ctx, head_name);
    } else {
        // The count before the call is the position the new entry will get, so a head's group is
        // its own index. If the head lands at 3, its aliases carry group 3 as well.
        if (!add_label_identifier(ctx, head_name, -1, decl.label_identifier_count)) return false;
        head = decl.label_identifier_count - 1;
    }
    skip_blanks(ctx);
    if (current_char(ctx) != ':') report(ctx, msg::missing_colon_after_label_identifier);
    step_over(ctx);
    for (;;) {
        skip_blanks(ctx);
        const char* alias = read_name(ctx, true);
        if (*alias == '\0') return true;
        // An alias takes over the head's label slot as it stands, -1 while the label is not
        // defined.
        if (is_label_identifier(ctx, alias)) {
            report(ctx, msg::label_identifier_declared_twice, alias);
            give_back_name(ctx, alias);
        } else if (!add_label_identifier(ctx, alias, decl.label_identifiers[head].label_slot, head)) {
            // A full table costs an alias its entry, but the rest of the line is still read; at
            // the head it makes the function return false.
            give_back_name(ctx, alias);
        } else {
            note_symbol(ctx, SymbolKind::label_identifier, alias, decl.label_identifier_count - 1);
        }
        skip_blanks(ctx);
        if (current_char(ctx) != ',') return true;
        step_over(ctx);
    }
}

// The keyword must stand right at the cursor, in capitals, with a colon or blank behind it, so a
// name like LTX starts a label line. The tests run left to right and stop at the first mismatch,
// which keeps them from reading past the line's terminator.
bool starts_table_declaration(const Context& ctx) {
    const char* p = ctx.lex.line_buffer + ctx.lex.cursor;
    if ((p[0] != 'L' && p[0] != 'I' && p[0] != 'V') || p[1] != 'T') return false;
    return p[2] == ':' || is_blank(p[2]);
}

}  // namespace

// The span covers just the declared entries, so the empty slots behind them, whose code is 0,
// cannot match.
const char* table_name(const Context& ctx, int code, const char* none) {
    const KeywordEntry* e = find_keyword_by_code(code, std::span(ctx.decl.table_names, ctx.decl.table_name_count));
    return e ? e->name : none;
}

const KeywordEntry* find_table_name(const Context& ctx, const char* name) {
    const DeclarationState& decl = ctx.decl;
    int i = find_text(ctx, *decl.table_name_index, name, 0, decl.table_name_count,
                      [&decl](int entry) { return decl.table_names[entry].name; });
    return i < 0 ? nullptr : &decl.table_names[i];
}

const KeywordEntry* call_table_name(Context& ctx, const char* name) {
    const KeywordEntry* found = find_table_name(ctx, name);
    // Subtracting the array's start gives the entry's position, which works because
    // find_table_name returns a pointer into that same array.
    if (found) ctx.decl.table_name_called[found - ctx.decl.table_names] = true;
    return found;
}

// "none" is refused in exactly this spelling, the command words and TELL and TELLPART in any case.
bool is_free_name(const char* name) {
    if (texts_equal(name, "none", false)) return false;
    if (find_keyword(name, command_keywords, true)) return false;
    return find_keyword(name, tell_keywords, true) == nullptr;
}

LineCode read_header(Context& ctx) {
    const char* name = read_header_name(ctx);
    // Declared tables are tried before section keywords, so a table's name wins where both would
    // match.
    if (const KeywordEntry* table = find_table_name(ctx, name)) return {LINE_TABLE_HEADER, table->code};
    if (const KeywordEntry* section = find_keyword(name, section_keywords, true))
        return {section->code};
    report(ctx, msg::undeclared_table_name, name);
    end_run(1);
}

// next_line reports a header without saying which; the name is resolved here, so callers see a
// table header with its code or the section's own line code.
LineCode next_section_line(Context& ctx) {
    int code = next_line(ctx);
    return code == LINE_HEADER ? read_header(ctx) : LineCode{code};
}

LineCode parse_equ_section(Context& ctx) {
    bool value_table_seen = false;
    for (;;) {
        LineCode line = next_section_line(ctx);
        int code = line.code;
        if (code == LINE_EQU_HEADER) {
            // A repeated EQU header is not an end; the rest of its line is read on.
            skip_blanks(ctx);
            if (at_line_end(ctx)) continue;
        } else if (code != LINE_TEXT && code != LINE_TABLE_LINE) {
            return line;
        }
        if (starts_table_declaration(ctx)) {
            parse_table_declaration(ctx, current_char(ctx), value_table_seen);
        } else if (!parse_label_line(ctx)) {
            // The identifier table is full, so the section ends early with LINE_UNEXPECTED in
            // place of a line the reader delivered.
            return {LINE_UNEXPECTED};
        }
    }
}

int find_label_identifier(const Context& ctx, const char* name) {
    const DeclarationState& decl = ctx.decl;
    return find_text(ctx, *decl.label_identifier_index, name, 0, decl.label_identifier_count,
                     [&decl](int entry) { return decl.label_identifiers[entry].name; });
}

const LabelIdentifier* lookup_label_identifier(const Context& ctx, const char* name) {
    int i = find_label_identifier(ctx, name);
    return i < 0 ? nullptr : &ctx.decl.label_identifiers[i];
}

bool is_label_identifier(const Context& ctx, const char* name) { return find_label_identifier(ctx, name) >= 0; }

// Does not look for duplicates, so callers check first. On false nothing is stored and the name is
// still the caller's to give back.
bool add_label_identifier(Context& ctx, const char* name, int label_slot, int group) {
    DeclarationState& decl = ctx.decl;
    if (decl.label_identifier_count >= MAX_LABEL_IDENTIFIERS) {
        report(ctx, msg::too_many_label_identifiers);
        return false;
    }
    file_text(*decl.label_identifier_index, name, decl.label_identifier_count);
    decl.label_identifiers[decl.label_identifier_count++] = {name, static_cast<int16_t>(label_slot),
                                                             static_cast<int16_t>(group)};
    return true;
}

void check_label_definitions(Context& ctx) {
    for (int i = 0; i < ctx.decl.label_identifier_count; ++i) {
        const LabelIdentifier& id = ctx.decl.label_identifiers[i];
        // Testing heads alone reports a group once: with a head at 3 and aliases at 4 and 5, entry
        // 3 is the one named. The label slots must be filled in before this runs.
        if (id.group == i && id.label_slot == -1)
            report(ctx, msg::missing_label_definition, id.name);
    }
}

bool is_label_name(const Context& ctx, const char* text) {
    char name[NAME_LENGTH + 1];
    // The text is trimmed and cut to NAME_LENGTH characters before the comparison, which respects
    // case; the extra byte of the buffer is for the terminator.
    copy_trimmed(name, text, NAME_LENGTH);
    const FormatRecord& record = ctx.format.format_record;
    for (int i = 0; i < record.label_count && i < MAX_LABELS; ++i)
        if (texts_equal(record.labels[i].name, name, false)) return true;
    return false;
}

}  // namespace dscc
