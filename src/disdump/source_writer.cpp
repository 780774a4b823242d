/*
 * Turns a dump file into description source that dscc can compile, and checks that compiling would
 * give the stored image back. write_source decodes the file, tries the ways of reading its table
 * space one after another, recovers a model for each and has a Writer print it as declarations,
 * FORMAT entries and tables. The model is then laid out as an image again and compared with the
 * stored bytes. Whatever cannot be expressed or does not match is gathered as Difference records
 * along the way. The list ends up in the comment at the head of the text, so a result with
 * differences still carries a description.
 */
#include "disdump/source_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "disdump/dump.h"
#include "disdump/image_layout.h"
#include "disdump/recovery.h"
#include "disdump/render.h"
#include "disdump/table_space.h"

#ifndef DISDUMP_VERSION
#error "DISDUMP_VERSION must be defined by the build"
#endif

namespace disdump {

namespace source {

namespace {

// The characters the string reader takes without a message (a backslash
// always takes the character after it along).
const char* const NAME_CHARSET = " 0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ./_";
// The wider set for head, logo and print strings. Double quote and backslash are missing because
// literal() deals with both before or instead of looking here.
const char* const TEXT_CHARSET =
    " 0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ./_*,;:#<>{}()[]+-=\t`'!?%$@&~^|";

// Lines are kept well inside the 254 characters dscc reads; longer ones
// go on after a backslash or, inside a FORMAT entry, on the next line.
constexpr size_t WRAP = 100;
constexpr size_t LONGEST_LINE = 254;

// Indexed by command code minus 48, so the order is part of the encoding: 48 is IOW and 61 is
// NEXT. An entry inserted in the middle would rename those behind it.
const char* const KEYWORDS[] = {"IOW",      "IOR",      "MW",    "MR",    "SKIP",  "UNUSED", "PROG",
                                "PREVPART", "NEXTPART", "UNGET", "UNPUT", "ERROR", "PREV",   "NEXT"};
// Indexed by operator number minus 10: 10 gives "=", 15 gives "<=".
const char* const RELATIONS[] = {"=", "!=", ">", "<", ">=", "<="};
// Indexed by operator number minus 1: 1 gives "+", 9 gives ">>".
const char* const OPERATORS[] = {"+", "-", "*", "/", "%", "&", "|", "<<", ">>"};

// Prints one model. It holds references to the model and to the caller's list of differences, so
// both must outlive it.
class Writer {
public:
    Writer(const Model& m, std::vector<Difference>& differences) : m_(m), diff_(differences) {}

    // The output is moved out at the end, so a Writer serves for one run. Names are declared
    // before the FORMAT entries and tables that use them.
    std::string run() {
        declarations();
        format();
        tables();
        return std::move(out_);
    }

private:
    const Model& m_;
    // Appended to, not cleared: the caller may already have put differences in it.
    std::vector<Difference>& diff_;
    std::string out_;

    // Records a difference without an image offset, since the writer works from the model and does
    // not know where a text was stored.
    void differ(const std::string& section, const std::string& text) { diff_.push_back({section, std::nullopt, text}); }

    void line(const std::string& s) { out_ += s + "\n"; }

    // A comment of whole words, wrapped.
    void comment(const std::string& text, const std::string& indent = "") {
        std::string l = indent + "/*";
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find(' ', at);
            if (end == std::string::npos) end = text.size();
            std::string word = text.substr(at, end - at);
            if (l.size() + word.size() + 1 > 76 && l.size() > indent.size() + 2) {
                line(l);
                l = indent + "  ";
            }
            l += " " + word;
            at = end + 1;
        }
        line(l + " */");
    }

    // A string literal for a text as stored: backslash pairs stand as they
    // are, a lone quote cannot, and other characters come from the set.
    std::string literal(const std::string& text, const char* charset, const std::string& section,
                        const std::string& what) {
        // Characters that cannot be written are dropped one by one while the rest is kept, and a
        // single difference is recorded per string however many were dropped.
        std::string body;
        bool exact = true;
        for (size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (c == '\\') {
                // A backslash in front of a line end is not taken as a pair, as the string would
                // then run over the line. The backslash is dropped here, and the line end is
                // refused by the set on the next turn.
                if (i + 1 < text.size() && text[i + 1] != '\n' && text[i + 1] != '\r') {
                    body += c;
                    // The escaped character is taken along without a look at the set, so a
                    // backslash and quote pair passes through unchanged.
                    body += text[++i];
                    continue;
                }
                // A name keeps no blanks at its end, so one may stand behind
                // a last backslash, which would otherwise escape the quote.
                if (i + 1 == text.size() && charset == NAME_CHARSET) {
                    // The set is recognised by its address, not its contents, so callers must pass
                    // NAME_CHARSET itself to get this treatment.
                    body += "\\ ";
                    continue;
                }
                exact = false;
                continue;
            }
            // The zero byte needs its own test because strchr also finds the terminator of the set
            // and would accept it.
            if (c == '"' || c == '\0' || std::strchr(charset, c) == nullptr) {
                exact = false;
                continue;
            }
            body += c;
        }
        if (!exact)
            differ(section, what + " " + quoted(text) +
                                " holds characters that a string of the description cannot hold; they are left out");
        return "\"" + body + "\"";
    }

    // --- names --------------------------------------------------------------

