/*
 * Turns messages into Report objects for the context's sink and counts the errors and warnings.
 * The report templates fill a message's words with fill_words and hand them to print_report, which
 * picks print_error or print_warning by kind; both pass through send, which adds the file name,
 * line and cursor. ConsoleSink then lays a report out as text with console_line. An error past
 * MAX_ERRORS ends the run by throwing RunStopped.
 */
#include "base/diagnostics.h"

#include <cstdarg>
#include <cstdio>

namespace dscc {

const char* const empty_text = "";

std::string console_line(const Report& report) {
    std::string line = report.file;
    if (report.has_line) line += '(' + std::to_string(report.line) + ')';
    line += ": ";
    if (report.fatal)
        line += "fatal error: ";
    else if (report.kind == MessageKind::warning)
        line += "warning " + std::to_string(report.number) + ": ";
    else
        line += "error " + std::to_string(report.number) + ": " +
                (report.kind == MessageKind::syntax ? "syntax error: " : "");
    return line + report.text + '\n';
}

void ConsoleSink::report(const Report& report) {
    // Ends the line of progress dots and leaves an empty line.
    std::string line = report.has_line && !reported_ ? "\n\n" : "";
    // A report without a line leaves the flag alone, so the first one with a line still ends the
    // dots.
    reported_ = reported_ || report.has_line;
    text(line + console_line(report));
}

namespace {

void send(Context& ctx, const MessageEntry& entry, bool fatal, std::string text) {
    ctx.sink->report(Report{entry.kind, fatal ? 0 : entry.number, fatal, ctx.driver.input_name, ctx.lex.line_number,
                            std::move(text), ctx.lex.cursor});
}

void print_error(Context& ctx, const MessageEntry& entry, const std::string& words, const char* item) {
    ctx.diag.error_count += 1;
    // The count rises first: errors 1 to 50 print as themselves, and the 51st is replaced by the
    // fatal report.
    if (ctx.diag.error_count > static_cast<uint32_t>(MAX_ERRORS)) {
        send(ctx, entry, true, "error count exeeds " + std::to_string(MAX_ERRORS) + "; program terminated");
        end_run(1);
    }
    std::string text = words;
    if (!words.empty() && *item) text += ' ';
    send(ctx, entry, false, text + item);
}

void print_warning(Context& ctx, const MessageEntry& entry, const std::string& words) {
    ctx.diag.warning_count += 1;
    send(ctx, entry, false, words);
}

}  // namespace

void report_found_after_input(Context& ctx, MessageId id, std::string text) {
    const MessageEntry& entry = entry_of(id);
    ctx.sink->report(Report{entry.kind, entry.number, false, ctx.driver.input_name, 0, std::move(text), -1, false});
}

namespace diagnostics_detail {

// Sized to fit, so a long name never overflows. Words without values go
// through the formatter as well, so that a "%%" prints as one '%'.
std::string fill_words(const char* words, ...) {
    va_list values, copy;
    va_start(values, words);
    va_copy(copy, values);
    // Measuring uses up the copy; values stays unread for the second pass.
    int n = std::vsnprintf(nullptr, 0, words, copy);
    va_end(copy);
    std::string text;
    if (n > 0) {
        // vsnprintf also writes a terminator: 5 characters need a size of 6, and the resize cuts
        // it off again.
        text.assign(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), words, values);
        text.resize(static_cast<size_t>(n));
    }
    va_end(values);
    return text;
}

void print_report(Context& ctx, MessageId id, const std::string& words, const char* item) {
    const MessageEntry& entry = entry_of(id);
    if (entry.kind == MessageKind::warning)
        print_warning(ctx, entry, words);
    else
        print_error(ctx, entry, words, item);
}

}  // namespace diagnostics_detail

}  // namespace dscc
