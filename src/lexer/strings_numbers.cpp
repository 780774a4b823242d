#include "lexer/strings_numbers.h"

#include <cstring>

#include "base/diagnostics.h"
#include "lexer/keywords.h"
#include "lexer/line_reader.h"
#include "lexer/text_pool.h"

namespace dscc {

namespace {

// Appends the bytes of one string to the pool. Byte TEXT_POOL_SIZE - 1 is
// kept for the terminating zero, so every text in the pool stays terminated.
// A string that reaches it is cut there and error 42 is reported once; the
// run has failed then, so the rest of the string is still read but dropped.
class PoolString {
public:
    explicit PoolString(Context& ctx) : ctx_(ctx), start_(ctx.lex.text_pool_next) {}

    void add(char c) {
        if (start_ + length_ < TEXT_POOL_SIZE - 1) {
            ctx_.lex.text_pool[start_ + length_++] = c;
        } else if (!cut_) {
            cut_ = true;
            report_text_pool_full(ctx_);
        }
    }

    // Terminates and commits the string. A cut string leaves the fill level
    // where error 42 put it, so later texts go on in the pool's last bytes.
    const char* commit() {
        ctx_.lex.text_pool[start_ + length_] = '\0';
        if (!cut_) ctx_.lex.text_pool_next = start_ + length_ + 1;
        return ctx_.lex.text_pool + start_;
    }

    // The same as adding each of the n characters.
    void add_run(const char* run, int n) {
        if (start_ + length_ + n < TEXT_POOL_SIZE - 1) {
            std::memcpy(ctx_.lex.text_pool + start_ + length_, run, static_cast<size_t>(n));
            length_ += n;
        } else {
            for (int i = 0; i < n; ++i) add(run[i]);
        }
    }

