// Quoted strings, decimal and prefixed numbers, character literals, single
// expected characters, recovery to a delimiter and a few name checks. Every
// reader starts at the read position, leaves it on the first character it
// did not consume, reports its own errors and returns a usable value.
#pragma once

#include <array>
#include <cstdint>

#include "base/context.h"

namespace dscc {

// Characters allowed in the names of clocks, labels and label symbols.
inline constexpr char NAME_CHARSET[] =
    " 0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ./_";
// Characters allowed in the HEAD and LOGO texts and in print strings.
inline constexpr char TEXT_CHARSET[] =
    " 0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ./_"
    "*,;:#<>{}()[]+-=\t`'\"!?%$@&~^\\|";

// A character set as a table made from its listing at compile time: every
// character of a string is looked up in it.
class CharSet {
public:
    constexpr explicit CharSet(const char* listing) : allowed_{} {
        for (; *listing; ++listing) allowed_[static_cast<unsigned char>(*listing)] = true;
    }
    bool has(char c) const { return allowed_[static_cast<unsigned char>(c)]; }

private:
    std::array<bool, 256> allowed_;
};
inline constexpr CharSet NAME_CHARS{NAME_CHARSET};
inline constexpr CharSet TEXT_CHARS{TEXT_CHARSET};

// The word "none" of identifier lists, code 1.
inline constexpr KeywordEntry none_keyword[] = {{"none", 1}};

// Reads a quoted string into the pool and commits it; empty_text when the
// opening quote is missing. max_len 0 means no maximum. Leaves the read
// position on the closing quote.
const char* read_string(Context& ctx, int min_len, int max_len, const CharSet& charset);

// Copies at most n characters of src to dst without trailing blanks; dst
// may be src itself. Returns dst.
char* copy_trimmed(char* dst, const char* src, int n);

uint32_t read_unsigned(Context& ctx);
int32_t read_signed(Context& ctx);
// A character literal, or a number with an optional sign and radix prefix.
int32_t read_number(Context& ctx);
uint32_t read_radix_digits(Context& ctx, int radix);
// radix-prefix = "0" radix-letter
// radix-letter = "b" | "B" | "o" | "O" | "x" | "X"
// The radix a letter behind the leading 0 selects: 2, 8 or 16; 0 for any
// other character.
int radix_of_letter(char ch);
// Value of one digit of radix 2, 8 or 16; 0 with an error for any other
// character, 0 without one for any other radix.
int digit_value(Context& ctx, char ch, int radix);
// The same without a message: -1 for a character that is no digit of the
// radix, or for a radix other than 2, 8 and 16.
int plain_digit_value(char ch, int radix);
// Skips blanks (across lines) and reads a signed number cut to 16 bits.
int16_t read_int(Context& ctx);

// Skips blanks across lines, steps over the next character and tells
// whether it was ch. Reports nothing.
bool expect_char(Context& ctx, char ch);
// Moves to the next ch on the line (or ';' for '}', ',' for ')') without
// consuming it; stays put when there is none.
void skip_to_char(Context& ctx, char ch);

}  // namespace dscc
