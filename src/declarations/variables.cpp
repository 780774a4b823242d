#include "declarations/variables.h"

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

const KeywordEntry type_keywords[] = {
    {"int", 32}, {"static", 240}, {"unsigned", 128}, {"char", 64}, {"long", 96},
};
constexpr int UNSIGNED_CODE = 128;
constexpr int CHAR_CODE = 64;
constexpr int LONG_CODE = 96;

const KeywordEntry* find_type(const char* word) {
    return find_keyword(word, type_keywords, true);
}

bool is_reserved_word(const char* name) {
    return find_keyword(name, tell_keywords, true) != nullptr;
}

// Names that would hide a label identifier, a clock sequence or a reserved
// word are reported; the caller still declares them.
void check_name_clash(Context& ctx, const char* name) {
    // The clock sequences are looked up in the format state directly: the
    // FORMAT parser is a reader of this section, not the other way round.
    const FormatState& format = ctx.format;
    bool clock_sequence =
        find_name_index(name, std::span(format.clock_sequence_identifiers, format.clock_sequence_identifier_count)) >= 0;
    if (is_label_identifier(ctx, name) || clock_sequence)
        report(ctx, msg::variable_name_already_in_use, name);
    else if (is_reserved_word(name))
        report(ctx, msg::reserved_variable_name, name);
}

// define := '#' ( 'define' | 'DEFINE' ) name number
void parse_define(Context& ctx) {
    DeclarationState& decl = ctx.decl;
    step_over(ctx);  // '#'
    skip_blanks(ctx);
    const char* word = read_name(ctx, false);
    if (!texts_equal(word, "define", false) && !texts_equal(word, "DEFINE", false)) {
        report(ctx, msg::missing_define_keyword);
        return;
    }
    skip_blanks(ctx);
    const char* name = read_name(ctx, true);
    // After a missing name (error 99) there is nothing to declare.
    if (*name == '\0') return;
    if (is_declared_name(ctx, name)) {
        report(ctx, msg::constant_declared_twice, name);
        give_back_name(ctx, name);
        return;
    }
    check_name_clash(ctx, name);
    skip_blanks(ctx);
    int32_t value = read_number(ctx);
    if (value < -32768 || value > 32767) report(ctx, msg::define_or_operand_value_too_big);
    if (decl.constant_count >= MAX_CONSTANTS) {
        report(ctx, msg::too_many_constants);
        return;
    }
    file_text(*decl.constant_index, name, decl.constant_count);
    note_symbol(ctx, SymbolKind::define, name, decl.constant_count);
    decl.constants[decl.constant_count++] = {name, static_cast<int16_t>(value), ctx.lex.line_number};
}

// Reads the identifier that follows on the line, committed to the pool.
const char* next_identifier(Context& ctx) {
    skip_blanks(ctx);
    return read_name(ctx, true);
}

void declare_variable(Context& ctx, const char* name, int type_class) {
    DeclarationState& decl = ctx.decl;
    if (is_declared_name(ctx, name)) {
        report(ctx, msg::global_variable_declared_twice, name);
        return;
    }
    check_name_clash(ctx, name);
    if (decl.global_variable_count >= MAX_GLOBAL_VARIABLES) {
        report(ctx, msg::too_many_global_variables);
        return;
    }
    uint16_t code = type_class == STATIC_CHAR_CODE
                        ? STATIC_CHAR_CODE
                        : static_cast<uint16_t>(type_class | decl.global_variable_count);
    note_symbol(ctx, SymbolKind::variable, name, decl.global_variable_count);
    decl.global_variables[decl.global_variable_count++] = {name, code, ctx.lex.line_number};
}

// declaration := type name ( ',' name )* ';'
// type        := 'int' | 'char' | 'long' | 'unsigned' [ 'int' | 'char' ] | 'static' [ 'char' ]
void parse_declaration(Context& ctx) {
    const char* word = read_name(ctx, false);
    const KeywordEntry* first = find_type(word);
    if (!first) {
        report(ctx, msg::illegal_variable_type, word);
        return;
    }
    int type_class = first->code;
    const char* name = next_identifier(ctx);
    if (type_class == UNSIGNED_CODE) {
        if (const KeywordEntry* second = find_type(name)) {
            if (second->code == UNSIGNED_CODE || second->code == LONG_CODE)
                report(ctx, msg::illegal_unsigned_variable_type, name);
            type_class |= second->code;
            give_back_name(ctx, name);
            name = next_identifier(ctx);
        } else {
            type_class = 0xA0;
        }
    }
    if (type_class == STATIC_CHAR_CODE) {
        if (const KeywordEntry* second = find_type(name)) {
            if (second->code != CHAR_CODE)
                report(ctx, msg::illegal_unsigned_variable_type, name);
            give_back_name(ctx, name);
            name = next_identifier(ctx);
        }
        if (find_static_char(ctx))
            report(ctx, msg::static_char_declared_twice);
    }
    for (;;) {
        // A missing name (error 99) declares nothing.
        if (*name) declare_variable(ctx, name, type_class);
        if (current_char(ctx) != ',') break;
        step_over(ctx);
        name = next_identifier(ctx);
    }
    // The last name must be followed directly by ';' (only a last line
    // without its newline may end right there). Nothing after the ';' is
    // read, so a second ';' passes without a message.
    if (current_char(ctx) != ';' && !at_line_end(ctx)) report(ctx, msg::missing_semicolon_after_declaration);
}

}  // namespace

LineCode parse_def_section(Context& ctx) {
    for (;;) {
        LineCode line = next_section_line(ctx);
        int code = line.code;
        bool fresh_line = true;
        if (code == LINE_DEF_HEADER) {
            // A repeated DEF header is not an end: what follows it on its line
            // is read as a declaration.
            skip_blanks(ctx);
            if (at_line_end(ctx)) continue;
            fresh_line = false;
        } else if (code != LINE_TEXT && code != LINE_TABLE_LINE) {
            return line;
        }
        if (fresh_line && current_char(ctx) == '#')
            parse_define(ctx);
        else
            parse_declaration(ctx);
    }
}

const GlobalVariable* find_global_variable(const Context& ctx, const char* name) {
    for (int i = 0; i < ctx.decl.global_variable_count; ++i)
        if (texts_equal(ctx.decl.global_variables[i].name, name, false)) return &ctx.decl.global_variables[i];
    return nullptr;
}

const Constant* find_constant(const Context& ctx, const char* name) {
    const DeclarationState& decl = ctx.decl;
    int i = find_text(ctx, *decl.constant_index, name, 0, decl.constant_count,
                      [&decl](int entry) { return decl.constants[entry].name; });
    return i < 0 ? nullptr : &decl.constants[i];
}

const GlobalVariable* use_global_variable(Context& ctx, const char* name) {
    const GlobalVariable* found = find_global_variable(ctx, name);
    if (found) ctx.decl.global_variables[found - ctx.decl.global_variables].used = true;
    return found;
}

const Constant* use_constant(Context& ctx, const char* name) {
    const Constant* found = find_constant(ctx, name);
    if (found) ctx.decl.constants[found - ctx.decl.constants].used = true;
    return found;
}

bool is_declared_name(const Context& ctx, const char* name) {
    return find_global_variable(ctx, name) || find_constant(ctx, name);
}

bool find_static_char(const Context& ctx) {
    for (int i = 0; i < ctx.decl.global_variable_count; ++i)
        if (ctx.decl.global_variables[i].code == STATIC_CHAR_CODE) return true;
    return false;
}

}  // namespace dscc
