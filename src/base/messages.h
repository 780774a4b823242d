// The words of every error and warning, by name. They live in one list,
// base/messages.def, from which the diagnostics print and docs/messages.md
// is checked, so that a report and its description cannot drift apart.
//
// Each message is a constant of namespace msg whose type carries the types
// of its values, checked against the conversions of its words when the code
// is compiled: report(ctx, msg::clock_name_declared_twice, id) compiles only
// when the words hold one %s.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>

namespace dscc {

// general and semantic errors print alike; a syntax error's words follow
// "syntax error: ".
enum class MessageKind : uint8_t { general, syntax, semantic, warning };

// A text printed after the words, with a blank between (none when either is
// empty): the name or the input that the message is about.
struct Item {
    const char* text;
    Item(const char* t) : text(t ? t : "") {}
    Item(const std::string& t) : text(t.c_str()) {}
};

enum class MessageId : uint16_t {
#define DSCC_MESSAGE(name, ...) name,
#include "base/messages.def"
#undef DSCC_MESSAGE
};

struct MessageEntry {
    int number;
    MessageKind kind;
    // Printed after the kind's prefix, as a printf format: a conversion
    // stands only where the value differs from one report to the next.
    const char* words;
    const char* name;
};

// Every entry, in the order of messages.def: errors by number, then
// warnings. A number whose kind varies has one entry per kind.
std::span<const MessageEntry> message_table();
const MessageEntry& entry_of(MessageId id);

namespace message_detail {

// The conversion that prints a value of type T: 's' a text, 'd' an int,
// 'u' an unsigned int, 'l' a long; Item is no conversion.
template <typename T>
consteval char conversion_of() {
    if constexpr (std::is_same_v<T, const char*>) return 's';
    else if constexpr (std::is_same_v<T, int>) return 'd';
    else if constexpr (std::is_same_v<T, unsigned>) return 'u';
    else if constexpr (std::is_same_v<T, long>) return 'l';
    else if constexpr (std::is_same_v<T, Item>) return 0;
    else static_assert(!sizeof(T), "message values are const char*, int, unsigned, long or an Item");
}

// Whether the conversions of words are, in order, those of Values: only %s,
// %d, %u and %ld may stand in the words ("%%" is a percent sign).
template <typename... Values>
consteval bool words_fit(const char* words) {
    char wanted[sizeof...(Values) + 1] = {};
    size_t count = 0;
    ((conversion_of<Values>() != 0 ? (wanted[count++] = conversion_of<Values>()) : 0), ...);
    size_t used = 0;
    for (const char* p = words; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        char letter;
        if (*p == '%') continue;
        if (*p == 's' || *p == 'd' || *p == 'u') {
            letter = *p;
        } else if (p[0] == 'l' && p[1] == 'd') {
            letter = 'l';
            ++p;
        } else {
            return false;
        }
        if (used == count || wanted[used] != letter) return false;
        ++used;
    }
    return used == count;
}

template <typename... Values>
inline constexpr bool has_item = (std::is_same_v<Values, Item> || ...);

}  // namespace message_detail

template <typename... Values>
struct Message {
    MessageId id;
    consteval Message(MessageId message, const char* words) : id(message) {
        // A throw in a consteval constructor stops the compilation here.
        if (!message_detail::words_fit<Values...>(words)) throw "the words' conversions do not fit the values";
        static_assert(!message_detail::has_item<Values...> || sizeof...(Values) == 1,
                      "an Item stands alone: words with conversions take no item");
    }
};

namespace msg {
#define DSCC_MESSAGE(name, number, kind, words, ...) \
    inline constexpr Message<__VA_ARGS__> name{MessageId::name, words};
#include "base/messages.def"
#undef DSCC_MESSAGE
}  // namespace msg

}  // namespace dscc
