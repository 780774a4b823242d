/*
 * Turns a seed into a random description text whose sections refer to one another consistently.
 * plan() first decides which clocks, labels, variables, defines and tables exist, and the writing
 * methods then draw only from those members, so a name used in a condition or a chain has been
 * planned beforehand. DEF, EQU and FORMAT come out in shuffled order, followed by START and the
 * tables, which are built from condition groups and chains. One random engine feeds each decision,
 * so adding, removing or reordering a single draw changes the rest of the text for a given seed.
 * The counter locals_ links a group to the chain written after it: groups raise it, and chains use
 * it as the upper limit for $n.
 */
#include "disdump/description_generator.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <vector>

namespace description_generator {

namespace {

// Holds 66 characters, and name_string() indexes it with the fixed range 0 to 65, so the two must
// change together.
const char* const NAME_CHARS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ./_";
// Contains neither a double quote nor a backslash, because text() puts its result between quotes
// and adds these two characters only as escapes.
const char* const TEXT_CHARS = "abcdefXYZ0129 ./_*,;:#<>{}()[]+-=`'!?$@&~^|";
// Display names that are no identifiers, or that clash with words of the
// language or with names disdump makes up.
const char* const ODD_NAMES[] = {"next", "A B", "x.y", "9lives", "int_0", "seq_1", "lookup_0", "none", "TELL", "a/b"};
const char* const KEYWORDS[] = {"NEXT", "PREV", "ERROR", "UNPUT", "UNGET", "NEXTPART", "PREVPART", "PROG",
                                "UNUSED", "SKIP", "MR", "MW", "IOR", "IOW"};

// One label as planned. Channels are kept in descending order, and aliases holds either nothing or
// exactly two names, which equ() and label_ref() rely on when they index it with 0 and 1.
struct LabelInfo {
    std::string id, name;
    std::vector<int> channels;
    int parts = 1;
    bool required = true;
    std::vector<std::string> aliases;
    // Bits in one part, the width that conditions must match: 8 channels in 2 parts give 4. The
    // division leaves no remainder because plan() sets parts above 1 only when the channel count
    // is a multiple of it.
    int width() const { return static_cast<int>(channels.size()) / parts; }
};

struct Var {
    std::string name;
    int width;
};

// Serves for a single run(): plan() appends to the member vectors without clearing them, and the
// qualifier channel counter only goes up.
class Gen {
public:
    explicit Gen(uint32_t seed) : rng_(seed) {}

    std::string run() {
        plan();
        // The braces evaluate their elements from left to right, which fixes the order of the
        // draws; function arguments would give no such guarantee. The shuffle below then moves
        // only finished strings.
        std::vector<std::string> sections{def(), equ(), format()};
        std::shuffle(sections.begin(), sections.end(), rng_);
        std::string text = "/* generated */\n";
        for (const std::string& s : sections) text += s;
        // Stays behind the shuffled sections, so the tables come after all declarations they use.
        text += tables();
        return text;
    }

private:
    // The engine's number sequence is fixed by the standard, but the distributions and
    // std::shuffle are not, so the same seed can give different text with another standard
    // library.
    std::mt19937 rng_;
    std::vector<std::string> clocks_;
    // Parallel to clocks_. Required clocks form a run from the front, since a clock can be
    // required only if the one before it is.
    std::vector<bool> clock_required_;
    std::vector<LabelInfo> labels_;
    std::vector<std::string> sequences_;
    std::vector<Var> vars_;
    bool static_char_ = false;
    std::vector<std::pair<std::string, int>> defines_;
    std::vector<std::string> lookup_, index_;
    // Empty when there is no value table; equ(), chain() and tables() test for that.
    std::string value_;
    // Kept per channel, not per label, so that a channel shared by several labels gets the same
    // delay wherever it is written.
    std::map<int, int> delays_;  // per channel
    int locals_ = 0;             // local variables of the group being written

    int range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    // The draw is 1 to 100, so 30 succeeds for 1 to 30, 0 fails for each draw and 100 succeeds for
    // each. Behind && or || the draw may be skipped, which shifts the later ones.
    bool chance(int percent) { return range(1, 100) <= percent; }
    // The vector must not be empty: its range would be 0 to -1, which the distribution does not
    // allow. Callers check vars_, lookup_ and index_ first; labels and sequences have at least one
    // entry by plan().
    template <class T>
    const T& pick(const std::vector<T>& v) {
        return v[static_cast<size_t>(range(0, static_cast<int>(v.size()) - 1))];
    }

    // --- the names and what is declared -------------------------------------

