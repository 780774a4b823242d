// Case folding of ASCII letters: the only case the description language
// and the protocol's header names know.
#pragma once

#include <string_view>

namespace dscc {

inline char fold_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether a and b are the same text, ignoring the case of ASCII letters.
inline bool same_folded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold_ascii(a[i]) != fold_ascii(b[i])) return false;
    return true;
}

}  // namespace dscc
