// disdump --diff: what differs between two disassembler files, section by
// section in disdump's own terms (a label's channels, a table's line, a
// chain's commands), without the offsets that every change moves.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "disdump/dump.h"

namespace disdump {

// The differences of two decoded images as "@@ place" lines, each followed
// by "- " lines of the first and "+ " lines of the second; empty when they
// hold the same.
std::vector<std::string> diff_dumps(const Dump& a, const Dump& b);

// Compares two files: exit code 0 when they are equal, 1 when they differ,
// 2 when one of them cannot be read or decoded (told on `err`).
int run_diff(const std::string& name_a, const std::string& name_b, std::ostream& out, std::ostream& err);

}  // namespace disdump
