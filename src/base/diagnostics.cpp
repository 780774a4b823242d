#include "base/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/messages.h"

namespace dscc {

const char* const empty_text = "";

namespace {

// Formatted messages are sized to fit, so a long name never overflows.
std::string vformat(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return std::string();
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(n));
    return text;
}

// The conversion letters of words, in the code of conversion_of: only
// %s, %d, %u and %ld occur in the tables; anything else never fits.
std::string conversions_of(const char* words) {
    std::string letters;
    for (const char* p = words; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        if (*p == 's' || *p == 'd' || *p == 'u') {
            letters += *p;
        } else if (p[0] == 'l' && p[1] == 'd') {
            letters += 'l';
            ++p;
        } else {
            letters += '?';
            if (*p == '\0') break;
        }
    }
    return letters;
}

// The words of number filled with the values, or the fixed text that
// stands in for words the table lacks or that the values do not fit.
std::string fill_words(const char* words, const char* signature, va_list values) {
    if (!words) return unknown_message_text;
    if (conversions_of(words) != signature) return mismatched_values_text;
    return vformat(words, values);
}

const char* kind_prefix(int kind) { return kind == ERR_SYNTAX ? "syntax error: " : ""; }

void start_first_report(Context& ctx) {
    // Ends the line of progress dots and leaves an empty line.
    if (ctx.diag.error_count == 0 && ctx.diag.warning_count == 0) ctx.out << "\n\n";
}

void print_error(Context& ctx, int kind, int number, const std::string& message, const char* item) {
    if (!item) item = empty_text;
    start_first_report(ctx);
    ctx.diag.error_count += 1;
    if (ctx.diag.error_count > static_cast<uint32_t>(MAX_ERRORS)) {
        ctx.out << ctx.driver.input_name << '(' << ctx.lex.line_number << "): fatal error:"
                << " error count exeeds " << MAX_ERRORS << "; program terminated\n";
        end_run(1);
    }
    ctx.out << ctx.driver.input_name << '(' << ctx.lex.line_number << "): error " << number
            << ": " << kind_prefix(kind) << message;
    if (!message.empty() && *item) ctx.out << ' ';
    ctx.out << item << '\n';
}

// Words without values still go through the formatter, so that a "%%"
// prints as one '%' wherever it stands.
std::string fill_without_values(const char* words, ...) {
    va_list values;
    va_start(values, words);
    std::string text = fill_words(words, "", values);
    va_end(values);
    return text;
}

}  // namespace

void emit_error(Context& ctx, int kind, int number, const char* item) {
    print_error(ctx, kind, number, fill_without_values(find_error_words(number)), item);
}

namespace diagnostics_detail {

void emit_error_values(Context& ctx, int kind, int number, const char* signature, ...) {
    va_list values;
    va_start(values, signature);
    std::string message = fill_words(find_error_words(number), signature, values);
    va_end(values);
    print_error(ctx, kind, number, message, empty_text);
}

void emit_warning_values(Context& ctx, int number, const char* signature, ...) {
    start_first_report(ctx);
    ctx.diag.warning_count += 1;
    va_list values;
    va_start(values, signature);
    std::string message = fill_words(find_warning_words(number), signature, values);
    va_end(values);
    ctx.out << ctx.driver.input_name << '(' << ctx.lex.line_number << "): warning " << number
            << ": " << message << '\n';
}

std::string warning_values_text(int number, const char* signature, ...) {
    va_list values;
    va_start(values, signature);
    std::string text = fill_words(find_warning_words(number), signature, values);
    va_end(values);
    return text;
}

}  // namespace diagnostics_detail

}  // namespace dscc
