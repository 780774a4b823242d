// The table space of an image read end to end rather than through its
// offsets: every command chain, relational condition, pattern condition,
// local variable expression and lookup table body in the order the image
// stores them, also those that no line or directory entry reaches. The
// order is the order in which the compiler stored them, which is what a
// description written back has to follow.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "disdump/dump.h"

namespace disdump {

// A line of a lookup table body as its four words: the offsets of its
// local variable expression, chain, relational condition and pattern
// condition.
struct LineOffsets {
    uint32_t offset = 0;
    uint16_t locals = 0, chain = 0, relation = 0, pattern = 0;
};

struct LookupBody {
    uint32_t offset = 0;
    std::vector<LineOffsets> lines;
};

struct TableSpace {
    std::vector<Chain> chains;             // chain k is chains[k - 1]
    std::vector<uint32_t> chain_ends;      // behind each chain's ending zero byte
    std::vector<ItemString> relations;     // relational condition k is relations[k - 1]
    uint32_t relations_end = 0;            // behind the last one
    std::vector<PatternRecord> pattern_records;  // every slot, slot 0 included
    uint32_t pattern_words = 0;            // the lone 0 word of the empty pattern condition
    std::vector<PatternCondition> patterns;      // pattern condition k is patterns[k - 1]
    std::vector<LocalRecord> local_records;      // every slot, slot 0 included
    uint32_t local_words = 0;
    std::vector<LocalExpression> locals;   // expression k is locals[k - 1]
    uint32_t usage_strings = 0;            // the zero byte in front of them
    std::vector<std::string> usage;        // as stored, without their zero bytes
    uint32_t lookup_area = 0;              // where the first lookup table body begins
    std::vector<LookupBody> lookup_bodies; // every body, in image order
};

// Walks the table space of a wholly decoded file; throws DumpError naming
// the place where the sections cannot be laid end to end. Where chains
// that no line uses end and relational conditions begin cannot always be
// told from the bytes: `way` picks one of the ways the bytes allow, the
// fewest chains first; none when there is no such way. Without
// `start_chain` the START line is read as a line of conditions only, which
// leaves no chain: possible only where no table line has one.
std::optional<TableSpace> walk_table_space(const std::vector<uint8_t>& file, const Dump& d, size_t way = 0,
                                           bool start_chain = true);

}  // namespace disdump
