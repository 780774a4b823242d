/*
 * Builds the binary image that dscc would produce for a recovered description, with a list of
 * named sections by offset and of refusals. The model's lines are first compiled into in-memory
 * tables, where chains, relations and pattern lists with equal content share one number. Those
 * numbers are then written out as byte offsets, and header words left at zero are filled in once
 * the place they point to is known. Exceeding a table limit adds a refusal but does not stop the
 * layout. The free functions at the end encode chains and answer questions about sections,
 * variables and operand widths.
 */
#include "disdump/image_layout.h"

#include <array>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

namespace disdump::source {

namespace {

// Limits of the compiler's tables (the "maximum number of ... exceeded"
// errors), as the slots that may be filled.
constexpr size_t MAX_RELATIONS = 1023;
// The record and word limits leave out the placeholder at index 0, so check_limits subtracts one
// from the vector sizes before it compares.
constexpr size_t MAX_PATTERN_RECORDS = 399;
constexpr size_t MAX_PATTERN_WORDS = 999;
constexpr size_t MAX_LOCAL_RECORDS = 399;
constexpr size_t MAX_LOCAL_WORDS = 999;
constexpr size_t MAX_USAGE_STRINGS = 255;
constexpr size_t MAX_PRINT_STRINGS = 1022;
constexpr size_t MAX_BLOCKS = 1023;
constexpr size_t MAX_COMMAND_WORDS = 6143;
constexpr int MAX_LOOKUP_SLOTS = 1023;
constexpr int MAX_INDEX_SLOTS = 2046;
constexpr int MAX_VALUE_LINES = 63;
// The first header word holds the size less one, so the largest image of 32769 bytes is stored as
// 0x8000.
constexpr uint32_t MAX_IMAGE = 32769;

// Marks a bit that has no channel. It also replaces a channel code of 0 in usage strings, where a
// zero byte would end the string.
constexpr uint8_t CHANNEL_NONE = 0xFF;

// One slot of the lookup, index or value table. The fields hold numbers counted from 1, with 0 for
// none, and write_tables turns them into offsets. In a lookup header slot, locals holds the
// table's number instead.
struct Entry {
    uint16_t locals = 0, chain = 0, relation = 0, pattern = 0;
};

using RecordKey = std::tuple<uint8_t, uint32_t, uint32_t>;  // operand, mask, value

// Byte strings as keys of the tables that find an equal earlier one.
std::string key_of(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The case of 32 and more is kept apart because shifting a 32-bit value by its full width is
// undefined. A width of 5 gives 0x1F.
uint32_t width_mask(int width) { return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1; }

// Widens a 16-bit offset as a signed number: 0x7FF0 stays as it is, while 0x8010 becomes
// 0xFFFF8010.
uint32_t sign_extended(uint32_t offset) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(static_cast<uint16_t>(offset))));
}

// Timing must lie in 0 to 2 and display in 0 to 3, as both index the arrays unchecked. A positive,
// required clock with timing 1 and display 3 gives 0x01 + 0x02 + 0x04 + 0x10 = 0x17.
uint8_t clock_flags(const ClockDef& c) {
    static const uint8_t timing[] = {0x00, 0x04, 0x0C};
    static const uint8_t display[] = {0x60, 0x40, 0x20, 0x00};
    return static_cast<uint8_t>(0x01 | (c.positive ? 0x02 : 0) | timing[c.timing] | (c.required ? 0x10 : 0) |
                                display[c.display]);
}

// The same bounds on timing and display hold here. A label without a clock list gets all four
// clock bits, 0x00F0, whereas an empty list gets none.
uint16_t label_flags(const LabelDef& l) {
    static const uint16_t timing[] = {0x0000, 0x0004, 0x000C};
    static const uint16_t display[] = {0x0300, 0x0200, 0x0100, 0x0000};
    uint16_t clocks = 0x00F0;
    if (l.clocks) {
        clocks = 0;
        // Clock codes count from 1: code 1 sets 0x10 and code 4 sets 0x80. A code of 0 would fall
        // on 0x08, which belongs to the timing bits.
        for (int code : *l.clocks) clocks = static_cast<uint16_t>(clocks | (1u << (3 + code)));
    }
    return static_cast<uint16_t>(0x0001 | (l.positive ? 0x0002 : 0) | timing[l.timing] | clocks | display[l.display] |
                                 (l.required ? 0x0800 : 0));
}

// Serves a single run, since run moves the result out. The model is held by reference and has to
// outlive the object.
class Layouter {
public:
    explicit Layouter(const Model& m) : m_(m) {}

    // The order is fixed: closing a local variable needs the channel map and the parts label from
    // prepare_format, and writing needs the finished tables to turn numbers into offsets.
    Layout run() {
        prepare_format();
        compile_tables();
        write();
        return std::move(out_);
    }

private:
    const Model& m_;
    Layout out_;
    // Refers into out_, which must therefore stay declared before it.
    std::vector<uint8_t>& img_ = out_.image;

    // The format as the compiler keeps it.
    int part_count_ = 1, byte_order_ = 0, parts_label_ = -1;
    // 1 for a label that has parts or, when no label has them, for the last required one; written
    // as the last byte of the label's record.
    std::vector<int> markers_;  // per label
    // By label slot and bit column. Column 31 is the label's first channel, its lowest bit, so a
    // label of width w uses columns 32 - w to 31.
    std::array<std::array<uint8_t, 32>, 16> channel_map_{};

