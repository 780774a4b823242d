// From a decoded image to the description that gives it back: each value
// put into the entry or table line that writes it, the names the image
// does not keep made up, and the table sections and lines put in an order
// in which dscc stores everything where the image has it.
#pragma once

#include <vector>

#include "disdump/dump.h"
#include "disdump/source_model.h"
#include "disdump/table_space.h"

namespace disdump::source {

struct Recovered {
    Model model;
    // What no description gives back; the model holds the nearest value.
    std::vector<Difference> differences;
};

// `ts` is the walk of the table space, or null when it could not be made
// (then only what lines reach is recovered); `d` may be cut short by a
// fault, and then what was decoded is recovered. `file` holds the bytes
// that the decoding does not show: tab positions behind a zero one.
Recovered recover(const std::vector<uint8_t>& file, const Dump& d, const TableSpace* ts);

}  // namespace disdump::source
