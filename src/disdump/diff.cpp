/*
 * Compares two decoded dumps and tells their differences as diff-like text: "@@" for a place, "-"
 * for the first dump's fields and "+" for the second's. Each dump is first turned into text
 * fields, so two things count as equal when their fields read the same. Differ runs twice over the
 * second dump, once with its own names for printing and once with the first dump's names for
 * comparing. Table lines go through align_lines, which walks the counts of SuffixRuns to find a
 * longest common run. run_diff reads and decodes both files, prints the result and gives the exit
 * code.
 */
#include "disdump/diff.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <unordered_map>

#include "disdump/cli.h"
#include "disdump/render.h"

namespace disdump {

namespace {

// One thing of an image as lines of its fields, named by its place.
struct Record {
    // The key by which records of two dumps are paired, so it has to be built the same way for
    // both.
    std::string place;
    std::vector<std::string> fields;
};

// An empty list gives "{}"; the values 3 and 7 give "{3, 7}".
std::string list_text(const std::vector<int>& values) {
    std::string s = "{";
    for (size_t i = 0; i < values.size(); ++i) s += (i ? ", " : "") + std::to_string(values[i]);
    return s + "}";
}

// The sign is written apart because the division drops it for small levels: -5 gives v = 5 and so
// "-0.5 V", where -5 / 10 alone would print as 0. Holding v as an int also lets the lowest int16_t
// be negated without overflow.
std::string level_text(int16_t tenths) {
    int v = tenths < 0 ? -tenths : tenths;
    return (tenths < 0 ? "-" : "") + std::to_string(v / 10) + "." + std::to_string(v % 10) + " V";
}

// `digits` is the least width, filled up with zeros: flags 5 with 2 digits gives "0x05". A larger
// value is printed in full, not cut.
std::string flags_hex(unsigned flags, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, flags);
    return buf;
}

// Turns all but the table lines into records. compare_fields matches fields by position, so a
// field keeps its place in the list even when its value is "none". A field that starts with "name
// " is compared with the second dump's own name; for any other field the names are evened out
// first. A new field must not start that way unless it is meant to be treated so.
std::vector<Record> format_records(const Dump& d) {
    std::vector<Record> r;
    const Header& h = d.header;
    r.push_back({"file",
                 {"logo text " + quoted(d.file.logo_text),
                  "flag bytes " + std::to_string(d.file.flags[0]) + " " + std::to_string(d.file.flags[1]),
                  "image of " + count_text(d.image_size, "byte") + ", " + std::to_string(d.table_space_percent) +
                      "% of the table space"}});
    r.push_back({"header",
                 {"pods in use " + std::to_string(h.pods_in_use), "label rows in use " + std::to_string(h.label_rows_in_use),
                  "first tab " + std::to_string(h.first_tab), "tab step " + std::to_string(h.tab_step),
                  "head width " + std::to_string(h.head_width), "head text " + quoted(h.head_text),
                  d.start.has_group ? "START line with a condition group" : "START line without condition group"}});
    const Settings& s = d.settings;
    // A block size code of 0 means 32; other codes count in steps of 16, so code 3 gives 48.
    r.push_back({"settings",
                 {"block size " + std::to_string(s.block_size_code == 0 ? 32 : 16 * s.block_size_code),
                  "threshold count " + std::to_string(s.threshold_count), "clock count " + std::to_string(s.clock_count),
                  "qualifier count " + std::to_string(s.qualifier_count), "label count " + std::to_string(s.label_count)}});
    for (size_t i = 0; i < d.thresholds.size(); ++i)
        r.push_back({"threshold " + std::to_string(i),
                     {std::string(threshold_type_name(d.thresholds[i].type)) + ", " + level_text(d.thresholds[i].level)}});
    for (const Clock& c : d.clocks) {
        // At most four entries are read, however large the stored count is.
        std::vector<int> qualifiers(c.qualifiers, c.qualifiers + std::min<int>(c.qualifier_count, 4));
        r.push_back({"clock " + std::to_string(c.slot),
                     {"name " + quoted(c.name), "channel " + (c.channel == 96 ? std::string("none") : std::to_string(c.channel)),
                      std::string("edge ") + edge_name(c.edge), "qualifiers " + list_text(qualifiers),
                      "merge clock " + (c.merge_clock == 0xFFFF ? std::string("none") : clock_name(d, c.merge_clock)),
                      "flags " + flags_hex(c.flags, 2) + ": " + clock_flags_text(d, c.flags)}});
    }
    for (const Qualifier& q : d.qualifiers) {
        // Flags of 0 are told as empty before bit 2 is looked at; otherwise that bit alone decides
        // between yes and no.
        Record rec{"qualifier " + std::to_string(q.slot),
                   {"flags " + flags_hex(q.flags, 2) + (q.flags == 0 ? " (empty)" : (q.flags & 2) ? " (required yes)" : " (required no)")}};
        for (const QualifierChannel& c : q.channels)
            rec.fields.push_back("channel " + std::to_string(c.channel) + ", delay " + std::to_string(c.delay) + ", " +
                                 level_name(c.level));
        r.push_back(std::move(rec));
    }
    for (const Label& l : d.labels) {
        std::vector<int> channels(l.channels.begin(), l.channels.end()), delays(l.delays.begin(), l.delays.end());
        // An answer without a value is told like a plain no, as "not the parts label".
        std::optional<bool> parts = is_parts_label(d, l);
        r.push_back({"label " + std::to_string(l.slot),
                     {"name " + quoted(l.name), "flags " + flags_hex(l.flags, 4) + ": " + label_flags_text(d, l.flags),
                      "channels " + list_text(channels), "delays " + list_text(delays),
                      std::string("print radix ") + print_radix_name(l.print_radix),
                      (parts && *parts) ? "the parts label" : "not the parts label"}});
    }
    for (const SymbolTable& t : d.symbol_tables) {
        // The place comes from label_text, which is given the dump; this is why records pairs by
        // the places of the renamed copy.
        Record rec{"symbols of " + label_text(d, t.slot),
                   {std::string("symbol radix ") + symbol_radix_name(t.radix) + ", view size " +
                    (t.view_size == 0 ? std::string("MAX") : t.view_size == 128 ? std::string("UNIQ") : std::to_string(t.view_size))}};
        // A symbol's pattern is as wide as its label has channels. The label is found by using the
        // slot as an index into d.labels; a slot past the end, or a label without channels, falls
        // back to 32 bits.
        int width = static_cast<size_t>(t.slot) < d.labels.size() ? static_cast<int>(d.labels[t.slot].channels.size()) : 32;
        if (width == 0) width = 32;
        for (const Symbol& s : t.symbols) {
            std::string v = bit_pattern(s.mask, s.value, width);
            // An empty result of bit_pattern means there is no pattern to show, so value and mask
            // are written as numbers. The second value below falls back the same way, on its own.
            if (v.empty()) v = "value " + number_text(s.value) + " mask " + number_text(s.mask);
            if (s.has_second) {
                std::string w = bit_pattern(s.second_mask, s.second_value, width);
                v += ", " + (w.empty() ? "value " + number_text(s.second_value) + " mask " + number_text(s.second_mask) : w);
            }
            rec.fields.push_back("symbol " + quoted(s.name) + " " + v);
        }
        r.push_back(std::move(rec));
    }
    const PartsBlock& p = d.parts;
    r.push_back({"parts block",
                 {"parts " + std::to_string(p.part_count), "byte order " + std::to_string(p.byte_order),
                  "parts channels " + std::to_string(p.parts_channels),
                  "parts label " + (p.parts_label == 0xFF ? std::string("none") : std::to_string(p.parts_label)),
                  "symbolic display " + std::to_string(p.symbolic_display)}});
    std::vector<int> tabs(d.tabs.positions.begin(), d.tabs.positions.end());
    r.push_back({"tab positions", {"positions " + list_text(tabs)}});
    for (const ClockSequence& s : d.clock_sequences) r.push_back({"clock sequence " + std::to_string(s.number), {sequence_text(d, s.number)}});
    Record start{"START", {}};
    start.fields.push_back(d.start.pattern ? "pattern " + pattern_text(d, *d.start.pattern)
                                           : "no condition group");
    start.fields.push_back(d.start.chain_stored ? "chain " + chain_text(d, d.start.chain) : "no chain stored");
    r.push_back(std::move(start));
    return r;
}

// The fields of one table line, used both for printing and as its key for alignment. Relation,
// pattern and locals are left out when absent, so the position does not tell what a field is; its
// first word does. The chain is read without a check, so each line passed in must have one.
std::vector<std::string> line_fields(const Dump& d, const TableLine& l) {
    std::vector<std::string> f;
    if (l.relation) f.push_back("relation " + items_text(d, *l.relation, ", "));
    if (l.pattern) f.push_back("pattern " + pattern_text(d, *l.pattern));
    if (l.locals) f.push_back("locals " + locals_text(d, *l.locals));
    f.push_back("chain " + chain_text(d, *l.chain));
    return f;
}

// Ending every field with a line break keeps the borders between fields in the key: "a" and "b"
// give a different key from a single "ab".
std::string joined(const std::vector<std::string>& fields) {
    std::string s;
    for (const std::string& f : fields) s += f + "\n";
    return s;
}

// The second dump with the first one's names of labels and clocks. What
// differs from the first only in such a name is the same thing renamed,
// told once where the name itself changed.
Dump with_names_of(const Dump& b, const Dump& a) {
    // Names are carried over by position, and only as far as both dumps have entries. Labels and
    // clocks that the second dump has beyond the first keep their own names.
    Dump c = b;
    for (size_t i = 0; i < c.labels.size() && i < a.labels.size(); ++i) c.labels[i].name = a.labels[i].name;
    for (size_t i = 0; i < c.clocks.size() && i < a.clocks.size(); ++i) c.clocks[i].name = a.clocks[i].name;
    return c;
}

// Gathers the output for one pair of dumps. It keeps references to both, so they must outlive it,
// and a full copy of the second with names replaced.
class Differ {
public:
    Differ(const Dump& a, const Dump& b) : a_(a), b_(b), b_named_(with_names_of(b, a)) {}

