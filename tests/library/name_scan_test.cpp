/*
 * Checks the light reading of a description that finds its names without compiling it. scan_names
 * returns tokens with line, column, length and the place the name stands in, and the tests cut
 * each word out of the text by these numbers to compare it with a table of expectations. place_at
 * answers the related question for a cursor: which kind of name belongs there, within which
 * attribute, and what part of the word is already typed. Lines and columns count from 0
 * throughout.
 */
#include "library/name_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace dscc;

namespace {

// One text with names in all the sections, and the same names in several of them. The number
// behind each line is the one the expectations use, so a line put in between shifts all that
// follow.
const std::string description =
    "text before the first header: LT names nothing\n"                    // 0
    "%%DEF\n"                                                              // 1
    "unsigned char LAST, FIRST;\n"                                         // 2
    "#define LIMIT 3 /* LIMIT */\n"                                        // 3
    "%%EQU\n"                                                              // 4
    "LT: main, sub\n"                                                      // 5
    "DATA: data, D\n"                                                      // 6
    "%%FORMAT\n"                                                           // 7
    "CLOCK: CK = { name = \"CK name\", mergeclock = CK,\n"                 // 8
    "              qualifier = { channels = {1}, levels = {high} } }\n"    // 9
    "LABEL: DATA = { clocks = {ck, none}, radix = hex,\n"                  // 10
    "                symbol = { \"S\", 0x1. } } trailing\n"                // 11
    "CLOCKSEQ: SEQ = { CK }\n"                                             // 12
    "%%START\n"                                                            // 13
    "(SEQ, DATA = 0b0[..]..., LAST > LIMIT) ! main !\n"                    // 14
    "%%main\n"                                                             // 15
    "(SEQ) ! \"%<data>s\" sub {LAST = LAST + LIMIT} W[FIRST] \\\n"         // 16
    "       NEXT ! after\n";                                               // 17

struct Expected {
    int line;
    const char* word;
    NamePlace place;
};

TEST(NameScan, EveryNameInItsPlace) {
    std::vector<NameToken> tokens = scan_names(description);
    std::vector<std::string> lines;
    // This split needs the description to end with a newline. Without it find would give npos, e +
    // 1 would wrap to 0 and the loop would start again from the beginning.
    for (size_t b = 0, e; b < description.size(); b = e + 1) {
        e = description.find('\n', b);
        lines.push_back(description.substr(b, e - b));
    }
    // Gives the place of the nth occurrence of a word among the tokens of a line, counted from 0,
    // or -1. Only tokens count, not occurrences in the text. The decrement stands last in the
    // condition, so nth goes down only when line and word both match.
    auto place_of = [&](int line, const std::string& word, int nth = 0) -> int {
        for (const NameToken& t : tokens)
            if (t.line == line && lines[static_cast<size_t>(line)].substr(static_cast<size_t>(t.column),
                                                                          static_cast<size_t>(t.length)) == word &&
                nth-- == 0)
                return static_cast<int>(t.place);
        return -1;
    };
    const Expected expected[] = {
        {0, "LT", NamePlace::text},
        {2, "char", NamePlace::def_type},       {2, "LAST", NamePlace::def_name},
        {2, "FIRST", NamePlace::def_name},      {3, "LIMIT", NamePlace::def_name},
        {5, "main", NamePlace::equ_table},      {5, "sub", NamePlace::equ_table},
        {6, "DATA", NamePlace::equ_head},       {6, "D", NamePlace::equ_alias},
        {8, "CLOCK", NamePlace::format_entry},  {8, "CK", NamePlace::format_head},
        {8, "mergeclock", NamePlace::format_word},
        {9, "channels", NamePlace::format_word}, {9, "high", NamePlace::format_word},
        {10, "DATA", NamePlace::format_head},   {10, "ck", NamePlace::format_clock},
        {10, "none", NamePlace::format_word},   {10, "hex", NamePlace::format_word},
        {12, "SEQ", NamePlace::format_head},    {12, "CK", NamePlace::format_clock},
        {14, "SEQ", NamePlace::condition},      {14, "DATA", NamePlace::condition},
        {14, "LIMIT", NamePlace::condition_value}, {14, "main", NamePlace::chain_word},
        {15, "main", NamePlace::header},
        {16, "data", NamePlace::print_label},   {16, "sub", NamePlace::chain_word},
        {16, "LAST", NamePlace::operand},       {16, "LIMIT", NamePlace::operand},
        {16, "W", NamePlace::chain_word},       {16, "FIRST", NamePlace::operand},
        {17, "NEXT", NamePlace::chain_word},
    };
    // Places are compared as int so that -1, for no token, can be compared too and a failure
    // prints a number.
    for (const Expected& e : expected)
        EXPECT_EQ(place_of(e.line, e.word), static_cast<int>(e.place)) << e.line << ": " << e.word;
    // With nth 1 the head CK is passed over and the next CK token is taken. That this is the merge
    // clock also shows that the CK inside the string "CK name" is no token.
    EXPECT_EQ(place_of(8, "CK", 1), static_cast<int>(NamePlace::merge_clock)) << "the merge clock";
    // Nothing from comments, strings other than print formats, or what follows an entry or a chain.
    EXPECT_EQ(place_of(3, "LIMIT", 1), -1);
    EXPECT_EQ(place_of(8, "name", 1), -1);
    EXPECT_EQ(place_of(11, "trailing"), -1);
    // Behind a chain the word does give a token, with the place text, whereas the word behind a
    // FORMAT entry above gives none.
    EXPECT_EQ(place_of(17, "after"), static_cast<int>(NamePlace::text));
}

// Places where a light reading could take the text otherwise than the
// compiler does: each case is a text, a word in it (its nth occurrence on
// its line) and the place, or -1 where the word is no name at all.
TEST(NameScan, NamesWhereTheCompilerSeesThem) {
    // The place is an int here, not a NamePlace, so that a case can also expect none.
    struct Case {
        const char* what;
        std::string text;
        int line;
        const char* word;
        int nth;
        int place;
    };
    const int none = -1;
    auto at = [](NamePlace p) { return static_cast<int>(p); };
    const std::string format = "%%FORMAT\nLABEL: ADDR = { channels = {1} }\n";
    const Case cases[] = {
        {"a byte-order mark before the first header", "\xEF\xBB\xBF%%DEF\nint COUNT;\n", 1, "COUNT", 0,
         at(NamePlace::def_name)},
        {"a comment behind an entry", "%%FORMAT\nLABEL: A = { x } /* old:\nLABEL: B = {}\n*/ B\n", 2, "B", 0, none},
        {"text behind the comment's end on its line", "%%FORMAT\nLABEL: A = { x } /* old:\n*/ B\n", 2, "B", 0, none},
        {"a comment behind a header", "%%START /* was\n%%main\n*/\n", 1, "main", 0, none},
        {"text behind an entry", "%%FORMAT\nLABEL: A = { x } B /* c */ C\n", 1, "C", 0, none},
        {"a table named like a section keyword in another case", "%%EQU\nLT: Format\n%%Format\n(A) ! Format !\n", 2,
         "Format", 0, at(NamePlace::header)},
        {"the section keyword beside it", "%%EQU\nLT: Format\n%%FORMAT\nLABEL: A = {}\n", 3, "A", 0,
         at(NamePlace::format_head)},
        {"a FORMAT line headed by a label identifier", "%%FORMAT\nDATA: passed over\n", 1, "DATA", 0,
         at(NamePlace::format_label)},
        {"a FORMAT entry keyword in any case", "%%FORMAT\nlabel: A = {}\n", 1, "label", 0, at(NamePlace::format_entry)},
        {"a percent sign before <", format + "%%START\n! \"100%%<ADDR>s\" !\n", 3, "ADDR", 0, none},
        {"a symbol format behind a backslash", format + "%%START\n! \"\\%<ADDR>s\" !\n", 3, "ADDR", 0,
         at(NamePlace::print_label)},
        {"a symbol format behind a conversion", format + "%%START\n! \"%2x%<ADDR>s\" !\n", 3, "ADDR", 0,
         at(NamePlace::print_label)},
        {"the value of a comparison", "%%START\n(S, ADDR > COUNT, X = 1) ! NEXT !\n", 1, "COUNT", 0,
         at(NamePlace::condition_value)},
        {"a condition behind a comparison's value", "%%START\n(S, ADDR > COUNT, X = 1) ! NEXT !\n", 1, "X", 0,
         at(NamePlace::condition)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines;
        // These texts need not end with a newline: the end of the text then serves as the end of
        // the last line, and b becomes size + 1, which ends the loop. A text that does end with
        // one gets an empty last line.
        for (size_t b = 0, e; b <= c.text.size(); b = e + 1) {
            e = c.text.find('\n', b);
            if (e == std::string::npos) e = c.text.size();
            lines.push_back(c.text.substr(b, e - b));
        }
        // c is const, so the count goes down in a copy. It passes through 0 just once, so found is
        // set at most once, and a case that expects none passes only if no token matches.
        int found = none, nth = c.nth;
        for (const NameToken& t : scan_names(c.text))
            if (t.line == c.line && lines[static_cast<size_t>(t.line)].substr(static_cast<size_t>(t.column),
                                                                             static_cast<size_t>(t.length)) == c.word &&
                nth-- == 0)
                found = static_cast<int>(t.place);
        EXPECT_EQ(found, c.place) << c.text;
    }
}

// Every text stops where the cursor is, as while typing, so entries, strings and braces are left
// open. An attribute is expected only behind its equals sign: "ed" has none yet, "ri" belongs to
// edge.
TEST(NameScan, ThePlaceOfTheWordBeingTyped) {
    struct Case {
        std::string text;
        NamePlace place;
        std::string attribute;
        std::string prefix;
    } cases[] = {
        {"%%", NamePlace::header, "", ""},
        {"%%FORMAT\nCLO", NamePlace::format_entry, "", "CLO"},
        {"%%FORMAT\nCLOCK: C = { ed", NamePlace::format_word, "", "ed"},
        {"%%FORMAT\nCLOCK: C = { edge = ri", NamePlace::format_word, "edge", "ri"},
        {"%%FORMAT\nLABEL: L = { clocks = {", NamePlace::format_clock, "clocks", ""},
        {"%%FORMAT\nCLOCKSEQ: S = { C1, ", NamePlace::format_clock, "", ""},
        {"%%START\n(", NamePlace::condition, "", ""},
        {"%%START\n(S) ! NE", NamePlace::chain_word, "", "NE"},
        {"%%START\n(S) ! {X = ", NamePlace::operand, "", ""},
        {"%%START\n(S) ! t[", NamePlace::operand, "", ""},
        {"%%START\n(S) ! \"%<AD", NamePlace::print_label, "", "AD"},
        {"%%START\n(S) ! \"text ", NamePlace::text, "", ""},
        {"%%EQU\nLT: a, ", NamePlace::equ_table, "", ""},
        {"%%DEF\nint ", NamePlace::def_name, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        size_t last = c.text.rfind('\n');
        int line = static_cast<int>(std::count(c.text.begin(), c.text.end(), '\n'));
        int column = static_cast<int>(c.text.size() - (last == std::string::npos ? 0 : last + 1));
        CursorPlace p = place_at(c.text, line, column);
        // The place is checked together with attribute and prefix, because the place alone does
        // not tell the cases apart: "ed" and "ri" are both format_word.
        EXPECT_EQ(static_cast<int>(p.place), static_cast<int>(c.place));
        EXPECT_EQ(p.attribute, c.attribute);
        EXPECT_EQ(p.prefix, c.prefix);
    }
    EXPECT_TRUE(place_at("%%FORMAT\nCLOCK: C = { ", 1, 14).expects_attribute);
    // Inside the inner braces the entry is the qualifier and no longer the CLOCK whose keyword
    // begins the line.
    EXPECT_EQ(place_at("%%FORMAT\nCLOCK: C = { qualifier = { ", 1, 28).entry, 'Q');
}

}  // namespace
