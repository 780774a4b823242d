// Error and warning reports with the file name, line and message number.
// A message is named (base/messages.h); the caller gives what varies: an
// item, or the values for the conversions in the words, whose types the
// message fixes when the code is compiled.
#pragma once

#include <string>
#include <type_traits>

#include "base/context.h"
#include "base/messages.h"

namespace dscc {

extern const char* const empty_text;

namespace diagnostics_detail {

// The words filled with the values, through printf: the values are of the
// types the message names, so they always fit its conversions.
std::string fill_words(const char* words, ...);
void print_report(Context& ctx, MessageId id, const std::string& words, const char* item);

}  // namespace diagnostics_detail

// The words, then the item after a blank (none when the item is empty).
inline void report(Context& ctx, const Message<Item>& message, Item item) {
    const MessageEntry& entry = entry_of(message.id);
    diagnostics_detail::print_report(ctx, message.id, diagnostics_detail::fill_words(entry.words), item.text);
}
inline void report(Context& ctx, const Message<Item>& message) { report(ctx, message, Item(empty_text)); }

// The words, filled with the values.
template <typename... Values>
void report(Context& ctx, const Message<Values...>& message, std::type_identity_t<Values>... values) {
    const MessageEntry& entry = entry_of(message.id);
    diagnostics_detail::print_report(ctx, message.id, diagnostics_detail::fill_words(entry.words, values...),
                                     empty_text);
}

// Reports a message the first time only; true when it reported.
template <typename... Values, typename... Given>
bool report_once(Context& ctx, const Message<Values...>& message, Given&&... values) {
    if (ctx.diag.reported.test(static_cast<size_t>(message.id))) return false;
    ctx.diag.reported.set(static_cast<size_t>(message.id));
    report(ctx, message, static_cast<Given&&>(values)...);
    return true;
}

// Whether report_once has reported the message in this run.
template <typename... Values>
bool was_reported(const Context& ctx, const Message<Values...>& message) {
    return ctx.diag.reported.test(static_cast<size_t>(message.id));
}

// A warning found once the input is read: it names no line and is not
// counted (warning 1, of the table checks).
void report_found_after_input(Context& ctx, MessageId id, std::string text);

// A message's words filled in, for a message printed in a form of its own.
template <typename... Values>
std::string message_text(const Message<Values...>& message, std::type_identity_t<Values>... values) {
    return diagnostics_detail::fill_words(entry_of(message.id).words, values...);
}

}  // namespace dscc