    // Meant to be called once per object, since the gathered lines are moved out at the end. The
    // order of the calls is the order of the output.
    std::vector<std::string> run() {
        records(format_records(a_), format_records(b_), format_records(b_named_));
        tables("lookup table", "LT", a_.lookup_tables, b_.lookup_tables);
        tables("index table", "IT", a_.index_tables, b_.index_tables);
        static const std::vector<TableLine> none;
        const std::vector<TableLine>& va = a_.value_table ? a_.value_table->lines : none;
        const std::vector<TableLine>& vb = b_.value_table ? b_.value_table->lines : none;
        // Presence is told on its own, because a missing value table and one without lines both
        // reach lines() as an empty list.
        if (a_.value_table.has_value() != b_.value_table.has_value())
            changed("value table", {a_.value_table ? "present" : "none"}, {b_.value_table ? "present" : "none"});
        lines("value table (VT)", va, vb);
        return std::move(out_);
    }

private:
    const Dump& a_;
    const Dump& b_;
    const Dump b_named_;  // b_ with a_'s names: what is compared
    std::vector<std::string> out_;

    void changed(const std::string& place, const std::vector<std::string>& old_fields,
                 const std::vector<std::string>& new_fields) {
        out_.push_back("@@ " + place);
        for (const std::string& f : old_fields) out_.push_back("- " + f);
        for (const std::string& f : new_fields) out_.push_back("+ " + f);
    }