    void plan() {
        int clocks = range(1, 4);
        for (int i = 0; i < clocks; ++i) {
            clocks_.push_back("C" + std::to_string(i + 1));
            // The test for i == 0 comes first because back() on the still empty vector would be
            // undefined.
            clock_required_.push_back(i == 0 || (clock_required_.back() && chance(70)));
        }
        int labels = range(1, 7);
        // At least one label is required, so table_labels() can't return an empty list to pick().
        int required = range(1, labels);
        std::set<std::string> names;
        for (int i = 0; i < labels; ++i) {
            LabelInfo l;
            l.id = "L" + std::to_string(i);
            l.name = chance(20) ? ODD_NAMES[range(0, 9)] : "LAB" + std::to_string(i);
            // Two labels may draw the same odd name. The second then falls back to its numbered
            // name, which is unique because i is and no odd name starts with LAB.
            if (!names.insert(l.name).second) l.name = "LAB" + std::to_string(i);
            names.insert(l.name);
            l.required = i < required;
            int count = chance(10) ? range(17, 32) : range(1, 16);
            // Shuffling 0 to 79 and taking the front gives distinct channels within a label, while
            // two labels may still overlap. Clocks and qualifiers use channels from 80 upwards.
            std::vector<int> pool(80);
            for (int c = 0; c < 80; ++c) pool[c] = c;
            std::shuffle(pool.begin(), pool.end(), rng_);
            l.channels.assign(pool.begin(), pool.begin() + count);
            // Sorting through reverse iterators puts the highest channel first.
            std::sort(l.channels.rbegin(), l.channels.rend());
            labels_.push_back(l);
        }
        // One label may be divided into parts.
        if (chance(30)) {
            LabelInfo& l = labels_[static_cast<size_t>(range(0, labels - 1))];
            int parts = chance(50) ? 2 : 4;
            // Drops the lowest channels until the count divides evenly: 10 channels in 4 parts
            // shrink to 8, which gives a width of 2. A label with fewer channels than parts, such
            // as 3 for 4, is left alone and stays undivided.
            while (l.channels.size() > static_cast<size_t>(parts) && l.channels.size() % static_cast<size_t>(parts) != 0)
                l.channels.pop_back();
            if (l.channels.size() % static_cast<size_t>(parts) == 0) l.parts = parts;
        }
        // Only channels 60 to 91 can get a delay, which covers the upper label channels and all
        // the qualifier channels. The && chain binds tighter than the conditional, so the other
        // channels get 0 without a draw.
        for (int c = 0; c < 96; ++c) delays_[c] = c >= 60 && c < 92 && chance(40) ? range(-2, 2) : 0;
        for (LabelInfo& l : labels_)
            if (l.required && chance(30)) l.aliases = {l.id + "a", l.id + "b"};
        int sequences = range(1, 4);
        for (int i = 0; i < sequences; ++i) sequences_.push_back("S" + std::to_string(i + 1));
        int vars = range(0, 7);
        for (int i = 0; i < vars; ++i) {
            int type = range(0, 5);
            // Indexed by the type number and parallel to the type names in def(): entry 2 is 32
            // here and "long" there. A change in one array needs the same change in the other.
            static const int widths[] = {16, 8, 32, 16, 16, 8};
            vars_.push_back({"v" + std::to_string(i), widths[type]});
            var_types_.push_back(type);
        }
        static_char_ = vars < 31 && chance(30);
        int defines = range(0, 4);
        // Mostly byte values, because operand() uses only defines between 0 and 255; the others
        // spread over the signed 16-bit range and reach the text through constant().
        for (int i = 0; i < defines; ++i) defines_.push_back({"K" + std::to_string(i), chance(60) ? range(0, 255) : range(-32768, 32767)});
        int lookups = range(0, 4), indexes = range(0, 3);
        for (int i = 0; i < lookups; ++i) lookup_.push_back("lt" + std::to_string(i));
        for (int i = 0; i < indexes; ++i) index_.push_back("it" + std::to_string(i));
        if (chance(70)) value_ = "vt";
    }
    std::vector<int> var_types_;

    std::string def() {
        std::ostringstream o;
        o << "%%DEF\n";
        static const char* const types[] = {"int", "char", "long", "unsigned", "unsigned int", "unsigned char"};
        for (size_t i = 0; i < vars_.size(); ++i) o << types[var_types_[i]] << " " << vars_[i].name << ";\n";
        if (static_char_) o << (chance(50) ? "static char" : "static") << " sc;\n";
        for (const auto& [name, value] : defines_) o << (chance(50) ? "#define " : "# DEFINE ") << name << " " << value << "\n";
        return o.str();
    }

    std::string equ() {
        std::ostringstream o;
        o << "%%EQU\n";
        if (!lookup_.empty()) {
            o << "LT:";
            for (size_t i = 0; i < lookup_.size(); ++i) o << (i ? ", " : " ") << lookup_[i];
            o << "\n";
        }
        for (const std::string& t : index_) o << "IT: " << t << "\n";
        if (!value_.empty()) o << "VT: " << value_ << "\n";
        // Aliases exist only for some of the required labels, so this may write nothing.
        for (const LabelInfo& l : labels_)
            if (!l.aliases.empty()) o << l.id << ": " << l.aliases[0] << ", " << l.aliases[1] << "\n";
        return o.str();
    }

    // --- FORMAT --------------------------------------------------------------

