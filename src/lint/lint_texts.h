// The words of the --lint findings, by name, kept in one list
// (lint/lint_texts.def) like the messages: each text is a constant of
// namespace lint_text whose type carries the types of its values, checked
// against the words' conversions when the code is compiled.
#pragma once

#include <cstdint>
#include <span>

#include "base/messages.h"

namespace dscc {

enum class LintId : uint8_t {
#define DSCC_LINT(name, ...) name,
#include "lint/lint_texts.def"
#undef DSCC_LINT
};

struct LintTextEntry {
    const char* name;
    const char* words;  // a printf format, as the words of a message
};

// Every text, in the order of lint_texts.def.
std::span<const LintTextEntry> lint_text_table();

template <typename... Values>
struct LintText {
    LintId id;
    consteval LintText(LintId text, const char* words) : id(text) {
        // A throw in a consteval constructor stops the compilation here.
        if (!message_detail::words_fit<Values...>(words)) throw "the words' conversions do not fit the values";
    }
};

namespace lint_text {
#define DSCC_LINT(name, words, ...) inline constexpr LintText<__VA_ARGS__> name{LintId::name, words};
#include "lint/lint_texts.def"
#undef DSCC_LINT
}  // namespace lint_text

}  // namespace dscc
