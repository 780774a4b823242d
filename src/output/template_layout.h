// The bytes of the template files that the build writes (make_templates)
// and that a compilation in memory starts from: the compiler relies only on
// the two markers, the flag bytes, the logo field and the run ending in two
// zero bytes behind it. Header only, as make_templates links nothing else.
#pragma once

#include <cstddef>
#include <string>

namespace dscc::template_layout {

constexpr size_t LOGO_MARKER_AT = 16;
constexpr size_t LOGO_BASE = LOGO_MARKER_AT + 8;
constexpr size_t LOGO_FIELD_AT = LOGO_BASE + 39;
constexpr size_t LOGO_FIELD_SIZE = 38;
constexpr size_t RUN_AT = LOGO_FIELD_AT + LOGO_FIELD_SIZE;
constexpr size_t IMAGE_MARKER_AT = 112;

// part_count 1, 2 or 4; byte_order 1 little-endian, 0 big-endian.
inline std::string template_bytes(int part_count, int byte_order) {
    std::string t(IMAGE_MARKER_AT + 10, '\0');
    t.replace(0, 8, "DSCCTPL1");
    t[8] = static_cast<char>(part_count);
    t[9] = static_cast<char>(byte_order);
    t.replace(LOGO_MARKER_AT, 7, "<%SID%>");
    // The run behind the logo field: a name, then the two zero bytes that end it.
    const std::string run = std::string("dscc") + '\0' + '\0';
    t.replace(RUN_AT, run.size(), run);
    t.replace(IMAGE_MARKER_AT, 8, "%<CTID>%");
    return t;  // the image follows the marker's two trailing bytes
}

}  // namespace dscc::template_layout