    std::string text(int most, const char* chars) {
        // At the top of the loop s holds i characters. An escape takes two, hence the extra step
        // of i, and is chosen only if both fit, so the result never exceeds `most` even when the
        // escape goes one past n.
        std::string s;
        int n = range(0, most);
        for (int i = 0; i < n; ++i) {
            int k = range(0, 20);
            if (k == 0 && static_cast<int>(s.size()) + 2 <= most) {
                s += chance(50) ? "\\t" : "\\\"";
                ++i;
            } else {
                s += chars[range(0, static_cast<int>(std::char_traits<char>::length(chars)) - 1)];
            }
        }
        return s;
    }

    std::string name_string(int most) {
        std::string s;
        int n = range(1, most);
        for (int i = 0; i < n; ++i) s += NAME_CHARS[range(0, 65)];
        // Removes blanks at both ends. The back is handled first, so a name made of one blank
        // becomes "z" and the front test no longer applies.
        if (s.back() == ' ') s.back() = 'z';
        if (s[0] == ' ') s[0] = 'a';
        return s;
    }

    std::string level() {
        int tenths = range(-30, 120);
        // The sign is split off because integer division would lose it for small values: -5 tenths
        // gives 0 before the point, and only the separate "-" makes it "-0.5". The range is -3.0
        // to 12.0, and without the fraction -25 becomes "-2".
        int v = tenths < 0 ? -tenths : tenths;
        return (tenths < 0 ? "-" : "") + std::to_string(v / 10) + (chance(50) ? "." + std::to_string(v % 10) : "");
    }

    std::string threshold() {
        switch (range(0, 3)) {
            case 0: return "ttl";
            case 1: return "ecl";
            case 2: return "var " + level();
            default: return level();
        }
    }

    std::string yes_no() { return chance(50) ? "yes" : "no"; }

    std::string format() {
        std::ostringstream o;
        o << "%%FORMAT\n";
        if (chance(60)) {
            int first = range(1, 300);
            o << "TAB: " << first;
            int previous = first;
            for (int k = range(0, 4); k > 0; --k) {
                // Each step is at least 1, so the tab positions rise strictly.
                previous += range(1, 300);
                if (previous > 32000) break;
                o << ", " << previous;
            }
            if (chance(50)) o << " " << range(1, 300);
            o << "\n";
        }
        if (chance(60)) o << "HEAD: \"" << text(64, TEXT_CHARS) << "\" " << range(5, 64) << "\n";
        if (chance(60)) o << "LOGO: \"" << text(37, TEXT_CHARS) << "\"\n";
        if (chance(60)) {
            o << "PODS: threshold = {";
            for (int k = range(1, 6), i = 0; i < k; ++i) o << (i ? ", " : " ") << "{" << threshold() << ", " << threshold() << "}";
            o << " }\n";
        }
        if (chance(50)) {
            static const char* const sizes[] = {"16", "32", "64", "128", "256", "512", "1024", "2048",
                                                "MIN", "max", "TOTAL", "Maximum", "minimum"};
            o << "BLOCKSIZE: " << sizes[range(0, 12)] << "\n";
        }
        if (chance(50)) o << "SYMBOLIC: " << yes_no() << "\n";
        // Shared by all clocks and lowered by clock(), which limits the whole section to four
        // qualifiers.
        int qualifier_slots = 4;
        // Labels may stand between clocks once the clocks they name are in.
        size_t label = 0;
        for (size_t c = 0; c < clocks_.size(); ++c) {
            // Passes the number of clocks written so far, so that a label placed here can't name a
            // later clock. The loop after the clocks writes the labels that remain.
            o << clock(c, qualifier_slots);
            while (label < labels_.size() && chance(25)) o << label_entry(label++, c + 1);
        }
        while (label < labels_.size()) o << label_entry(label++, clocks_.size());
        // Every required clock is named by a sequence: the last one names
        // those that the others left out.
        std::set<size_t> named;
        for (size_t seq = 0; seq < sequences_.size(); ++seq) {
            std::vector<size_t> clocks;
            // With C1 to C3 required and only C2 named so far, the last sequence starts with C1
            // and C3, even if the random length k below is 1. The fill-up that follows may repeat
            // a clock.
            if (seq + 1 == sequences_.size())
                for (size_t c = 0; c < clocks_.size(); ++c)
                    if (clock_required_[c] && !named.count(c)) clocks.push_back(c);
            int k = range(1, std::min<int>(4, static_cast<int>(clocks_.size())));
            while (static_cast<int>(clocks.size()) < k) clocks.push_back(static_cast<size_t>(range(0, static_cast<int>(clocks_.size()) - 1)));
            std::shuffle(clocks.begin(), clocks.end(), rng_);
            o << "CLOCKSEQ: " << sequences_[seq] << " = {";
            for (size_t i = 0; i < clocks.size(); ++i) {
                named.insert(clocks[i]);
                // Clock identifiers match without case in lists.
                o << (i ? ", " : " ");
                if (chance(20))
                    o << 'c' << clocks_[clocks[i]].substr(1);
                else
                    o << clocks_[clocks[i]];
            }
            o << " }\n";
        }
        return o.str();
    }

