// A description file as disdump recovers it from an image: what each entry,
// declaration and table line says, in the order it is written. The
// recovery builds it, the layout turns it into the image dscc would write
// for it, and the writer prints it as the description's text.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "disdump/dump.h"

namespace disdump::source {

// Something of the image that the description cannot give back exactly.
struct Difference {
    std::string section;              // the section as disdump names it
    std::optional<uint32_t> offset;   // image offset, when it has one
    std::string text;
};

// The differences found, each kept once: shared conditions are looked at
// by every line that has them. What is held is also kept in a set, so that
// a file with many differences is not scanned once for each.
class DifferenceList {
public:
    void add(const std::string& section, std::optional<uint32_t> offset, const std::string& text) {
        if (seen_.emplace(section, offset, text).second) list_.push_back({section, offset, text});
    }
    size_t size() const { return list_.size(); }
    const std::vector<Difference>& items() const { return list_; }
    // Back to the first `count`; those dropped may be added again.
    void truncate(size_t count) {
        for (size_t k = count; k < list_.size(); ++k)
            seen_.erase(std::make_tuple(list_[k].section, list_[k].offset, list_[k].text));
        if (count < list_.size()) list_.resize(count);
    }
    std::vector<Difference> take() {
        seen_.clear();
        return std::move(list_);
    }

private:
    std::vector<Difference> list_;
    std::set<std::tuple<std::string, std::optional<uint32_t>, std::string>> seen_;
};

// One bit of a bit pattern as written: a fixed 0 or 1, or a '.'.
enum class Bit : uint8_t { ZERO, ONE, DOT };

// "operand = 0b..." with the bits as wide as the operand, the most
// significant first, and the bracketed runs [first, last] of its local
// variables, left to right.
struct Pattern {
    uint8_t operand = 0;  // a label slot 0..15, 16 + a variable's index, 48 the static char
    std::vector<Bit> bits;
    std::vector<std::pair<int, int>> locals;
};

struct Condition {
    enum Kind { SEQUENCE, PATTERN, RELATION };
    Kind kind = SEQUENCE;
    int sequence = 0;           // clock sequence index, from 0
    Pattern pattern;
    std::vector<uint8_t> item;  // a relational item as stored
};

struct Group {
    std::vector<Condition> conditions;
};

// A table line: its condition groups, of which the entry keeps the last
// one (the earlier ones only leave behind what they compile), and the
// number of its chain; a line without chain waits for none, as it ends
// the description.
struct Line {
    std::vector<Group> groups;
    int chain = 0;
    std::string comment;  // why the line is written the way it is
};

struct TableSection {
    enum Kind { LOOKUP, INDEX, VALUE };
    Kind kind = LOOKUP;
    int table = 0;
    std::vector<Line> lines;
    std::string comment;
};

struct Qualifier {
    std::vector<QualifierChannel> channels;
    bool required = true;
};

// Timing 0 none, 1 trigger, 2 dataandtrigger; display 0 none, 1 state,
// 2 timing, 3 stateandtiming: the codes of the attributes' words.
struct ClockDef {
    std::string id, name;
    int channel = 0, edge = 1;
    bool positive = true;
    int timing = 2;
    bool required = true;
    int display = 3;
    std::vector<Qualifier> qualifiers;
    int merge = -1;  // the merge clock's slot
};

struct SymbolDef {
    std::string name;
    uint32_t value = 0, mask = 0;
    bool has_second = false;
    uint32_t second_value = 0, second_mask = 0;
};

struct LabelDef {
    std::string id, name;
    std::vector<uint16_t> channels;
    std::vector<int8_t> delays;
    bool positive = true;
    int timing = 2;
    bool required = true;
    int display = 3;
    std::optional<std::vector<int>> clocks;  // clock codes 1..4; none given: every clock
    int radix = 3;
    bool symbolic = false;
    std::optional<int> parts;
    bool little_endian = false;
    int view_size = 0;
    std::vector<SymbolDef> symbols;
    int clocks_before = 0;  // CLOCK entries written in front of it
};

struct SequenceDef {
    std::string id;
    std::vector<int> clocks;  // clock codes 1..4
};

struct Tab {
    int first = 7;
    std::vector<int> positions;
    int step = 8;
};

struct Format {
    std::optional<std::pair<std::string, int>> head;
    std::string logo;
    std::optional<Tab> tab;
    std::vector<std::pair<int, int>> thresholds;  // type and level in tenths of a volt
    int block_size = 32;
    bool symbolic = false;
    std::vector<ClockDef> clocks;
    std::vector<LabelDef> labels;
    std::vector<SequenceDef> sequences;
};

struct Variable {
    std::string name;
    uint8_t code = 0;  // 0xF0 for the static char
};

struct Model {
    Format format;
    std::vector<Variable> variables;  // in the order of their indexes
    std::vector<std::string> lookup_names, index_names;
    std::string value_name;  // empty when no value table is declared
    Line start;              // without groups when the START line has no condition
    std::vector<TableSection> sections;  // the named tables in the order written
    std::vector<Chain> chains;      // chain k is chains[k - 1]
};

// The variable with a code, or null.
const Variable* variable_of(const Model& m, uint8_t code);
// The width in bits of a pattern operand (0 when there is none).
int operand_width(const Model& m, uint8_t operand);

}  // namespace disdump::source
