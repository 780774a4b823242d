// Where the names of a description stand and what may stand at a place:
// a light reading of the text beside the compiler, which knows what was
// declared (compile_source) but keeps no record of each use. It follows the
// language's layout (sections, FORMAT entries and their attribute lists,
// DEF and EQU lines, condition groups and command chains) and never fails:
// text it cannot place is passed over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dscc {

enum class NamePlace : uint8_t {
    header,         // the name of a %% header
    format_entry,   // the keyword of a FORMAT entry
    format_head,    // the identifier a CLOCK, LABEL or CLOCKSEQ entry declares
    format_clock,   // a clock named in a braced list: a label's clocks, a sequence (any case)
    merge_clock,    // the clock a mergeclock attribute names (exact case)
    format_label,   // a FORMAT line that begins with a label identifier
    format_word,    // an attribute, a value word
    def_type,       // a type word of a DEF line, or "define"
    def_name,       // the variable or define a DEF line declares
    equ_table,      // a table an LT, IT or VT line declares
    equ_head,       // the label identifier an EQU label line begins with
    equ_alias,      // a further identifier an EQU label line declares
    condition,      // in a condition group
    condition_value,  // behind a comparison in a condition group: a variable or define
    chain_word,     // a word of a command chain: a command or a table call
    operand,        // in brackets behind a chain word, or in a block of operations
    print_label,    // the label of a %<LABEL> print format
    text,           // anywhere else
};

enum class SectionKind : uint8_t { none, format, def, equ, start, table };

struct NameToken {
    int line;    // from 0
    int column;  // byte offset in the line
    int length;
    NamePlace place;
    // In a FORMAT entry: 'C' CLOCK, 'L' LABEL, 'S' CLOCKSEQ, 'O' any other; else 0.
    char entry = 0;
};

// Every name of the text, in order.
std::vector<NameToken> scan_names(std::string_view text);

// What the text before a position makes of the word being typed there.
struct CursorPlace {
    NamePlace place = NamePlace::text;
    SectionKind section = SectionKind::none;
    char entry = 0;           // as NameToken::entry; 'Q' inside a clock qualifier
    std::string attribute;    // the FORMAT attribute whose value is being written, lower case
    bool expects_attribute = false;  // in a CLOCK, LABEL or qualifier list, where an attribute name goes
    bool line_start = false;  // nothing but blanks before the word on its line (and no line continued)
    bool after_header_mark = false;  // the word follows a line's "%%"
    std::string prefix;       // the part of the word before the position
};

// line from 0; column a byte offset.
CursorPlace place_at(std::string_view text, int line, int column);

inline bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9') || c == '_'; }

}  // namespace dscc