    // Writes one CLOCK entry and takes its share from `slots`. The nested chances give roughly
    // equal shares: after 34 percent for "rising", half of the rest is "falling" and half "any".
    std::string clock(size_t c, int& slots) {
        std::ostringstream o;
        // Counts down from 95, so four clocks take 95 to 92, just above the qualifier channels.
        o << "CLOCK: " << clocks_[c] << " = { name = \"CK" << c + 1 << "\", channel = " << 95 - c
          << ", edge = " << (chance(34) ? "rising" : chance(50) ? "falling" : "any");
        if (chance(40)) o << ", polarity = " << (chance(25) ? "-" : chance(33) ? "+" : chance(50) ? "negative" : "positive");
        if (chance(30)) o << ", timing = " << (chance(33) ? "none" : chance(50) ? "trigger" : "dataandtrigger");
        // An optional clock has to say so; for a required one the word "yes" is only sometimes
        // spelled out. Labels and qualifiers follow the same pattern.
        if (!clock_required_[c] || chance(20)) o << ", required = " << (clock_required_[c] ? "yes" : "no");
        if (chance(30)) o << ", display = " << (chance(25) ? "none" : chance(33) ? "state" : chance(50) ? "timing" : "stateandtiming");
        // Draws from index 0 to c, so the name is never that of a later clock.
        if (chance(30)) o << ", mergeclock = " << (chance(30) ? std::string("none") : clocks_[static_cast<size_t>(range(0, static_cast<int>(c)))]);
        int later = static_cast<int>(clocks_.size() - c - 1);
        // Keeps one slot back for each clock still to come. With four clocks the first gets at
        // most min(2, 4 - 3) = 1 qualifier; with two clocks it may take 2 and still leave 2 for
        // the other.
        int most = std::min(2, slots - later);
        int qualifiers = most > 0 ? range(0, most) : 0;
        bool not_required = false;
        for (int q = 0; q < qualifiers; ++q) {
            int count = range(1, 3);
            std::vector<int> channels;
            // Each qualifier channel is used once in the whole text. At most 4 qualifiers with 3
            // channels each take 91 down to 80, which stops right above the label channels.
            for (int i = 0; i < count; ++i) channels.push_back(91 - next_qualifier_channel_++);
            o << ",\n    qualifier = { channels = {";
            for (int i = 0; i < count; ++i) o << (i ? ", " : "") << channels[i];
            o << "}, levels = {";
            for (int i = 0; i < count; ++i) o << (i ? ", " : "") << (chance(50) ? "high" : "low");
            o << "}";
            bool any = false;
            for (int ch : channels) any = any || delays_[ch] != 0;
            // A delay other than 0 must be written, since delays_ holds it for this channel; a
            // list of zeros appears only now and then.
            if (any || chance(20)) {
                o << ", delays = {";
                for (int i = 0; i < count; ++i) o << (i ? ", " : "") << delays_[channels[i]];
                o << "}";
            }
            // Once one qualifier of a clock is optional, the later ones of that clock are too, so
            // the required ones come first.
            bool required = !not_required && chance(70);
            if (!required) not_required = true;
            if (!required || chance(20)) o << ", required = " << (required ? "yes" : "no");
            o << " }";
        }
        // A clock without qualifiers uses up a slot as well, which matches the one held back for
        // it above.
        slots -= qualifiers ? qualifiers : 1;
        o << " }\n";
        return o.str();
    }

    std::string pattern_value(int width) {
        // Decimal, or a pattern with dots, separators and repeats of at
        // most the label's width.
        if (chance(30)) return std::to_string(range(1, width >= 20 ? 1000000 : 1 << width));
        // A hex digit stands for four bits, so this form needs a width divisible by 4. It may have
        // fewer digits than the width allows: 8 bits give one or two.
        if (width % 4 == 0 && chance(50)) {
            std::string s = "0x";
            for (int d = range(1, width / 4); d > 0; --d) s += chance(20) ? '.' : "0123456789ABCDEF"[range(0, 15)];
            return s;
        }
        // The number is a repeat count for the dot, so "0b<.>5" stands for five dots.
        if (chance(20)) return "0b<.>" + std::to_string(range(1, width));
        std::string s = "0b";
        for (int b = range(1, width); b > 0; --b) {
            s += chance(20) ? '.' : chance(50) ? '1' : '0';
            // The test b > 1 keeps a separator from ending the pattern.
            if (b > 1 && chance(10)) s += '_';
        }
        return s;
    }