    // What the tables compile into.
    std::vector<std::vector<uint8_t>> chains_;
    // Numbers count from 1 and are the chain's position in chains_ plus one, which leaves 0 to
    // mean no chain.
    std::unordered_map<std::string, int> chain_numbers_;
    std::vector<int> compiled_;  // by the model's chain number: the number dscc gives it
    std::vector<std::vector<uint8_t>> relations_;
    std::unordered_map<std::string, int> relation_numbers_;
    // Record 0 is a placeholder, so that a 0 in the word list can end a run instead of naming a
    // record.
    std::vector<RecordKey> pattern_records_{RecordKey{}};
    std::vector<uint16_t> pattern_words_{0};
    std::map<std::vector<RecordKey>, int> pattern_numbers_;
    // Counts the runs in pattern_words_. It has to agree with the order in which put_runs meets
    // them, because a pattern's number is used as an index into the offsets it returns.
    int patterns_ = 0;
    std::vector<std::pair<uint8_t, uint32_t>> local_records_{{0, 0}};
    std::vector<uint16_t> local_words_{0};
    int locals_ = 0;
    std::vector<std::string> usage_;
    // Only finds repeats; usage_ keeps the strings in the order of their first use, which is the
    // order they are written in.
    std::set<std::string> usage_seen_;
    std::set<std::string> print_strings_;
    std::set<std::string> blocks_;
    size_t command_words_ = 0;
    // The last element is the slot still being filled, here as in index_ and value_; completing a
    // line appends the next one.
    std::vector<Entry> lookup_{Entry{}, Entry{}};  // slot 0, and the current slot 1
    int last_lookup_header_ = 0;
    std::vector<Entry> index_{Entry{}, Entry{}};
    // By index table number, the slot of the table's first line. 0 means that no section defines
    // the table, since real lines start at slot 2.
    std::vector<uint16_t> index_start_;
    std::vector<Entry> value_{Entry{}, Entry{}};
    // Stays 0xFFFF when START has no conditions. A START whose conditions include no pattern or
    // sequence gives 0, which is a different case in the header.
    uint16_t start_pattern_ = 0xFFFF;

    // Records the problem and returns; the layout carries on, so one run can report several
    // refusals.
    void refuse(const std::string& section, const std::string& text) { out_.refused.push_back({section, {}, text}); }

    // --- the format -------------------------------------------------------

    void prepare_format() {
        const Format& f = m_.format;
        markers_.assign(f.labels.size(), 0);
        for (size_t i = 0; i < f.labels.size(); ++i) {
            const LabelDef& l = f.labels[i];
            if (l.parts) {
                markers_[i] = 1;
                // With several such labels the last one decides the part count, just as the search
                // from the end below picks the last marked label. The two therefore belong to the
                // same label.
                part_count_ = *l.parts;
            }
            if (l.little_endian) byte_order_ = 1;
        }
        // With no "parts" the last required label carries the marker.
        bool marked = false;
        for (int mk : markers_) marked = marked || mk;
        if (!marked)
            for (size_t i = f.labels.size(); i-- > 0;)
                if (f.labels[i].required) {
                    markers_[i] = 1;
                    break;
                }
        for (size_t i = f.labels.size(); i-- > 0;)
            if (markers_[i]) {
                // Remains -1 when no label has parts and none is required; the writing code tests
                // for that before it uses the slot.
                parts_label_ = static_cast<int>(i);
                break;
            }
        for (auto& row : channel_map_) row.fill(CHANNEL_NONE);
        for (size_t slot = 0; slot < f.labels.size() && slot < 16; ++slot) {
            const LabelDef& l = f.labels[slot];
            // Labels that are not required keep CHANNEL_NONE in their whole row, so local
            // variables on them yield usage strings of 0xFF bytes.
            if (!l.required) continue;
            for (size_t i = 0; i < l.channels.size() && i < 32; ++i) {
                int ch = l.channels[i];
                // The group of eight goes into the high digit and the reversed bit into the low
                // one: channel 13 gives 1 * 16 + (7 - 5) = 0x12. Channel 7 gives 0, the code that
                // close_local has to replace.
                channel_map_[slot][31 - i] = static_cast<uint8_t>((ch / 8) * 16 + (7 - ch % 8));
            }
        }
    }

    // The width of a pattern operand, the parts label divided by its parts.
    int width(uint8_t operand) const {
        // The division comes before the limit of 32, so a label of 64 channels in 2 parts is 32
        // bits wide. The limit also keeps the column index in close_local from going negative.
        if (operand < 16 && static_cast<int>(operand) == parts_label_ && part_count_ > 1) {
            int w = static_cast<int>(m_.format.labels[operand].channels.size()) / part_count_;
            return w < 32 ? w : 32;
        }
        return operand_width(m_, operand);
    }

    // --- the tables, compiled in the order written ------------------------

    void compile_tables() {
        index_start_.assign(m_.index_names.size(), 0);
        // The START line fills lookup slot 1.
        compile_line(m_.start, TableSection::LOOKUP, false);
        // A lookup line of conditions only may end the description, not a
        // section that another follows (dscc reports a missing chain).
        bool open_lookup_line = m_.start.chain == 0 && !m_.start.groups.empty();
        for (const TableSection& s : m_.sections) {
            if (open_lookup_line)
                refuse("lookup tables", "a line of conditions only in a lookup table or START is followed by a section");
            open(s);
            for (const Line& l : s.lines) compile_line(l, s.kind, true);
            // Only the last line of a lookup section counts, and the flag is tested when the next
            // section begins, so the same line at the very end passes.
            open_lookup_line = s.kind == TableSection::LOOKUP && !s.lines.empty() && s.lines.back().chain == 0;
        }
        check_limits();
    }

