#include "library/name_scan.h"

#include <algorithm>
#include <set>

#include "base/ascii_fold.h"
#include "format/format_words.h"
#include "lexer/lexer_state.h"

namespace dscc {

namespace {

std::string lower(std::string_view s) {
    std::string t(s);
    for (char& c : t) c = fold_ascii(c);
    return t;
}

bool is_type_word(std::string_view w) {
    for (const char* t : {"int", "char", "long", "unsigned", "static"})
        if (same_folded(w, t)) return true;
    return false;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

bool is_format_entry_word(std::string_view w) {
    for (const KeywordEntry& k : format_entry_words())
        if (same_folded(w, k.name)) return true;
    return false;
}

bool is_comparison_char(char c) { return c == '=' || c == '!' || c == '<' || c == '>'; }

SectionKind section_of(std::string_view name) {
    if (same_folded(name, "FORMAT")) return SectionKind::format;
    if (same_folded(name, "DEF")) return SectionKind::def;
    if (same_folded(name, "EQU")) return SectionKind::equ;
    if (same_folded(name, "START")) return SectionKind::start;
    return SectionKind::table;
}

class Scanner {
public:
    explicit Scanner(std::vector<NameToken>* out) : out_(out) {}

    // Reads one line (without its line end) up to stop.
    void read_line(std::string_view line, int line_number, size_t stop) {
        line_ = line;
        number_ = line_number;
        stop = std::min(stop, line.size());
        begin_line();
        // A byte-order mark at the very start is no text.
        constexpr std::string_view mark = BYTE_ORDER_MARK;
        size_t i = line_number == 0 && line.starts_with(mark) ? mark.size() : 0;
        while (i < stop && !rest_ignored_) {
            if (in_comment_) {
                size_t end = line.find("*/", i);
                if (end == std::string_view::npos || end + 2 > stop) {
                    i = stop;
                    break;
                }
                in_comment_ = false;
                i = end + 2;
                continue;
            }
            char c = line[i];
            bool comment = c == '/' && i + 1 < line.size() && line[i + 1] == '*';
            if (after_end_ && !is_blank(c) && !comment) {
                // Behind a header or a FORMAT entry: blanks and comments are
                // read, the first other text ends what is looked at.
                rest_ignored_ = true;
                break;
            }
            if (is_blank(c)) {
                ++i;
            } else if (comment) {
                in_comment_ = true;
                i += 2;
            } else if (c == '%' && first_on_line_ && i + 1 < line.size() && line[i + 1] == '%') {
                i = header(i + 2, stop);
            } else if (is_name_start(c)) {
                size_t end = i;
                while (end < line.size() && is_name_char(line[end])) ++end;
                if (end > stop) {  // the word being typed: the place is what comes before it
                    i = stop;
                    break;
                }
                word(i, end);
                i = end;
            } else if (c >= '0' && c <= '9') {
                size_t end = skip_number(i);
                // Inside a number or a bit pattern: no name is typed there.
                if (end > stop || (end == stop && !is_name_char(line[end - 1]))) {
                    in_number_ = true;
                    i = stop;
                    break;
                }
                i = end;
            } else if (c == '"') {
                i = skip_string(i, stop);
            } else if (c == '\'') {
                i = skip_character(i);
            } else if (c == '$') {
                ++i;
                while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
                first_on_line_ = false;
            } else {
                punctuation(c, i);
                ++i;
            }
        }
        stopped_at_ = i;
    }

    CursorPlace place(std::string_view prefix) const {
        CursorPlace p;
        p.section = section_;
        p.entry = entry_;
        p.prefix = std::string(prefix);
        p.line_start = first_on_line_;
        p.after_header_mark = header_mark_;
        if (header_mark_) {
            p.place = NamePlace::header;
            return p;
        }
        if (in_string_) {
            // A print format's label: "%<" right before the word.
            std::string_view before = line_.substr(0, stopped_at_);
            bool label = before.size() >= 2 && before.substr(before.size() - 2) == "%<";
            p.place = label && chain_ ? NamePlace::print_label : NamePlace::text;
            return p;
        }
        if (in_comment_ || in_number_) return p;
        p.place = current_place(prefix, true);
        if (section_ == SectionKind::format && depth_ > 0) {
            bool qualifier = depth_ >= 2 && attribute_[1] == "qualifier";
            p.expects_attribute = expect_attribute_;
            p.attribute = qualifier ? attribute_[2] : attribute_[1];
            if (qualifier) p.entry = 'Q';
        }
        return p;
    }

private:
    void begin_line() {
        rest_ignored_ = false;
        // A comment opened behind a header or an entry keeps the rest of
        // the line it ends on out of reach.
        if (!in_comment_) after_end_ = false;
        header_mark_ = false;
        in_string_ = false;
        in_number_ = false;
        bool continued = continued_ || in_comment_;
        continued_ = false;
        first_on_line_ = !continued && !(section_ == SectionKind::format && depth_ > 0);
        if (continued) return;
        def_state_ = 0;
        equ_state_ = 0;
        paren_ = 0;
        chain_ = false;
        chain_done_ = false;
        block_ = 0;
        bracket_ = false;
        if (section_ == SectionKind::format && depth_ == 0) {
            entry_ = 0;
            expect_head_ = false;
        }
    }

    void emit(size_t begin, size_t end, NamePlace place) {
        if (out_)
            out_->push_back({number_, static_cast<int>(begin), static_cast<int>(end - begin), place,
                             section_ == SectionKind::format ? entry_ : '\0'});
    }

    // header := '%%' name: the section that the name opens.
    size_t header(size_t i, size_t stop) {
        first_on_line_ = false;
        while (i < line_.size() && is_blank(line_[i])) ++i;
        if (i >= stop) {
            header_mark_ = true;
            return stop;
        }
        size_t end = i;
        while (end < line_.size() && is_name_char(line_[end])) ++end;
        if (end > stop) {
            header_mark_ = true;
            return stop;
        }
        std::string_view name = line_.substr(i, end - i);
        // Declared tables come first, matched exactly: a table "start" is
        // opened by "%%start", the START table by "%%START".
        section_ = tables_.contains(name) ? SectionKind::table : section_of(name);
        if (section_ == SectionKind::table) emit(i, end, NamePlace::header);
        depth_ = 0;
        entry_ = 0;
        expect_head_ = false;
        expect_attribute_ = false;
        after_end_ = true;
        return end;
    }

    NamePlace current_place(std::string_view word, bool colon_follows) const {
        switch (section_) {
        case SectionKind::none: return NamePlace::text;
        case SectionKind::format:
            if (depth_ == 0) {
                if (entry_ == 0) return colon_follows ? NamePlace::format_entry : NamePlace::format_label;
                return expect_head_ ? NamePlace::format_head : NamePlace::format_word;
            }
            if (entry_ == 'S') return same_folded(word, "none") ? NamePlace::format_word : NamePlace::format_clock;
            if (expect_attribute_ || same_folded(word, "none")) return NamePlace::format_word;
            if (depth_ == 1 && attribute_[1] == "mergeclock") return NamePlace::merge_clock;
            if (depth_ == 2 && attribute_[1] == "clocks") return NamePlace::format_clock;
            return NamePlace::format_word;
        case SectionKind::def:
            if (def_state_ == 0 || def_state_ == 1)
                return def_state_ == 0 || is_type_word(word) ? NamePlace::def_type : NamePlace::def_name;
            return def_state_ == 2 || def_state_ == 3 ? NamePlace::def_name : NamePlace::text;
        case SectionKind::equ:
            if (equ_state_ == 0) return NamePlace::equ_head;
            if (equ_state_ == 1) return NamePlace::equ_table;
            return equ_state_ == 3 ? NamePlace::equ_alias : NamePlace::text;
        case SectionKind::start:
        case SectionKind::table:
            if (bracket_ || block_ > 0) return NamePlace::operand;
            if (paren_ > 0) return after_comparison_ ? NamePlace::condition_value : NamePlace::condition;
            if (chain_) return NamePlace::chain_word;
            return NamePlace::text;
        }
        return NamePlace::text;
    }

    bool colon_after(size_t end) const {
        while (end < line_.size() && is_blank(line_[end])) ++end;
        return end < line_.size() && line_[end] == ':';
    }

    void word(size_t begin, size_t end) {
        std::string_view w = line_.substr(begin, end - begin);
        bool first = first_on_line_;
        first_on_line_ = false;
        bool colon = colon_after(end);
        NamePlace place = current_place(w, first && colon);
        after_comparison_ = false;
        // A line that begins with a label identifier and its colon is passed over.
        if (place == NamePlace::format_entry && !is_format_entry_word(w)) place = NamePlace::format_label;
        switch (section_) {
        case SectionKind::format:
            if (place == NamePlace::format_entry) {
                entry_ = same_folded(w, "CLOCK") ? 'C' : same_folded(w, "LABEL") ? 'L' : same_folded(w, "CLOCKSEQ") ? 'S' : 'O';
                expect_head_ = entry_ != 'O';
            } else if (place == NamePlace::format_label) {
                entry_ = 'O';
            } else if (place == NamePlace::format_head) {
                expect_head_ = false;
            } else if (depth_ > 0 && expect_attribute_) {
                attribute_[std::min(depth_, 3)] = lower(w);
                expect_attribute_ = false;
            }
            break;
        case SectionKind::def:
            if (def_state_ == 0) def_state_ = begin > 0 && line_.substr(0, begin).find('#') != std::string_view::npos ? 3 : 1;
            else if (def_state_ == 1 && place == NamePlace::def_name) def_state_ = 2;
            else if (def_state_ == 3) def_state_ = 4;
            break;
        case SectionKind::equ:
            if (equ_state_ == 0) {
                bool table_line = (w == "LT" || w == "IT" || w == "VT");
                equ_state_ = table_line ? 1 : 2;
                if (table_line) place = NamePlace::text;
            } else if (place == NamePlace::equ_table) {
                tables_.emplace(w);
            }
            break;
        case SectionKind::start:
        case SectionKind::table:
            last_chain_word_end_ = place == NamePlace::chain_word ? end : std::string_view::npos;
            break;
        default: break;
        }
        emit(begin, end, place);
    }

    // A number, or a bit pattern with its digits, dots, brackets and repeats.
    size_t skip_number(size_t i) {
        first_on_line_ = false;
        after_comparison_ = false;
        bool pattern = line_[i] == '0' && i + 1 < line_.size() &&
                       (line_[i + 1] == 'x' || line_[i + 1] == 'X' || line_[i + 1] == 'o' || line_[i + 1] == 'O' ||
                        line_[i + 1] == 'b' || line_[i + 1] == 'B');
        ++i;
        while (i < line_.size()) {
            char c = line_[i];
            bool part = is_name_char(c) || (pattern && (c == '.' || c == '[' || c == ']' || c == '<' || c == '>'));
            if (!part) break;
            ++i;
        }
        return i;
    }

    // A string: in a command chain, the labels of its %<LABEL> formats.
    // The formats are found as the compiler finds them in the stored text,
    // where an escape is two characters of text: "\\%<X>s" holds one, and
    // "%%" is a percent sign with text behind it.
    size_t skip_string(size_t i, size_t stop) {
        first_on_line_ = false;
        size_t begin = i++;
        while (i < line_.size() && line_[i] != '"') {
            if (i >= stop) break;
            if (line_[i] == '\\') {
                // Only the string's end needs the pair; a '%' behind is a format's.
                i += i + 1 < line_.size() && line_[i + 1] != '%' ? 2 : 1;
                continue;
            }
            if (line_[i] != '%') {
                ++i;
                continue;
            }
            if (i + 1 < line_.size() && line_[i + 1] == '<') {
                size_t name = i + 2, end = name;
                while (end < line_.size() && is_name_char(line_[end])) ++end;
                if (chain_ && end > stop) {  // the label being typed
                    in_string_ = true;
                    return stop;
                }
                if (chain_ && end > name) emit(name, end, NamePlace::print_label);
                i = end;
                continue;
            }
            // '%' [zeros] [width] conversion, or "%%": the scan goes on behind it.
            size_t q = i + 1;
            int width = 0;
            while (q < line_.size() && ((line_[q] >= '1' && line_[q] <= '9') || line_[q] == '0') && width < 2) {
                if (line_[q] != '0' || width > 0) ++width;
                ++q;
            }
            bool conversion = q < line_.size() && (std::string_view("bcdox").find(line_[q]) != std::string_view::npos ||
                                                   (line_[q] == '%' && q == i + 1));
            i = conversion ? q + 1 : q;
        }
        if (i >= stop) {
            in_string_ = stop > begin;
            return stop;
        }
        return i + 1;
    }

    size_t skip_character(size_t i) {
        first_on_line_ = false;
        ++i;
        if (i < line_.size() && line_[i] == '\\') ++i;
        if (i < line_.size()) ++i;
        if (i < line_.size() && line_[i] == '\'') ++i;
        return i;
    }

    bool in_attribute_list() const {
        if (entry_ != 'C' && entry_ != 'L') return false;
        return depth_ == 1 || (depth_ == 2 && attribute_[1] == "qualifier");
    }

    void punctuation(char c, size_t i) {
        bool first = first_on_line_;
        first_on_line_ = false;
        after_comparison_ = paren_ > 0 && is_comparison_char(c);
        switch (section_) {
        case SectionKind::format:
            if (c == '{') {
                ++depth_;
                if (depth_ <= 3) attribute_[depth_].clear();
                expect_attribute_ = in_attribute_list();
            } else if (c == '}') {
                if (depth_ > 0) --depth_;
                expect_attribute_ = false;
                // Anything but comments after the end of an entry on its line is not read.
                if (depth_ == 0 && entry_ != 0) after_end_ = true;
            } else if (c == ',') {
                expect_attribute_ = in_attribute_list();
            } else if (c == '=') {
                expect_attribute_ = false;
            }
            break;
        case SectionKind::def:
            if (c == '#' && first) def_state_ = 0;
            if (c == ';') def_state_ = 4;
            break;
        case SectionKind::equ:
            if (c == ':' && equ_state_ == 2) equ_state_ = 3;
            break;
        case SectionKind::start:
        case SectionKind::table:
            if (chain_done_) break;
            if (c == '\\' && (paren_ > 0 || chain_)) {
                continued_ = true;  // the rest of the line is dropped
                rest_ignored_ = true;
            } else if (bracket_) {
                if (c == ']') bracket_ = false;
            } else if (block_ > 0) {
                if (c == '{') ++block_;
                if (c == '}') --block_;
            } else if (chain_) {
                if (c == '!') {
                    chain_ = false;
                    chain_done_ = true;
                } else if (c == '{') {
                    block_ = 1;
                } else if (c == '[' && i == last_chain_word_end_) {
                    bracket_ = true;
                }
            } else if (c == '(') {
                ++paren_;
            } else if (c == ')') {
                if (paren_ > 0) --paren_;
            } else if (c == '!' && paren_ == 0) {
                chain_ = true;
            }
            break;
        default: break;
        }
    }

    std::vector<NameToken>* out_;
    std::string_view line_;
    int number_ = 0;
    size_t stopped_at_ = 0;

    SectionKind section_ = SectionKind::none;
    bool in_comment_ = false;
    bool continued_ = false;
    bool rest_ignored_ = false;
    bool after_end_ = false;  // behind a header or an entry: only blanks and comments are read
    bool first_on_line_ = true;
    bool header_mark_ = false;
    bool in_string_ = false;
    bool in_number_ = false;  // the place is inside a number or a bit pattern

    // FORMAT: the entry, the depth of its braces, the attribute at each depth.
    char entry_ = 0;
    int depth_ = 0;
    bool expect_head_ = false;
    bool expect_attribute_ = false;
    std::string attribute_[4];

    // DEF: 0 line start, 1 type words, 2 names, 3 the define's name, 4 done.
    int def_state_ = 0;
    // EQU: 0 line start, 1 table names, 2 head read, 3 aliases.
    int equ_state_ = 0;

    // The tables the EQU lines declared so far: a set, since a text may
    // declare far more than the compiler keeps, and each header asks.
    std::set<std::string, std::less<>> tables_;

    // Table lines.
    int paren_ = 0;
    bool after_comparison_ = false;  // the last thing read in a condition group was a comparison's sign
    bool chain_ = false;
    bool chain_done_ = false;
    int block_ = 0;
    bool bracket_ = false;
    size_t last_chain_word_end_ = std::string_view::npos;
};

// Calls f(line, number) for each line of the text, without its line end.
template <typename F>
void for_each_line(std::string_view text, F f) {
    int number = 0;
    size_t begin = 0;
    while (begin <= text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) end = text.size();
        if (!f(text.substr(begin, end - begin), number)) return;
        ++number;
        begin = end + 1;
    }
}

}  // namespace

std::vector<NameToken> scan_names(std::string_view text) {
    std::vector<NameToken> tokens;
    Scanner scanner(&tokens);
    for_each_line(text, [&scanner](std::string_view line, int number) {
        scanner.read_line(line, number, line.size());
        return true;
    });
    return tokens;
}

CursorPlace place_at(std::string_view text, int line, int column) {
    Scanner scanner(nullptr);
    CursorPlace place;
    for_each_line(text, [&](std::string_view l, int number) {
        if (number < line) {
            scanner.read_line(l, number, l.size());
            return true;
        }
        size_t stop = std::min(static_cast<size_t>(std::max(column, 0)), l.size());
        size_t word = stop;
        while (word > 0 && is_name_char(l[word - 1])) --word;
        scanner.read_line(l, number, word);
        place = scanner.place(l.substr(word, stop - word));
        return false;
    });
    return place;
}

}  // namespace dscc
