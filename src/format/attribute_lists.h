// The braced attribute lists of the CLOCK and LABEL entries and of clock
// qualifiers: one grammar, read in one place, with each entry's own
// attributes and error numbers.
#pragma once

#include <span>

#include "base/context.h"
#include "base/messages.h"

namespace dscc {

// What sets one entry's list apart: its attribute words and the errors for
// a missing token and an unknown attribute.
struct AttributeListSyntax {
    std::span<const KeywordEntry> attributes;
    const Message<>& missing_open_brace;
    const Message<>& missing_comma;
    const Message<>& missing_equals;
    const Message<>& missing_close_brace;
    const Message<Item>& unknown_attribute;
    // A CLOCK list goes on after an unknown attribute and its '=', without
    // reading the value; the other lists end there.
    bool read_on_after_unknown;
};

// The entry's side of the list. Its value reader is called for each known
// attribute once its '=' is read and reads the value itself; start comes
// after the '{', end after the last attribute, before the closing '}' is
// looked for, so that the entry's own checks are reported ahead of it.
class AttributeHandler {
public:
    virtual void start() {}
    virtual void value(int attribute) = 0;
    virtual void end() {}

protected:
    ~AttributeHandler() = default;
};

// False, with nothing called, when the list does not open with '{'.
bool read_attribute_list(Context& ctx, const AttributeListSyntax& syntax, AttributeHandler& handler);

}  // namespace dscc