    void open(const TableSection& s) {
        switch (s.kind) {
            case TableSection::LOOKUP: {
                // The open slot becomes the header. Its chain of 0 also ends the lines of the
                // table before it when write_tables walks the slots.
                Entry& header = lookup_.back();
                header.locals = static_cast<uint16_t>(s.table);
                header.chain = 0;
                // Lets write_tables tell a true header from a line of conditions only, which has
                // no chain either.
                last_lookup_header_ = static_cast<int>(lookup_.size()) - 1;
                lookup_.emplace_back();
                break;
            }
            case TableSection::INDEX:
                if (static_cast<size_t>(s.table) < index_start_.size())
                    index_start_[s.table] = static_cast<uint16_t>(index_.size());
                // The open slot becomes a separator with chain 0, and the table's first line goes
                // into the slot after it. The first table thus has its separator in slot 1 and its
                // lines from slot 2 on.
                index_.back().chain = 0;
                index_.emplace_back();
                break;
            case TableSection::VALUE: break;
        }
    }

    // The reference is good only until the table grows, so callers fetch it again after a slot is
    // added.
    Entry& current(TableSection::Kind kind) {
        return kind == TableSection::LOOKUP ? lookup_.back() : kind == TableSection::INDEX ? index_.back() : value_.back();
    }

    // All groups of a line share one slot. On a named line each group clears it first, so the slot
    // ends up with the last group's numbers, while the records added by earlier groups remain in
    // their tables.
    void compile_line(const Line& line, TableSection::Kind kind, bool named) {
        for (const Group& g : line.groups) compile_group(g, kind, named);
        if (line.chain == 0) {
            // A line of conditions only, which the end of the description drops.
            if (kind == TableSection::LOOKUP) lookup_.emplace_back();
            // An index or value slot without a chain stays open, and the next line is compiled
            // into the same slot.
            return;
        }
        current(kind).chain = static_cast<uint16_t>(compile_chain(line.chain));
        switch (kind) {
            case TableSection::LOOKUP: lookup_.emplace_back(); break;
            case TableSection::INDEX: index_.emplace_back(); break;
            case TableSection::VALUE: value_.emplace_back(); break;
        }
    }

    // Takes the model's chain number, counted from 1. A number outside the model gives 0, which
    // the writing code reads as no chain.
    int compile_chain(int number) {
        if (number < 1 || static_cast<size_t>(number) > m_.chains.size()) return 0;
        // Each chain of the model is compiled once; the lines that have it
        // again share it as dscc does.
        if (compiled_.size() < m_.chains.size() + 1) compiled_.assign(m_.chains.size() + 1, 0);
        int& known = compiled_[number];
        if (known == 0) known = compile_new_chain(m_.chains[number - 1]);
        return known;
    }

    // Chains are compared by their encoded bytes, so two chains of the model with equal bytes get
    // the same number and their command words are counted once.
    int compile_new_chain(const Chain& c) {
        std::vector<uint8_t> bytes = chain_bytes(c);
        auto found = chain_numbers_.find(key_of(bytes));
        for (const Command& cmd : c.commands) {
            // Both are sets, so collecting them before the check for a known chain does not count
            // a repeated string or block twice.
            if (cmd.kind == Command::PRINT) print_strings_.insert(cmd.text);
            if (cmd.kind == Command::BLOCK) blocks_.insert(key_of(chain_bytes(Chain{0, {cmd}})));
        }
        if (found != chain_numbers_.end()) return found->second;
        // Words: one per command byte, a print string or a block and their
        // number, and the chain's end.
        for (const Command& cmd : c.commands) {
            bool operand = cmd.kind == Command::GOTO || cmd.kind == Command::GOTOPART ||
                           cmd.kind == Command::INDEX_CALL || cmd.kind == Command::VALUE_CALL;
            // A chain of a print, a GOTO and a keyword takes 2 + 3 + 1 words and one for its end,
            // 7 in all.
            command_words_ += cmd.kind == Command::PRINT || cmd.kind == Command::BLOCK ? 2 : operand ? 3 : 1;
        }
        command_words_ += 1;
        // The number is taken and the key built before the bytes are moved into chains_; after the
        // move there would be nothing left to build the key from.
        chain_numbers_.emplace(key_of(bytes), static_cast<int>(chains_.size()) + 1);
        chains_.push_back(std::move(bytes));
        int n = static_cast<int>(chains_.size());
        return n;
    }

