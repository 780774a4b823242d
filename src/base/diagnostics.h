// Error and warning reports with the file name, line and message number.
// The words of each number come from the message table (base/messages.h);
// the caller gives the kind, the number and what varies: an item, or the
// values for the conversions in the words.
#pragma once

#include <string>
#include <type_traits>

#include "base/context.h"

namespace dscc {

extern const char* const empty_text;

// The words, then the item after a blank (no blank when the item is empty).
void emit_error(Context& ctx, int kind, int number, const char* item);

namespace diagnostics_detail {

template <typename T>
inline constexpr bool unsupported_value = false;

// The conversion that prints a value of type T: 's' a text, 'd' an int
// (smaller types are promoted to it), 'u' an unsigned int, 'l' a long.
template <typename T>
constexpr char conversion_of() {
    using V = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<V, const char*> || std::is_same_v<V, char*>)
        return 's';
    else if constexpr (std::is_same_v<V, long>)
        return 'l';
    else if constexpr (std::is_same_v<V, unsigned>)
        return 'u';
    else if constexpr (std::is_integral_v<V> && !std::is_same_v<V, bool> && sizeof(V) < sizeof(int))
        return 'd';
    else if constexpr (std::is_same_v<V, int>)
        return 'd';
    else
        static_assert(unsupported_value<T>, "message values are texts, int, unsigned or long");
}

// The words are checked against signature, one conversion letter per value,
// before they are filled in; words that do not fit print a fixed text.
void emit_error_values(Context& ctx, int kind, int number, const char* signature, ...);
void emit_warning_values(Context& ctx, int number, const char* signature, ...);
std::string warning_values_text(int number, const char* signature, ...);

}  // namespace diagnostics_detail

// The words are the format; the values fill its conversions.
template <typename... Values>
void emit_error_fmt(Context& ctx, int kind, int number, Values... values) {
    static constexpr char signature[] = {diagnostics_detail::conversion_of<Values>()..., '\0'};
    diagnostics_detail::emit_error_values(ctx, kind, number, signature, values...);
}

template <typename... Values>
void emit_warning(Context& ctx, int number, Values... values) {
    static constexpr char signature[] = {diagnostics_detail::conversion_of<Values>()..., '\0'};
    diagnostics_detail::emit_warning_values(ctx, number, signature, values...);
}

// A warning's words filled in, for a warning printed in a form of its own.
template <typename... Values>
std::string warning_text(int number, Values... values) {
    static constexpr char signature[] = {diagnostics_detail::conversion_of<Values>()..., '\0'};
    return diagnostics_detail::warning_values_text(number, signature, values...);
}

}  // namespace dscc