    // Writes one LABEL entry. The first clocks_before clocks are the ones already written; it must
    // be at least 1, because clocks_[0] is the fallback when no clock is drawn for the list.
    std::string label_entry(size_t i, size_t clocks_before) {
        LabelInfo& l = labels_[i];
        std::ostringstream o;
        o << "LABEL: " << l.id << " = { name = \"" << l.name << "\", channels = {";
        for (size_t k = 0; k < l.channels.size(); ++k) o << (k ? ", " : "") << l.channels[k];
        // Inside the braces a line end is a blank.
        o << "}\n   ";
        bool any = false;
        for (int ch : l.channels) any = any || delays_[ch] != 0;
        if (any || chance(10)) {
            o << ",\n    delays = {";
            // Follows the order of the channel list above, one delay per channel.
            for (size_t k = 0; k < l.channels.size(); ++k) o << (k ? ", " : "") << delays_[l.channels[k]];
            o << "}\n   ";
        }
        if (chance(30)) o << ", polarity = " << (chance(50) ? "-" : "positive");
        if (chance(30)) o << ", timing = " << (chance(33) ? "none" : chance(50) ? "trigger" : "dataandtrigger");
        if (!l.required || chance(20)) o << ", required = " << (l.required ? "yes" : "no");
        if (chance(30)) o << ", display = " << (chance(25) ? "none" : chance(33) ? "state" : chance(50) ? "timing" : "stateandtiming");
        if (chance(40)) {
            o << ", clocks = {";
            if (chance(20)) {
                o << "none";
            } else {
                std::vector<std::string> named;
                for (size_t c = 0; c < clocks_before; ++c)
                    if (chance(60)) named.push_back(clocks_[c]);
                if (named.empty()) named.push_back(clocks_[0]);
                for (size_t k = 0; k < named.size(); ++k) o << (k ? ", " : "") << named[k];
            }
            o << "}";
        }
        if (chance(40)) {
            static const char* const radixes[] = {"bin", "oct", "dec", "hex", "ascii"};
            o << ", radix = " << radixes[range(0, 4)];
        }
        if (chance(30)) o << ", symbolic = " << yes_no();
        bool divided = false;
        // A divided label must state its parts. The value 1 is written only for the first label,
        // and only if no label is divided.
        for (const LabelInfo& other : labels_) divided = divided || other.parts > 1;
        if (l.parts > 1 || (i == 0 && !divided && chance(10))) o << ", parts = " << l.parts;
        if (chance(10)) o << ", type = " << (chance(50) ? "little" : chance(50) ? "big_endian" : "little_endian");
        if (chance(30)) {
            static const char* const sizes[] = {"MAX", "MAXIMUM", "UNIQ", "UNIQUE"};
            o << ", symbolviewsize = " << (chance(50) ? std::string(sizes[range(0, 3)]) : std::to_string(range(1, 32)));
        }
        // The full channel count, not the width of one part, so symbol values of a divided label
        // span all its parts.
        int width = static_cast<int>(l.channels.size());
        for (int s = chance(50) ? range(1, 4) : 0; s > 0; --s) {
            o << ",\n    symbol = { \"" << name_string(32) << "\", " << pattern_value(width);
            if (chance(30)) o << ", " << pattern_value(width);
            o << " }";
        }
        o << " }\n";
        return o.str();
    }
    int next_qualifier_channel_ = 0;

    // --- conditions ------------------------------------------------------------

    std::vector<size_t> table_labels() const {
        // Conditions use required labels only, so the tables don't depend on an optional one. The
        // result holds indexes into labels_ and is never empty.
        std::vector<size_t> r;
        for (size_t i = 0; i < labels_.size(); ++i)
            if (labels_[i].required) r.push_back(i);
        return r;
    }

    std::string label_ref(size_t i) {
        const LabelInfo& l = labels_[i];
        return !l.aliases.empty() && chance(40) ? l.aliases[static_cast<size_t>(range(0, 1))] : l.id;
    }