    std::string code_name(uint8_t code) const {
        // Codes 0xE1 to 0xE9 become "$1" to "$9", so 0xE3 is "$3". Codes below 16 are label slots,
        // and what no case above claims is looked up among the variables. An unknown code gives
        // "?", which keeps the text going.
        if (code >= 0xE1 && code <= 0xE9) return "$" + std::to_string(code - 0xE0);
        if (code == 0xF9) return "TELL";
        if (code == 0xFA) return "TELLPART";
        if (code < 16) return code < m_.format.labels.size() ? m_.format.labels[code].id : "?";
        const Variable* v = variable_of(m_, code);
        return v ? v->name : "?";
    }

    // Pattern operands are numbered differently from the codes in code_name: 0 to 15 are label
    // slots as there, but from 16 on they count through the variables in model order, so 18 is the
    // third variable.
    std::string operand_name(uint8_t operand) const {
        if (operand < 16) return operand < m_.format.labels.size() ? m_.format.labels[operand].id : "?";
        // Tested before the subtraction below, which would otherwise take 48 for the variable at
        // index 32.
        if (operand == 48) return code_name(0xF0);
        size_t i = operand - 16u;
        return i < m_.variables.size() ? m_.variables[i].name : "?";
    }

    std::string clock_id(int code) const {
        // Clock codes start at 1. Code 0 becomes -1 and then the largest size_t, so it fails the
        // range test and gives "?".
        size_t i = static_cast<size_t>(code - 1);
        return i < m_.format.clocks.size() ? m_.format.clocks[i].id : "?";
    }

    // --- DEF and EQU ----------------------------------------------------------

    void declarations() {
        if (!m_.variables.empty()) {
            line("%%DEF");
            for (const Variable& v : m_.variables) {
                const char* type = "int";
                // The top three bits of a code tell the type: 0x43 masked with 0xE0 is 0x40, a
                // char. 0xF0 is matched whole first, because masking would turn it into 0xE0,
                // which has no case and would come out as int.
                switch (v.code == 0xF0 ? 0xF0 : v.code & 0xE0) {
                    case 0x40: type = "char"; break;
                    case 0x60: type = "long"; break;
                    case 0xA0: type = "unsigned int"; break;
                    case 0xC0: type = "unsigned char"; break;
                    case 0xF0: type = "static char"; break;
                    default: break;
                }
                line(std::string(type) + " " + v.name + ";");
            }
            line("");
        }
        // Without any table name there is nothing to declare, and the %%EQU heading is left out
        // with its contents.
        if (m_.lookup_names.empty() && m_.index_names.empty() && m_.value_name.empty()) return;
        line("%%EQU");
        auto declare = [this](const char* kind, const std::vector<std::string>& names) {
            // Eight names go on a line and each line repeats the kind, so ten lookup tables give
            // one LT line of eight names and a second of two. An empty list writes nothing.
            for (size_t i = 0; i < names.size(); i += 8) {
                std::string l = std::string(kind) + ":";
                for (size_t k = i; k < names.size() && k < i + 8; ++k) l += (k > i ? ", " : " ") + names[k];
                line(l);
            }
        };
        declare("LT", m_.lookup_names);
        declare("IT", m_.index_names);
        if (!m_.value_name.empty()) line("VT: " + m_.value_name);
        line("");
    }

    // --- FORMAT ---------------------------------------------------------------

    static std::string level_text(int tenths) {
        // The sign is split off before dividing: -5 / 10 is 0 in integers, so a level of -5 tenths
        // would lose its minus. It comes out as "-0.5".
        int v = tenths < 0 ? -tenths : tenths;
        return (tenths < 0 ? "-" : "") + std::to_string(v / 10) + "." + std::to_string(v % 10);
    }

    // The first number picks the kind, and the second, in tenths, counts only for a variable
    // level: {2, -13} gives "var -1.3", while {0, -13} is plain "ttl".
    static std::string threshold_text(const std::pair<int, int>& t) {
        if (t.first == 0) return "ttl";
        if (t.first == 1) return "ecl";
        return "var " + level_text(t.second);
    }

    // An entry of pieces: the first on the keyword's line, the others after
    // it or, once the line is long, on lines of their own; a piece that
    // begins with a newline always begins one.
    void entry(const std::vector<std::string>& pieces, const std::string& indent = "    ") {
        // Pieces are kept whole, so the caller decides where a break may fall by how it cuts them.
        // A piece longer than WRAP stands on its line unbroken.
        std::string l;
        for (const std::string& piece : pieces) {
            bool own_line = !piece.empty() && piece[0] == '\n';
            std::string p = own_line ? piece.substr(1) : piece;
            // The extra 1 stands for the blank between pieces. With nothing in the line yet there
            // is no break, so the first piece stays on the line that starts the entry.
            if (!l.empty() && (own_line || l.size() + p.size() + 1 > WRAP)) {
                line(l);
                // The next piece follows the indent directly; comparing the line with the indent
                // in the other branch keeps a further blank from being added.
                l = indent;
            } else if (!l.empty() && l != indent) {
                l += " ";
            }
            l += p;
        }
        line(l);
    }

    template <class T>
    static std::vector<std::string> list_pieces(const std::string& head, const std::vector<T>& values,
                                                const std::string& tail) {
        // Braces and commas are glued to the values, so a break can fall after a comma but not
        // before one. Head "channels = ", values 4 and 5 and tail "," give the pieces "channels =
        // {4," and "5},".
        std::vector<std::string> pieces;
        for (size_t i = 0; i < values.size(); ++i)
            pieces.push_back((i == 0 ? head + "{" : "") + values[i] + (i + 1 < values.size() ? "," : "}" + tail));
        // An empty list still needs one piece to carry the head, the braces and the tail.
        if (values.empty()) pieces.push_back(head + "{}" + tail);
        return pieces;
    }

