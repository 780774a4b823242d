// disdump --diff: what differs between two disassembler files, section by
// section in disdump's own terms (a label's channels, a table's line, a
// chain's commands), without the offsets that every change moves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "disdump/dump.h"

namespace disdump {

// The differences of two decoded images as "@@ place" lines, each followed
// by "- " lines of the first and "+ " lines of the second; empty when they
// hold the same.
std::vector<std::string> diff_dumps(const Dump& a, const Dump& b);

// A run of lines between common ones: `removed` lines of the first list
// from `x`, `added` lines of the second from `y`.
struct LineRun {
    size_t x = 0, y = 0, removed = 0, added = 0;
    bool operator==(const LineRun&) const = default;
};

// How --diff pairs two tables' lines (equal lines given as equal numbers):
// by their longest common run, taking a common line where there is one and
// otherwise a removal before an addition where the run stays as long.
// Beyond MOST_ALIGNED_CELLS (lines of one times lines of the other) they
// are paired by position instead, one run over both, which still tells
// only true differences.
constexpr size_t MOST_ALIGNED_CELLS = size_t{1} << 26;
std::vector<LineRun> align_lines(const std::vector<uint32_t>& x, const std::vector<uint32_t>& y);

// Compares two files: exit code 0 when they are equal, 1 when they differ,
// 2 when one of them cannot be read or decoded (told on `err`).
int run_diff(const std::string& name_a, const std::string& name_b, std::ostream& out, std::ostream& err);

}  // namespace disdump
