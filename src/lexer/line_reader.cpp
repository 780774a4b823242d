#include "lexer/line_reader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/diagnostics.h"
#include "lexer/text_pool.h"
#include "system/file_names.h"

namespace dscc {

namespace {

// Next byte of the description file, or -1 at its end.
int next_byte(InputSource& in) {
    if (in.pos >= in.len) {
        if (in.at_end) return -1;
        if (in.file) {
            in.len = static_cast<int>(std::fread(in.data, 1, InputSource::BLOCK, in.file));
        } else {
            size_t n = std::min(in.text.size() - in.text_pos, static_cast<size_t>(InputSource::BLOCK));
            std::memcpy(in.data, in.text.data() + in.text_pos, n);
            in.text_pos += n;
            in.len = static_cast<int>(n);
        }
        in.pos = 0;
        if (in.len <= 0) {
            in.len = 0;
            in.at_end = true;
            return -1;
        }
    }
    return static_cast<unsigned char>(in.data[in.pos++]);
}

int peek_byte(InputSource& in) {
    int c = next_byte(in);
    if (c >= 0) in.pos -= 1;
    return c;
}

// Most lines lie whole in the input block: the newline of the line at the
// read position, found with one search when the block holds more than max
// bytes from there, and the line's length as it reads (a CRLF one newline).
// Null when the block may end first or no newline comes within max + 1.
const char* line_in_block(const InputSource& in, int max, int& length) {
    if (in.len - in.pos <= max) return nullptr;
    const char* from = in.data + in.pos;
    const char* newline = static_cast<const char*>(std::memchr(from, '\n', static_cast<size_t>(max) + 1));
    if (!newline) return nullptr;
    int k = static_cast<int>(newline - from);
    length = k > 0 && from[k - 1] == '\r' ? k : k + 1;
    return newline;
}

// The progress dots of the lines read after line first up to line last:
// every 25th line makes one, while nothing was reported.
void progress_dots(Context& ctx, int32_t first, int32_t last) {
    if (ctx.diag.error_count != 0 || ctx.diag.warning_count != 0) return;
    int32_t dots = last / 25 - first / 25;
    if (dots > 0) ctx.sink->text(std::string(static_cast<size_t>(dots), '.'));
}

// Reads up to max characters, up to and including a newline; the count
// read, or -1 when nothing was left. Runs of plain characters are copied
// from the block at once; only a carriage return goes byte by byte, since
// the line feed that may follow it can lie in the next block.
int read_physical(InputSource& in, char* out, int max) {
    int length;
    if (const char* newline = line_in_block(in, max, length); newline && length <= max) {
        std::memcpy(out, in.data + in.pos, static_cast<size_t>(length - 1));
        out[length - 1] = '\n';
        in.pos = static_cast<int>(newline - in.data) + 1;
        return length;
    }
    int n = 0;
    while (n < max) {
        if (in.pos >= in.len) {
            if (peek_byte(in) < 0) break;  // refills the block
        }
        const char* from = in.data + in.pos;
        size_t avail = static_cast<size_t>(std::min(in.len - in.pos, max - n));
        const char* newline = static_cast<const char*>(std::memchr(from, '\n', avail));
        size_t run = newline ? static_cast<size_t>(newline - from) + 1 : avail;
        const char* cr = static_cast<const char*>(std::memchr(from, '\r', run));
        if (cr) run = static_cast<size_t>(cr - from);
        std::memcpy(out + n, from, run);
        n += static_cast<int>(run);
        in.pos += static_cast<int>(run);
        if (cr) {
            int c = next_byte(in);  // the carriage return
            if (peek_byte(in) == '\n') c = next_byte(in);
            out[n++] = static_cast<char>(c);
            if (c == '\n') break;
        } else if (newline) {
            break;
        }
    }
    return n == 0 ? -1 : n;
}

// The UTF-8 byte-order mark that some Windows editors write first is no
// part of the first line: it would hide a section header there.
void pass_byte_order_mark(InputSource& in) {
    if (peek_byte(in) == 0xEF && in.len - in.pos >= 3 && std::memcmp(in.data + in.pos, BYTE_ORDER_MARK, 3) == 0)
        in.pos += 3;
}

}  // namespace

bool open_input(Context& ctx, const std::string& name) {
    // fopen opens a directory too, and its reads then fail as if the file
    // were empty: a directory is a file that cannot be read.
    std::error_code ec;
    if (std::filesystem::is_directory(system_path(name), ec)) return false;
    ctx.lex.input.file = std::fopen(name.c_str(), "rb");
    if (!ctx.lex.input.file) return false;
    pass_byte_order_mark(ctx.lex.input);
    return true;
}

void set_input_text(Context& ctx, std::string_view text) {
    InputSource& in = ctx.lex.input;
    in.file = nullptr;
    in.text.assign(text);
    in.text_pos = 0;
    in.pos = in.len = 0;
    in.at_end = false;
    pass_byte_order_mark(in);
}

int read_line(Context& ctx) {
    LexerState& lex = ctx.lex;
    lex.line_number += 1;
    // At the end of input nothing is read, so the buffer keeps its last line.
    int n = read_physical(lex.input, lex.line_buffer, MAX_LINE_READ);
    bool quiet = ctx.diag.error_count == 0 && ctx.diag.warning_count == 0;
    if (n < 0) {
        if (quiet) ctx.sink->text("\n");
        if (ctx.diag.error_count == 0) {
            if (ctx.diag.warning_count != 0) ctx.sink->text("\n");
            ctx.sink->text("Creating disassembler file\n");
        }
        return -1;
    }
    lex.line_buffer[n] = '\0';
    progress_dots(ctx, lex.line_number - 1, lex.line_number);
    if (n == MAX_LINE_READ) report(ctx, msg::input_line_too_long);
    lex.cursor = 0;
    return 0;
}

void continue_on_next_line(Context& ctx) {
    if (read_line(ctx) == 0) return;
    report(ctx, msg::unexpected_end_of_file);
    ctx.lex.line_number = ctx.lex.opener_line;
    report(ctx, msg::unclosed_opener_was_here);
    end_run(1);
}

namespace {

// Passes over the lines that lie whole in the input block and that
// can_pass(line, its newline) lets go, without copying them to the line
// buffer: they count and make their progress dots as read_line would. A
// line it does not let go, one too long, or one that runs over the end of
// the block is left to read_line.
template <class CanPass>
void pass_lines(Context& ctx, CanPass can_pass) {
    InputSource& in = ctx.lex.input;
    // Nothing is reported while lines are passed: their dots go out together.
    const int32_t first = ctx.lex.line_number;
    for (;;) {
        int length;
        const char* newline = line_in_block(in, MAX_LINE_READ, length);
        if (!newline || length >= MAX_LINE_READ || !can_pass(in.data + in.pos, newline)) break;
        in.pos = static_cast<int>(newline - in.data) + 1;
        ctx.lex.line_number += 1;
    }
    progress_dots(ctx, first, ctx.lex.line_number);
}

// Inside a comment: the lines that cannot end it. The search is for the '/'
// of a "*/", rarer in comment text than the '*'.
void pass_comment_lines(Context& ctx) {
    const char* block_end = ctx.lex.input.data + ctx.lex.input.len;
    auto next_slash = [block_end](const char* from) {
        const void* found = std::memchr(from, '/', static_cast<size_t>(block_end - from));
        return found ? static_cast<const char*>(found) : block_end;
    };
    const char* slash = nullptr;  // the next '/' from the line on, or block_end
    pass_lines(ctx, [&](const char* from, const char* newline) {
        if (!slash) slash = next_slash(from);
        for (; slash < newline; slash = next_slash(slash + 1))
            if (slash > from && slash[-1] == '*') return false;
        return true;
    });
}

// Reads a comment from just behind its "/*" up to and including its "*/".
// comment := '/*' any-text '*/'
void skip_comment_body(Context& ctx) {
    ctx.lex.opener_line = ctx.lex.line_number;
    for (;;) {
        // Straight to the next '*' on the line, or to its end.
        const char* here = ctx.lex.line_buffer + ctx.lex.cursor;
        size_t run = std::strcspn(here, "*");
        ctx.lex.cursor += static_cast<int>(run);
        if (here[run] == '\0') {
            pass_comment_lines(ctx);
            continue_on_next_line(ctx);
            continue;
        }
        ctx.lex.cursor += 1;
        if (current_char(ctx) == '/') break;
    }
    step_over(ctx);  // the closing '/'
}

// White space and comments on the line. After a comment, a backslash also
// continues on the next line. A '/' that opens no comment is passed over
// like a blank, unless it may be an operator. Written as one loop rather
// than by recursion, so that long runs of comments cannot exhaust the stack.
// blanks := ( blank | '/' | comment | '\' rest-of-line )*   (the '\' once continued)
void skip_blanks_from(Context& ctx, bool continued, bool stop_at_slash = false) {
    for (;;) {
        char c = pass_spaces(ctx);
        if (c == '\0') return;
        if (c == '/') {
            if (char_after(ctx) == '*') {
                step_over(ctx);
                step_over(ctx);
                skip_comment_body(ctx);
                continued = true;
            } else if (stop_at_slash) {
                return;
            } else {
                step_over(ctx);
            }
        } else if (c == '\\' && continued) {
            continue_on_next_line(ctx);
        } else {
            return;
        }
    }
}

}  // namespace

void skip_blanks_from_here(Context& ctx) { skip_blanks_from(ctx, false); }

void skip_blanks_continued_from_here(Context& ctx, bool require_more) {
    skip_blanks_from(ctx, true);
    if (require_more && at_line_end(ctx)) report(ctx, msg::missing_continuation_backslash);
}

void skip_blanks_to_operator(Context& ctx) {
    skip_blanks_from(ctx, true, true);
    if (at_line_end(ctx)) report(ctx, msg::missing_continuation_backslash);
}

// blanks-across-lines := ( blanks ( line-end | '\' rest-of-line ) )* blanks
void skip_blanks_across_lines(Context& ctx) {
    for (;;) {
        skip_blanks(ctx);
        char c = current_char(ctx);
        if (c != '\0' && c != '\\') return;
        continue_on_next_line(ctx);
    }
}

void pass_text_lines(Context& ctx) {
    pass_lines(ctx, [](const char* from, const char*) { return is_ascii_letter(*from); });
}

const char* read_header_name(Context& ctx) {
    step_over(ctx);
    skip_blanks_continued(ctx, true);
    return read_name(ctx, false);
}

// line := table-line | section-header | text | blanks line-end
int next_line(Context& ctx) {
    for (;;) {
        skip_blanks(ctx);
        if (read_line(ctx) < 0) return LINE_EOF;
        // Blanks and comments in front of what begins the line.
        skip_blanks(ctx);
        char c = current_char(ctx);
        if (c == '(' || c == '!' || c == '0') return LINE_TABLE_LINE;
        if (c == '%') {
            // header := '%%' name
            step_over(ctx);
            if (current_char(ctx) != '%') report(ctx, msg::illegal_section_header);
            return LINE_HEADER;
        }
        if (!at_line_end(ctx)) return LINE_TEXT;
    }
}

}  // namespace dscc
