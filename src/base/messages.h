// The words of every error and warning. They live in one table each, which
// the diagnostics print from and docs/messages.md describes, so that a
// report and its description cannot drift apart.
#pragma once

#include <span>

namespace dscc {

struct MessageText {
    int number;
    // Printed after the kind's prefix, as a printf format: a conversion
    // stands only where the value differs from one report to the next.
    const char* words;
};

// Sorted by number, each number once.
std::span<const MessageText> error_messages();
std::span<const MessageText> warning_messages();

// The words of a number, or nullptr when its table has none.
const char* find_error_words(int number);
const char* find_warning_words(int number);

// Printed in place of the words of a number that its table lacks, and of
// words whose conversions do not fit the values given with them.
extern const char* const unknown_message_text;
extern const char* const mismatched_values_text;

}  // namespace dscc