    // A bit pattern of exactly `width` bits; in index tables only dots and
    // brackets. Brackets mark local variables.
    std::string bits(int width, bool digits, bool locals) {
        // One character per bit, first bit leftmost. Everything is decided here, before the
        // notation is chosen, because hex can't express every mix of bits, dots and brackets.
        std::vector<char> b(static_cast<size_t>(width));
        for (char& c : b) c = !digits || chance(30) ? '.' : chance(50) ? '1' : '0';
        std::vector<std::pair<int, int>> runs;
        if (locals) {
            int at = 0;
            // Picks bracketed runs from left to right. A run is at most 8 bits long, `at` moves
            // behind it so that runs don't overlap, and locals_ stops at 9 for the whole group,
            // not for each pattern.
            while (at < width && locals_ < 9 && chance(50)) {
                int first = range(at, width - 1);
                int last = range(first, std::min(width - 1, first + 7));
                runs.emplace_back(first, last);
                ++locals_;
                at = last + 1;
            }
        }
        bool hex = width % 4 == 0 && chance(50);
        // Hex is dropped if a bracket would fall inside a digit: bits 4 to 7 are fine, bits 3 to 6
        // force binary.
        for (auto [f, l] : runs) hex = hex && f % 4 == 0 && (l + 1) % 4 == 0;
        if (hex)
            for (int d = 0; d < width; d += 4) {
                int dots = 0;
                for (int k = d; k < d + 4; ++k) dots += b[static_cast<size_t>(k)] == '.';
                // A hex digit is either a dot for four open bits or a value for four fixed ones.
                // "....1011" can be written as 0x.b, but "1.11" has no hex form.
                hex = hex && (dots == 0 || dots == 4);
            }
        std::string s = hex ? "0x" : "0b";
        size_t run = 0;
        for (int k = 0; k < width; k += hex ? 4 : 1) {
            if (run < runs.size() && runs[run].first == k) s += '[';
            if (hex) {
                if (b[static_cast<size_t>(k)] == '.') {
                    s += '.';
                } else {
                    int v = 0;
                    // Reads the four bits with the highest first, so 1011 goes through 1, 2, 5 to
                    // 11 and becomes 'b'.
                    for (int j = k; j < k + 4; ++j) v = v * 2 + (b[static_cast<size_t>(j)] == '1');
                    s += "0123456789abcdef"[v];
                }
            } else {
                s += b[static_cast<size_t>(k)];
                if (!digits && chance(5) && k + 1 < width) s += '_';
            }
            // The last bit this character covers: k itself in binary, k + 3 in hex. The closing
            // bracket goes behind the character where the run ends.
            int end = k + (hex ? 3 : 0);
            if (run < runs.size() && runs[run].second == end) {
                s += ']';
                ++run;
            }
        }
        return s;
    }

    // Returns numbers of several sizes, a character or a define's name; all magnitudes fit a
    // 32-bit int. In the last case decimal digits follow "0x", so a draw of 10 is written as 0x10,
    // which means sixteen.
    std::string constant() {
        switch (range(0, 6)) {
            case 0: return std::to_string(range(0, 255));
            case 1: return std::to_string(range(256, 65535));
            case 2: return std::to_string(range(65536, 2000000000));
            case 3: return std::to_string(-range(1, 2000000000));
            case 4: return "'" + std::string(1, "aZ0;"[range(0, 3)]) + "'";
            case 5: return defines_.empty() ? "7" : defines_[static_cast<size_t>(range(0, static_cast<int>(defines_.size()) - 1))].first;
            default: return "0x" + std::to_string(range(1, 999));
        }
    }

    std::string relation(bool start) {
        static const char* const ops[] = {"=", "==", "!=", ">", "<", ">=", "<="};
        std::vector<size_t> labels = table_labels();
        std::string left;
        // The start group compares labels only on the left side. Elsewhere, a kind whose variable
        // doesn't exist falls through to a label as well.
        int kind = start ? 0 : range(0, 3);
        if (kind == 1 && !vars_.empty()) {
            left = pick(vars_).name;
        } else if (kind == 2) {
            left = chance(50) ? "TELL" : "tellpart";
        } else if (kind == 3 && static_char_) {
            left = "sc";
        } else {
            left = label_ref(pick(labels));
        }
        std::string op = ops[range(0, 6)];
        std::string right;
        if (!vars_.empty() && chance(20)) {
            right = pick(vars_).name;
        } else {
            right = constant();
            // A prefixed number after '=' on a label or variable is a bit pattern.
            if ((op == "=" || op == "==") && right.rfind("0x", 0) == 0 && left != "TELL" && left != "tellpart")
                right = std::to_string(range(0, 99));
        }
        return left + " " + op + " " + right;
    }

    // Needs at least one entry in vars_, because the static character is used only part of the
    // time; both calls in group() check for this.
    std::string variable_pattern(bool digits, bool locals) {
        if (static_char_ && chance(20)) return "sc = " + bits(8, digits, locals);
        const Var& v = pick(vars_);
        return v.name + " = " + bits(v.width, digits, locals);
    }

    // A condition group: clock sequences, bit patterns, relations; in
    // index tables bit patterns with brackets only.
    std::string group(bool lookup, bool start, bool locals) {
        std::vector<std::string> conditions;
        std::vector<size_t> labels = table_labels();
        // Keeps a label or variable from getting two bit patterns in one group. Labels are entered
        // by id, so a label and its alias count as the same; variables are entered by the text
        // before the first blank.
        std::set<std::string> used;
        int n = range(1, 4);
        for (int i = 0; i < n; ++i) {
            int kind = range(0, 3);
            // Index and value tables take bit patterns only. The kind is drawn all the same and
            // then overwritten.
            if (!lookup) kind = 1;
            if (kind == 0) {
                conditions.push_back(pick(sequences_));
            } else if (kind == 1 || (kind == 3 && (start || vars_.empty()))) {
                size_t l = pick(labels);
                // A repeated label is skipped before bits() runs, so it doesn't raise locals_. The
                // group then ends up with fewer than n conditions.
                if (!used.insert(labels_[l].id).second) continue;
                conditions.push_back(label_ref(l) + " = " + bits(labels_[l].width(), lookup, locals && !start));
            } else if (kind == 3) {
                std::string c = variable_pattern(lookup, locals);
                if (!used.insert(c.substr(0, c.find(' '))).second) continue;
                conditions.push_back(c);
            } else {
                conditions.push_back(relation(start));
            }
        }
        if (!lookup && !vars_.empty() && chance(30)) {
            std::string c = variable_pattern(false, locals);
            if (used.insert(c.substr(0, c.find(' '))).second) conditions.push_back(c);
        }
        if (conditions.empty()) conditions.push_back(pick(sequences_));
        std::shuffle(conditions.begin(), conditions.end(), rng_);
        std::string s = "(";
        for (size_t i = 0; i < conditions.size(); ++i) s += (i ? ", " : "") + conditions[i];
        return s + ")";
    }