    static std::vector<std::string> numbers(const std::vector<int>& values) {
        std::vector<std::string> s;
        for (int v : values) s.push_back(std::to_string(v));
        return s;
    }

    void format() {
        const Format& f = m_.format;
        line("%%FORMAT");
        if (f.head) line("HEAD: " + literal(f.head->first, TEXT_CHARSET, "header", "the head text") + " " +
                         std::to_string(f.head->second));
        if (!f.logo.empty()) line("LOGO: " + literal(f.logo, TEXT_CHARSET, "file", "the logo text"));
        if (f.tab) {
            // Only after a comma may the entry go on on the next line.
            std::vector<std::string> pieces{"TAB: " + std::to_string(f.tab->first) + (f.tab->positions.empty() ? "" : ",")};
            for (size_t i = 0; i < f.tab->positions.size(); ++i)
                pieces.push_back(std::to_string(f.tab->positions[i]) + (i + 1 < f.tab->positions.size() ? "," : ""));
            // A step of 8 goes unwritten. Any other is joined to the last piece, not pushed as its
            // own, since there is no comma in front of it to break after: first 5, positions 10
            // and 20 and step 4 give "TAB: 5, 10, 20 4".
            if (f.tab->step != 8) pieces.back() += " " + std::to_string(f.tab->step);
            entry(pieces);
        }
        if (!f.thresholds.empty()) {
            std::string l = "PODS: threshold = {";
            // Thresholds are stored flat and written as pairs, one pair of braces for two entries.
            for (size_t i = 0; i + 1 < f.thresholds.size(); i += 2)
                l += std::string(i ? ", " : " ") + "{" + threshold_text(f.thresholds[i]) + ", " +
                     threshold_text(f.thresholds[i + 1]) + "}";
            line(l + " }");
        }
        if (f.block_size != 32) line("BLOCKSIZE: " + std::to_string(f.block_size));
        if (f.symbolic) line("SYMBOLIC: yes");
        // Clocks and labels are written interleaved. clocks_before is a running total, so this
        // index moves forward over the whole loop: totals of 1 and 3 give the first clock, the
        // first label, two more clocks, then the second label.
        size_t next_clock = 0;
        for (size_t i = 0; i < f.labels.size(); ++i) {
            for (; next_clock < static_cast<size_t>(f.labels[i].clocks_before) && next_clock < f.clocks.size(); ++next_clock)
                clock(f.clocks[next_clock]);
            label(f.labels[i]);
        }
        // Clocks standing after the last label, or all of them when there are no labels.
        for (; next_clock < f.clocks.size(); ++next_clock) clock(f.clocks[next_clock]);
        for (const SequenceDef& s : f.sequences) {
            std::string l = "CLOCKSEQ: " + s.id + " = {";
            for (size_t i = 0; i < s.clocks.size(); ++i) l += (i ? ", " : " ") + clock_id(s.clocks[i]);
            line(l + " }");
        }
        line("");
    }

    // Values other than 0 and 1 come out as "dataandtrigger".
    static const char* timing_word(int t) { return t == 0 ? "none" : t == 1 ? "trigger" : "dataandtrigger"; }
    static const char* display_word(int d) {
        static const char* const words[] = {"none", "state", "timing", "stateandtiming"};
        // The value is used as an index without a test, so it must lie between 0 and 3.
        return words[d];
    }

    void clock(const ClockDef& c) {
        std::vector<std::string> pieces{"CLOCK: " + c.id + " = {",
                                        "name = " + literal(c.name, NAME_CHARSET, "clocks", "the clock name") + ",",
                                        "channel = " + std::to_string(c.channel) + ",",
                                        std::string("edge = ") + edge_name(static_cast<uint16_t>(c.edge))};
        // Puts the separating comma on the piece before, so the last attribute ends without one
        // whichever of the optional ones are present.
        auto add = [&pieces](const std::string& p) {
            pieces.back() += ",";
            pieces.push_back(p);
        };
        // From here on an attribute is written only when it departs from the usual value: positive
        // polarity, timing 2, required, display 3, no merge clock. Leaving the others out relies
        // on dscc filling in those same values.
        if (!c.positive) add("polarity = negative");
        if (c.timing != 2) add(std::string("timing = ") + timing_word(c.timing));
        if (!c.required) add("required = no");
        if (c.display != 3) add(std::string("display = ") + display_word(c.display));
        // merge counts from 0, with a negative number for none, while clock_id takes codes from 1.
        if (c.merge >= 0) add("mergeclock = " + clock_id(c.merge + 1));
        for (const Qualifier& q : c.qualifiers) {
            std::vector<std::string> channels, levels, delays;
            bool any_delay = false;
            for (const QualifierChannel& ch : q.channels) {
                channels.push_back(std::to_string(ch.channel));
                levels.push_back(ch.level == 2 ? "low" : "high");
                delays.push_back(std::to_string(ch.delay));
                any_delay = any_delay || ch.delay != 0;
            }
            // The pieces inside the braces are pushed directly instead of through add, which would
            // put a comma after the opening brace. Channels 1 and 2 with levels high and low and
            // nothing else give "qualifier = { channels = {1, 2}, levels = {high, low} }".
            add("qualifier = {");
            for (const std::string& p : list_pieces("channels = ", channels, ",")) pieces.push_back(p);
            // The comma after the levels depends on whether delays or "required = no" follow.
            // Delays are written for all channels as soon as one is not zero, since they are
            // matched to the channels by position.
            std::string tail = any_delay || !q.required ? "," : "";
            for (const std::string& p : list_pieces("levels = ", levels, tail)) pieces.push_back(p);
            if (any_delay)
                for (const std::string& p : list_pieces("delays = ", delays, q.required ? "" : ",")) pieces.push_back(p);
            if (!q.required) pieces.push_back("required = no");
            // Closes the qualifier on its last piece, so the brace cannot be parted from it by a
            // line break.
            pieces.back() += " }";
        }
        pieces.back() += " }";
        entry(pieces);
    }