    // The fields that differ; fields beyond the other's count are removed
    // or added. `y_named` are the fields of y with x's names, told apart
    // from x's but in a name field of its own.
    void compare_fields(const std::string& place, const std::vector<std::string>& x, const std::vector<std::string>& y,
                        const std::vector<std::string>& y_named) {
        // Old and new fields are gathered apart, so all "-" lines come before the "+" lines. With
        // x = {a, b, c} and y = {a, d}, the output is "- b", "- c", "+ d".
        std::vector<std::string> old_fields, new_fields;
        for (size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
            // y and y_named must have equal length and order, as both are indexed by i. What is
            // printed is y's own text, so a field that differs shows the second dump's real names
            // even though the renamed ones decided it.
            if (i < x.size() && i < y.size() && x[i] == (x[i].rfind("name ", 0) == 0 ? y[i] : y_named[i])) continue;
            if (i < x.size()) old_fields.push_back(x[i]);
            if (i < y.size()) new_fields.push_back(y[i]);
        }
        if (!old_fields.empty() || !new_fields.empty()) changed(place, old_fields, new_fields);
    }

    // Records are paired by their places as named with x's names; y_named
    // holds y's records in the same order as y.
    void records(const std::vector<Record>& x, const std::vector<Record>& y, const std::vector<Record>& y_named) {
        for (const Record& r : x) {
            // The position found in y_named is used to index y, which gives the fields with their
            // own names for printing.
            auto other = std::find_if(y_named.begin(), y_named.end(), [&](const Record& o) { return o.place == r.place; });
            if (other == y_named.end())
                changed(r.place + " (only in the first)", r.fields, {});
            else
                compare_fields(r.place, r.fields, y[static_cast<size_t>(other - y_named.begin())].fields, other->fields);
        }
        for (size_t k = 0; k < y.size(); ++k)
            if (std::none_of(x.begin(), x.end(), [&](const Record& o) { return o.place == y_named[k].place; }))
                changed(y[k].place + " (only in the second)", {}, y[k].fields);
    }