    // Sorts the conditions by kind. Relations are joined in the order written, patterns are
    // ordered by operand and sequences by number, so lookup lines that differ only in the order of
    // these last two share one pattern list.
    void compile_group(const Group& g, TableSection::Kind kind, bool named) {
        const bool lookup = kind == TableSection::LOOKUP;
        // Stays valid for the whole group, because nothing called from here adds a slot to the
        // three line tables.
        Entry& entry = current(kind);
        if (named) {
            if (lookup) entry.relation = entry.pattern = 0;
            entry.locals = 0;
            entry.chain = 0;
        }
        std::vector<uint8_t> relation;
        std::map<uint8_t, const Pattern*> rows;
        std::set<int> sequences;
        for (const Condition& c : g.conditions) {
            switch (c.kind) {
                case Condition::SEQUENCE: sequences.insert(c.sequence); break;
                case Condition::RELATION: relation.insert(relation.end(), c.item.begin(), c.item.end()); break;
                case Condition::PATTERN:
                    // A later pattern on the same operand replaces the earlier one here, but the
                    // local variables of both are closed.
                    rows[c.pattern.operand] = &c.pattern;
                    for (const auto& [first, last] : c.pattern.locals) close_local(c.pattern.operand, first, last, entry);
                    break;
            }
        }
        if (!relation.empty()) {
            // The zero ends the relation in the image and is part of the key, so sharing depends
            // on the complete byte string.
            relation.push_back(0);
            auto found = relation_numbers_.find(key_of(relation));
            if (found != relation_numbers_.end()) {
                entry.relation = static_cast<uint16_t>(found->second);
            } else {
                relations_.push_back(relation);
                entry.relation = static_cast<uint16_t>(relations_.size());
                relation_numbers_.emplace(key_of(relation), static_cast<int>(relations_.size()));
            }
        }
        // Only lookup lines have a pattern field in the image; index and value lines are written
        // with just their local variables and chain.
        if (lookup) {
            std::vector<RecordKey> records;
            for (const auto& [operand, pattern] : rows) records.push_back(record_of(*pattern));
            // A clock sequence is a record with empty mask and value whose operand names it:
            // sequence 2 becomes operand 0x43. These records follow those of the patterns.
            for (int k : sequences) records.emplace_back(static_cast<uint8_t>(0x41 + k), 0u, 0u);
            int number = 0;
            if (!records.empty()) {
                auto found = pattern_numbers_.find(records);
                if (found != pattern_numbers_.end()) {
                    number = found->second;
                } else {
                    for (const RecordKey& r : records) {
                        pattern_records_.push_back(r);
                        pattern_words_.push_back(static_cast<uint16_t>(pattern_records_.size() - 1));
                    }
                    pattern_words_.push_back(0);
                    number = ++patterns_;
                    pattern_numbers_.emplace(records, number);
                }
            }
            if (named)
                entry.pattern = static_cast<uint16_t>(number);
            else
                start_pattern_ = static_cast<uint16_t>(number);
        }
        // Ends the run of words that close_local began. Without the 0, the next group's variables
        // would join this run and the later numbers would point to wrong runs.
        if (entry.locals != 0) local_words_.push_back(0);
    }

    // The bits come highest first. The pattern 1.0 gives mask 101, or 5, and value 100, or 4; a
    // dot leaves its bit clear in both.
    RecordKey record_of(const Pattern& p) const {
        uint32_t mask = 0, value = 0;
        for (Bit b : p.bits) {
            mask <<= 1;
            value <<= 1;
            if (b != Bit::DOT) mask |= 1;
            if (b == Bit::ONE) value |= 1;
        }
        return {p.operand, mask, value & mask};
    }

    // A bracket closed: its usage string, shared when equal, and its record
    // and word; the first one of the group begins the line's expression.
    void close_local(uint8_t operand, int first, int last, Entry& entry) {
        // The positions first and last count from the highest bit and are inclusive. An operand of
        // unknown width has w = 0 and yields an empty usage string and an empty mask.
        int w = width(operand);
        std::string usage;
        for (int k = first; k <= last && k < w; ++k) {
            // Operands from 16 on are not labels and have no row in the map, so each of their bits
            // counts as having no channel.
            uint8_t code = operand < 16 ? channel_map_[operand][32 - w + k] : CHANNEL_NONE;
            usage += static_cast<char>(code == 0 ? CHANNEL_NONE : code);
        }
        if (usage_seen_.insert(usage).second) usage_.push_back(usage);
        uint32_t mask = 0;
        // Shifting on to the end of the operand puts the ones in their place: in a width of 8,
        // positions 2 to 4 give 111000, or 0x38.
        for (int k = first; k < w; ++k) {
            mask <<= 1;
            if (k <= last) mask |= 1;
        }
        // Records are not shared: equal brackets in two lines add two records and two words,
        // unlike their usage strings.
        local_records_.emplace_back(operand, mask);
        local_words_.push_back(static_cast<uint16_t>(local_records_.size() - 1));
        if (entry.locals == 0) entry.locals = static_cast<uint16_t>(++locals_);
    }

    // Placeholders do not count. For lookup and value lines the open slot is left out as well,
    // while index_ keeps it in the count.
    void check_limits() {
        auto limit = [this](size_t used, size_t most, const char* section, const char* what) {
            if (used > most)
                refuse(section, std::string("dscc keeps at most ") + std::to_string(most) + " " + what + ", this needs " +
                                    std::to_string(used));
        };
        limit(relations_.size(), MAX_RELATIONS, "relational conditions", "relational conditions");
        limit(pattern_records_.size() - 1, MAX_PATTERN_RECORDS, "pattern conditions", "pattern records");
        limit(pattern_words_.size() - 1, MAX_PATTERN_WORDS, "pattern conditions", "pattern condition words");
        limit(local_records_.size() - 1, MAX_LOCAL_RECORDS, "local variables", "local variable records");
        limit(local_words_.size() - 1, MAX_LOCAL_WORDS, "local variables", "local variable words");
        limit(usage_.size(), MAX_USAGE_STRINGS, "usage strings", "distinct local variables");
        limit(print_strings_.size(), MAX_PRINT_STRINGS, "command chains", "print strings");
        limit(blocks_.size(), MAX_BLOCKS, "command chains", "blocks of operations");
        limit(command_words_, MAX_COMMAND_WORDS, "command chains", "command words");
        limit(lookup_.size() - 2, MAX_LOOKUP_SLOTS, "lookup tables", "lookup table lines and headers");
        limit(index_.size() - 1, MAX_INDEX_SLOTS, "index tables", "index table lines and separators");
        limit(value_.size() - 2, MAX_VALUE_LINES, "value table", "value table lines");
    }

