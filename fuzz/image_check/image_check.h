// A structural walk of a written disassembler file, shared by the fuzz
// targets and the tests: the image must fit the file and the table space,
// every offset in the header and in the tables must point inside the image,
// and every list, string and command chain must end inside it.
// It checks shape, not meaning; it shares no code with the compiler or with
// disdump, so that a fault in either is not mirrored here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace image_check {

// What the walk followed, by image offset: where each string or record
// begins, mapped to the offset behind its end.
using Spans = std::map<uint32_t, uint32_t>;

// What a walk found. It stops at the first fault, so after one the other
// members hold only what was walked before it.
struct Walk {
    std::string fault;  // the first fault, or empty
    size_t image_start = 0;  // file offset of the image's first byte
    uint32_t size = 0;       // image size in bytes
    std::vector<size_t> lookup_lines;  // lines of each lookup table, in directory order
    std::vector<size_t> index_lines;   // lines of each index table
    size_t value_lines = 0;
    Spans chains, relations, pattern_conditions, pattern_records, local_expressions, local_records;
};

// Walks the whole image; tests that check the layout look at the spans.
Walk walk_file(const std::vector<uint8_t>& file);

// The first fault found in a disassembler file, or an empty text.
std::string check_file(const std::vector<uint8_t>& file);

}  // namespace image_check
