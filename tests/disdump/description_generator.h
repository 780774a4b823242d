// Random description files that dscc compiles without an error, for the
// round trip through disdump --source: every section, table kind,
// condition form, local variable, chain command and operation, and the
// unusual sources that leave something in the image (a lookup or index
// table defined twice, several condition groups on a line, lines of
// conditions only), drawn from a seed so that a failure can be had again.
#pragma once

#include <cstdint>
#include <string>

namespace description_generator {

std::string generate(uint32_t seed);

}  // namespace description_generator
