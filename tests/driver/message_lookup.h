// The message table by number, as users see it: errors and warnings apart,
// each number with its words and the kinds it is reported with (general
// and semantic errors print alike, as "error").
#pragma once

#include <map>
#include <string>

#include "base/messages.h"

namespace message_lookup {

enum Kind { KIND_ERROR = 1, KIND_SYNTAX = 2 };

struct Numbered {
    std::string words;
    int kinds = 0;  // of Kind, errors only
};

inline std::map<int, Numbered> by_number(bool warnings) {
    std::map<int, Numbered> found;
    for (const dscc::MessageEntry& m : dscc::message_table()) {
        if ((m.kind == dscc::MessageKind::warning) != warnings) continue;
        Numbered& n = found[m.number];
        n.words = m.words;
        if (m.kind == dscc::MessageKind::syntax) n.kinds |= KIND_SYNTAX;
        else if (m.kind != dscc::MessageKind::warning) n.kinds |= KIND_ERROR;
    }
    return found;
}

inline const std::map<int, Numbered>& errors() {
    static const std::map<int, Numbered> table = by_number(false);
    return table;
}

inline const std::map<int, Numbered>& warnings() {
    static const std::map<int, Numbered> table = by_number(true);
    return table;
}

}  // namespace message_lookup