    // A symbol value as a bit pattern of the label's width: every bit is
    // written, so the mask is the one stored.
    static std::string symbol_value(uint32_t value, uint32_t mask, int width) {
        std::string s = bit_pattern(mask, value, width);
        // An empty pattern would leave a hole in the symbol entry, so a plain zero takes its
        // place.
        return s.empty() ? "0x0" : s;
    }

    // Built like clock(): each addition puts the comma on the piece before it, and the closing
    // brace is joined to the last one.
    void label(const LabelDef& l) {
        std::vector<std::string> pieces{"LABEL: " + l.id + " = {",
                                        "name = " + literal(l.name, NAME_CHARSET, "labels", "the label name") + ","};
        std::vector<std::string> channels, delays;
        for (uint16_t ch : l.channels) channels.push_back(std::to_string(ch));
        for (int8_t d : l.delays) delays.push_back(std::to_string(d));
        for (const std::string& p : list_pieces("channels = ", channels, "")) pieces.push_back(p);
        auto add = [&pieces](const std::string& p) {
            pieces.back() += ",";
            pieces.push_back(p);
        };
        // Like add, for a value already cut into pieces: one comma in front of the whole list, as
        // the pieces bring their own inner commas.
        auto add_list = [&pieces](const std::vector<std::string>& list) {
            pieces.back() += ",";
            pieces.insert(pieces.end(), list.begin(), list.end());
        };
        if (!l.delays.empty()) add_list(list_pieces("delays = ", delays, ""));
        if (!l.positive) add("polarity = negative");
        if (l.timing != 2) add(std::string("timing = ") + timing_word(l.timing));
        if (!l.required) add("required = no");
        if (l.display != 3) add(std::string("display = ") + display_word(l.display));
        // No clock list and an empty one are different things: the first writes nothing, the
        // second writes "clocks = {none}".
        if (l.clocks) {
            std::vector<std::string> ids;
            for (int code : *l.clocks) ids.push_back(clock_id(code));
            if (ids.empty()) ids.push_back("none");
            add_list(list_pieces("clocks = ", ids, ""));
        }
        if (l.radix != 3) add(std::string("radix = ") + symbol_radix_name(static_cast<uint8_t>(l.radix)));
        if (l.symbolic) add("symbolic = yes");
        if (l.parts) add("parts = " + std::to_string(*l.parts));
        if (l.little_endian) add("type = little");
        // 0 means no view size and is left out; 128 is written as the word UNIQ and other sizes as
        // numbers.
        if (l.view_size != 0)
            add("symbolviewsize = " + (l.view_size == 128 ? std::string("UNIQ") : std::to_string(l.view_size)));
        // Symbols each on a line of their own, after the channels that give
        // their width.
        int width = static_cast<int>(l.channels.size());
        for (const SymbolDef& s : l.symbols) {
            std::string v = symbol_value(s.value, s.mask, width);
            // A symbol may hold two values; the second is written behind the first in the same
            // width.
            if (s.has_second) v += ", " + symbol_value(s.second_value, s.second_mask, width);
            add("\nsymbol = { " + literal(s.name, NAME_CHARSET, "symbols", "the symbol name") + ", " + v + " }");
        }
        pieces.back() += " }";
        entry(pieces);
    }

    // --- tables ---------------------------------------------------------------

    std::string relation_text(const std::vector<uint8_t>& b) const {
        // The bytes are wrapped in an Item to use its decoding of type, operator and constant.
        // Byte 1 is the left side; byte 2 is the right side for type 4, otherwise the right side
        // is a constant printed as signed, so 0xFFFFFFFF reads -1.
        Item item;
        item.bytes = b;
        int type = item.type(), op = item.op();
        std::string right = type == 4 ? code_name(b[2]) : std::to_string(static_cast<int32_t>(item_value(item)));
        // An operator outside 10 to 15 is printed as "=".
        const char* rel = op >= 10 && op <= 15 ? RELATIONS[op - 10] : "=";
        return code_name(b[1]) + " " + rel + " " + right;
    }