    // Tables are paired by their number alone. A difference in being declared or defined is told
    // first; then the lines are compared, with an undefined side counted as having none, so each
    // line of the defined side is told as being in one dump only.
    void tables(const std::string& kind, const char* short_name, const std::vector<Table>& x,
                const std::vector<Table>& y) {
        static const std::vector<TableLine> none;
        for (size_t n = 0; n < std::max(x.size(), y.size()); ++n) {
            std::string place = kind + " " + std::to_string(n) + " (" + short_name + std::to_string(n) + ")";
            const Table* tx = n < x.size() ? &x[n] : nullptr;
            const Table* ty = n < y.size() ? &y[n] : nullptr;
            auto state = [](const Table* t) {
                return !t ? std::string("not declared") : t->body == 0 ? std::string("declared but not defined")
                                                                       : count_text(t->lines.size(), "line");
            };
            bool defined_x = tx && tx->body != 0, defined_y = ty && ty->body != 0;
            // The loop runs up to the longer list, so at least one side is declared. The tests for
            // null catch a table declared in one dump and absent from the other, where both count
            // as not defined.
            if (defined_x != defined_y || !tx || !ty) changed(place, {state(tx)}, {state(ty)});
            lines(place, defined_x ? tx->lines : none, defined_y ? ty->lines : none);
        }
    }

    // Lines aligned by their longest common run, then told as changed,
    // removed or added, each with the numbers disdump shows them with.
    void lines(const std::string& place, const std::vector<TableLine>& x, const std::vector<TableLine>& y) {
        // fx and fy hold the texts to print. The keys kx and ky decide equality, and ky is built
        // from the renamed copy, so a line that differs only in a label's or clock's name aligns
        // as common.
        std::vector<std::vector<std::string>> fx, fy, fy_named;
        std::vector<std::string> kx, ky;
        for (const TableLine& l : x) {
            fx.push_back(line_fields(a_, l));
            kx.push_back(joined(fx.back()));
        }
        for (const TableLine& l : y) {
            fy.push_back(line_fields(b_, l));
            fy_named.push_back(line_fields(b_named_, l));
            ky.push_back(joined(fy_named.back()));
        }
        const size_t n = kx.size(), m = ky.size();
        // Common lines at either end need no table.
        size_t head = 0;
        while (head < n && head < m && kx[head] == ky[head]) ++head;
        // The tail may only use lines the head has left over. For keys A, A against A the head
        // takes one line and the tail none; otherwise the single A would be counted twice and the
        // range between would end before it starts.
        size_t tail = 0;
        while (tail < n - head && tail < m - head && kx[n - 1 - tail] == ky[m - 1 - tail]) ++tail;
        // The lines between as numbers, equal lines alike.
        std::unordered_map<std::string, uint32_t> numbers;
        // emplace keeps the number of a key already known and otherwise gives the next free one,
        // so P, Q, P become 0, 1, 0. Both calls share one map, which makes the numbers comparable
        // between the two sides.
        auto numbered = [&numbers](const std::vector<std::string>& keys, size_t from, size_t to) {
            std::vector<uint32_t> v;
            for (size_t k = from; k < to; ++k)
                v.push_back(numbers.emplace(keys[k], static_cast<uint32_t>(numbers.size())).first->second);
            return v;
        };
        std::vector<uint32_t> ax = numbered(kx, head, n - tail), ay = numbered(ky, head, m - tail);
        for (const LineRun& run : align_lines(ax, ay)) {
            // Runs count from the start of the trimmed middle, so `head` is added back wherever a
            // line is looked up or numbered.
            const size_t i0 = run.x, j0 = run.y, removed = run.removed, added = run.added;
            // Within a run the first removed line is told against the first added one, and so on.
            // With 3 removed and 2 added, two lines are told as changed and one as only in the
            // first.
            const size_t paired = std::min(removed, added);
            for (size_t k = 0; k < paired; ++k) {
                size_t lx = head + i0 + k, ly = head + j0 + k;
                std::string where = place + ", line " + std::to_string(lx + 1);
                if (lx != ly) where += " (line " + std::to_string(ly + 1) + " in the second)";
                // When align_lines gives up and returns one large run, a pair may well be equal;
                // compare_fields then prints nothing for it.
                compare_fields(where, fx[lx], fy[ly], fy_named[ly]);
            }
            for (size_t k = paired; k < removed; ++k)
                changed(place + ", line " + std::to_string(head + i0 + k + 1) + " (only in the first)", fx[head + i0 + k], {});
            for (size_t k = paired; k < added; ++k)
                changed(place + ", line " + std::to_string(head + j0 + k + 1) + " (only in the second)", {}, fy[head + j0 + k]);
        }
    }
};

// The length of the longest common run of x[i...] and y[j...], for every
// i and j. Only every `step`-th row i is kept, and the rows between are
// built again a block at a time as the pairing walks down: memory of about
// 2 * sqrt(rows) rows instead of all of them, for twice the work.
class SuffixRuns {
public:
    // Keeps references to x and y, so both must outlive the object.
    SuffixRuns(const std::vector<uint32_t>& x, const std::vector<uint32_t>& y) : x_(x), y_(y) {
        // The step is the square root of the row count, rounded up: 10 rows give a step of 4, and
        // rows 0, 4 and 8 are kept. If the row count is a multiple of the step, the last kept row
        // is the one past the end, which stays zero.
        const size_t rows = x.size();
        while (step_ * step_ < rows) ++step_;
        kept_.assign((rows / step_ + 1) * width(), 0);
        std::vector<uint32_t> below(width(), 0), row(width(), 0);
        // Rows are filled from the last to the first, because each one is built from the row below
        // it. After the swap `below` holds row i, ready to be kept or to serve row i - 1.
        for (size_t i = rows; i-- > 0;) {
            fill_row(i, below.data(), row.data());
            std::swap(below, row);
            if (i % step_ == 0)
                std::copy(below.begin(), below.end(), kept_.begin() + static_cast<long>(i / step_ * width()));
        }
    }