    int length() const { return length_; }

private:
    Context& ctx_;
    int start_;
    int length_ = 0;
    bool cut_ = false;
};

}  // namespace

// string := '"' ( character | '\' character | '\' line-end )* '"'
const char* read_string(Context& ctx, int min_len, int max_len, const CharSet& charset) {
    LexerState& lex = ctx.lex;
    if (!expect_char(ctx, '"')) {
        report(ctx, msg::missing_string_quote);
        return empty_text;
    }
    lex.opener_line = lex.line_number;

    // A full pool (exactly TEXT_POOL_SIZE) is caught even without a maximum,
    // so that the terminating zero always has a byte.
    if (lex.text_pool_next > TEXT_POOL_SIZE - max_len || lex.text_pool_next >= TEXT_POOL_SIZE)
        report_text_pool_full(ctx);

    PoolString text(ctx);
    for (;;) {
        // Characters of the set up to the next quote, backslash or line end
        // go in at once.
        const char* at = lex.line_buffer + lex.cursor;
        int run = 0;
        while (charset.has(at[run]) && at[run] != '"' && at[run] != '\\') ++run;
        text.add_run(at, run);
        lex.cursor += run;

        char c = current_char(ctx);
        if (c == '"') break;
        if (c == '\\') {
            step_over(ctx);
            if (at_line_end(ctx)) {
                // A line without its newline: the string goes on, the backslash is dropped.
                continue_on_next_line(ctx);
                continue;
            }
            // Escapes are kept as written; the character after the backslash is not checked.
            text.add('\\');
            text.add(current_char(ctx));
            step_over(ctx);
            continue;
        }
        if (c == '\0') {
            continue_on_next_line(ctx);
            char first = lex.line_buffer[0];
            if (first == '(' || first == '!') {
                // A table line starts here: the string was never closed on the line before.
                lex.line_number -= 1;
                report(ctx, msg::missing_string_quote);
                lex.line_number += 1;
                return text.commit();
            }
            skip_blanks_continued(ctx, false);
            // A continuation line of only blanks and comments leaves the read
            // position on its end, which the next round takes as another line end.
            if (at_line_end(ctx)) continue;
            // The first character of the continuation is an ordinary string
            // character, even a quote.
            c = current_char(ctx);
        }
        if (!charset.has(c)) {
            const char item[] = {'\'', c, '\'', '\0'};
            report(ctx, msg::illegal_string_character, item);
        }
        text.add(c);
        step_over(ctx);
    }

    const char* result = text.commit();
    int length = text.length();
    if (max_len != 0 && length > max_len)
        report(ctx, msg::string_too_long, max_len);
    if (length < min_len)
        report(ctx, msg::string_too_short, min_len);
    return result;
}

char* copy_trimmed(char* dst, const char* src, int n) {
    int length = 0;
    while (length < n && src[length] != '\0') ++length;
    while (length > 0 && src[length - 1] == ' ') --length;
    std::memmove(dst, src, static_cast<size_t>(length));
    dst[length] = '\0';
    return dst;
}

// unsigned := digit+
uint32_t read_unsigned(Context& ctx) {
    char c = current_char(ctx);
    if (c == '-' || c == '+') {
        report(ctx, msg::signed_number_not_allowed);
        step_over(ctx);
    }
    uint32_t value = 0;
    int digits = 0;
    for (c = current_char(ctx); is_ascii_digit(c); c = current_char(ctx)) {
        step_over(ctx);
        uint32_t digit = static_cast<uint32_t>(c - '0');
        if (value > 429496729u || (value == 429496729u && digit > 5)) {
            report(ctx, msg::number_too_big_for_32_bits);
            while (is_ascii_digit(current_char(ctx))) step_over(ctx);
            break;
        }
        value = value * 10 + digit;
        digits += 1;
    }
    if (digits == 0 || is_ascii_letter(current_char(ctx))) {
        // The word is consumed, so that the caller goes on behind it.
        const char* word = read_name(ctx, false);
        report(ctx, msg::number_expected, word);
        return 0;
    }
    return value;
}

namespace {

// Applies the noted sign to an unsigned decimal value, clamped to 32 bits.
int32_t signed_value(Context& ctx, uint32_t u, bool negative) {
    constexpr uint32_t most_negative = 2147483648u;
    if (negative) {
        if (u > most_negative) {
            report(ctx, msg::number_too_big_for_32_bits);
            u = most_negative;
        }
        return static_cast<int32_t>(0u - u);
    }
    if (u > 2147483647u) {
        report(ctx, msg::number_too_big_for_32_bits);
        return 2147483647;
    }
    return static_cast<int32_t>(u);
}

// An optional '-' and then an optional '+'; true when the '-' was there.
// sign := [ '-' ] [ '+' ]
bool read_sign(Context& ctx) {
    bool negative = false;
    if (current_char(ctx) == '-') {
        step_over(ctx);
        negative = true;
    }
    if (current_char(ctx) == '+') step_over(ctx);
    return negative;
}

}  // namespace

// signed := sign unsigned
int32_t read_signed(Context& ctx) {
    bool negative = read_sign(ctx);
    return signed_value(ctx, read_unsigned(ctx), negative);
}

// number    := "'" char-code "'" | sign ( '0' radix-letter radix-digits | unsigned )
// char-code := character | '\' character
int32_t read_number(Context& ctx) {
    LexerState& lex = ctx.lex;
    if (current_char(ctx) == '\'') {
        // A literal cut by the line's end takes the end as code 0 and then
        // misses its closing quote; nothing past the line is read.
        step_over(ctx);
        char c = current_char(ctx);
        if (c == '\\') {
            step_over(ctx);
            c = current_char(ctx);
            switch (c) {
                case 'n': c = '\n'; break;
                case 't': c = '\t'; break;
                default: break;  // '"', '\'', '\\' and any other stand for themselves
            }
        }
        step_over(ctx);
        int32_t value = static_cast<int8_t>(c);
        char closer = current_char(ctx);
        step_over(ctx);
        if (closer != '\'') report(ctx, msg::missing_quote_after_character_constant);
        return value;
    }

    bool negative = read_sign(ctx);
    int radix = current_char(ctx) == '0' ? radix_of_letter(char_after(ctx)) : 0;
    if (radix != 0) {
        step_over(ctx);
        step_over(ctx);
    } else {
        radix = 10;
    }

    int digits_start = lex.cursor;
    int32_t value;
    if (radix == 10) {
        value = signed_value(ctx, read_unsigned(ctx), negative);
    } else {
        uint32_t u = read_radix_digits(ctx, radix);
        value = static_cast<int32_t>(negative ? 0u - u : u);
    }
    if (lex.cursor == digits_start) {
        for (char c = current_char(ctx); c != '\0'; c = current_char(ctx)) {
            if (c == ')' || c == ']' || c == ';' || c == ',') break;
            step_over(ctx);
        }
        report(ctx, msg::missing_number);
    }
    return value;
}

// radix-letter = "b" | "B" | "o" | "O" | "x" | "X"
int radix_of_letter(char ch) {
    switch (ch) {
        case 'b': case 'B': return 2;
        case 'o': case 'O': return 8;
        case 'x': case 'X': return 16;
        default: return 0;
    }
}

int plain_digit_value(char ch, int radix) {
    if (radix != 2 && radix != 8 && radix != 16) return -1;
    int v = is_ascii_digit(ch)         ? ch - '0'
            : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
            : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                     : -1;
    return v < radix ? v : -1;
}

int digit_value(Context& ctx, char ch, int radix) {
    int v = plain_digit_value(ch, radix);
    if (v >= 0) return v;
    const char item[] = {ch, '\0'};
    switch (radix) {
        case 2: report(ctx, msg::illegal_binary_digit, item); break;
        case 8: report(ctx, msg::illegal_octal_digit, item); break;
        case 16: report(ctx, msg::illegal_hexadecimal_digit, item); break;
        default: break;
    }
    return 0;
}

// radix-digits := ( letter | digit )*   (each a digit of the radix)
uint32_t read_radix_digits(Context& ctx, int radix) {
    uint64_t value = 0;
    while (is_ascii_alnum(current_char(ctx))) {
        int d = digit_value(ctx, current_char(ctx), radix);
        step_over(ctx);
        uint64_t next = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d);
        if (next > 0xFFFFFFFFu) {
            report(ctx, msg::number_too_big_for_32_bits);
            // The rest of the word is still checked digit by digit.
            while (is_ascii_alnum(current_char(ctx))) {
                digit_value(ctx, current_char(ctx), radix);
                step_over(ctx);
            }
            break;
        }
        value = next;
    }
    return static_cast<uint32_t>(value);
}

// int := signed   (behind blanks across lines)
int16_t read_int(Context& ctx) {
    skip_blanks_across_lines(ctx);
    return static_cast<int16_t>(read_signed(ctx));
}

bool expect_char(Context& ctx, char ch) {
    skip_blanks_across_lines(ctx);
    char c = current_char(ctx);
    step_over(ctx);
    return c == ch;
}

void skip_to_char(Context& ctx, char ch) {
    char also = ch == '}' ? ';' : ch == ')' ? ',' : ch;
    const char* line = ctx.lex.line_buffer;
    for (int i = ctx.lex.cursor; line[i] != '\0'; ++i) {
        if (line[i] == ch || line[i] == also) {
            ctx.lex.cursor = i;
            return;
        }
    }
}

}  // namespace dscc
