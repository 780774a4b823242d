/*
 * Runs the FORMAT section parser on short texts and compares both the values stored in the format
 * state and the exact text of its reports. Most tests hand a body to expect_section, which closes
 * it with a DEF header, parses it and expects the entry's own reports followed by the three end
 * checks. Tables of cases take a new bench per row, so no state passes from one row to the next,
 * while single tests use a fixture that is itself a bench. The tests of the end checks fill the
 * clock, label and pod tables by hand and call finish_format_section without any input. Since
 * reports carry line numbers, the number of lines in a body is part of what is checked.
 */
#include "format/format_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "declarations/table_declarations.h"
#include "lexer/lexer_fixture.h"

using namespace dscc;

namespace {

// The end checks of a section that had no CLOCK, LABEL or CLOCKSEQ entry.
std::string missing_entries(int line) {
    // The three parts are joined in the order the parser reports them, since callers compare the
    // whole text and not single messages.
    return error_line(line, 51, "missing clock(s) in FORMAT section") +
           error_line(line, 52, "missing label(s) in FORMAT section") +
           error_line(line, 53, "missing clock sequence(s) in FORMAT section");
}

int line_count(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Feeds body as the lines of a FORMAT section closed by a DEF header on the
// line after it, and parses the section.
int parse_section(LexerBench& bench, const std::string& body) {
    // The header is appended directly, so a body without a final newline would run into "%%DEF"
    // and the section would not end there.
    set_input_text(bench.ctx(), body + "%%DEF\n");
    return parse_format_section(bench.ctx()).code;
}

// Parses body and checks its reports: the entry's own, then the three end
// checks on the DEF header's line.
void expect_section(LexerBench& bench, const std::string& body, const std::string& reports) {
    // The parse has to run before the reports are read. A body passed here may hold no valid
    // CLOCK, LABEL or CLOCKSEQ entry, because all three end checks are expected, and the bench
    // must still be at its first line for the computed line number to fit.
    EXPECT_EQ(parse_section(bench, body), LINE_DEF_HEADER);
    EXPECT_EQ(bench.reports(), reports + missing_entries(line_count(body) + 1));
}

// Entries that define one clock, one label and one clock sequence, written to
// be valid for their own parsers, so that a section holding them owes none of
// errors 51 to 53.
const std::string clock_label_sequence =
    "CLOCK: C1 = { name = \"CLK\", channel = 95, edge = rising }\n"
    "LABEL: L1 = { name = \"ADDR\", channels = {7, 6, 5, 4, 3, 2, 1, 0} }\n"
    "CLOCKSEQ: S1 = {C1}\n";

// Deriving from the bench lets a test call ctx() and reports() directly and pass *this wherever a
// LexerBench is wanted.
class FormatSection : public ::testing::Test, public LexerBench {};

// ---------------------------------------------------------------- dispatcher

TEST(FormatDispatcher, ReturnsTheCodeThatEndsTheSection) {
    // Pairs the line that closes the section with the code the parser must hand back for it. The
    // spellings vary in case and in blanks after the "%%".
    struct Case {
        const char* end_line;
        int code;
    };
    const Case cases[] = {
        {"%%DEF\n", LINE_DEF_HEADER},
        {"%%equ\n", LINE_EQU_HEADER},
        {"%% START\n", LINE_START_HEADER},
        {"%%decode\n", LINE_TABLE_HEADER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end_line);
        LexerBench bench;
        // Declares "decode" as a table name, so that "%%decode" can be recognised as the header of
        // a table.
        bench.ctx().decl.table_names[0] = {"decode", 0x80};
        bench.ctx().decl.table_name_count = 1;
        // The second TAB entry stands behind the closing line. If the parser read on, the line
        // number would pass 2 and error 235 for a repeated TAB would appear.
        set_input_text(bench.ctx(), std::string("TAB: 4\n") + c.end_line + "TAB: 9\n");
        EXPECT_EQ(parse_format_section(bench.ctx()).code, c.code);
        EXPECT_EQ(bench.ctx().lex.line_number, 2);
        EXPECT_EQ(bench.ctx().format.first_tab, 4);
        EXPECT_EQ(bench.reports(), missing_entries(2));
    }
}

TEST_F(FormatSection, EndOfInputEndsTheSection) {
    set_input_text(ctx(), "TAB: 4\n");
    EXPECT_EQ(parse_format_section(ctx()).code, LINE_EOF);
    // The end checks come after the reader's own end-of-input lines.
    EXPECT_EQ(reports(), "\nCreating disassembler file\n\n\n" + missing_entries(2));
}

TEST_F(FormatSection, FurtherFormatHeaderIsReadAsALine) {
    expect_section(*this, "TAB: 4\n%%FORMAT\n%%Format HEAD: \"x\" 12\nTAB: 6\n",
                   error_line(4, 235, "tab settings multiple declared"));
    EXPECT_EQ(ctx().format.head_text, std::string("x"));
    EXPECT_EQ(ctx().format.head_width, 12);
    EXPECT_EQ(ctx().format.first_tab, 4);
}

TEST_F(FormatSection, BlankAndCommentLinesArePassed) {
    expect_section(*this, "\n   \n/* one\n two */\n  head : \"x\" 10 /* c */\n", "");
    EXPECT_EQ(ctx().format.head_width, 10);
}

TEST_F(FormatSection, KeywordsIgnoreCase) {
    expect_section(*this, "tab: 3\nBlockSize: 64\nsymbolic: yes\n", "");
    EXPECT_EQ(ctx().format.first_tab, 3);
    // The stored code is the block size divided by 16, so 64 gives 4.
    EXPECT_EQ(ctx().format.format_record.block_size_code, 4);
    EXPECT_EQ(ctx().format.symbolic_display, 1);
}

TEST_F(FormatSection, MissingColonIsReportedAndTheEntryStillParsed) {
    expect_section(*this, "HEAD \"x\" 30\n", syntax_line(1, 73, "missing ':'"));
    EXPECT_EQ(ctx().format.head_text, std::string("x"));
    EXPECT_EQ(ctx().format.head_width, 30);
}

TEST_F(FormatSection, MissingColonMovesOnToTheNextParenthesis) {
    // The entry starts at the '(', so the word "yes" before it is never read.
    expect_section(*this, "SYMBOLIC yes (no)\n",
                   syntax_line(1, 73, "missing ':'") + error_line(1, 99, "missing identifier") +
                       syntax_line(1, 253, "illegal symbolics definition:"));
    EXPECT_EQ(ctx().format.symbolic_display, 0);
}

TEST_F(FormatSection, UnknownWords) {
    add_label_identifier(ctx(), "ADDR", -1, 0);
    expect_section(*this,
                   "COLOR: red\n"
                   "ADDR: whatever follows\n"
                   "addr: = x\n"
                   "ADDR no colon\n"
                   "(1) TAB: 4\n",
                   syntax_line(1, 49, "illegal FORMAT definition: COLOR") +
                       syntax_line(3, 49, "illegal FORMAT definition: addr") +
                       syntax_line(4, 73, "missing ':'") + error_line(5, 99, "missing identifier") +
                       syntax_line(5, 73, "missing ':'") + syntax_line(5, 49, "illegal FORMAT definition:"));
    EXPECT_EQ(ctx().format.first_tab, -1);
}

TEST_F(FormatSection, RestOfTheLineIsNotExamined) {
    // Reading stops at the first thing that is no part of the entry, here the "x", and the tab
    // step stays at its default of 8.
    expect_section(*this, "TAB: 10 x y z\nSYMBOLIC: yes please\n", "");
    EXPECT_EQ(ctx().format.first_tab, 10);
    EXPECT_EQ(ctx().format.tab_step, 8);
    EXPECT_EQ(ctx().format.symbolic_display, 1);
}

// --------------------------------------------------------------- repeat rule

TEST(FormatRepeatRule, SecondEntryOfAKind) {
    // Holds a body with two entries of one kind, the reports it must give and a function that
    // looks at the state afterwards. Lambdas without captures convert to the plain function
    // pointer, so they may use nothing but their argument.
    struct Case {
        const char* body;
        std::string reports;
        void (*check)(const FormatState&);
    };
    // A repeat is reported for each kind, but its effect differs. A second TAB is dropped as a
    // whole, a second HEAD, LOGO, BLOCKSIZE or SYMBOLIC replaces the first, and a second PODS adds
    // its thresholds behind those already stored.
    const Case cases[] = {
        {"TAB: 4\nTAB: 6, 10 2\n", error_line(2, 235, "tab settings multiple declared"),
         [](const FormatState& f) {
             // None of the second entry's values arrive: neither the 6, nor the position 10, nor
             // the step 2.
             EXPECT_EQ(f.first_tab, 4);
             EXPECT_EQ(f.tab_position_count, 0);
             EXPECT_EQ(f.tab_step, 8);
         }},
        {"HEAD: \"a\" 10\nHEAD: \"b\" 3\n",
         error_line(2, 263, "head multiple declared") +
             error_line(2, 170, "head width too small (minimum 5 characters)"),
         [](const FormatState& f) {
             // The new head is stored even though its width of 3 is itself reported as too small.
             EXPECT_EQ(f.head_text, std::string("b"));
             EXPECT_EQ(f.head_width, 3);
         }},
        {"PODS: threshold = {{ttl, ttl}}\nPODS: threshold = {{ecl, var 5}}\n",
         error_line(2, 264, "pod thresholds multiple declared"),
         [](const FormatState& f) {
             // Each pair gives two thresholds, so the first entry fills slots 0 and 1 and the
             // second fills 2 and 3. Slot 2 is the ecl type, and slot 3 holds "var 5" in tenths,
             // which is 50.
             ASSERT_EQ(f.format_record.threshold_count, 4);
             EXPECT_EQ(f.format_record.thresholds[2].type, 1);
             EXPECT_EQ(f.format_record.thresholds[3].level, 50);
         }},
        {"LOGO: \"one\"\nLOGO: \"two\"\n", error_line(2, 265, "logo multiple declared"),
         [](const FormatState& f) { EXPECT_EQ(f.logo_text, std::string("two")); }},
        {"BLOCKSIZE: 64\nBLOCKSIZE: 16\n", error_line(2, 247, "blocksize multiple declared"),
         [](const FormatState& f) { EXPECT_EQ(f.format_record.block_size_code, 1); }},
        {"SYMBOLIC: yes\nSYMBOLIC: no\n", error_line(2, 252, "symbolics definition multiple declared"),
         [](const FormatState& f) { EXPECT_EQ(f.symbolic_display, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        LexerBench bench;
        expect_section(bench, c.body, c.reports);
        c.check(bench.ctx().format);
    }
}

TEST_F(FormatSection, EachSectionStartsWithClearedFlags) {
    EXPECT_EQ(parse_section(*this, "TAB: 4\n" + clock_label_sequence), LINE_DEF_HEADER);
    EXPECT_EQ(reports(), "");
    // The second section owes its own clocks, labels and clock sequences and
    // may hold a TAB entry of its own. Line numbers go on from the first.
    EXPECT_EQ(parse_section(*this, "TAB: 6\n"), LINE_DEF_HEADER);
    EXPECT_EQ(reports(), missing_entries(7));
    EXPECT_EQ(ctx().format.first_tab, 6);
}

TEST_F(FormatSection, EachMissingKindIsReportedOnItsOwn) {
    EXPECT_EQ(parse_section(*this, "LABEL: L1 = { name = \"ADDR\", channels = {0} }\n"), LINE_DEF_HEADER);
    // Whatever LABEL's own parser says about a label without clocks comes first.
    std::string text = reports();
    std::string tail = error_line(2, 51, "missing clock(s) in FORMAT section") +
                       error_line(2, 53, "missing clock sequence(s) in FORMAT section");
    // Stops the test if the reports are shorter than the tail. Otherwise the unsigned subtraction
    // below would wrap round and substr would throw.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // The section does hold a label, so the missing label check must stay silent while its two
    // neighbours report.
    EXPECT_EQ(text.find("error 52"), std::string::npos);
}

// ----------------------------------------------------------------------- TAB

TEST(TabEntry, Values) {
    struct Case {
        const char* body;
        int first;
        // The tab positions after the first one, which is kept apart in its own field. In "TAB:
        // 10, 20, 30 4" the first tab is 10, the positions are 20 and 30, and the step is 4.
        std::vector<int> positions;
        int step;
        std::string reports;
    };
    const std::string order = "illegal tab position number order";
    const std::string bad = "illegal TAB definition";
    // Each position is compared with the one just before it and must be greater. In 10, 20, 15, 16
    // only the 15 is reported, because 16 is above 15 again, while 10, 5, 4 gives two reports.
    // Error 48 comes once per entry, even when both the first tab and the step are bad. Reported
    // values are stored all the same.
    const Case cases[] = {
        {"TAB: 10\n", 10, {}, 8, ""},
        {"TAB: 10, 20, 30 4\n", 10, {20, 30}, 4, ""},
        {"TAB: 10 4\n", 10, {}, 4, ""},
        {"TAB: 10 ,20 ,  30+2\n", 10, {20, 30}, 2, ""},
        {"TAB: 10, 10\n", 10, {10}, 8, syntax_line(1, 244, order)},
        {"TAB: 10, 20, 15, 16\n", 10, {20, 15, 16}, 8, syntax_line(1, 244, order)},
        {"TAB: 10, 5, 4\n", 10, {5, 4}, 8, syntax_line(1, 244, order) + syntax_line(1, 244, order)},
        {"TAB: 0\n", 0, {}, 8, error_line(1, 48, bad)},
        {"TAB: 4 -1\n", 4, {}, -1, error_line(1, 48, bad)},
        {"TAB: -2, -1 0\n", -2, {-1}, 0, error_line(1, 48, bad)},
        // Positions may go on after a comma at the end of a line.
        {"TAB: 10,\n   20 3\n", 10, {20}, 3, ""},
        // Without a comma only a backslash carries the entry on.
        {"TAB: 10 \\\n 3\n", 10, {}, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        LexerBench bench;
        expect_section(bench, c.body, c.reports);
        const FormatState& f = bench.ctx().format;
        EXPECT_EQ(f.first_tab, c.first);
        EXPECT_EQ(f.tab_step, c.step);
        // Ends the test on a wrong count, so that the loop below does not compare slots that were
        // never filled.
        ASSERT_EQ(f.tab_position_count, static_cast<int>(c.positions.size()));
        for (size_t i = 0; i < c.positions.size(); ++i) EXPECT_EQ(f.tab_positions[i], c.positions[i]) << i;
    }
}

TEST_F(FormatSection, TabPositionsBeyondTheTableAreDropped) {
    // Twenty positions to a line, each line ending in a comma.
    std::string body = "TAB: 1";
    // Adds the positions 2 to MAX_TAB_POSITIONS + 11, which is ten more than the table holds.
    for (int p = 2; p <= MAX_TAB_POSITIONS + 11; ++p) body += (p % 20 ? ", " : ",\n") + std::to_string(p);
    // The positions past the table are still read and order-checked.
    body += ", 3 5\n";
    // The closing 3 is smaller than the position before it, so it is reported although it would
    // not be stored. It stands on the last line of the body, whose number equals the count of
    // newlines.
    expect_section(*this, body, syntax_line(line_count(body), 244, "illegal tab position number order"));
    const FormatState& f = ctx().format;
    ASSERT_EQ(f.tab_position_count, MAX_TAB_POSITIONS);
    // The positions start at 2, so slot i holds i + 2 and the last slot holds MAX_TAB_POSITIONS +
    // 1.
    EXPECT_EQ(f.tab_positions[MAX_TAB_POSITIONS - 1], MAX_TAB_POSITIONS + 1);
    EXPECT_EQ(f.tab_step, 5);
}

// ---------------------------------------------------------------- HEAD, LOGO

TEST(HeadEntry, TextAndWidth) {
    struct Case {
        const char* body;
        const char* text;
        int width;
        std::string reports;
    };
    // Widths from 5 to 64 are accepted, both ends included: 5 and 64 pass, while 4 and 65 are
    // reported. A width outside the range is still stored as written. Where no number can be read
    // the width becomes 0, which then also fails the minimum check.
    const Case cases[] = {
        {"HEAD: \"Z80: Bus (addr)\" 30\n", "Z80: Bus (addr)", 30, ""},
        {"HEAD: \"\" 5\n", "", 5, ""},
        {"HEAD: \"x\"64\n", "x", 64, ""},
        {"HEAD: \"x\" 4\n", "x", 4, error_line(1, 170, "head width too small (minimum 5 characters)")},
        {"HEAD: \"x\" -3\n", "x", -3, error_line(1, 170, "head width too small (minimum 5 characters)")},
        {"HEAD: \"x\" 65\n", "x", 65, error_line(1, 171, "head width too big (maximum 64 characters)")},
        // The width may stand on the next line.
        {"HEAD: \"x\"\n  12\n", "x", 12, ""},
        // Without its opening quote the text is empty; the reader took the
        // 'a' for the quote, and the 'b' goes as the closing one.
        {"HEAD: abc 30\n", "", 0,
         syntax_line(1, 94, "missing '\"' ") + syntax_line(1, 98, "number expected: c") +
             error_line(1, 170, "head width too small (minimum 5 characters)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        LexerBench bench;
        expect_section(bench, c.body, c.reports);
        EXPECT_EQ(bench.ctx().format.head_text, std::string(c.text));
        EXPECT_EQ(bench.ctx().format.head_width, c.width);
    }
}

TEST_F(FormatSection, HeadTextLongerThan64IsReportedAndKept) {
    // One character more than the limit. The report does not shorten the text, so all 65
    // characters must come back.
    std::string text(65, 'h');
    expect_section(*this, "HEAD: \"" + text + "\" 20\n",
                   error_line(1, 96, "string too large (maximum 64 characters)"));
    EXPECT_EQ(ctx().format.head_text, text);
    EXPECT_EQ(ctx().format.head_width, 20);
}

TEST(LogoEntry, Text) {
    struct Case {
        // Owns its text because some bodies are put together at run time. A plain pointer into
        // such a temporary string would dangle as soon as the table was built.
        std::string body;
        std::string text;
        std::string reports;
    };
    const std::string long_logo(38, 'L');
    // The longest logo accepted without a report is 37 characters. One of 38 is reported but kept
    // whole, and a missing opening quote leaves the text empty.
    const Case cases[] = {
        {"LOGO: \"My Logo 1.0\"\n", "My Logo 1.0", ""},
        {"LOGO: \"\"\n", "", ""},
        {"LOGO: \"" + std::string(37, 'L') + "\"\n", std::string(37, 'L'), ""},
        {"LOGO: \"" + long_logo + "\"\n", long_logo, error_line(1, 96, "string too large (maximum 37 characters)")},
        {"LOGO: nothing\n", "", syntax_line(1, 94, "missing '\"' ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        LexerBench bench;
        expect_section(bench, c.body, c.reports);
        EXPECT_EQ(bench.ctx().format.logo_text, c.text);
    }
}

// ---------------------------------------------------------------------- PODS

struct Threshold {
    // 0 stands for ttl, 1 for ecl, and 2 for a level given as a number, with or without the word
    // var before it.
    int type;
    // The level in tenths, so 2.5 is held as 25. The types ttl and ecl bring fixed levels of 14
    // and -13.
    int level;
};

void expect_thresholds(const FormatRecord& record, const std::vector<Threshold>& expected) {
    // A failed ASSERT leaves only this helper, so the calling test goes on with its remaining
    // checks.
    ASSERT_EQ(record.threshold_count, expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(record.thresholds[i].type, expected[i].type) << "threshold " << i;
        EXPECT_EQ(record.thresholds[i].level, expected[i].level) << "threshold " << i;
    }
}

TEST(PodsEntry, Thresholds) {
    struct Case {
        const char* body;
        std::vector<Threshold> thresholds;
        std::string reports;
    };
    const std::string bad_value = "illegal threshold value";
    // The rows show how far an entry gets after damage. A wrong word instead of "threshold" is
    // reported and reading goes on, but a missing '=' or outer '{' ends the entry with nothing
    // stored. A missing inner '{' or ',' also brings reports 117 and 118, because the pair is
    // given up and the outer list finds neither of its own signs. An unknown type such as cmos is
    // reported and stored like ttl. A closing brace on the next line needs no comma before it.
    const Case cases[] = {
        {"PODS: threshold = { {ttl, ecl}, {var 2.5, -1.3} }\n", {{0, 14}, {1, -13}, {2, 25}, {2, -13}}, ""},
        {"PODS: THRESHOLD={{TTL,Ecl},{VAR+12,0}}\n", {{0, 14}, {1, -13}, {2, 120}, {2, 0}}, ""},
        {"PODS: threshold = {\n  {ttl, ecl},\n  {ttl, 1}\n}\n", {{0, 14}, {1, -13}, {0, 14}, {2, 10}}, ""},
        {"PODS: limit = {{ttl, ttl}}\n", {{0, 14}, {0, 14}}, error_line(1, 114, "illegal identifier: limit")},
        {"PODS: threshold {{ttl, ttl}}\n", {}, syntax_line(1, 115, "missing '=' ")},
        {"PODS: threshold = ({ttl, ttl}}\n", {}, syntax_line(1, 116, "missing '{' ")},
        {"PODS: threshold = {(ttl, ttl}}\n", {},
         syntax_line(1, 119, "missing '{' ") + syntax_line(1, 117, "missing ',' ") +
             syntax_line(1, 118, "missing '}' ")},
        {"PODS: threshold = {{ttl ecl}}\n", {{0, 14}},
         syntax_line(1, 120, "missing ',' ") + syntax_line(1, 117, "missing ',' ") +
             syntax_line(1, 118, "missing '}' ")},
        {"PODS: threshold = {{ttl, ecl)}\n", {{0, 14}, {1, -13}}, syntax_line(1, 121, "missing '}' ")},
        {"PODS: threshold = {{ttl, ecl} {ttl, ttl}}\n", {{0, 14}, {1, -13}},
         syntax_line(1, 117, "missing ',' ") + syntax_line(1, 118, "missing '}' ")},
        {"PODS: threshold = {{ttl, ecl}\n}\n", {{0, 14}, {1, -13}}, ""},
        {"PODS: threshold = {{cmos, 1.5}}\n", {{0, 14}, {2, 15}},
         syntax_line(1, 122, "illegal threshold type: cmos")},
        // A failed level leaves the fresh entry's 0.
        {"PODS: threshold = {{var, 1.25}}\n", {{2, 0}, {2, 0}},
         syntax_line(1, 123, bad_value) + syntax_line(1, 123, bad_value)},
        {"PODS: threshold = {{13, -3.5}}\n", {{2, 0}, {2, 0}},
         syntax_line(1, 123, bad_value) + syntax_line(1, 123, bad_value)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        LexerBench bench;
        expect_section(bench, c.body, c.reports);
        expect_thresholds(bench.ctx().format.format_record, c.thresholds);
    }
}

// Repeats a pair with commas between, so a count of 2 with "{ttl, 2}" gives "{ttl, 2}, {ttl, 2}".
std::string pairs(int count, const char* pair) {
    std::string text;
    for (int i = 0; i < count; ++i) text += std::string(i ? ", " : "") + pair;
    return text;
}

TEST_F(FormatSection, ThresholdsBeyondTwelveReachNoClock) {
    // Marks the first clock with values that are easy to recognise. They must be unchanged after
    // the parse, which shows that the surplus thresholds were not written over it.
    ClockEntry& clock = ctx().format.format_record.clocks[0];
    std::strcpy(clock.name, "KEEP");
    clock.flags = 0x5A;
    clock.channel = 77;
    // Seven pairs: the thirteenth and fourteenth thresholds are read and
    // checked, then dropped.
    expect_section(*this, "PODS: threshold = {" + pairs(6, "{ttl, 2}") + ", {ecl, 13}}\n",
                   syntax_line(1, 123, "illegal threshold value"));
    std::vector<Threshold> expected;
    for (int i = 0; i < 6; ++i) {
        expected.push_back({0, 14});
        expected.push_back({2, 20});
    }
    expect_thresholds(ctx().format.format_record, expected);
    EXPECT_EQ(std::string(clock.name), "KEEP");
    EXPECT_EQ(clock.flags, 0x5A);
    EXPECT_EQ(clock.channel, 77);
}

TEST_F(FormatSection, RepeatedPodsFillUpToTwelve) {
    // The first entry fills ten slots. Of the second entry's two pairs, the first takes slots 10
    // and 11 and the other is dropped without a report of its own.
    expect_section(*this,
                   "PODS: threshold = {" + pairs(5, "{ttl, ttl}") + "}\n" +
                       "PODS: threshold = {" + pairs(2, "{ecl, var 1}") + "}\n",
                   error_line(2, 264, "pod thresholds multiple declared"));
    std::vector<Threshold> expected(10, Threshold{0, 14});
    expected.push_back({1, -13});
    expected.push_back({2, 10});
    expect_thresholds(ctx().format.format_record, expected);
}

TEST_F(FormatSection, PodsReadAtMostTwelvePairs) {
    // The limit on pairs read is separate from the twelve slots, which six pairs already fill.
    // After the twelfth pair the parser wants the closing brace and finds a comma, hence the
    // single report.
    expect_section(*this, "PODS: threshold = {" + pairs(13, "{ttl, ecl}") + "}\n",
                   syntax_line(1, 118, "missing '}' "));
    EXPECT_EQ(ctx().format.format_record.threshold_count, MAX_THRESHOLDS);
}

TEST(ThresholdLevel, ValuesAndReadPosition) {
    // The rest is the text left unread after the call, which shows where the reader stopped, on
    // success as well as on failure.
    struct Case {
        const char* input;
        bool ok;
        int level;
        const char* rest;
    };
    // Levels run from -3.0 to 12.0, so 12.0 gives 120 and passes while 12.1 and -3.1 fail. A point
    // needs one digit on each side and no more than one after it. A leading zero does not change
    // the base, so "09" is 90. A blank ends the number: "1 .5" gives 10 and leaves " .5" unread.
    const Case cases[] = {
        {"12,", true, 120, ","},
        {"12.0}", true, 120, "}"},
        {"-3", true, -30, ""},
        {"-3.0", true, -30, ""},
        {"0.5", true, 5, ""},
        {"+1.5 x", true, 15, " x"},
        {"  7.2,", true, 72, ","},
        {"09", true, 90, ""},
        {"12.1", false, 0, ""},
        {"-3.1", false, 0, ""},
        {"1.,", false, 0, ","},
        {".5,", false, 0, ","},
        {"1.25,", false, 0, ","},
        {"100", false, 0, ""},
        {"-", false, 0, ""},
        {"ttl", false, 0, "ttl"},
        {"1 .5", true, 10, " .5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        LexerBench bench;
        bench.load(std::string(c.input) + "\n");
        // None of the accepted rows gives 99, so finding it afterwards proves that a failed call
        // left the variable alone.
        int16_t level = 99;
        EXPECT_EQ(read_threshold_level(bench.ctx(), level), c.ok);
        EXPECT_EQ(level, c.ok ? c.level : 99);
        EXPECT_EQ(bench.rest(), std::string(c.rest) + "\n");
        EXPECT_EQ(bench.reports(), "");
    }
}

TEST_F(FormatSection, ThresholdLevelAtTheLineEndIsAMissingContinuation) {
    // Only blanks before the line end. The reader looks for a continuation and reports the missing
    // backslash, whereas the failures in the table above report nothing themselves.
    load("   \n");
    int16_t level = 99;
    EXPECT_FALSE(read_threshold_level(ctx(), level));
    EXPECT_EQ(level, 99);
    EXPECT_EQ(reports(), syntax_line(1, 105, "missing '\\' "));
}

// ---------------------------------------------------------------- BLOCKSIZE

TEST(BlocksizeEntry, Sizes) {
    struct Case {
        const char* value;
        int code;  // the code starts at 7, so that "nothing stored" shows
        std::string reports;
    };
    const std::string bad = "illegal synchronisation block size";
    // An accepted size is stored divided by 16: 16 or minimum gives 1, 1024 gives 64, and 2048,
    // maximum or total gives 128. The size 32 is taken without a report but stores nothing, so the
    // earlier code stays. Rejected sizes also leave the code as it was. The value 65552 must be
    // judged before it is cut to 16 bits, or it would pass as 16.
    const Case cases[] = {
        {"32", 7, ""},          {"16", 1, ""},         {"MIN", 1, ""},       {"min", 1, ""},
        {"Minimum", 1, ""},     {"maximum", 128, ""},  {"MAX", 128, ""},     {"total", 128, ""},
        {"2048", 128, ""},      {"1024", 64, ""},      {"64", 4, ""},        {"+128", 8, ""},
        {"48", 7, error_line(1, 248, bad)},
        {"0", 7, error_line(1, 248, bad)},
        {"4096", 7, error_line(1, 248, bad)},
        {"-16", 7, error_line(1, 248, bad)},
        {"8", 7, error_line(1, 248, bad)},
        // 65552 is 16 in its low 16 bits.
        {"65552", 7, error_line(1, 248, bad)},
        {"huge", 7, error_line(1, 248, bad + " huge")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        LexerBench bench;
        bench.ctx().format.format_record.block_size_code = 7;
        expect_section(bench, std::string("BLOCKSIZE: ") + c.value + "\n", c.reports);
        EXPECT_EQ(bench.ctx().format.format_record.block_size_code, c.code);
    }
}

// ----------------------------------------------------------------- SYMBOLIC

TEST(SymbolicEntry, Words) {
    struct Case {
        const char* value;
        // The setting before the parse. For yes and no it is the opposite of the expected result,
        // so a parser that stored nothing would be noticed, and for bad words it must come back
        // unchanged.
        int start;
        int result;
        std::string reports;
    };
    const Case cases[] = {
        {"YES", 0, 1, ""},
        {"yes", 0, 1, ""},
        {"No", 1, 0, ""},
        {"none", 1, 1, syntax_line(1, 253, "illegal symbolics definition: none")},
        {"1", 0, 0, error_line(1, 99, "missing identifier") + syntax_line(1, 253, "illegal symbolics definition:")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        LexerBench bench;
        bench.ctx().format.symbolic_display = static_cast<uint8_t>(c.start);
        expect_section(bench, std::string("SYMBOLIC: ") + c.value + "\n", c.reports);
        EXPECT_EQ(bench.ctx().format.symbolic_display, c.result);
    }
}

// ------------------------------------------------------------- end of section

class FinishSection : public FormatSection {
protected:
    void SetUp() override { ctx().lex.line_number = 9; }

    // Fills the same index in three tables that belong together: the clock record, its identifier
    // and its used flag. Identifier numbers start at 1, so the first clock has index 0 and number
    // 1. The record's own name is not set, because the report on an unused clock takes its text
    // from the identifier.
    void add_clock(const char* identifier, uint8_t flags, bool used) {
        FormatState& f = ctx().format;
        int i = f.format_record.clock_count++;
        f.format_record.clocks[i].flags = flags;
        f.clock_identifiers[i] = {identifier, static_cast<int16_t>(i + 1)};
        f.clock_identifier_count = i + 1;
        f.clock_used_in_sequence[i] = used;
    }

    // Returns a reference to the new slot in the table, so a test can go on to set its marker. The
    // name is copied without a length check and must fit the entry's array.
    LabelEntry& add_label(const char* name, uint16_t flags, int channels) {
        FormatRecord& record = ctx().format.format_record;
        LabelEntry& label = record.labels[record.label_count++];
        std::strcpy(label.name, name);
        label.flags = flags;
        label.channel_count = static_cast<uint16_t>(channels);
        return label;
    }
};

TEST_F(FinishSection, CountsPodsAndChannelMapRows) {
    // Required labels on channels 24 to 31 and 56: pods 3 and 7.
    FormatState& f = ctx().format;
    f.pod_map[3] = true;
    f.pod_map[7] = true;
    // One filled cell is enough for a row to count, whatever its column. The cell with 0x00 counts
    // as filled as well, so an empty cell cannot be told by a zero test.
    f.channel_map[0][31] = 0x37;
    f.channel_map[5][0] = 0x00;
    f.channel_map[15][17] = 0xFE;
    finish_format_section(ctx());
    EXPECT_EQ(f.pods_in_use, 2);
    EXPECT_EQ(f.label_rows_in_use, 3);
    EXPECT_EQ(reports(), missing_entries(9));
}

TEST_F(FinishSection, CountsAreTakenAfreshAtEachEnd) {
    FormatState& f = ctx().format;
    // Leaves old counts behind. If the end of the section added to them, the results would be 6
    // and 5 instead of 1 and 0.
    f.pods_in_use = 5;
    f.label_rows_in_use = 5;
    f.pod_map[11] = true;
    finish_format_section(ctx());
    EXPECT_EQ(f.pods_in_use, 1);
    EXPECT_EQ(f.label_rows_in_use, 0);
}

TEST_F(FinishSection, RequiredClocksNotInASequence) {
    // A clock is required when bit 0x10 of its flags is set. CB and CD have it and are in no
    // sequence, so both are reported. CA has it but is used, and CC with 0x0F lacks it.
    add_clock("CA", 0x1F, true);
    add_clock("CB", 0x1F, false);
    add_clock("CC", 0x0F, false);
    add_clock("CD", 0x11, false);
    finish_format_section(ctx());
    const std::string unused = "required clock not used in any clock sequence: ";
    // Error 51 is expected although four clocks are in the table, because that check asks whether
    // the section had a CLOCK entry and does not look at the clock count.
    EXPECT_EQ(reports(), missing_entries(9) + error_line(9, 54, unused + "CB") + error_line(9, 54, unused + "CD"));
}

TEST_F(FinishSection, PartsLabelChannelsMustDivideByThePartCount) {
    struct Case {
        int part_count;
        int channels;
        bool conflict;
    };
    // A conflict is a remainder other than zero: 7 channels in 2 parts leave 1 and 6 in 4 leave 2,
    // while 12 in 4 leave none. A part count of 1 divides every number.
    const Case cases[] = {{2, 7, true}, {2, 8, false}, {4, 6, true}, {4, 12, false}, {1, 7, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.part_count) + " parts, " + std::to_string(c.channels) + " channels");
        LexerBench bench;
        FormatState& f = bench.ctx().format;
        f.format_record.label_count = 3;
        std::strcpy(f.format_record.labels[1].name, "DATA");
        f.format_record.labels[1].channel_count = static_cast<uint16_t>(c.channels);
        f.format_record.labels[1].marker = 1;
        // A required label in a higher slot, without the marker. It would be the one to receive
        // the marker if label 1 did not already have it.
        f.format_record.labels[2].flags = 0x08FF;
        f.part_count = static_cast<int16_t>(c.part_count);
        finish_format_section(bench.ctx());
        std::string conflict =
            c.conflict ? error_line(0, 240, "conflicting number of channels and parts for label: DATA") : "";
        EXPECT_EQ(bench.reports(), missing_entries(0) + conflict);
        // A label that has the marker keeps it alone.
        EXPECT_EQ(f.format_record.labels[2].marker, 0);
    }
}

TEST_F(FinishSection, ThePartsLabelOfTheHighestSlotCounts) {
    // With 2 parts the 7 channels of LOW would be a conflict and the 8 of HIGH are not. No report
    // therefore means that only HIGH was checked.
    add_label("LOW", 0x08FF, 7).marker = 1;
    add_label("HIGH", 0x08FF, 8).marker = 1;
    ctx().format.part_count = 2;
    finish_format_section(ctx());
    EXPECT_EQ(reports(), missing_entries(9));
}

TEST_F(FinishSection, MarkerGoesToTheLastRequiredLabel) {
    // Bit 0x0800 marks a label as required. A and B have it and C does not, so the search from the
    // end passes C and stops at B.
    add_label("A", 0x08FF, 4);
    add_label("B", 0x0800, 4);
    add_label("C", 0x00FF, 4);
    // A slot past the label count is not looked at.
    ctx().format.format_record.labels[3].flags = 0x08FF;
    ctx().format.part_count = 2;
    finish_format_section(ctx());
    const FormatRecord& record = ctx().format.format_record;
    EXPECT_EQ(record.labels[0].marker, 0);
    EXPECT_EQ(record.labels[1].marker, 1);
    EXPECT_EQ(record.labels[2].marker, 0);
    EXPECT_EQ(record.labels[3].marker, 0);
    // Handing the marker on checks nothing.
    EXPECT_EQ(reports(), missing_entries(9));
}

TEST_F(FinishSection, NoRequiredLabelGetsNoMarker) {
    // Both labels lack bit 0x0800, so there is no label to give the marker to and the table stays
    // as it is.
    add_label("A", 0x00FF, 4);
    add_label("B", 0x00FF, 4);
    finish_format_section(ctx());
    EXPECT_EQ(ctx().format.format_record.labels[0].marker, 0);
    EXPECT_EQ(ctx().format.format_record.labels[1].marker, 0);
}

TEST_F(FinishSection, ReportsInOrder) {
    add_clock("CA", 0x1F, false);
    // Three channels do not divide into 2 parts, so this label adds a conflict to the report on
    // the unused clock. The missing entries come first, then the clocks, then the parts label.
    add_label("DATA", 0x08FF, 3).marker = 1;
    ctx().format.part_count = 2;
    finish_format_section(ctx());
    EXPECT_EQ(reports(), missing_entries(9) +
                             error_line(9, 54, "required clock not used in any clock sequence: CA") +
                             error_line(9, 240, "conflicting number of channels and parts for label: DATA"));
}

TEST_F(FinishSection, RunsAtTheEndOfEverySection) {
    // The label and the pod are set before the parse and are still there at its end. Starting a
    // section clears the record of which entries were seen, but not these tables.
    add_label("DATA", 0x08FF, 3);
    ctx().format.pod_map[2] = true;
    EXPECT_EQ(parse_section(*this, "TAB: 4\n"), LINE_DEF_HEADER);
    EXPECT_EQ(ctx().format.pods_in_use, 1);
    EXPECT_EQ(ctx().format.format_record.labels[0].marker, 1);
    EXPECT_EQ(reports(), missing_entries(11));
}

}  // namespace