    // --- chains ---------------------------------------------------------------

    std::string operand(bool locals) {
        // Yields what goes between brackets after a table name or a GOTO. Literals and defines
        // stay within 0 to 255, and $n appears only if the group before the chain has counted
        // local variables.
        int k = range(0, 3);
        if (k == 0 || (k == 2 && vars_.empty())) return std::to_string(range(0, 255));
        if (k == 1) {
            for (const auto& [name, value] : defines_)
                if (value >= 0 && value <= 255 && chance(50)) return name;
            return std::to_string(range(0, 9));
        }
        if (k == 3 && locals && locals_ > 0) return "$" + std::to_string(range(1, locals_));
        return vars_.empty() ? "3" : pick(vars_).name;
    }

    std::string source(bool locals) {
        int k = range(0, 3);
        if (k == 0 && locals && locals_ > 0) return "$" + std::to_string(range(1, locals_));
        if (k == 1) return chance(50) ? "TELL" : "TELLPART";
        if (k == 2 && static_char_) return "sc";
        return vars_.empty() ? "TELL" : pick(vars_).name;
    }

    // Needs a variable or the static character to exist, since the last line picks from vars_;
    // chain() makes sure of that before it writes a block.
    std::string destination(bool locals) {
        if (locals && locals_ > 0 && chance(30)) return "$" + std::to_string(range(1, locals_));
        if (static_char_ && (vars_.empty() || chance(15))) return "sc";
        return pick(vars_).name;
    }

    std::string operation(bool locals) {
        static const char* const ops[] = {"+", "-", "*", "/", "%", "&", "|", "<<", ">>"};
        std::string d = destination(locals);
        switch (range(0, 3)) {
            case 0: return d + " = " + constant();
            case 1: return d + " = " + source(locals);
            case 2: {
                std::string c = range(0, 2) == 0 ? "'" + std::string(1, "aZ;"[range(0, 2)]) + "'" : constant();
                if (c.front() == '\'' && c.size() != 3) c = "5";
                return d + " = " + source(locals) + " " + ops[range(0, 8)] + " " + c;
            }
            default: return d + " = " + source(locals) + " " + ops[range(0, 8)] + " " + source(locals);
        }
    }

    // Builds a quoted string of plain text and conversions. The plain characters contain no
    // percent sign, so conversions come only from the list or from the label form, such as
    // "%<L0>.4s".
    std::string print_string() {
        static const char* const formats[] = {"%d", "%x", "%2x", "%12d", "%007d", "%%", "%b", "%c", "%o"};
        std::string s = "\"";
        for (int k = range(0, 3); k > 0; --k) {
            s += text(8, "abcXYZ019 .,:;()[]#=+-");
            int f = range(0, 10);
            if (f < 9) {
                s += formats[f];
            } else {
                const LabelInfo& l = pick(labels_);
                s += "%<" + (!l.aliases.empty() && chance(50) ? l.aliases[0] : l.id) + ">" + (chance(50) ? ".4" : "") + "s";
            }
        }
        if (chance(20)) s += "\\t\\\"q\\\"";
        return s + "\"";
    }

    std::string chain(bool locals) {
        std::vector<std::string> parts;
        int n = range(0, 5);
        for (int i = 0; i < n; ++i) {
            // Each kind of element has its own digit or two. If there is no table for 3, 4 or 5,
            // the draw falls through to a print string.
            int k = range(0, 9);
            if (k <= 1) {
                parts.push_back(KEYWORDS[range(0, 13)]);
            } else if (k == 2) {
                parts.push_back(std::string(chance(30) ? "W" : chance(50) ? "GOTO" : chance(50) ? "goto" : "GOTOPART") + "[" +
                                operand(locals) + "]");
            } else if (k == 3 && !lookup_.empty()) {
                parts.push_back(pick(lookup_));
            } else if (k == 4 && !index_.empty()) {
                parts.push_back(pick(index_) + "[" + operand(locals) + "]");
            } else if (k == 5 && !value_.empty()) {
                parts.push_back(value_ + "[" + operand(locals) + "]");
            } else if (k <= 7) {
                parts.push_back(print_string());
            } else if (!vars_.empty() || static_char_ || locals_ > 0) {
                // A block assigns to a variable, so with neither variables nor the static
                // character the element is left out, even if local variables exist.
                if (vars_.empty() && !static_char_) continue;
                std::string b = "{";
                for (int m = range(0, 3), j = 0; j < m; ++j) b += (j ? "; " : "") + operation(locals);
                parts.push_back(b + "}");
            } else {
                parts.push_back("NEXT");
            }
        }
        // With no elements the result is "! !", an empty chain.
        std::string s = "!";
        for (const std::string& p : parts) s += " " + p;
        return s + " !";
    }