    // --- writing ------------------------------------------------------------

    uint32_t here() const { return static_cast<uint32_t>(img_.size()); }
    void put8(uint32_t v) { img_.push_back(static_cast<uint8_t>(v)); }
    // Words go out high byte first, and put32 builds on this to write its high half first.
    void put16(uint32_t v) {
        put8(v >> 8);
        put8(v);
    }
    void put32(uint32_t v) {
        put16(v >> 16);
        put16(v & 0xFFFF);
    }
    // Sections with byte strings can end on an odd offset; this brings the next words back to an
    // even one.
    void align() {
        if (img_.size() % 2) put8(0);
    }
    void zeros(size_t n) { img_.insert(img_.end(), n, 0); }
    // Overwrites a word that was written earlier, so both of its bytes must already be in the
    // image.
    void set16(uint32_t at, uint32_t v) {
        img_[at] = static_cast<uint8_t>(v >> 8);
        img_[at + 1] = static_cast<uint8_t>(v);
    }
    // Takes the current offset, so padding has to come before the call. Entries are added in
    // rising order, which section_at relies on.
    void section(const std::string& name) { out_.sections.emplace_back(here(), name); }
    // A longer name is cut to the width and then has no closing zero; a shorter one is padded with
    // zeros.
    void put_name(const std::string& name, size_t width) {
        for (size_t i = 0; i < width; ++i) put8(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
    }

    void write() {
        const Format& f = m_.format;
        section("header");
        // Ten words filled in later through set16 at fixed offsets: 0 for the size, 2, 4 and 6 for
        // the lookup, index and value tables, 10 for patterns, 12 for local variables, 14 for
        // clock sequences and 18 for chains. Those at 8 and 16 stay 0.
        for (int i = 0; i < 10; ++i) put16(0);
        put8(2);
        std::set<int> pods;
        int rows = 0;
        for (size_t slot = 0; slot < f.labels.size() && slot < 16; ++slot) {
            if (!f.labels[slot].required || f.labels[slot].channels.empty()) continue;
            ++rows;
            // Counts distinct groups of eight channels over the required labels: channels 3, 5 and
            // 12 make two groups.
            for (uint16_t ch : f.labels[slot].channels) pods.insert(ch / 8);
        }
        put8(static_cast<uint32_t>(pods.size()));
        put8(static_cast<uint32_t>(rows));
        put8(f.tab ? static_cast<uint32_t>(f.tab->first) : 7u);
        put8(f.tab ? static_cast<uint32_t>(f.tab->step) : 8u);
        put8(f.head ? static_cast<uint32_t>(f.head->second) : 25u);
        put_name(f.head ? f.head->first : "Custom Disassembler", 64);
        // Offset 90, after 20 bytes of words, six single bytes and the 64-byte name. The fourth
        // word from here receives the START pattern's offset at the end of write_tables.
        uint32_t start_block = here();
        put16(start_pattern_ != 0xFFFF ? 0 : 0x00FF);
        put16(0);
        put16(0);
        put16(0);
        uint32_t parts_field = here();
        put16(0);
        uint32_t tabs_field = here();
        put16(0);
        zeros(6);

        write_format_record();
        std::vector<uint32_t> symbol_tables = write_symbols();
        align();
        section("label directory");
        uint32_t directory = here();
        // Each entry takes 8 bytes: the table offset, the radix with a padding byte, and the view
        // size. write_symbols returns 32 offsets even with fewer labels, so the index is within
        // range.
        for (size_t slot = 0; slot < 32; ++slot) {
            align();
            put32(sign_extended(symbol_tables[slot]));
            put8(slot < f.labels.size() ? static_cast<uint32_t>(f.labels[slot].radix) : 0u);
            align();
            put16(slot < f.labels.size() ? static_cast<uint32_t>(f.labels[slot].view_size) : 0u);
        }
        section("parts block");
        set16(parts_field, here());
        put8(static_cast<uint32_t>(part_count_));
        put8(static_cast<uint32_t>(byte_order_));
        // The full channel count of the parts label, not divided by the parts.
        put8(part_count_ > 1 && parts_label_ >= 0 ? static_cast<uint32_t>(f.labels[parts_label_].channels.size()) : 32u);
        put8(parts_label_ >= 0 ? static_cast<uint32_t>(parts_label_) : 0xFFu);
        put16(directory);
        put8(f.symbolic ? 1 : 0);
        put8(0);
        section("tab positions");
        set16(tabs_field, here());
        if (f.tab)
            for (int p : f.tab->positions) put8(static_cast<uint32_t>(p));
        put8(0);
        align();
        align();
        section("clock sequences");
        set16(14, here());
        // Entries are numbered from 1, so the twelve zero bytes after the loop cannot be mistaken
        // for one.
        for (size_t i = 0; i < f.sequences.size(); ++i) {
            put16(static_cast<uint32_t>(i + 1));
            // Clocks count from 1 and become a single bit: clock 3 is written as 4. Steps beyond
            // the sequence's length are 0xFFFF, and a sixth clock would not be written.
            for (size_t k = 0; k < 5; ++k)
                put16(k < f.sequences[i].clocks.size() ? 1u << (f.sequences[i].clocks[k] - 1) : 0xFFFFu);
        }
        zeros(12);

        write_tables(start_block);
        uint32_t size = here();
        // Possible only now that everything is written. An image that is too large is still
        // returned, along with the refusal.
        set16(0, size - 1);
        if (size > MAX_IMAGE)
            refuse("header", "the image takes " + std::to_string(size) + " bytes, more than the " +
                                 std::to_string(MAX_IMAGE) + " dscc writes");
    }

    // Unused places are filled with zeros, so the record has a fixed size: it runs from offset 108
    // to 5667, whatever the number of thresholds, clocks and labels.
    void write_format_record() {
        const Format& f = m_.format;
        section("settings");
        put8(1);
        put8(static_cast<uint32_t>(f.thresholds.size()));
        // A block size of 16 is stored as 1, but 32 is stored as 0 and not as 2.
        put8(f.block_size == 32 ? 0u : static_cast<uint32_t>(f.block_size / 16));
        put8(static_cast<uint32_t>(f.clocks.size()));
        // Must count as the slot list below does. Clocks with 2, 0 and 1 qualifiers take 4 slots,
        // and the qualifiers' positions are 0 and 1, none, and 3.
        size_t qualifier_slots = 0;
        for (const ClockDef& c : f.clocks) qualifier_slots += c.qualifiers.empty() ? 1 : c.qualifiers.size();
        put16(static_cast<uint32_t>(qualifier_slots));
        put8(32);
        put8(static_cast<uint32_t>(f.labels.size()));
        section("thresholds");
        for (size_t i = 0; i < 12; ++i) {
            put16(i < f.thresholds.size() ? static_cast<uint32_t>(f.thresholds[i].first) : 0u);
            put16(i < f.thresholds.size() ? static_cast<uint16_t>(f.thresholds[i].second) : 0u);
        }
        // Qualifier slots are taken in the order of the clocks; a clock
        // without qualifiers takes an empty one.
        struct Slot {
            const Qualifier* q = nullptr;
        };
        std::vector<Slot> slots;
        std::vector<std::vector<int>> positions(f.clocks.size());
        for (size_t c = 0; c < f.clocks.size(); ++c) {
            for (const Qualifier& q : f.clocks[c].qualifiers) {
                positions[c].push_back(static_cast<int>(slots.size()));
                // Points into the model, which does not change while the image is written.
                slots.push_back({&q});
            }
            if (f.clocks[c].qualifiers.empty()) slots.push_back({});
        }
        section("clocks");
        for (size_t i = 0; i < 4; ++i) {
            if (i >= f.clocks.size()) {
                zeros(28);
                continue;
            }
            const ClockDef& c = f.clocks[i];
            put_name(c.name, 9);
            put8(clock_flags(c));
            put16(static_cast<uint32_t>(c.channel));
            put8(0);
            put8(0);
            put16(static_cast<uint32_t>(c.edge));
            // The count is what tells a real position 0 from the zeros that fill the unused places
            // after it.
            put16(static_cast<uint32_t>(positions[i].size()));
            for (size_t q = 0; q < 4; ++q) put16(q < positions[i].size() ? static_cast<uint32_t>(positions[i][q]) : 0u);
            // A negative merge means none.
            put16(c.merge < 0 ? 0xFFFFu : static_cast<uint32_t>(c.merge));
        }
        section("qualifiers");
        for (size_t i = 0; i < 4; ++i) {
            const Qualifier* q = i < slots.size() ? slots[i].q : nullptr;
            // An empty slot is 0, a qualifier 1, and a required one 3.
            put8(q ? (q->required ? 3u : 1u) : 0u);
            put8(0);
            put16(q ? static_cast<uint32_t>(q->channels.size()) : 0u);
            for (size_t ch = 0; ch < 96; ++ch) {
                if (q && ch < q->channels.size()) {
                    put16(q->channels[ch].channel);
                    put8(static_cast<uint8_t>(q->channels[ch].delay));
                    put8(q->channels[ch].level);
                } else {
                    put32(0);
                }
            }
        }
        section("labels");
        for (size_t i = 0; i < 32; ++i) {
            if (i >= f.labels.size()) {
                zeros(116);
                continue;
            }
            const LabelDef& l = f.labels[i];
            // The 9-byte name and one zero byte keep the following words at even offsets; a record
            // has 116 bytes in all.
            put_name(l.name, 9);
            put8(0);
            put16(label_flags(l));
            put16(static_cast<uint32_t>(l.channels.size()));
            for (size_t ch = 0; ch < 32; ++ch) put16(ch < l.channels.size() ? l.channels[ch] : 0u);
            for (size_t ch = 0; ch < 32; ++ch) put8(ch < l.delays.size() ? static_cast<uint8_t>(l.delays[ch]) : 0u);
            put16(0);
            // For a symbolic label, 5 takes the place of the radix; the label directory still
            // carries the radix itself.
            put8(l.symbolic ? 5u : static_cast<uint32_t>(l.radix));
            put8(0);
            put8(0);
            put8(static_cast<uint32_t>(markers_[i]));
        }
        zeros(128);
    }

    // Names of all symbols, then a table per label slot; the offsets of the
    // tables, by slot.
    std::vector<uint32_t> write_symbols() {
        const Format& f = m_.format;
        section("symbol names");
        std::vector<std::vector<uint32_t>> names(f.labels.size());
        for (size_t i = 0; i < f.labels.size(); ++i)
            for (const SymbolDef& s : f.labels[i].symbols) {
                // The names are written before the tables because each symbol's record holds the
                // offset of its name.
                names[i].push_back(here());
                for (char c : s.name) put8(static_cast<uint8_t>(c));
                put8(0);
            }
        align();
        section("symbol tables");
        std::vector<uint32_t> tables;
        for (size_t slot = 0; slot < 32; ++slot) {
            tables.push_back(here());
            if (slot < f.labels.size()) {
                const LabelDef& l = f.labels[slot];
                // Values and masks are cut to the label's width, so bits above its channels do not
                // reach the image.
                uint32_t wm = width_mask(static_cast<int>(l.channels.size()));
                for (size_t k = 0; k < l.symbols.size(); ++k) {
                    const SymbolDef& s = l.symbols[k];
                    put32(s.value & wm);
                    put32(s.mask & wm);
                    // A symbol without a second range repeats its first one, and the byte after
                    // the ranges tells the two cases apart.
                    put32((s.has_second ? s.second_value : s.value) & wm);
                    put32((s.has_second ? s.second_mask : s.mask) & wm);
                    put8(s.has_second ? 1 : 0);
                    put8(0);
                    put32(sign_extended(names[slot][k]));
                }
            }
            // A symbol's record has 22 bytes, and an all-zero one ends the table. A slot without
            // symbols therefore still takes 22 bytes and has an offset of its own.
            zeros(22);
        }
        return tables;
    }

    // Chains, relations, patterns and local variables come first, since the lines written after
    // them refer to their offsets. In each offset list, entry n belongs to number n.
    void write_tables(uint32_t start_block) {
        section("command chains");
        set16(18, here());
        std::vector<uint32_t> chain_offsets{0};
        for (const std::vector<uint8_t>& c : chains_) {
            chain_offsets.push_back(here());
            img_.insert(img_.end(), c.begin(), c.end());
        }
        section("relational conditions");
        std::vector<uint32_t> relation_offsets{0};
        for (const std::vector<uint8_t>& r : relations_) {
            relation_offsets.push_back(here());
            img_.insert(img_.end(), r.begin(), r.end());
        }
        align();
        section("pattern conditions");
        set16(10, here());
        for (const RecordKey& r : pattern_records_) {
            put8(0);
            put8(std::get<0>(r));
            put32(std::get<1>(r));
            put32(std::get<2>(r));
        }
        std::vector<uint32_t> pattern_offsets = put_runs(pattern_words_);
        align();
        section("local variables");
        set16(12, here());
        for (const auto& [operand, mask] : local_records_) {
            put8(operand);
            put8(0);
            put32(mask);
        }
        std::vector<uint32_t> local_offsets = put_runs(local_words_);
        // A line without local variables gets 0. Pattern entry 0 is left alone, so a lookup line
        // without patterns points to the first word of the list, a 0 that makes an empty run.
        local_offsets[0] = 0;
        section("usage strings");
        put8(0);
        for (const std::string& u : usage_) {
            for (char c : u) put8(static_cast<uint8_t>(c));
            put8(0);
        }
        align();
        put16(0);

        // A number past the end of the list gives 0 instead of reading outside it.
        auto at = [](const std::vector<uint32_t>& offsets, unsigned n) { return n < offsets.size() ? offsets[n] : 0u; };
        align();
        section("lookup tables");
        // Offsets by table number; a table that no section defines keeps 0 in the directory.
        std::vector<uint32_t> bodies(m_.lookup_names.size(), 0);
        int count = static_cast<int>(lookup_.size()) - 1;
        // The first header is in slot 2, so the first body starts at 3. A line of conditions only
        // also stops the inner loop, but its slot lies behind the last header, which ends this
        // loop and drops the line.
        for (int first = 3; first <= count && first - 1 <= last_lookup_header_;) {
            int end = first;
            while (end < count && lookup_[end].chain != 0) ++end;
            unsigned table = lookup_[first - 1].locals;
            if (table < bodies.size()) bodies[table] = here();
            for (int slot = first; slot < end; ++slot) {
                const Entry& e = lookup_[slot];
                put16(at(local_offsets, e.locals));
                put16(at(chain_offsets, e.chain));
                put16(at(relation_offsets, e.relation));
                put16(at(pattern_offsets, e.pattern));
            }
            zeros(8);
            // Steps over the slot that ended the run, which is the next table's header.
            first = end + 1;
        }
        section("lookup directory");
        set16(2, here());
        for (uint32_t body : bodies) put16(body);
        put16(0xFFFF);

        align();
        section("index tables");
        if (m_.index_names.empty()) {
            set16(4, 0);
        } else {
            std::vector<uint32_t> index_bodies;
            for (size_t n = 0; n < m_.index_names.size(); ++n) {
                // Added even for a table without a section, so that the list stays in step with
                // the table numbers; the directory then writes 0 for it.
                index_bodies.push_back(here());
                size_t slot = index_start_[n];
                if (slot == 0) continue;
                // Stops at the separator before the next table or at the open slot after the last
                // line, as both have chain 0.
                for (; slot < index_.size() && index_[slot].chain != 0; ++slot) {
                    put16(at(local_offsets, index_[slot].locals));
                    put16(at(chain_offsets, index_[slot].chain));
                }
                put16(0);
                put16(0);
            }
            section("index directory");
            set16(4, here());
            for (size_t n = 0; n < m_.index_names.size(); ++n) put16(index_start_[n] ? index_bodies[n] : 0u);
            put16(0xFFFF);
            put16(0xFFFF);
        }
        align();
        section("value table");
        // Only the placeholder and an unused open slot exist, so there are no value lines and the
        // header word is 0.
        if (value_.size() == 2 && value_[1].chain == 0) {
            set16(6, 0);
        } else {
            set16(6, here());
            // The bound leaves out the last slot, which is still open.
            for (size_t slot = 1; slot + 1 < value_.size(); ++slot) {
                if (value_[slot].chain == 0) continue;
                put16(at(local_offsets, value_[slot].locals));
                put16(at(chain_offsets, value_[slot].chain));
            }
            put16(0);
            put16(0);
        }
        // Has to wait until the pattern offsets are known. With START conditions that hold no
        // pattern, this is the offset of the empty run.
        if (start_pattern_ != 0xFFFF) set16(start_block + 6, at(pattern_offsets, start_pattern_));
    }

    // A list of words of runs ended by 0 words; the offset of each run,
    // entry 0 being the list's first word.
    std::vector<uint32_t> put_runs(const std::vector<uint16_t>& words) {
        std::vector<uint32_t> offsets{here()};
        bool after_zero = true;
        for (uint16_t w : words) {
            // A run starts at a nonzero word behind a 0. The words 0, 1, 2, 0, 3, 0 written at
            // offset 100 give the offsets 100, 102 and 108, the first being entry 0.
            if (w != 0 && after_zero) offsets.push_back(here());
            after_zero = w == 0;
            put16(w);
        }
        return offsets;
    }
};

}  // namespace