    // A bit pattern as its bits and brackets: hexadecimal where every digit
    // is wholly tested or untested and the brackets lie between digits.
    static std::string pattern_text(const Pattern& p) {
        const size_t w = p.bits.size();
        // Brackets by position: a ']' closing before position k, then '[' or "[]".
        std::map<size_t, std::string> at;
        for (const auto& [first, last] : p.locals) {
            size_t f = static_cast<size_t>(first);
            // Both ends of a range are included, so a last bit before the first one marks an empty
            // range, written as "[]".
            if (last < first) {
                at[f] += "[]";
            } else {
                at[f] += "[";
                // Put in front of what is already there, so a range that ends where another begins
                // closes first whatever order the ranges come in. Ranges 0 to 3 and 4 to 7 leave
                // "][" at position 4, as in "0x[A][5]".
                at[static_cast<size_t>(last) + 1].insert(0, "]");
            }
        }
        // Bits 1010 followed by four untested ones can be written "0xA.", but 10 followed by two
        // untested ones mixes both in a digit and becomes "0b10..".
        bool hex = w % 4 == 0 && w > 0;
        for (const auto& [k, marks] : at) hex = hex && k % 4 == 0;
        for (size_t d = 0; hex && d < w; d += 4) {
            int dots = 0;
            for (size_t b = d; b < d + 4; ++b) dots += p.bits[b] == Bit::DOT;
            hex = dots == 0 || dots == 4;
        }
        std::string s = hex ? "0x" : "0b";
        const size_t step = hex ? 4 : 1;
        // Runs up to and including the width, because a range that reaches the last bit has its
        // closing bracket there.
        for (size_t k = 0; k <= w; k += step) {
            auto marks = at.find(k);
            if (marks != at.end()) s += marks->second;
            if (k == w) break;
            if (!hex) {
                s += p.bits[k] == Bit::DOT ? '.' : p.bits[k] == Bit::ONE ? '1' : '0';
                continue;
            }
            // Looking at the first bit is enough: hexadecimal was chosen only if the four bits of
            // a digit are all tested or all untested.
            if (p.bits[k] == Bit::DOT) {
                s += '.';
                continue;
            }
            int v = 0;
            for (size_t b = k; b < k + 4; ++b) v = v * 2 + (p.bits[b] == Bit::ONE);
            s += "0123456789ABCDEF"[v];
        }
        return s;
    }

    std::string condition_text(const Condition& c) const {
        switch (c.kind) {
            case Condition::SEQUENCE:
                return static_cast<size_t>(c.sequence) < m_.format.sequences.size() ? m_.format.sequences[c.sequence].id
                                                                                      : "?";
            case Condition::PATTERN: return operand_name(c.pattern.operand) + " = " + pattern_text(c.pattern);
            case Condition::RELATION: return relation_text(c.item);
        }
        return "?";
    }

    // One piece per condition, with the parentheses joined to the first and last, so a long group
    // can be wrapped between conditions.
    void group_pieces(const Group& g, std::vector<std::string>& pieces) const {
        for (size_t i = 0; i < g.conditions.size(); ++i)
            pieces.push_back((i == 0 ? "(" : "") + condition_text(g.conditions[i]) +
                             (i + 1 < g.conditions.size() ? "," : ")"));
        if (g.conditions.empty()) pieces.push_back("()");
    }

    // Operand type 0x10 is a number written as it is; for other types the value is a code to be
    // named.
    std::string call_operand(const Command& c) const {
        return c.operand_type == 0x10 ? std::to_string(c.operand_value) : code_name(c.operand_value);
    }

    std::string table_name(Command::Kind kind, int table) const {
        const std::vector<std::string>& names = kind == Command::LOOKUP_CALL ? m_.lookup_names : m_.index_names;
        // The value table has a single name and no number, so the list chosen above does not
        // matter here.
        if (kind == Command::VALUE_CALL) return m_.value_name.empty() ? "value" : m_.value_name;
        return static_cast<size_t>(table) < names.size() ? names[table] : "?";
    }

    // Byte 1 is the destination. Types up to 3 assign a constant and type 4 copies byte 2. The
    // others combine byte 2 with a second operand, which is the code in byte 3 for type 8 and a
    // constant otherwise.
    std::string operation_text(const Item& item) const {
        const std::vector<uint8_t>& b = item.bytes;
        int type = item.type();
        std::string dest = code_name(b[1]);
        if (type <= 3) return dest + " = " + std::to_string(static_cast<int32_t>(item_value(item)));
        if (type == 4) return dest + " = " + code_name(b[2]);
        int op = item.op();
        // Operator numbers outside 1 to 9 are written as "+".
        const char* name = op >= 1 && op <= 9 ? OPERATORS[op - 1] : "+";
        std::string second = type == 8 ? code_name(b[3]) : std::to_string(static_cast<int32_t>(item_value(item)));
        return dest + " = " + code_name(b[2]) + " " + name + " " + second;
    }

    // Symbol formats back to their label identifiers, "%3.4s" from
    // "%<ADDR>.4s"; the result is checked by doing what dscc does to it.
    std::string print_source(const std::string& stored, const std::string& section) {
        std::string s;
        for (size_t p = 0; p < stored.size(); ++p) {
            // The percent sign is copied before the format is examined. Each continue below
            // therefore leaves the format as stored, its remaining characters being copied by
            // later turns of the loop.
            s += stored[p];
            if (stored[p] != '%' || p + 1 >= stored.size()) continue;
            if (stored[p + 1] == '%') {  // a percent sign: what follows is text
                s += stored[++p];
                continue;
            }
            size_t q = p + 1, digits = 0;
            while (q < stored.size() && stored[q] >= '0' && stored[q] <= '9' && digits < 3) ++q, ++digits;
            // Marks the end of the slot number, so that the precision and the final "s" can be
            // copied unchanged behind the label name.
            size_t precision = q;
            if (q < stored.size() && stored[q] == '.') {
                ++q;
                size_t d = 0;
                while (q < stored.size() && stored[q] >= '0' && stored[q] <= '9' && d < 2) ++q, ++d;
                if (d == 0) continue;
            }
            // Up to three digits are read above so that a number too long for a slot is noticed
            // here instead of being cut to its first two digits.
            if (digits == 0 || digits > 2 || q >= stored.size() || stored[q] != 's') continue;
            // dscc writes a slot without a leading zero, so "%03s" could not come back from a
            // label name and is left alone.
            if (digits == 2 && stored[p + 1] == '0') continue;
            size_t slot = std::stoul(stored.substr(p + 1, digits));
            if (slot >= m_.format.labels.size()) continue;
            s += "<" + m_.format.labels[slot].id + ">" + stored.substr(precision, q + 1 - precision);
            // Continues behind the "s", which has been copied already with the precision.
            p = q;
        }
        // Compiles the rewritten text again and compares it with the stored one. A mismatch is
        // only recorded; the text is still used, so the description stays complete.
        std::optional<std::string> compiled = checked_formats(s);
        if (!compiled || *compiled != stored)
            differ(section, "print string " + quoted(stored) + " has a print format that dscc would refuse or rewrite");
        return s;
    }