    // --- the tables --------------------------------------------------------

    // A table line goes on after a backslash where it grows long: between
    // groups, conditions and chain elements.
    static std::string wrapped(const std::string& line) {
        // Words are split at blanks outside strings.
        std::vector<std::string> words;
        std::string word;
        bool in_string = false;
        for (size_t i = 0; i < line.size(); ++i) {
            char c = line[i];
            // Takes an escape as a pair, so that \" inside a string doesn't end it. Character
            // constants need no such care, as none of them holds a quote or a blank.
            if (in_string && c == '\\' && i + 1 < line.size()) {
                word += c;
                word += line[++i];
                continue;
            }
            if (c == '"') in_string = !in_string;
            if (c == ' ' && !in_string) {
                if (!word.empty()) words.push_back(word);
                word.clear();
                continue;
            }
            word += c;
        }
        if (!word.empty()) words.push_back(word);
        std::string out;
        size_t column = 0;
        for (const std::string& w : words) {
            // Breaks before a word that would pass column 100; the new line starts at column 4
            // because of its indent. The test on column keeps a break from coming first, and a
            // word longer than the limit is written whole instead of being cut.
            if (column + w.size() > 100 && column > 0) {
                out += " \\\n    ";
                column = 4;
            } else if (column > 0) {
                out += ' ';
                ++column;
            }
            out += w;
            column += w.size();
        }
        return out + "\n";
    }

    // A line of a lookup table, of index or value table, with its groups;
    // `extra` earlier groups leave their conditions behind.
    std::string line(bool lookup) {
        std::string s;
        // Each earlier group starts its count anew, so the chain sees only the locals of the last
        // group.
        for (int extra = chance(8) ? range(1, 2) : 0; extra > 0; --extra) {
            locals_ = 0;
            s += group(lookup, false, true) + " ";
        }
        locals_ = 0;
        // Lookup lines have a group each time, index and value lines in 60 percent of cases.
        // Without one, locals_ stays 0 and the chain uses no $n.
        bool has_group = lookup || chance(60);
        if (has_group) s += group(lookup, false, true) + " ";
        // The group must be built before chain() runs, because chain() reads the locals_ that the
        // group has set.
        return wrapped(s + chain(true));
    }

    std::string table(const std::string& name, bool lookup, bool last) {
        std::string s = "%%" + name + "\n";
        int lines = range(0, 6);
        for (int i = 0; i < lines; ++i) {
            // A line of conditions only takes the next line's chain (lookup
            // tables) or leaves its conditions behind (index tables).
            if (chance(10)) {
                locals_ = 0;
                s += wrapped(group(lookup, false, true));
            }
            s += line(lookup);
        }
        // Only the final table of the text can end with conditions that no chain follows.
        if (last && chance(20)) {
            locals_ = 0;
            s += wrapped(group(lookup, false, true));
        }
        return s;
    }

    std::string tables() {
        std::string s = "%%START\n";
        locals_ = 0;
        // The start line uses no local variables: locals is false for both the group and the
        // chain. The chain stands alone in 30 percent of cases.
        std::string start = chance(70) ? group(true, true, false) + " " : "";
        s += wrapped(start + chain(false));
        struct Part {
            std::string name;
            bool lookup;
        };
        std::vector<Part> parts;
        for (const std::string& t : lookup_) {
            // The two draws are independent, so a declared lookup table may be defined once, twice
            // or not at all. Each definition gets its own random lines from table().
            if (chance(90)) parts.push_back({t, true});
            if (chance(10)) parts.push_back({t, true});
        }
        for (const std::string& t : index_) {
            if (chance(85)) parts.push_back({t, false});
            // Defined again: only the later definition's lines count.
            if (chance(10)) parts.push_back({t, false});
        }
        if (!value_.empty() && chance(85)) {
            parts.push_back({value_, false});
            if (chance(15)) parts.push_back({value_, false});
        }
        std::shuffle(parts.begin(), parts.end(), rng_);
        // The flag for the last table depends on the shuffled order, so it can be set only here.
        for (size_t i = 0; i < parts.size(); ++i) s += table(parts[i].name, parts[i].lookup, i + 1 == parts.size());
        return s;
    }
};

}  // namespace

// Builds a new Gen for each call, so nothing carries over from one seed to the next.
std::string generate(uint32_t seed) { return Gen(seed).run(); }

}  // namespace description_generator