// The result serves both as the chain's image and as the key for finding equal chains, so a change
// to the encoding changes which chains are shared.
std::vector<uint8_t> chain_bytes(const Chain& chain) {
    std::vector<uint8_t> b;
    for (const Command& c : chain.commands) {
        switch (c.kind) {
            case Command::KEYWORD: b.push_back(c.code); break;
            case Command::PRINT:
                b.push_back(63);
                b.insert(b.end(), c.text.begin(), c.text.end());
                b.push_back(0);
                break;
            case Command::BLOCK:
                b.push_back(62);
                for (const Item& item : c.block.items) b.insert(b.end(), item.bytes.begin(), item.bytes.end());
                b.push_back(0);
                break;
            case Command::GOTO:
            case Command::GOTOPART:
            case Command::INDEX_CALL:
            case Command::VALUE_CALL:
                // The top two bits tell the calls apart: index table 5 is 0x85, while a lookup
                // call to table 5 is 0xC5. A table number of 64 or more would run into these bits.
                b.push_back(c.kind == Command::INDEX_CALL   ? static_cast<uint8_t>(0x80 | c.table)
                            : c.kind == Command::VALUE_CALL ? 0x40
                                                            : c.code);
                b.push_back(c.operand_type);
                b.push_back(c.operand_value);
                break;
            case Command::LOOKUP_CALL: b.push_back(static_cast<uint8_t>(0xC0 | c.table)); break;
        }
    }
    b.push_back(0);
    return b;
}