    // What dscc's check of print formats leaves of a text: symbol formats
    // rewritten to label numbers; nothing for a format it refuses.
    std::optional<std::string> checked_formats(std::string t) const {
        // Works on its own copy of the text, because symbol formats are replaced in place while it
        // is being scanned.
        for (size_t p = 0; p < t.size(); ++p) {
            if (t[p] != '%') continue;
            if (p + 1 < t.size() && t[p + 1] == '<') {
                size_t close = t.find('>', p + 2);
                if (close == std::string::npos) return std::nullopt;
                size_t q = close + 1;
                // A precision is a dot with one or two digits; a dot without a digit is refused.
                if (q < t.size() && t[q] == '.') {
                    ++q;
                    if (q >= t.size() || t[q] < '0' || t[q] > '9') return std::nullopt;
                    ++q;
                    if (q < t.size() && t[q] >= '0' && t[q] <= '9') ++q;
                }
                if (q >= t.size() || t[q] != 's') return std::nullopt;
                std::string name = t.substr(p + 2, close - p - 2);
                int slot = -1;
                // The search goes on after a match, so of several labels with the same identifier
                // the last one counts.
                for (size_t i = 0; i < m_.format.labels.size(); ++i)
                    if (m_.format.labels[i].id == name) slot = static_cast<int>(i);
                if (slot < 0) return std::nullopt;
                // Replaces everything from "<" to ">" with the slot number: with ADDR in slot 3,
                // "%<ADDR>.4s" becomes "%3.4s". The scan goes on behind the percent sign, so the
                // new digits pass as ordinary text and are not checked as a numeric format.
                t.replace(p + 1, close - p, std::to_string(slot));
                continue;
            }
            size_t q = p + 1;
            int width = 0;
            // Reads a numeric format. Leading zeros are free and up to two width digits may
            // follow, so "%08x" passes and "%100d" is refused at its third digit.
            for (;; ++q) {
                char c = q < t.size() ? t[q] : '\0';
                if ((c >= '1' && c <= '9') || (c == '0' && width > 0)) {
                    if (++width == 3) return std::nullopt;
                    continue;
                }
                if (c == '0') continue;
                // At the end of the text the character is zero, which strchr would find as the
                // terminator; the first test makes an unfinished format fall through to the
                // refusal.
                if (c != '\0' && std::strchr("bcdox", c)) break;
                // A second percent sign counts only directly behind the first; "%5%" is refused.
                if (c == '%' && q == p + 1) break;
                return std::nullopt;
            }
            p = q;
        }
        return t;
    }

    // A chain's pieces, written once however many lines have it.
    void chain_pieces(int number, std::vector<std::string>& pieces, const std::string& section) {
        // Chains are numbered from 1. A number without a chain is written as an empty one, a pair
        // of exclamation marks.
        if (number < 1 || static_cast<size_t>(number) > m_.chains.size()) {
            pieces.push_back("!");
            pieces.push_back("!");
            return;
        }
        // Sized once for all chains, with one extra so that the chain number can be the index.
        if (chain_texts_.size() < m_.chains.size() + 1) chain_texts_.resize(m_.chains.size() + 1);
        std::vector<std::string>& text = chain_texts_[number];
        // An empty entry means "not written yet", which works because write_chain puts out at
        // least its two marks. Differences in a chain's strings are thus recorded once, under the
        // section of the first line that uses it.
        if (text.empty()) write_chain(number, text, section);
        pieces.insert(pieces.end(), text.begin(), text.end());
    }
    // The finished pieces of each chain by number; index 0 stays unused.
    std::vector<std::vector<std::string>> chain_texts_;

    void write_chain(int number, std::vector<std::string>& pieces, const std::string& section) {
        pieces.push_back("!");
        for (const Command& c : m_.chains[number - 1].commands) {
            switch (c.kind) {
                case Command::KEYWORD: pieces.push_back(c.code >= 48 && c.code <= 61 ? KEYWORDS[c.code - 48] : "NEXT"); break;
                case Command::PRINT:
                    pieces.push_back(literal(print_source(c.text, section), TEXT_CHARSET, section, "the print string"));
                    break;
                case Command::BLOCK: {
                    const std::vector<Item>& items = c.block.items;
                    if (items.empty()) pieces.push_back("{}");
                    // Operations are separate pieces divided by semicolons, so a long block can go
                    // on over several lines.
                    for (size_t i = 0; i < items.size(); ++i)
                        pieces.push_back((i == 0 ? "{" : "") + operation_text(items[i]) + (i + 1 < items.size() ? ";" : "}"));
                    break;
                }
                case Command::GOTO: pieces.push_back("GOTO[" + call_operand(c) + "]"); break;
                case Command::GOTOPART: pieces.push_back("GOTOPART[" + call_operand(c) + "]"); break;
                case Command::LOOKUP_CALL: pieces.push_back(table_name(c.kind, c.table)); break;
                case Command::INDEX_CALL:
                case Command::VALUE_CALL: pieces.push_back(table_name(c.kind, c.table) + "[" + call_operand(c) + "]"); break;
            }
        }
        pieces.push_back("!");
    }

