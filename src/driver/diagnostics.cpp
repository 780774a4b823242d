/*
 * Writes error and warning reports to ctx.out and counts them in ctx.diag. Errors given as a
 * format are turned into text first and then pass through emit_error, so the limit on errors holds
 * for them as well; warnings have their own path and no limit. start_first_report must run before
 * a count is raised, since it knows the first report by both counts being zero.
 */
#include "driver/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <string>

const char* const empty_text = "";

namespace {

// Formatted messages are sized to fit, so a long name never overflows.
std::string vformat(const char* format, va_list args) {
    // Measuring uses up an argument list, so it works on a copy and leaves `args` for the writing.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return std::string();
    // One byte more for the ending zero, which the resize takes off again.
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(n));
    return text;
}

const char* kind_prefix(int kind) { return kind == ERR_SYNTAX ? "syntax error: " : ""; }

void start_first_report(Context& ctx) {
    // Ends the line of progress dots and leaves an empty line.
    if (ctx.diag.error_count == 0 && ctx.diag.warning_count == 0) ctx.out << "\n\n";
}

}  // namespace

void emit_error(Context& ctx, int kind, int number, const char* message, const char* item) {
    if (!message) message = empty_text;
    if (!item) item = empty_text;
    start_first_report(ctx);
    ctx.diag.error_count += 1;
    // The count already includes this error, so MAX_ERRORS of them are printed and the next one
    // ends the run with code 1.
    if (ctx.diag.error_count > static_cast<uint32_t>(MAX_ERRORS)) {
        ctx.out << ctx.driver.input_name << '(' << ctx.lex.line_number << "): fatal error:"
                << " error count exeeds " << MAX_ERRORS << "; program terminated\n";
        end_run(1);
    }
    ctx.out << ctx.driver.input_name << '(' << ctx.lex.line_number << "): error " << number
            << ": " << kind_prefix(kind) << message;
    if (*message && *item) ctx.out << ' ';
    ctx.out << item << '\n';
}

void emit_error_fmt(Context& ctx, int kind, int number, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = vformat(format, args);
    va_end(args);
    emit_error(ctx, kind, number, message.c_str(), empty_text);
}

void emit_warning(Context& ctx, int number, const char* format, ...) {
    start_first_report(ctx);
    ctx.diag.warning_count += 1;
    va_list args;
    va_start(args, format);
    std::string message = vformat(format, args);
    va_end(args);
    ctx.out << ctx.driver.input_name << '(' << ctx.lex.line_number << "): warning " << number
            << ": " << message << '\n';
}

void emit_missing(Context& ctx, int number, const char* what) {
    emit_error_fmt(ctx, ERR_SYNTAX, number, "missing '%s' %s", what, "");
}