    // Whether leaving out x[i] keeps the common run as long as leaving out
    // y[j] does; i < x.size(), j < y.size().
    bool down_first(size_t i, size_t j) {
        // The rows of one block stay until another block is asked for. As align_lines never moves
        // i back, each block is rebuilt at most once; jumping between blocks would give right
        // answers but rebuild each time.
        const size_t block = i / step_;
        if (block != block_) rebuild(block);
        const uint32_t* row = block_rows_.data() + (i - block * step_) * width();
        // Compares the run left at (i + 1, j) with the one at (i, j + 1). Row i + 1 is at hand
        // even for the last i of a block, because the block includes the row after it. A tie goes
        // to leaving out x[i].
        return row[width() + j] >= row[j + 1];
    }

private:
    const std::vector<uint32_t>& x_;
    const std::vector<uint32_t>& y_;
    size_t step_ = 1;
    std::vector<uint32_t> kept_;        // rows 0, step, 2 * step ...
    std::vector<uint32_t> block_rows_;  // rows block * step to (block + 1) * step, the last one included
    // No block has this number, so the first call of down_first always builds one.
    size_t block_ = SIZE_MAX;

    // One column more than y has entries: the last stands for nothing left of y and is always 0.
    size_t width() const { return y_.size() + 1; }

    // Fills row i from right to left. Equal entries extend the run found diagonally below by one;
    // otherwise the better of skipping x[i] or y[j] is taken. `row` and `below` must be different
    // memory, since below[j + 1] is read after row[j + 1] has been written.
    void fill_row(size_t i, const uint32_t* below, uint32_t* row) const {
        row[y_.size()] = 0;
        for (size_t j = y_.size(); j-- > 0;)
            row[j] = x_[i] == y_[j] ? below[j + 1] + 1 : std::max(below[j], row[j + 1]);
    }

    void rebuild(size_t block) {
        // The last block may be shorter: with 10 rows and a step of 4, block 2 goes from row 8 to
        // row 10, and row 10 is the empty one, already zero from the assign.
        const size_t first = block * step_, last = std::min(first + step_, x_.size());
        block_rows_.assign((last - first + 1) * width(), 0);
        uint32_t* rows = block_rows_.data();
        // The row below the block: kept, or the empty one past the end.
        if (last < x_.size())
            std::copy(kept_.begin() + static_cast<long>(last / step_ * width()),
                      kept_.begin() + static_cast<long>((last / step_ + 1) * width()), rows + (last - first) * width());
        for (size_t i = last; i-- > first;) fill_row(i, rows + (i + 1 - first) * width(), rows + (i - first) * width());
        block_ = block;
    }
};

}  // namespace

