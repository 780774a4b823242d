// disdump --source: the description file that dscc compiles back into a
// disassembler file's image, byte for byte. The description is recovered
// from the decoded image, laid out again as dscc would lay it out and
// compared with the image, so that whatever it would not give back is
// known and told.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disdump/source_model.h"

namespace disdump {

struct Source {
    std::string text;  // the description, with what it does not give back listed at its head
    std::vector<source::Difference> differences;
    size_t image_start = 0;  // the image's file offset, for the places of the differences
};

// `name` is the file's name as given on the command line, for the comment
// at the head.
Source write_source(const std::vector<uint8_t>& file, const std::string& name);

// One line for a difference: "labels, image offset 0x0724 (file offset
// 1950): ..." (the file offset when the image's start is known).
std::string difference_text(const source::Difference& d, size_t image_start);

namespace source {

// The description's text for a model; what it cannot write as the image
// has it goes into `differences`.
std::string description_text(const Model& m, std::vector<Difference>& differences);

}  // namespace source

}  // namespace disdump