    // A table line of pieces, going on after a backslash once it is long.
    void table_line(const Line& l, const std::string& section) {
        if (!l.comment.empty()) comment(l.comment);
        std::vector<std::string> pieces;
        // Conditions come before the chain. Chain number 0 means that the line has conditions
        // only, and then no marks are written.
        for (const Group& g : l.groups) group_pieces(g, pieces);
        if (l.chain != 0) chain_pieces(l.chain, pieces, section);
        std::string text;
        for (const std::string& p : pieces) {
            // A piece too long for an indented line of its own takes a line
            // from its first column, with room for the "\\" behind, which
            // may follow it without a blank.
            bool alone = p.size() + 6 > LONGEST_LINE;
            // Such a piece has no room left for even the backslash on its line. It is written
            // nevertheless, and the difference shows its first 40 characters.
            if (p.size() + 1 > LONGEST_LINE) differ(section, "a table line holds " + p.substr(0, 40) +
                                                                 "..., which is longer than a line of the description");
            if (!text.empty() && (alone || text.size() + p.size() + 1 > WRAP)) {
                // The blank before the backslash is given up when it would push the line past the
                // limit: 252 characters leave room for both, 253 only for the backslash.
                line(text + (text.size() + 2 > LONGEST_LINE ? "\\" : " \\"));
                // A lone piece gains four columns by starting without an indent. It is longer than
                // WRAP, so whatever follows it moves to a new line by itself.
                text = alone ? "" : "    ";
            } else if (!text.empty() && text != "    ") {
                text += " ";
            }
            text += p;
        }
        line(text);
    }

    static std::string section_name(const TableSection& s) {
        return s.kind == TableSection::LOOKUP  ? "lookup table " + std::to_string(s.table)
               : s.kind == TableSection::INDEX ? "index table " + std::to_string(s.table)
                                               : "value table";
    }

    void tables() {
        line("%%START");
        // The START line is kept apart from the other sections in the model, and is written first.
        table_line(m_.start, "START");
        for (const TableSection& s : m_.sections) {
            line("");
            if (!s.comment.empty()) comment(s.comment);
            const std::vector<std::string>& names = s.kind == TableSection::LOOKUP ? m_.lookup_names : m_.index_names;
            std::string name = s.kind == TableSection::VALUE ? m_.value_name
                               : static_cast<size_t>(s.table) < names.size() ? names[s.table]
                                                                              : "?";
            line("%%" + name);
            for (const Line& l : s.lines) table_line(l, section_name(s));
        }
    }
};

}  // namespace

// The differences found while writing are added behind those the list already holds.
std::string description_text(const Model& m, std::vector<Difference>& differences) {
    return Writer(m, differences).run();
}

}  // namespace source

namespace {

using source::Difference;

// The section a fault lies in, in words.
std::string section_words(Section s) {
    // A section without a member name is called "image". Underscores become blanks, and "start"
    // becomes START to match the name the writer uses for that section.
    const char* member = section_member(s);
    std::string words = member ? member : "image";
    std::replace(words.begin(), words.end(), '_', ' ');
    return words == "start" ? "START" : words;
}

// A decoding fault as a difference; its place is the difference's.
Difference fault(const std::string& section, const DumpError& e) {
    std::string text = e.what();
    size_t after_place = text.find("): ");
    // The place is cut from the message because the difference carries it as an offset and would
    // print it twice: "image offset X (file offset Y): bad code" becomes "bad code". Without an
    // offset in the error the message stays whole, or the place would be lost.
    if (e.image_offset && text.rfind("image offset ", 0) == 0 && after_place != std::string::npos)
        text = text.substr(after_place + 3);
    return {section, e.image_offset, text};
}

// The image dscc lays out for the description against the one in the file:
// the first byte that differs in each section, and a size that does.
void compare(const source::Layout& layout, const uint8_t* image, uint32_t size, std::vector<Difference>& out) {
    std::vector<std::string> seen;
    // Only the part both images have is compared, so neither is read past its end.
    uint32_t common = std::min<uint32_t>(size, static_cast<uint32_t>(layout.image.size()));
    for (uint32_t at = 0; at < common; ++at) {
        if (layout.image[at] == image[at]) continue;
        std::string section = source::section_at(layout, at);
        // One wrong byte often shifts those behind it, so a section is reported once, at its first
        // differing byte.
        if (std::find(seen.begin(), seen.end(), section) != seen.end()) continue;
        seen.push_back(section);
        char buf[96];
        std::snprintf(buf, sizeof buf, "the image holds 0x%02X, the description gives 0x%02X", image[at],
                      layout.image[at]);
        out.push_back({section, at, buf});
        // Eight sections are enough to show the trouble; the size is still checked after the loop.
        if (seen.size() == 8) break;
    }
    if (layout.image.size() != size)
        out.push_back({"image", std::nullopt,
                       "the image has " + std::to_string(size) + " bytes, the description gives " +
                           std::to_string(layout.image.size())});
}

std::string comment_safe(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control
        // characters without this conversion.
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F) {
            out += '?';
        } else {
            out += s[i];
            if (s[i] == '*' && i + 1 < s.size() && s[i + 1] == '/') out += ' ';
        }
    }
    return out;
}

}  // namespace

