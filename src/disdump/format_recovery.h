// The FORMAT section of a recovered description: the settings, thresholds,
// clocks, qualifiers, labels, symbols and clock sequences as the entries
// that write them, checked as dscc checks them across entries, and the
// order of the CLOCK and LABEL entries.
#pragma once

#include <cstdint>
#include <vector>

#include "disdump/dump.h"
#include "disdump/source_model.h"

namespace disdump::source {

// What `d` decoded of the format, into `f`; what no entry gives back goes
// into `differences`. `file` holds the tab positions behind a zero one,
// which the decoding does not show.
void recover_format(const std::vector<uint8_t>& file, const Dump& d, Format& f, DifferenceList& differences);

}  // namespace disdump::source