// Returns the stretches where x and y differ, in rising order; whatever lies between them is
// common. For {1, 2, 3} and {1, 4, 3} the result is one run at x 1, y 1 with one removed and one
// added.
std::vector<LineRun> align_lines(const std::vector<uint32_t>& x, const std::vector<uint32_t>& y) {
    const size_t rows = x.size(), cols = y.size();
    // Dividing the limit avoids an overflow in rows * cols, and the test for zero columns guards
    // the division. Were the limit 100, then 30 columns would allow 3 rows and not 4. Beyond it
    // everything is one run, with no search for common lines.
    if (cols != 0 && rows > MOST_ALIGNED_CELLS / cols) return {{0, 0, rows, cols}};
    SuffixRuns runs(x, y);
    std::vector<LineRun> result;
    size_t i = 0, j = 0;
    while (i < rows || j < cols) {
        // Taking an equal pair at once never shortens the common run, so SuffixRuns is asked only
        // where the entries differ.
        if (i < rows && j < cols && x[i] == y[j]) {
            ++i;
            ++j;
            continue;
        }
        // A run of removals and additions between common lines.
        LineRun run{i, j, 0, 0};
        while ((i < rows || j < cols) && !(i < rows && j < cols && x[i] == y[j])) {
            // The order of the tests keeps down_first within its bounds: it is reached only with i
            // < rows and j < cols. With y used up only i can move, and with x used up only j.
            if (j == cols || (i < rows && runs.down_first(i, j)))
                ++i;
            else
                ++j;
        }
        run.removed = i - run.x;
        run.added = j - run.y;
        result.push_back(run);
    }
    return result;
}

// An empty result means the dumps read the same in these terms, not that their bytes are equal.
std::vector<std::string> diff_dumps(const Dump& a, const Dump& b) { return Differ(a, b).run(); }

// Returns 0 for files of equal bytes, 1 for files that differ, and 2 when one cannot be read or
// decoded. Both are read before either is decoded, so a reading problem in the second is told
// before a decoding problem in the first.
int run_diff(const std::string& name_a, const std::string& name_b, std::ostream& out, std::ostream& err) {
    std::vector<uint8_t> data[2];
    const std::string* names[2] = {&name_a, &name_b};
    Dump dumps[2];
    for (int k = 0; k < 2; ++k) {
        std::string problem;
        if (!read_whole_file(*names[k], data[k], problem)) {
            err << "disdump: " << *names[k] << ": " << problem << "\n";
            return 2;
        }
    }
    // Equal bytes are equal files only when they are disassembler files.
    for (int k = 0; k < (data[0] == data[1] ? 1 : 2); ++k) {
        try {
            dumps[k] = decode_file(data[k]);
        } catch (const DumpError& e) {
            // Only DumpError is turned into a message and exit code 2; any other exception passes
            // on to the caller.
            err << "disdump: " << *names[k] << ": " << e.what() << "\n";
            return 2;
        }
    }
    if (data[0] == data[1]) return 0;
    std::vector<std::string> lines = diff_dumps(dumps[0], dumps[1]);
    out << "--- " << name_a << "\n+++ " << name_b << "\n";
    for (const std::string& l : lines) out << l << "\n";
    if (lines.empty()) {
        // The same in disdump's terms, stored differently, or a template
        // that differs.
        const std::vector<uint8_t>& x = data[0];
        const std::vector<uint8_t>& y = data[1];
        // The offset of the first differing byte. If one file is the beginning of the other, it is
        // the length of the shorter one.
        size_t at = 0;
        while (at < x.size() && at < y.size() && x[at] == y[at]) ++at;
        size_t start = dumps[0].file.image_start;
        // An offset can only be placed in the image if both images start at the same point of
        // their files; otherwise equal offsets would mean different places.
        bool in_image = at >= start && at < start + dumps[0].image_size && dumps[0].file.image_start == dumps[1].file.image_start;
        out << "@@ " << (in_image ? "image" : "file") << "\n";
        if (in_image)
            out << "  the images hold the same but store it differently, first at "
                << place_text(dumps[0], static_cast<uint32_t>(at - start)) << "\n";
        else
            out << "  the files differ outside the image, first at file offset " << at << "\n";
    }
    // The bytes differ, so the result is 1 even when no field did.
    return 1;
}

}  // namespace disdump