// Offsets are kept relative to the image; image_start is added to give the place in the file as
// well. An offset of 0 is a real place, so the test is for presence, not for zero.
std::string difference_text(const Difference& d, size_t image_start) {
    std::string s = d.section;
    if (d.offset) {
        char buf[80];
        std::snprintf(buf, sizeof buf, ", image offset %s (file offset %zu)", hex4(*d.offset).c_str(),
                      image_start + *d.offset);
        s += buf;
    }
    return s + ": " + d.text;
}

Source write_source(const std::vector<uint8_t>& file, const std::string& name) {
    Source result;
    Decoded decoded = decode_partial(file);
    const Dump& d = decoded.dump;
    result.image_start = d.file.image_start;
    // Each way of reading the table space in turn, until one gives the image
    // back; otherwise what the first one does not give back is told. The
    // ways without a START chain come last: they fit only an image whose
    // one table line has conditions alone.
    constexpr size_t MOST_WAYS = 4;
    std::string body;
    // True until some attempt has been kept. It lets the first one in with its faults and, if
    // still set at the end, tells that no attempt was made.
    bool first = true;
    for (bool start_chain : {true, false}) {
        for (size_t way = 0; way < MOST_WAYS; ++way) {
            std::vector<Difference> differences;
            std::optional<TableSpace> ts;
            // After a decoding error the table space is not walked. What was decoded up to there
            // is still recovered and written, in one attempt.
            if (decoded.error) {
                differences.push_back(fault(section_words(d.stopped_in), *decoded.error));
            } else {
                try {
                    ts = walk_table_space(file, d, way, start_chain);
                } catch (const DumpError& e) {
                    // An error in the walk counts as a difference of this attempt, and the model
                    // is then recovered without a table space.
                    differences.push_back(fault("table space", e));
                }
                // Neither a table space nor an error means that the ways of this round are used
                // up. Only the inner loop ends, so the round without a START chain still gets its
                // turn.
                if (!ts && differences.empty()) break;  // no further way
            }
            // The recovery gets a null pointer when there is no table space to work from.
            source::Recovered recovered = source::recover(file, d, ts ? &*ts : nullptr);
            for (Difference& diff : recovered.differences) differences.push_back(std::move(diff));
            std::string text = source::description_text(recovered.model, differences);
            // Laying out a model from a partial decoding would only repeat the error in other
            // words, so the comparison is left to complete ones.
            if (!decoded.error) {
                source::Layout layout = source::lay_out(recovered.model);
                for (Difference& diff : layout.refused) differences.push_back(std::move(diff));
                // Differences already told explain those of the bytes; the bytes
                // are compared only where nothing else was found.
                if (differences.empty()) compare(layout, file.data() + d.file.image_start, d.image_size, differences);
            }
            // A later attempt replaces the first only if it is free of differences; one that is
            // merely different is thrown away.
            if (first || differences.empty()) {
                body = std::move(text);
                result.differences = std::move(differences);
                first = false;
            }
            // Asks the result, not the local list, which may have been moved from just above.
            if (result.differences.empty()) break;
            // Without a table space further ways of this round would not help: either decoding
            // failed or the walk did.
            if (!ts) break;
        }
        if (result.differences.empty() || decoded.error) break;
    }
    if (first) result.differences.push_back({"table space", std::nullopt, "no way of reading the table space was found"});

    // The version is joined to the text as a neighbouring literal, so the build must define
    // DISDUMP_VERSION as a quoted string.
    std::string head = "/* Recovered by disdump " DISDUMP_VERSION " from " + comment_safe(name) + ".\n";
    if (result.differences.empty()) {
        head += "   dscc compiles it into the same image, byte for byte. Names that the\n"
                "   image does not keep are made up: tables by kind and number, variables\n"
                "   by type and index, clock sequences by number. */\n";
    } else {
        head += "   It does NOT give the image back exactly; what differs:\n";
        for (const Difference& diff : result.differences) {
            // Wrapped, as every line of a description is at most 254 characters.
            std::string text = comment_safe(difference_text(diff, d.file.image_start));
            std::string line = "   -";
            for (size_t at = 0; at < text.size();) {
                size_t end = text.find(' ', at);
                if (end == std::string::npos) end = text.size();
                // A word is cut at 200 characters and its rest dropped. With the four characters
                // in front and a blank, a line then has at most 205, within the limit.
                std::string word = text.substr(at, end - at).substr(0, 200);
                // Both line beginnings have four characters, so a length above 5 means that a word
                // is already there; a long first word does not leave a bare dash behind.
                if (line.size() + word.size() + 1 > 78 && line.size() > 5) {
                    head += line + "\n";
                    line = "    ";
                }
                line += " " + word;
                at = end + 1;
            }
            head += line + "\n";
        }
        head += "*/\n";
    }
    // The body can be far longer than the image (each line writes its chain
    // out), so it is not copied.
    body.insert(0, head + "\n");
    result.text = std::move(body);
    return result;
}

}  // namespace disdump
