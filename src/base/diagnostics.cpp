#include "base/diagnostics.h"

#include <cstdarg>
#include <cstdio>

namespace dscc {

const char* const empty_text = "";

namespace {

void start_first_report(Context& ctx) {
    // Ends the line of progress dots and leaves an empty line.
    if (ctx.diag.error_count == 0 && ctx.diag.warning_count == 0) ctx.out << "\n\n";
}

void print_error(Context& ctx, const MessageEntry& entry, const std::string& words, const char* item) {
    start_first_report(ctx);
    ctx.diag.error_count += 1;
    if (ctx.diag.error_count > static_cast<uint32_t>(MAX_ERRORS)) {
        ctx.out << ctx.driver.input_name << '(' << ctx.lex.line_number << "): fatal error:"
                << " error count exeeds " << MAX_ERRORS << "; program terminated\n";
        end_run(1);
    }
    ctx.out << ctx.driver.input_name << '(' << ctx.lex.line_number << "): error " << entry.number << ": "
            << (entry.kind == MessageKind::syntax ? "syntax error: " : "") << words;
    if (!words.empty() && *item) ctx.out << ' ';
    ctx.out << item << '\n';
}

void print_warning(Context& ctx, const MessageEntry& entry, const std::string& words) {
    start_first_report(ctx);
    ctx.diag.warning_count += 1;
    ctx.out << ctx.driver.input_name << '(' << ctx.lex.line_number << "): warning " << entry.number << ": " << words
            << '\n';
}

}  // namespace

namespace diagnostics_detail {

// Sized to fit, so a long name never overflows. Words without values go
// through the formatter as well, so that a "%%" prints as one '%'.
std::string fill_words(const char* words, ...) {
    va_list values, copy;
    va_start(values, words);
    va_copy(copy, values);
    int n = std::vsnprintf(nullptr, 0, words, copy);
    va_end(copy);
    std::string text;
    if (n > 0) {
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
