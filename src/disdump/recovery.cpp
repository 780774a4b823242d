#include "disdump/recovery.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "disdump/format_recovery.h"
#include "disdump/render.h"

namespace disdump::source {

namespace {

// Codes of condition items and chains (as the file format fixes them).
constexpr uint8_t STATIC_CHAR = 0xF0;
constexpr uint8_t TELL = 0xF9;
constexpr uint8_t TELLPART = 0xFA;
constexpr int ITEM_LENGTH[16] = {0, 3, 4, 6, 3, 4, 5, 7, 4, 0, 0, 0, 0, 0, 0, 0};

bool is_local(uint8_t code) { return code >= 0xE1 && code <= 0xE9; }
// Variable codes: a type class and an index; 0x80 and 0xE0 are refused by dscc.
bool is_variable_code(uint8_t code) {
    if (code == STATIC_CHAR) return true;
    switch (code & 0xE0) {
        case 0x20:
        case 0x40:
        case 0x60:
        case 0xA0:
        case 0xC0: return true;
        default: return false;
    }
}

std::string folded(const std::string& s) {
    std::string f = s;
    for (char& c : f)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return f;
}

bool is_identifier(const std::string& s) {
    if (s.empty() || !((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'))) return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// Every name the description declares, in one set compared without case:
// clock identifiers match without case in lists, and the words of the
// language are kept out whatever their case.
class Names {
public:
    Names() {
        for (const char* w :
             {"NEXT",     "PREV",     "ERROR", "UNPUT", "UNGET",  "NEXTPART", "PREVPART", "PROG",  "UNUSED", "SKIP",
              "MR",       "MW",       "IOR",   "IOW",   "GOTO",   "GOTOPART", "TELL",     "TELLPART", "none", "W",
              "START",    "FORMAT",   "DEF",   "EQU",   "int",    "static",   "unsigned", "char",  "long",   "define",
              "LT",       "IT",       "VT",    "TAB",   "HEAD",   "PODS",     "CLOCK",    "LABEL", "CLOCKSEQ", "LOGO",
              "BLOCKSIZE", "SYMBOLIC", "threshold"})
            taken_.insert(folded(w));
    }
    bool take(const std::string& name) {
        if (!is_identifier(name) || !taken_.insert(folded(name)).second) return false;
        return true;
    }
    std::string invent(const std::string& base) {
        if (take(base)) return base;
        for (int i = 2;; ++i)
            if (take(base + "_" + std::to_string(i))) return base + "_" + std::to_string(i);
    }

private:
    std::set<std::string> taken_;
};

// A line of any table by the numbers of what it uses (0: none).
struct Ref {
    int chain = 0, relation = 0, pattern = 0, locals = 0;
    uint32_t offset = 0;
    bool last_host = false;  // the last line of lookup kind: what follows its own can only be stored here
};

struct Sec {
    TableSection::Kind kind = TableSection::LOOKUP;
    int table = 0;
    std::vector<Ref> lines;
    bool again = false;  // a body the directory does not name: the table is defined once more below
};

// What the table space stores, numbered in storage order.
struct Stores {
    std::vector<const ItemString*> relations;
    std::map<uint32_t, int> relation_at;
    std::vector<const PatternCondition*> patterns;
    std::map<uint32_t, int> pattern_at;
    uint32_t empty_pattern = 0;
    std::vector<const LocalExpression*> locals;
    std::map<uint32_t, int> local_at;
    std::map<uint32_t, int> chain_at;
};

// Where the scheduling of table sections stands: the next chain, relation,
// pattern condition and local variable expression to be stored.
struct State {
    int chain = 1, relation = 1, pattern = 1, locals = 1;
    // The local variable expression that the value table's next entry
    // holds from a line of conditions only ending a value section (0: none).
    int held = 0;
};

class Recovery {
public:
    Recovery(const std::vector<uint8_t>& file, const Dump& d, const TableSpace* ts) : file_(file), d_(d), ts_(ts) {}

    Recovered run() {
        recover_format(file_, d_, m_.format, diff_);
        collect_stores();
        variables();
        declarations();
        check_chains();
        tables();
        name_entries();
        return {std::move(m_), diff_.take()};
    }

private:
    const std::vector<uint8_t>& file_;
    const Dump& d_;
    const TableSpace* ts_;
    Model m_;
    DifferenceList diff_;
    Names names_;
    Stores st_;
    // Per variable index: its code when the image shows it, the bits its
    // patterns need otherwise.
    std::map<int, uint8_t> variable_codes_;
    std::map<int, int> variable_bits_;
    bool static_char_ = false;

    // Each difference once, though shared conditions are looked at by every
    // line that has them.
    void differ(const std::string& section, std::optional<uint32_t> offset, const std::string& text) {
        diff_.add(section, offset, text);
    }

    // --- what the tables store ------------------------------------------------

    void add_chain(const Chain& c, std::vector<const Chain*>& chains) {
        if (st_.chain_at.emplace(c.offset, 0).second) chains.push_back(&c);
    }

    void collect_stores() {
        std::vector<const Chain*> chains;
        if (ts_) {
            for (const Chain& c : ts_->chains) add_chain(c, chains);
            for (const ItemString& r : ts_->relations) st_.relations.push_back(&r);
            for (const PatternCondition& p : ts_->patterns) st_.patterns.push_back(&p);
            for (const LocalExpression& l : ts_->locals) st_.locals.push_back(&l);
            st_.empty_pattern = ts_->pattern_words;
        } else {
            // Without the walk only what lines reach is known: in the order
            // of the image, which is the order it was stored in.
            std::map<uint32_t, const ItemString*> relations;
            std::map<uint32_t, const PatternCondition*> patterns;
            std::map<uint32_t, const LocalExpression*> locals;
            std::map<uint32_t, const Chain*> reached;
            auto line = [&](const TableLine& l) {
                reached.emplace(l.chain->offset, l.chain.get());
                if (l.relation) relations.emplace(l.relation->offset, &*l.relation);
                if (l.pattern && !l.pattern->records.empty()) patterns.emplace(l.pattern->offset, &*l.pattern);
                if (l.pattern && l.pattern->records.empty()) st_.empty_pattern = l.pattern->offset;
                if (l.locals) locals.emplace(l.locals->offset, &*l.locals);
            };
            if (finished(d_, Section::START)) {
                if (d_.start.chain_stored) reached.emplace(d_.start.chain.offset, &d_.start.chain);
                if (d_.start.pattern && !d_.start.pattern->records.empty())
                    patterns.emplace(d_.start.pattern->offset, &*d_.start.pattern);
            }
            for (const Table& t : d_.lookup_tables)
                for (const TableLine& l : t.lines) line(l);
            for (const Table& t : d_.index_tables)
                for (const TableLine& l : t.lines) line(l);
            if (d_.value_table)
                for (const TableLine& l : d_.value_table->lines) line(l);
            for (const auto& [offset, c] : reached) add_chain(*c, chains);
            for (const auto& [offset, r] : relations) st_.relations.push_back(r);
            for (const auto& [offset, p] : patterns) st_.patterns.push_back(p);
            for (const auto& [offset, l] : locals) st_.locals.push_back(l);
        }
        for (size_t i = 0; i < chains.size(); ++i) {
            st_.chain_at[chains[i]->offset] = static_cast<int>(i) + 1;
            m_.chains.push_back(*chains[i]);
        }
        for (size_t i = 0; i < st_.relations.size(); ++i) st_.relation_at[st_.relations[i]->offset] = static_cast<int>(i) + 1;
        for (size_t i = 0; i < st_.patterns.size(); ++i) st_.pattern_at[st_.patterns[i]->offset] = static_cast<int>(i) + 1;
        for (size_t i = 0; i < st_.locals.size(); ++i) st_.local_at[st_.locals[i]->offset] = static_cast<int>(i) + 1;
    }

    // --- global variables -----------------------------------------------------

    void variable_code(uint8_t code, const char* section, uint32_t offset) {
        if (code == STATIC_CHAR) {
            static_char_ = true;
            return;
        }
        int index = code & 0x1F;
        auto [it, fresh] = variable_codes_.emplace(index, code);
        if (!fresh && it->second != code)
            differ(section, offset, "variable " + std::to_string(index) + " is used as " + variable_class(it->second) +
                                        " and as " + variable_class(code) + "; a variable has one type");
    }

    void variable_bits(uint8_t operand, uint32_t mask) {
        if (operand == 48) {
            static_char_ = true;
            return;
        }
        if (operand < 16 || operand >= 48) return;
        int bits = 0;
        while (bits < 32 && (mask >> bits) != 0) ++bits;
        int& need = variable_bits_[operand - 16];
        need = std::max(need, bits);
    }

    // An operand code of an item or call that names a variable, when it does.
    void operand(uint8_t code, const char* section, uint32_t offset) {
        if (code >= 16 && is_variable_code(code) && !is_local(code)) variable_code(code, section, offset);
    }

    void variables() {
        for (const ItemString* r : st_.relations)
            for (const Item& item : r->items) {
                operand(item.bytes[1], "relational conditions", item.offset);
                if (item.type() == 4) operand(item.bytes[2], "relational conditions", item.offset);
            }
        for (const Chain& c : m_.chains)
            for (const Command& cmd : c.commands) {
                if (cmd.kind == Command::BLOCK)
                    for (const Item& item : cmd.block.items) {
                        operand(item.bytes[1], "command chains", item.offset);
                        if (item.type() >= 4) operand(item.bytes[2], "command chains", item.offset);
                        if (item.type() == 8) operand(item.bytes[3], "command chains", item.offset);
                    }
                if (cmd.operand_type == 0x40) operand(cmd.operand_value, "command chains", cmd.offset);
            }
        for (const PatternCondition* p : st_.patterns)
            for (const PatternRecord& r : p->records) variable_bits(r.operand, r.mask);
        for (const LocalExpression* l : st_.locals)
            for (const LocalRecord& r : l->records) variable_bits(r.operand, r.mask);

        int count = 0;
        for (const auto& [index, code] : variable_codes_) count = std::max(count, index + 1);
        for (const auto& [index, bits] : variable_bits_) count = std::max(count, index + 1);
        m_.variables.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            auto code = variable_codes_.find(i);
            auto bits = variable_bits_.find(i);
            uint8_t type = 0x20;
            if (code != variable_codes_.end()) {
                type = code->second & 0xE0;
                int width = (type & 0x60) == 0x20 ? 16 : (type & 0x60) == 0x40 ? 8 : 32;
                if (bits != variable_bits_.end() && bits->second > width)
                    differ("pattern conditions", d_.header.pattern_records,
                           "variable " + std::to_string(i) + " is a " + variable_class(code->second) +
                               " but a pattern tests " + std::to_string(bits->second) + " of its bits");
            } else if (bits != variable_bits_.end()) {
                type = bits->second <= 8 ? 0x40 : bits->second <= 16 ? 0x20 : 0x60;
            }
            m_.variables[i].code = static_cast<uint8_t>(type | i);
        }
        if (static_char_) {
            // The static char has no index of its own in the codes: it takes
            // the first place no other variable needs.
            size_t place = m_.variables.size();
            for (size_t i = 0; i < m_.variables.size(); ++i)
                if (!variable_codes_.count(static_cast<int>(i)) && !variable_bits_.count(static_cast<int>(i))) {
                    place = i;
                    break;
                }
            if (place == m_.variables.size()) m_.variables.emplace_back();
            m_.variables[place].code = STATIC_CHAR;
        }
        if (m_.variables.size() > 32)
            differ("command chains", d_.header.command_chains, "dscc keeps at most 32 global variables, the image needs " +
                                                       std::to_string(m_.variables.size()));
    }

    void declarations() {
        m_.lookup_names.resize(d_.lookup_tables.size());
        m_.index_names.resize(d_.index_tables.size());
        bool value = d_.value_table.has_value();
        for (const Chain& c : m_.chains)
            for (const Command& cmd : c.commands) value = value || cmd.kind == Command::VALUE_CALL;
        if (value) m_.value_name = "value";
    }

    // What chains may hold: calls of declared tables, operands that are
    // numbers, variables or $n, and operations that a block compiles.
    void check_chains() {
        auto value_ok = [](const Item& item, int base) {
            int64_t v = item_value(item);
            int expected = v >= 0 && v <= 255 ? base : v >= 256 && v <= 65535 ? base + 1 : base + 2;
            return expected == item.type();
        };
        for (const Chain& c : m_.chains)
            for (const Command& cmd : c.commands) {
                auto what = [&] { return command_text(d_, cmd) + " in the chain at " + hex4(c.offset); };
                if ((cmd.kind == Command::LOOKUP_CALL && static_cast<size_t>(cmd.table) >= m_.lookup_names.size()) ||
                    (cmd.kind == Command::INDEX_CALL && static_cast<size_t>(cmd.table) >= m_.index_names.size()))
                    differ("command chains", cmd.offset, what() + " calls a table that the image does not declare");
                if (cmd.operand_type == 0x40 && !is_variable_code(cmd.operand_value) && !is_local(cmd.operand_value))
                    differ("command chains", cmd.offset, what() + ": its operand is no variable");
                if (cmd.kind != Command::BLOCK) continue;
                for (const Item& item : cmd.block.items) {
                    const std::vector<uint8_t>& b = item.bytes;
                    auto code_ok = [](uint8_t code, bool source) {
                        return is_variable_code(code) || is_local(code) || (source && (code == TELL || code == TELLPART));
                    };
                    int type = item.type();
                    bool ok = code_ok(b[1], false);
                    if (type >= 1 && type <= 4)
                        ok = ok && item.op() == 0 && (type == 4 ? code_ok(b[2], true) : value_ok(item, 1));
                    else if (type >= 5 && type <= 8)
                        ok = ok && item.op() >= 1 && item.op() <= 9 && code_ok(b[2], true) &&
                             (type == 8 ? code_ok(b[3], true) : value_ok(item, 5));
                    else
                        ok = false;
                    if (!ok)
                        differ("command chains", item.offset,
                               "operation " + item_text(d_, item) + " in the chain at " + hex4(c.offset) +
                                   " is no operation a block compiles");
                }
            }
    }

    // --- table lines ----------------------------------------------------------

    int chain_number(uint32_t offset, const std::string& section, uint32_t at) {
        auto it = st_.chain_at.find(offset);
        if (it != st_.chain_at.end() && it->second > 0) return it->second;
        differ(section, at, "the line's chain at " + hex4(offset) + " is not where the chains lie end to end");
        return 0;
    }

    int number_at(const std::map<uint32_t, int>& at, uint32_t offset, const std::string& section, uint32_t line,
                  const char* what) {
        if (offset == 0) return 0;
        auto it = at.find(offset);
        if (it != at.end()) return it->second;
        differ(section, line, std::string("the line's ") + what + " at " + hex4(offset) +
                                  " is not where those of its kind lie end to end");
        return 0;
    }

    Ref line_ref(const TableLine& l, const std::string& section) {
        Ref r;
        r.offset = l.offset;
        r.chain = chain_number(l.chain->offset, section, l.offset);
        if (l.relation) r.relation = number_at(st_.relation_at, l.relation->offset, section, l.offset, "relational condition");
        if (l.pattern && l.pattern->offset != st_.empty_pattern)
            r.pattern = number_at(st_.pattern_at, l.pattern->offset, section, l.offset, "pattern condition");
        if (l.locals) r.locals = number_at(st_.local_at, l.locals->offset, section, l.offset, "local variables");
        return r;
    }

    Ref line_ref(const LineOffsets& l, const std::string& section) {
        Ref r;
        r.offset = l.offset;
        r.chain = chain_number(l.chain, section, l.offset);
        r.relation = number_at(st_.relation_at, l.relation, section, l.offset, "relational condition");
        if (l.pattern != st_.empty_pattern)
            r.pattern = number_at(st_.pattern_at, l.pattern, section, l.offset, "pattern condition");
        r.locals = number_at(st_.local_at, l.locals, section, l.offset, "local variables");
        return r;
    }

    static std::string table_section(TableSection::Kind kind, int table) {
        return kind == TableSection::LOOKUP  ? "lookup table " + std::to_string(table)
               : kind == TableSection::INDEX ? "index table " + std::to_string(table)
                                        : "value table";
    }

    // The lookup sections in the order of their bodies: a body that no
    // directory entry names belongs to a table defined again further on.
    std::vector<Sec> lookup_sections() {
        std::vector<Sec> out;
        std::map<uint32_t, int> named;
        for (const Table& t : d_.lookup_tables)
            if (t.body != 0) named[t.body] = t.number;
        if (ts_) {
            for (const LookupBody& b : ts_->lookup_bodies) {
                Sec s;
                s.kind = TableSection::LOOKUP;
                auto it = named.find(b.offset);
                s.again = it == named.end();
                s.table = s.again ? -1 : it->second;
                for (const LineOffsets& l : b.lines) s.lines.push_back(line_ref(l, "lookup tables"));
                out.push_back(std::move(s));
            }
            int table = -1;
            for (size_t i = out.size(); i-- > 0;) {
                if (!out[i].again) {
                    table = out[i].table;
                } else if (table < 0) {
                    differ("lookup tables", ts_->lookup_bodies[i].offset,
                           "the lookup table body at " + hex4(ts_->lookup_bodies[i].offset) +
                               " follows every body the directory names; dscc leaves an earlier body only when a "
                               "table is defined again");
                    out.erase(out.begin() + static_cast<long>(i));
                } else {
                    out[i].table = table;
                }
            }
        } else {
            std::vector<const Table*> tables;
            for (const Table& t : d_.lookup_tables)
                if (t.body != 0) tables.push_back(&t);
            std::sort(tables.begin(), tables.end(), [](const Table* a, const Table* b) { return a->body < b->body; });
            for (const Table* t : tables) {
                Sec s;
                s.table = t->number;
                for (const TableLine& l : t->lines) s.lines.push_back(line_ref(l, table_section(TableSection::LOOKUP, t->number)));
                out.push_back(std::move(s));
            }
        }
        return out;
    }

    void tables() {
        if (!finished(d_, Section::START)) return;
        // Referenced items of each store; the others were left behind by
        // conditions whose lines keep no trace, and are written back as such.
        Ref start;
        // A walk that found no chain at all reads the START line as a line
        // of conditions only, the one table line of its description.
        if (d_.start.chain_stored && (!ts_ || !ts_->chains.empty()))
            start.chain = chain_number(d_.start.chain.offset, "START", d_.header.command_chains);
        if (start.chain != 1 && start.chain != 0)
            differ("START", 18, "the START line's chain is not the first chain stored");
        bool start_group = d_.start.has_group;
        if (start_group && d_.start.pattern && d_.start.pattern->offset != st_.empty_pattern)
            start.pattern = number_at(st_.pattern_at, d_.start.pattern->offset, "START", 96, "pattern condition");

        std::vector<Sec> lookup = lookup_sections();
        std::vector<Sec> index;
        for (const Table& t : d_.index_tables) {
            if (t.body == 0) continue;
            Sec s;
            s.kind = TableSection::INDEX;
            s.table = t.number;
            for (const TableLine& l : t.lines) s.lines.push_back(line_ref(l, table_section(TableSection::INDEX, t.number)));
            index.push_back(std::move(s));
        }
        std::vector<Ref> values;
        if (d_.value_table)
            for (const TableLine& l : d_.value_table->lines) values.push_back(line_ref(l, "value table"));

        used_relations_.assign(st_.relations.size() + 2, false);
        used_patterns_.assign(st_.patterns.size() + 2, false);
        used_locals_.assign(st_.locals.size() + 2, false);
        auto use = [this](const Ref& r) {
            used_relations_[r.relation] = true;
            used_patterns_[r.pattern] = true;
            used_locals_[r.locals] = true;
        };
        // The START line's condition group compiles its comparisons too:
        // it takes the first relational condition when no line uses it, or
        // when it has no pattern and needs something to compare.
        for (const Sec& s : lookup)
            for (const Ref& r : s.lines) use(r);
        for (const Sec& s : index)
            for (const Ref& r : s.lines) use(r);
        for (const Ref& r : values) use(r);
        if (start_group && !st_.relations.empty() && labels_only(*st_.relations[0]) &&
            (!used_relations_[1] || start.pattern == 0))
            start.relation = 1;
        if (start_group && start.pattern == 0 && start.relation == 0)
            differ("START", 96, "the START line has a condition group without bit pattern or clock sequence, and "
                                "no relational condition is left for it to compare");
        use(start);
        bool lines_after_start = false;
        for (size_t i = lookup.size(); i-- > 0 && !lines_after_start;)
            if (!lookup[i].lines.empty()) {
                lookup[i].lines.back().last_host = true;
                lines_after_start = true;
            }
        if (!lines_after_start) start.last_host = true;

        // The plainest arrangement first: lookup tables as early as they can
        // go and what nothing uses left by lines of conditions only at the
        // end; then with the lookup tables last; then with the last line of
        // lookup kind storing it.
        const size_t before = diff_.size();
        struct Attempt {
            bool lookup_first, own_first;
        };
        std::vector<TableSection> first_sections;
        Line first_start;
        std::vector<Difference> first_diff;
        bool first = true;
        for (Attempt a : {Attempt{true, false}, Attempt{false, false}, Attempt{true, true}}) {
            m_.sections.clear();
            diff_.truncate(before);
            own_first_ = a.own_first;
            schedule(start, start_group, lookup, index, values, a.lookup_first);
            if (diff_.size() == before) return;
            if (first) {
                first_sections = std::move(m_.sections);
                first_start = m_.start;
                first_diff.assign(diff_.items().begin() + static_cast<long>(before), diff_.items().end());
                first = false;
            }
        }
        m_.sections = std::move(first_sections);
        m_.start = std::move(first_start);
        diff_.truncate(before);
        for (const Difference& d : first_diff) diff_.add(d.section, d.offset, d.text);
    }

    bool own_first_ = false;
    bool closing_ = false;  // whether the search may end index and value sections in lines of conditions only

    std::vector<bool> used_relations_, used_patterns_, used_locals_;

    bool labels_only(const ItemString& r) const {
        for (const Item& item : r.items)
            if (item.bytes[1] >= 16) return false;
        return true;
    }
    // Whether pattern condition `pattern` tests every operand whose bits
    // local variable expression `locals` reads.
    bool covers(int pattern, int locals) const {
        for (const LocalRecord& l : st_.locals[locals - 1]->records) {
            bool found = false;
            for (const PatternRecord& r : st_.patterns[pattern - 1]->records) found = found || r.operand == l.operand;
            if (!found) return false;
        }
        return true;
    }

    bool labels_and_sequences_only(const PatternCondition& p) const {
        for (const PatternRecord& r : p.records)
            if (r.operand >= 16 && !is_clock_sequence_operand(r.operand)) return false;
        return true;
    }

    // Tries a line at the state: the groups it needs, which store what
    // nothing else stores in its place, then its own. False when it would
    // store something out of its turn; with `force` it is taken anyway.
    bool try_line(const Ref& r, TableSection::Kind kind, bool named, State& s, Line* out, bool force = false) {
        std::vector<Group> extra;
        std::vector<std::string> left;
        const bool lookup = kind == TableSection::LOOKUP;
        if (lookup && (named || out_start_group_)) {
            // Relational and pattern conditions come only from lines of lookup
            // kind, whose order is fixed: what is stored in front of the
            // line's own comes from groups in front of its own, and what no
            // line uses is left behind by such groups too.
            // When the line's own one is followed by what no line uses, a
            // group in front stores the own one first, and the last group
            // shares it.
            const int relations = static_cast<int>(st_.relations.size());
            const int wanted_relation = r.relation >= s.relation ? r.relation : 0;
            bool own_first = own_first_ && r.last_host && wanted_relation && wanted_relation < relations &&
                             !used_relations_[wanted_relation + 1];
            auto relation_fits = [&](int k) { return named || labels_only(*st_.relations[k - 1]); };
            while (s.relation <= relations &&
                   (wanted_relation && s.relation <= wanted_relation
                        ? s.relation < wanted_relation || own_first
                        : !used_relations_[s.relation]) &&
                   relation_fits(s.relation)) {
                if (out) extra.push_back(relation_group(s.relation, !named));
                if (s.relation != wanted_relation) left.push_back("relational condition " + std::to_string(s.relation));
                ++s.relation;
            }
            const int patterns = static_cast<int>(st_.patterns.size());
            const int wanted_pattern = r.pattern >= s.pattern ? r.pattern : 0;
            own_first = own_first_ && r.last_host && wanted_pattern && wanted_pattern < patterns &&
                        !used_patterns_[wanted_pattern + 1];
            auto pattern_fits = [&](int k) { return named || labels_and_sequences_only(*st_.patterns[k - 1]); };
            while (s.pattern <= patterns &&
                   (wanted_pattern && s.pattern <= wanted_pattern ? s.pattern < wanted_pattern || own_first
                                                                  : !used_patterns_[s.pattern]) &&
                   pattern_fits(s.pattern)) {
                if (out) extra.push_back(pattern_group(s.pattern, 0, lookup, !named, ""));
                if (s.pattern != wanted_pattern) left.push_back("pattern condition " + std::to_string(s.pattern));
                ++s.pattern;
            }
            // In a lookup table local variables come with a bit pattern:
            // with one stored already, which the group then shares, or with
            // the next one, which it stores in its turn.
            while (named && s.locals <= static_cast<int>(st_.locals.size()) && !used_locals_[s.locals]) {
                int run = 0;
                if (s.pattern <= static_cast<int>(st_.patterns.size()) && covers(s.pattern, s.locals)) run = s.pattern;
                for (int k = s.pattern - 1; run == 0 && k >= 1; --k)
                    if (covers(k, s.locals)) run = k;
                if (run == 0) break;
                if (out) extra.push_back(pattern_group(run, s.locals, true, false, ""));
                left.push_back("local variable expression " + std::to_string(s.locals));
                if (run == s.pattern) ++s.pattern;
                ++s.locals;
            }
        }
        // A value line without a group takes over the entry of the line of
        // conditions only that ends the value section before, and with it
        // that line's local variables; a line with other ones clears it with
        // a group, which must compile nothing.
        const int held = kind == TableSection::VALUE ? s.held : 0;
        if (kind == TableSection::VALUE) s.held = 0;
        const bool taken_over = held != 0 && r.locals == held;
        if (!lookup && !taken_over) {
            while (s.locals <= static_cast<int>(st_.locals.size()) && !used_locals_[s.locals]) {
                if (out) extra.push_back(pattern_group(0, s.locals, false, false, ""));
                left.push_back("local variable expression " + std::to_string(s.locals));
                ++s.locals;
            }
        }
        if (held != 0 && !taken_over && left.empty() && r.locals == 0 && m_.format.sequences.empty()) return false;
        // Shared items are taken as they are; a new one must be the next.
        auto take = [force](int wanted, int& next, bool shared) {
            if (wanted == 0 || (shared && wanted < next)) return true;
            if (wanted != next && !force) return false;
            next = std::max(next, wanted + 1);
            return true;
        };
        if (!take(r.relation, s.relation, true) || !take(r.pattern, s.pattern, true) || !take(r.chain, s.chain, true) ||
            (!taken_over && !take(r.locals, s.locals, false)))
            return false;
        if (!out) return true;
        out->chain = r.chain;
        out->groups = std::move(extra);
        if (taken_over) {
            out->comment = "The line has no condition group: its entry keeps the local variables of the line of "
                           "conditions only that ends the value section before.";
            return true;
        }
        const std::string section = table_section(kind, current_table_);
        if (named || out_start_group_) {
            Group own = (r.pattern || r.locals || !lookup) ? pattern_group(r.pattern, r.locals, lookup, !named, section)
                                                           : Group{};
            if (r.relation) {
                Group rel = relation_group(r.relation, !named);
                own.conditions.insert(own.conditions.end(), rel.conditions.begin(), rel.conditions.end());
            }
            // A line of an index or value table whose groups only leave
            // conditions behind clears its entry with a group that compiles
            // nothing; so does the value line after one of conditions only,
            // whose entry it takes over (the value table has no header slot).
            if (own.conditions.empty() && (!out->groups.empty() || held != 0) && !m_.format.sequences.empty()) {
                Condition c;
                c.kind = Condition::SEQUENCE;
                own.conditions.push_back(c);
                if (out->groups.empty())
                    out->comment = "The group compiles nothing: it clears the entry, which still holds the line of "
                                   "conditions only that ends the value section before.";
            }
            if (!own.conditions.empty() || lookup) out->groups.push_back(std::move(own));
            if (lookup && named && out->groups.back().conditions.empty())
                differ(section, r.offset, "a lookup table line needs a condition, and this one compares nothing");
        }
        if (!left.empty()) {
            std::string list;
            for (size_t i = 0; i < left.size(); ++i)
                list += (i ? i + 1 == left.size() ? " and " : ", " : "") + left[i];
            out->comment = (left.size() == 1 ? "The first group stores " : "The groups before the last store ") + list +
                           ", which the image keeps in this place; the line's entry keeps its last group only.";
        }
        return true;
    }

    bool out_start_group_ = false;
    int current_table_ = 0;

    // Tries a section's lines from the first; the count that fit. With
    // `out` they are written there, all of them when `force`.
    size_t try_lines(const std::vector<Ref>& lines, TableSection::Kind kind, State& s, std::vector<Line>* out, bool force) {
        size_t done = 0;
        for (; done < lines.size(); ++done) {
            State trial = s;
            if (!try_line(lines[done], kind, true, trial, nullptr, force)) break;
            if (out) {
                Line l;
                try_line(lines[done], kind, true, s, &l, force);
                out->push_back(std::move(l));
            } else {
                s = trial;
            }
        }
        return done;
    }

    bool fits(const std::vector<Ref>& lines, TableSection::Kind kind, const State& s) {
        State trial = s;
        return try_lines(lines, kind, trial, nullptr, false) == lines.size();
    }

    void commit(const Sec& sec, State& s, const std::vector<Ref>& lines, const std::string& comment, bool force) {
        TableSection out;
        out.kind = sec.kind;
        out.table = sec.table;
        out.comment = comment;
        current_table_ = sec.table;
        try_lines(lines, sec.kind, s, &out.lines, force);
        m_.sections.push_back(std::move(out));
    }

    // Puts the sections in an order in which dscc stores every chain,
    // relational condition, pattern condition and local variable
    // expression in its place: lookup tables keep the order of their
    // bodies, index tables may go anywhere, and the value table may be
    // broken into several sections. Where no order does, the sections are
    // taken as they come and the first thing out of its place is told.
    // One step of an arrangement: the next lookup section, an index
    // section, or the next `count` lines of the value table.
    // A first definition of an index table that a later one replaces
    // gives back the chains that no line uses: dscc keeps the chains of
    // its lines but writes none of the lines.
    struct Choice {
        TableSection::Kind kind = TableSection::LOOKUP;
        size_t which = 0;
        size_t discarded = 0;  // chains of a first definition of index section `which`, from the next one on
        int closing = 0;       // lines of conditions only that end the section
    };

    // Where a search for an arrangement stands.
    struct Position {
        State s;
        size_t lookup = 0, value = 0;
        uint64_t index = 0;  // bit i: index section i is placed
        int last = -1;       // the kind placed last
        bool operator<(const Position& o) const {
            return std::tie(lookup, value, index, s.chain, s.relation, s.pattern, s.locals, s.held, last) <
                   std::tie(o.lookup, o.value, o.index, o.s.chain, o.s.relation, o.s.pattern, o.s.locals, o.s.held,
                            o.last);
        }
    };

    // A depth-first search for an arrangement, the preferred step first;
    // positions that led nowhere are not tried again, and the search gives
    // up after a number of steps.
    bool search(const Position& p, const std::vector<Sec>& lookup, const std::vector<Sec>& index,
                const std::vector<Ref>& values, bool lookup_first, std::vector<Choice>& path,
                std::set<Position>& dead, long& budget) {
        const uint64_t all = index.size() >= 64 ? ~uint64_t{0} : (uint64_t{1} << index.size()) - 1;
        if (p.lookup == lookup.size() && p.index == all && p.value == values.size()) {
            State rest = p.s;
            return trailing(rest, p.last, false);
        }
        if (dead.count(p) || --budget < 0) return false;
        auto go = [&](const Choice& c, const Position& next) {
            path.push_back(c);
            if (search(next, lookup, index, values, lookup_first, path, dead, budget)) return true;
            path.pop_back();
            return false;
        };
        // With `closing_`, an index or value section may also end in lines
        // of conditions only, for the local variable expressions that no
        // line uses next; tried first, as what the section leaves behind
        // is best given back where it is left. A value section may also
        // store the expression of the next value line, which takes it over.
        auto closed = [&](Choice c, Position next) {
            if (!closing_ || c.kind == TableSection::LOOKUP || c.discarded) return false;
            for (; next.s.locals <= static_cast<int>(st_.locals.size()) && !used_locals_[next.s.locals]; ++next.s.locals)
                ++c.closing;
            if (c.kind == TableSection::VALUE) next.s.held = c.closing > 0 ? next.s.locals - 1 : 0;
            if (c.closing > 0 && go(c, next)) return true;
            if (c.kind != TableSection::VALUE || next.value == values.size() ||
                values[next.value].locals != next.s.locals)
                return false;
            ++c.closing;
            next.s.held = next.s.locals++;
            return go(c, next);
        };
        auto step = [&](Choice c, const std::vector<Ref>& lines, size_t count) {
            Position next = p;
            if (try_lines(lines, c.kind, next.s, nullptr, false) < count) return false;
            if (c.kind == TableSection::LOOKUP) ++next.lookup;
            if (c.kind == TableSection::INDEX && !c.discarded) next.index |= uint64_t{1} << c.which;
            if (c.kind == TableSection::VALUE) next.value += count;
            next.last = c.kind;
            if (closed(c, next)) return true;
            // A value section without lines of its own is one of conditions only.
            return (count > 0 || c.kind != TableSection::VALUE) && go(c, next);
        };
        auto lookups = [&] {
            return p.lookup < lookup.size() &&
                   step({TableSection::LOOKUP, p.lookup}, lookup[p.lookup].lines, lookup[p.lookup].lines.size());
        };
        auto indexes = [&] {
            for (size_t i = 0; i < index.size(); ++i)
                if (!(p.index & (uint64_t{1} << i)) && step({TableSection::INDEX, i}, index[i].lines, index[i].lines.size()))
                    return true;
            return false;
        };
        auto value_lines = [&] {
            std::vector<Ref> rest(values.begin() + static_cast<long>(p.value), values.end());
            State trial = p.s;
            for (size_t n = try_lines(rest, TableSection::VALUE, trial, nullptr, false); n > 0; --n) {
                std::vector<Ref> part(rest.begin(), rest.begin() + static_cast<long>(n));
                if (step({TableSection::VALUE, n}, part, n)) return true;
            }
            return false;
        };
        // A value section of conditions only, in the value table declared
        // for it if need be: the last resort.
        auto value_closing = [&] { return closing_ && step({TableSection::VALUE, 0}, {}, 0); };
        // A chain that no section stores in its turn may come from a line of
        // a first definition of an index table still to come.
        auto discarded = [&] {
            if (p.s.chain > static_cast<int>(m_.chains.size())) return false;
            for (size_t i = 0; i < index.size(); ++i) {
                if (p.index & (uint64_t{1} << i)) continue;
                Ref line;
                line.chain = p.s.chain;
                return step({TableSection::INDEX, i, 1}, {line}, 1);
            }
            return false;
        };
        bool found = lookup_first ? lookups() || indexes() || value_lines() || discarded() || value_closing()
                                  : indexes() || value_lines() || lookups() || discarded() || value_closing();
        if (!found) dead.insert(p);
        return found;
    }

    // Puts the sections in an order in which dscc stores every chain,
    // relational condition, pattern condition and local variable
    // expression in its place: lookup tables keep the order of their
    // bodies, index tables may go anywhere, and the value table may be
    // broken into several sections. Where no order does, the sections are
    // taken as they come and the first thing out of its place is told.
    void schedule(const Ref& start, bool start_group, const std::vector<Sec>& lookup, const std::vector<Sec>& index,
                  const std::vector<Ref>& values, bool lookup_first) {
        State s;
        out_start_group_ = start_group;
        current_table_ = 0;
        Line start_line;
        if (!try_line(start, TableSection::LOOKUP, false, s, &start_line)) {
            differ("START", 18, "the START line does not use the first chain, condition and pattern stored");
            try_line(start, TableSection::LOOKUP, false, s, &start_line, true);
        }
        m_.start = std::move(start_line);
        if (start.chain == 0 && ts_ && ts_->chains.empty())
            m_.start.comment = m_.start.groups.empty()
                                   ? "The START table is empty, and no line below has a chain: dscc keeps none."
                                   : "A line of conditions only ends the description: dscc compiles its conditions "
                                     "and keeps no chain.";
        out_start_group_ = false;

        // Lines of conditions only are tried where no arrangement without
        // them will do.
        std::vector<Choice> path;
        Position from;
        from.s = s;
        bool found = false;
        for (bool closing : {false, true}) {
            if (found || index.size() > 64) break;
            closing_ = closing;
            std::set<Position> dead;
            long budget = 20000;
            found = search(from, lookup, index, values, lookup_first, path, dead, budget);
        }
        if (!found) {
            blocked(stuck(from, lookup, index, values));
            // As they come: the lookup tables, the index tables, the value table.
            path.clear();
            for (size_t i = 0; i < lookup.size(); ++i) path.push_back({TableSection::LOOKUP, i});
            for (size_t i = 0; i < index.size(); ++i) path.push_back({TableSection::INDEX, i});
            if (!values.empty()) path.push_back({TableSection::VALUE, values.size()});
        }
        size_t next_value = 0;
        bool discarding = false, value_opened = false;
        for (const Choice& c : path) {
            if (c.kind == TableSection::LOOKUP) {
                const Sec& sec = lookup[c.which];
                commit(sec, s, sec.lines,
                       sec.again ? "This table is defined again below: the image keeps this first body too, "
                                   "which no directory entry names."
                                 : "",
                       !found);
            } else if (c.kind == TableSection::INDEX && c.discarded) {
                // Lines of one first definition one after the other go into one section.
                Ref line;
                line.chain = s.chain;
                if (discarding && m_.sections.back().table == index[c.which].table) {
                    try_lines({line}, TableSection::INDEX, s, &m_.sections.back().lines, false);
                } else {
                    commit(index[c.which], s, {line},
                           "This table is defined again below: dscc keeps the chains of this first definition, "
                           "though it writes none of its lines.",
                           false);
                }
            } else if (c.kind == TableSection::INDEX) {
                commit(index[c.which], s, index[c.which].lines, "", !found);
            } else {
                std::vector<Ref> part(values.begin() + static_cast<long>(next_value),
                                      values.begin() + static_cast<long>(next_value + c.which));
                Sec sec;
                sec.kind = TableSection::VALUE;
                commit(sec, s, part,
                       value_opened ? "The value table goes on here: its lines below use chains or conditions "
                                      "stored after those of the tables above."
                                    : "",
                       !found);
                next_value += c.which;
                value_opened = true;
                if (m_.value_name.empty()) m_.value_name = "value";
            }
            discarding = c.kind == TableSection::INDEX && c.discarded;
            if (c.closing > 0) close_section(s, c.closing);
        }
        if (found) trailing(s, m_.sections.empty() ? -1 : m_.sections.back().kind, true);
    }

    // Lines of conditions only at the end of the last section written, each
    // storing the next local variable expression: dscc compiles them and
    // drops them when the next section begins (a value table's with
    // warning 7, a missing chain).
    void close_section(State& s, int count) {
        TableSection& last = m_.sections.back();
        const std::string what = "local variable expression " + std::to_string(s.locals);
        const std::string warned = last.kind == TableSection::VALUE ? " (warning 7)" : "";
        for (int i = 0; i < count; ++i, ++s.locals) {
            Line l;
            l.groups.push_back(pattern_group(0, s.locals, false, false, ""));
            if (i == 0)
                l.comment = count == 1 ? "A line of conditions only ends this section: dscc compiles its conditions (" +
                                             what + ") and drops the line as the next section begins" + warned + "."
                                       : "Lines of conditions only end this section: dscc compiles their conditions (" +
                                             what + " and what follows) and drops the lines as the next section "
                                             "begins" + warned + ".";
            last.lines.push_back(std::move(l));
        }
        if (last.kind == TableSection::VALUE) s.held = s.locals - 1;
    }

    // Where taking the first section that fits, again and again, gets stuck.
    State stuck(Position p, const std::vector<Sec>& lookup, const std::vector<Sec>& index,
                const std::vector<Ref>& values) {
        for (bool moved = true; moved;) {
            moved = false;
            State trial = p.s;
            if (p.lookup < lookup.size() &&
                try_lines(lookup[p.lookup].lines, TableSection::LOOKUP, trial, nullptr, false) ==
                    lookup[p.lookup].lines.size()) {
                p.s = trial;
                ++p.lookup;
                moved = true;
                continue;
            }
            for (size_t i = 0; i < index.size() && i < 64 && !moved; ++i) {
                trial = p.s;
                if (!(p.index & (uint64_t{1} << i)) &&
                    try_lines(index[i].lines, TableSection::INDEX, trial, nullptr, false) == index[i].lines.size()) {
                    p.s = trial;
                    p.index |= uint64_t{1} << i;
                    moved = true;
                }
            }
            if (moved || p.value == values.size()) continue;
            std::vector<Ref> rest(values.begin() + static_cast<long>(p.value), values.end());
            trial = p.s;
            size_t n = try_lines(rest, TableSection::VALUE, trial, nullptr, false);
            if (n > 0) {
                p.s = trial;
                p.value += n;
                moved = true;
            }
        }
        return p.s;
    }

    // Says what is stored out of the order any arrangement of the tables
    // gives, at the first thing that is.
    void blocked(const State& s) {
        if (s.chain <= static_cast<int>(m_.chains.size()))
            differ("command chains", m_.chains[s.chain - 1].offset,
                   "no order of the tables stores command chain " + std::to_string(s.chain) + " at " +
                       hex4(m_.chains[s.chain - 1].offset) +
                       " in its place: dscc stores a chain when the first line that has it is compiled");
        else if (s.relation <= static_cast<int>(st_.relations.size()))
            differ("relational conditions", st_.relations[s.relation - 1]->offset,
                   "no order of the tables stores relational condition " + std::to_string(s.relation) + " in its place");
        else if (s.pattern <= static_cast<int>(st_.patterns.size()))
            differ("pattern conditions", st_.patterns[s.pattern - 1]->offset,
                   "no order of the tables stores pattern condition " + std::to_string(s.pattern) + " in its place");
        else if (s.locals <= static_cast<int>(st_.locals.size()))
            differ("local variables", st_.locals[s.locals - 1]->offset,
                   "no order of the tables stores local variable expression " + std::to_string(s.locals) +
                       " in its place: dscc stores one for every line that defines local variables");
        else
            differ("lookup tables", d_.header.lookup_directory,
                   "the table lines use what is stored in an order no arrangement of the tables gives");
    }

    // What is left behind after the last line is given back by lines of
    // conditions only at the end, which dscc compiles and drops: in a lookup
    // table for relational and pattern conditions and local variables (those
    // with a bit pattern), in an index or value table for local variables.
    // `last` is the kind of the last section (-1: none). Without `write` it
    // only tells whether they can be, and the search asks it of its ends;
    // with it the lines are written and what cannot be is told.
    bool trailing(State& s, int last, bool write) {
        const int relations = static_cast<int>(st_.relations.size());
        const int patterns = static_cast<int>(st_.patterns.size());
        const int locals = static_cast<int>(st_.locals.size());
        if (s.chain <= static_cast<int>(m_.chains.size())) {
            if (write)
                differ("command chains", m_.chains[s.chain - 1].offset,
                       "command chain " + std::to_string(s.chain) + " at " + hex4(m_.chains[s.chain - 1].offset) +
                           " is stored but no line uses it");
            return false;
        }
        bool need_lookup = s.relation <= relations || s.pattern <= patterns;
        if (!need_lookup && s.locals > locals) return true;
        if (last < 0 && !need_lookup) {
            last = TableSection::VALUE;
            if (write) {
                m_.sections.emplace_back();
                m_.sections.back().kind = TableSection::VALUE;
                if (m_.value_name.empty()) m_.value_name = "value";
            }
        }
        bool lookup_last = last == TableSection::LOOKUP;
        if (last < 0 || (need_lookup && !lookup_last)) {
            if (!write) return false;
            uint32_t at = s.relation <= relations ? st_.relations[s.relation - 1]->offset
                          : s.pattern <= patterns ? st_.patterns[s.pattern - 1]->offset
                                                  : st_.locals[s.locals - 1]->offset;
            differ(s.relation <= relations ? "relational conditions"
                   : s.pattern <= patterns ? "pattern conditions"
                                           : "local variables",
                   at,
                   "conditions are stored behind the last that a line uses, where no line of this description can "
                   "leave them");
            return false;
        }
        if (write) current_table_ = m_.sections.back().table;
        bool first = true, lookup_lines = false;
        auto add = [&](Group g, const std::string& what) {
            lookup_lines = lookup_lines || lookup_last;
            if (!write) return;
            Line l;
            l.groups.push_back(std::move(g));
            if (first)
                l.comment = "Lines of conditions only end the description: dscc compiles their conditions (" + what +
                            " and what follows) and drops the lines.";
            first = false;
            m_.sections.back().lines.push_back(std::move(l));
        };
        for (; lookup_last && s.relation <= relations; ++s.relation)
            add(write ? relation_group(s.relation, false) : Group{}, "relational condition " + std::to_string(s.relation));
        while (s.pattern <= patterns || (lookup_last && s.locals <= locals)) {
            if (lookup_last && s.locals <= locals) {
                int run = 0;
                if (s.pattern <= patterns && covers(s.pattern, s.locals)) run = s.pattern;
                for (int k = s.pattern - 1; run == 0 && k >= 1; --k)
                    if (covers(k, s.locals)) run = k;
                if (run != 0) {
                    add(write ? pattern_group(run, s.locals, true, false, "") : Group{},
                        "local variable expression " + std::to_string(s.locals));
                    if (run == s.pattern) ++s.pattern;
                    ++s.locals;
                    continue;
                }
            }
            if (s.pattern > patterns) break;
            add(write ? pattern_group(s.pattern, 0, true, false, "") : Group{},
                "pattern condition " + std::to_string(s.pattern));
            ++s.pattern;
        }
        if (s.locals > locals) return true;
        // Local variables without a bit pattern to go with end a value table
        // section, which stores no line for them: the value table may be
        // opened once more, and declared for it. Not behind a lookup line of
        // conditions only, though: a section after one is a missing chain.
        if (lookup_last && lookup_lines && !write) return false;
        if (lookup_last && write) {
            TableSection values;
            values.kind = TableSection::VALUE;
            m_.sections.push_back(std::move(values));
            if (m_.value_name.empty()) m_.value_name = "value";
            first = true;
        }
        lookup_last = false;
        for (; s.locals <= locals; ++s.locals)
            add(write ? pattern_group(0, s.locals, false, false, "") : Group{},
                "local variable expression " + std::to_string(s.locals));
        return true;
    }

    // --- condition groups -----------------------------------------------------

    std::string operand_name(uint8_t op) const { return operand_number_text(d_, op); }

    // Whether a pattern operand can be written in the table being recovered.
    bool check_operand(uint8_t op, bool start, const std::string& section, uint32_t offset) {
        if (op < 16) {
            if (op >= m_.format.labels.size() || !m_.format.labels[op].required) {
                differ(section, offset, "a condition on label " + std::to_string(op) +
                                            ", which is not a required label, is no condition a table line may have");
                return false;
            }
            return true;
        }
        if (start) {
            differ(section, offset, "the START line's conditions name clock sequences and labels only, not " +
                                        operand_name(op));
            return false;
        }
        if (op == 48) return true;
        if (op < 48) return static_cast<size_t>(op - 16) < m_.variables.size();
        differ(section, offset, "operand " + std::to_string(op) + " of a pattern is no label or variable");
        return false;
    }

    // The group of a line: its pattern condition's bit patterns with the
    // brackets of its local variables, and its clock sequences.
    Group pattern_group(int pattern, int locals, bool lookup, bool start, const std::string& section) {
        Group g;
        const std::string where = section.empty() ? "pattern conditions" : section;
        std::vector<Condition> sequences;
        std::map<uint8_t, Pattern> rows;
        int previous = -1;
        if (pattern > 0) {
            const PatternCondition& p = *st_.patterns[pattern - 1];
            for (const PatternRecord& r : p.records) {
                int order = is_clock_sequence_operand(r.operand) ? 100 + r.operand : r.operand;
                if (order <= previous)
                    differ(where, r.offset, "pattern records are stored by operand, labels first and clock sequences "
                                            "last; " + pattern_record_text(d_, r) + " is out of that order");
                previous = order;
                if (r.zero != 0)
                    differ("pattern conditions", r.offset,
                           "pattern record " + std::to_string(r.slot) + " begins with " + std::to_string(r.zero) +
                               ", where dscc writes 0");
                if (is_clock_sequence_operand(r.operand)) {
                    int k = r.operand - 0x41;
                    if (k >= static_cast<int>(m_.format.sequences.size()) || r.mask != 0 || r.value != 0) {
                        differ(where, r.offset, "pattern record " + pattern_record_text(d_, r) + " names no clock sequence");
                        continue;
                    }
                    Condition c;
                    c.kind = Condition::SEQUENCE;
                    c.sequence = k;
                    sequences.push_back(c);
                    continue;
                }
                if (!check_operand(r.operand, start, where, r.offset)) continue;
                int w = operand_width(m_, r.operand);
                uint32_t wm = w >= 32 ? 0xFFFFFFFFu : (1u << w) - 1;
                if ((r.mask & ~wm) != 0 || (r.value & ~r.mask) != 0)
                    differ(where, r.offset, "pattern record " + pattern_record_text(d_, r) + " tests bits beyond " +
                                                std::to_string(w) + ", the width of " + operand_name(r.operand));
                Pattern pt;
                pt.operand = r.operand;
                for (int b = w - 1; b >= 0; --b)
                    pt.bits.push_back(((r.mask >> b) & 1) == 0 ? Bit::DOT : ((r.value >> b) & 1) ? Bit::ONE : Bit::ZERO);
                rows[r.operand] = std::move(pt);
            }
        }
        // Local variables: each a run of bits of a pattern, brackets left to
        // right; $1, $2 ... count them in the order written.
        std::vector<uint8_t> order;
        if (locals > 0) {
            const LocalExpression& e = *st_.locals[locals - 1];
            for (const LocalRecord& r : e.records) {
                if (r.zero != 0)
                    differ("local variables", r.offset,
                           "local variable record " + std::to_string(r.slot) + " has " + std::to_string(r.zero) +
                               " as its second byte, where dscc writes 0");
                if (!check_operand(r.operand, false, where, r.offset)) continue;
                int w = operand_width(m_, r.operand);
                auto row = rows.find(r.operand);
                if (row == rows.end()) {
                    if (lookup)
                        differ(where, r.offset, "local variable " + local_record_text(d_, r) +
                                                    " reads an operand that the line's pattern condition does not test");
                    Pattern pt;
                    pt.operand = r.operand;
                    pt.bits.assign(static_cast<size_t>(w), Bit::DOT);
                    row = rows.emplace(r.operand, std::move(pt)).first;
                }
                Pattern& pt = row->second;
                if (!order.empty() && order.back() != r.operand &&
                    std::find(order.begin(), order.end(), r.operand) != order.end())
                    differ(where, r.offset, "local variable " + local_record_text(d_, r) +
                                                " comes after one of another operand; the bits of an operand are "
                                                "bracketed in one pattern, left to right");
                if (order.empty() || order.back() != r.operand) order.push_back(r.operand);
                int first, last;
                int previous_end = pt.locals.empty() ? 0 : pt.locals.back().second + 1;
                if (r.mask == 0) {
                    first = previous_end;
                    last = first - 1;
                } else {
                    int high = 31, low = 0;
                    while (((r.mask >> high) & 1) == 0) --high;
                    while (((r.mask >> low) & 1) == 0) ++low;
                    uint32_t run = (high == 31 ? 0xFFFFFFFFu : (1u << (high + 1)) - 1) ^ ((1u << low) - 1);
                    if (run != r.mask || high >= w)
                        differ(where, r.offset, "local variable " + local_record_text(d_, r) +
                                                    " is no run of bits of its operand");
                    first = w - 1 - std::min(high, w - 1);
                    last = w - 1 - low;
                    if (first < previous_end)
                        differ(where, r.offset, "local variable " + local_record_text(d_, r) +
                                                    " does not lie to the right of the one before it");
                }
                pt.locals.emplace_back(first, last);
            }
        }
        g.conditions = std::move(sequences);
        for (uint8_t op : order) {
            Condition c;
            c.kind = Condition::PATTERN;
            c.pattern = std::move(rows[op]);
            g.conditions.push_back(std::move(c));
            rows.erase(op);
        }
        for (auto& [op, pt] : rows) {
            Condition c;
            c.kind = Condition::PATTERN;
            c.pattern = std::move(pt);
            g.conditions.push_back(std::move(c));
        }
        // Clock sequences are written first, but bit patterns with local
        // variables stay in the order of those.
        return g;
    }

    Group relation_group(int relation, bool start) {
        Group g;
        const ItemString& r = *st_.relations[relation - 1];
        for (const Item& item : r.items) {
            if (!relation_item_ok(item, start)) continue;
            Condition c;
            c.kind = Condition::RELATION;
            c.item = item.bytes;
            g.conditions.push_back(std::move(c));
        }
        return g;
    }

    bool relation_item_ok(const Item& item, bool start) {
        auto what = [&] { return "relational condition item " + item_text(d_, item); };
        int type = item.type(), op = item.op();
        if (type < 1 || type > 4 || op < 10) {
            differ("relational conditions", item.offset, what() + " is no comparison");
            return false;
        }
        uint8_t left = item.bytes[1];
        bool ok_left = left < 16 ? left < m_.format.labels.size() && m_.format.labels[left].required
                                 : !start && (left == TELL || left == TELLPART || (is_variable_code(left) && !is_local(left)));
        if (!ok_left) {
            differ("relational conditions", item.offset, what() + " compares something no condition of its table names");
            return false;
        }
        if (type == 4) {
            uint8_t right = item.bytes[2];
            if (!is_variable_code(right) || is_local(right)) {
                differ("relational conditions", item.offset, what() + " compares with something that is no variable");
                return false;
            }
            return true;
        }
        int64_t v = item_value(item);
        int expected = v >= 0 && v <= 255 ? 1 : v >= 256 && v <= 65535 ? 2 : 3;
        if (expected != type)
            differ("relational conditions", item.offset, what() + " stores its value in " + std::to_string(ITEM_LENGTH[type] - 2) +
                                                             " bytes; dscc stores it in " +
                                                             std::to_string(ITEM_LENGTH[expected] - 2));
        return true;
    }

    // --- names ----------------------------------------------------------------

    void name_entries() {
        // Made up first, so that what the image keeps never takes their place.
        for (size_t i = 0; i < m_.lookup_names.size(); ++i) m_.lookup_names[i] = names_.invent("lookup_" + std::to_string(i));
        for (size_t i = 0; i < m_.index_names.size(); ++i) m_.index_names[i] = names_.invent("index_" + std::to_string(i));
        if (!m_.value_name.empty()) m_.value_name = names_.invent("value");
        for (size_t i = 0; i < m_.format.sequences.size(); ++i)
            m_.format.sequences[i].id = names_.invent("seq_" + std::to_string(i + 1));
        for (size_t i = 0; i < m_.variables.size(); ++i) {
            Variable& v = m_.variables[i];
            bool used = v.code == STATIC_CHAR || variable_codes_.count(static_cast<int>(i)) ||
                        variable_bits_.count(static_cast<int>(i));
            std::string base = v.code == STATIC_CHAR ? "static_char"
                               : used                ? variable_class(v.code) + "_" + std::to_string(i)
                                                     : "unused_" + std::to_string(i);
            v.name = names_.invent(base);
        }
        // Labels and clocks by their names where those are identifiers.
        for (LabelDef& l : m_.format.labels) l.id = names_.take(l.name) ? l.name : "";
        for (ClockDef& c : m_.format.clocks) c.id = names_.take(c.name) ? c.name : "";
        for (size_t i = 0; i < m_.format.labels.size(); ++i)
            if (m_.format.labels[i].id.empty()) m_.format.labels[i].id = names_.invent("label_" + std::to_string(i));
        for (size_t i = 0; i < m_.format.clocks.size(); ++i)
            if (m_.format.clocks[i].id.empty()) m_.format.clocks[i].id = names_.invent("clock_" + std::to_string(i));
    }
};

}  // namespace

Recovered recover(const std::vector<uint8_t>& file, const Dump& d, const TableSpace* ts) {
    return Recovery(file, d, ts).run();
}

}  // namespace disdump::source
