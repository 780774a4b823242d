// The image dscc writes for a recovered description: how the compiler
// stores what the description says (sharing equal chains, conditions and
// usage strings, numbering what it keeps in the order it is compiled) and
// lays it out in the image's sections. Written after the file format, it
// shares no code with the compiler; the round trip tests hold the two to
// the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disdump/source_model.h"

namespace disdump::source {

struct Layout {
    std::vector<uint8_t> image;
    // Where each section of the image begins, in image order, with the
    // name disdump gives it.
    std::vector<std::pair<uint32_t, std::string>> sections;
    // Limits of the compiler's tables that the description passes, and
    // for which dscc would refuse it.
    std::vector<Difference> refused;
};

Layout lay_out(const Model& m);

// The name of the section that holds an image offset.
std::string section_at(const Layout& layout, uint32_t offset);

// Chain bytes as the image stores them, the ending zero byte included.
std::vector<uint8_t> chain_bytes(const Chain& chain);

}  // namespace disdump::source
