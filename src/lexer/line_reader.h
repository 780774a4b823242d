// Line reader: one line of the description file at a time, the shared read
// position, comments, continuation lines and section headers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/context.h"

namespace dscc {

// The character at the read position; 0 at the end of the line.
inline char current_char(const Context& ctx) { return ctx.lex.line_buffer[ctx.lex.cursor]; }
inline char char_after(const Context& ctx) {
    return current_char(ctx) ? ctx.lex.line_buffer[ctx.lex.cursor + 1] : '\0';
}
// Steps over the character at the read position; never past the line's end.
inline void step_over(Context& ctx) {
    if (current_char(ctx)) ctx.lex.cursor += 1;
}
inline bool at_line_end(const Context& ctx) { return current_char(ctx) == '\0'; }

// What each byte is to the readers: one look-up instead of a chain of
// comparisons in the loops that scan names and blanks.
namespace char_class {
constexpr uint8_t SPACE = 1, LETTER = 2, DIGIT = 4, UNDERSCORE = 8;
inline constexpr std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> t{};
    for (char c : {' ', '\t', '\n', '\v', '\f', '\r'}) t[static_cast<unsigned char>(c)] = SPACE;
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = t[c - 'A' + 'a'] = LETTER;
    for (int c = '0'; c <= '9'; ++c) t[c] = DIGIT;
    t['_'] = UNDERSCORE;
    return t;
}();
inline bool is(char c, uint8_t classes) { return table[static_cast<unsigned char>(c)] & classes; }
}  // namespace char_class

inline bool is_ascii_space(char c) { return char_class::is(c, char_class::SPACE); }
inline bool is_ascii_letter(char c) { return char_class::is(c, char_class::LETTER); }
inline bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_alnum(char c) { return char_class::is(c, char_class::LETTER | char_class::DIGIT); }
// A character that may follow the first of an identifier.
inline bool is_identifier_char(char c) {
    return char_class::is(c, char_class::LETTER | char_class::DIGIT | char_class::UNDERSCORE);
}

// Opens the description file; false when it cannot be opened or is a
// directory.
bool open_input(Context& ctx, const std::string& name);
// Reads the description from memory instead of a file (used by tests).
void set_input_text(Context& ctx, std::string_view text);

int read_line(Context& ctx);
// Reads lines up to the next that holds anything but blanks and comments:
// LINE_EOF, LINE_TEXT, LINE_TABLE_LINE, or LINE_HEADER with the read
// position on the header's second '%'.
int next_line(Context& ctx);
// Before the first section header, with the current line read to its end:
// passes over the lines that begin with a letter, text lines whose rest is
// never read, without copying them (they count and make their dots).
void pass_text_lines(Context& ctx);
// The name of the header that next_line found.
const char* read_header_name(Context& ctx);
void continue_on_next_line(Context& ctx);
void skip_blanks_from_here(Context& ctx);
void skip_blanks_continued_from_here(Context& ctx, bool require_more);
// Most calls of the skips below find a few blanks and then the next word:
// those are passed inline, and only a comment, a continuation or the
// line's end goes on to the full skip.
inline char pass_spaces(Context& ctx) {
    const char* line = ctx.lex.line_buffer;
    int at = ctx.lex.cursor;
    while (is_ascii_space(line[at])) ++at;
    ctx.lex.cursor = at;
    return line[at];
}
inline void skip_blanks(Context& ctx) {
    if (pass_spaces(ctx) == '/') skip_blanks_from_here(ctx);
}
inline void skip_blanks_continued(Context& ctx, bool require_more) {
    char c = pass_spaces(ctx);
    if (c == '/' || c == '\\' || c == '\0') skip_blanks_continued_from_here(ctx, require_more);
}
// As skip_blanks_continued with more required, but stopping on a '/' that
// opens no comment: where an operator may follow, it is the division.
void skip_blanks_to_operator(Context& ctx);
void skip_blanks_across_lines(Context& ctx);

}  // namespace dscc