Layout lay_out(const Model& m) { return Layouter(m).run(); }

// The last section that starts at or before the offset wins, so an empty section gives way to the
// one that starts at the same place. An offset past the end gives the last section.
std::string section_at(const Layout& layout, uint32_t offset) {
    std::string name = "header";
    for (const auto& [start, section] : layout.sections)
        if (start <= offset) name = section;
    return name;
}

// The low five bits of a code are the variable's place in the model, so 0x43 is looked up at 3 and
// must match the code stored there. 0xF0 does not follow this and is searched for. Returns null
// when nothing matches.
const Variable* variable_of(const Model& m, uint8_t code) {
    if (code == 0xF0) {
        for (const Variable& v : m.variables)
            if (v.code == 0xF0) return &v;
        return nullptr;
    }
    size_t i = code & 0x1F;
    return i < m.variables.size() && m.variables[i].code == code ? &m.variables[i] : nullptr;
}

// Operands 0 to 15 are labels, 16 to 47 variables by place, and 48 has a fixed width of 8. An
// operand the model does not define has width 0.
int operand_width(const Model& m, uint8_t operand) {
    if (operand < 16) {
        if (operand >= m.format.labels.size()) return 0;
        const LabelDef& l = m.format.labels[operand];
        int w = static_cast<int>(l.channels.size());
        if (l.parts && *l.parts > 1) w /= *l.parts;
        return w < 32 ? w : 32;
    }
    if (operand == 48) return 8;
    size_t i = operand - 16u;
    if (operand >= 48 || i >= m.variables.size() || m.variables[i].code == 0xF0) return 0;
    // These two bits of the variable's code give its width: code 0x43 has 0x40 set and is 8 bits
    // wide, 0x23 is 16, and 0x03 is 32.
    switch (m.variables[i].code & 0x60) {
        case 0x20: return 16;
        case 0x40: return 8;
        default: return 32;
    }
}

}  // namespace disdump::source
