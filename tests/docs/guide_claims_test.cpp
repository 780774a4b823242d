// The user guide's statements about what dscc does, each run against the
// compiler: the line length, FORMAT sections that follow one another,
// attributes given twice, the limits table, the order in which the image
// keeps lines and conditions, the notation disdump shows them in, and the
// messages that single lines give.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/messages.h"
#include "disdump/disdump_fixture.h"
#include "test_support.h"

using namespace test_support;

namespace {

// The message lines of a run ("prog.dsc(7): warning 2: ..."), in order.
std::vector<std::string> reports(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("prog.dsc", 0) == 0) lines.push_back(line);
    return lines;
}

// The line numbers of the reports whose text after the line is `what`.
std::vector<int> lines_reporting(const std::string& out, const std::string& what) {
    std::vector<int> numbers;
    for (const std::string& line : reports(out)) {
        size_t close = line.find("): ");
        if (line.rfind("prog.dsc(", 0) == 0 && close != std::string::npos && line.substr(close + 3) == what)
            numbers.push_back(std::stoi(line.substr(9)));
    }
    return numbers;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& line : lines) s += line + "\n";
    return s;
}

std::string trimmed(const std::string& s) {
    size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? "" : s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The cells of the rows of the first table behind the heading line
// `heading` of the guide, without the table's head and its rule.
std::vector<std::vector<std::string>> guide_table(const std::string& heading) {
    std::istringstream lines(read_file(source_dir + "/docs/guide.md"));
    std::vector<std::vector<std::string>> rows;
    bool in_section = false, in_table = false, head = true;
    for (std::string line; std::getline(lines, line);) {
        // Headings of sections and subsections; "# define" in an example is none.
        if (line.rfind("##", 0) == 0) {
            if (in_section) break;
            in_section = line == heading;
            continue;
        }
        if (!in_section) continue;
        if (line.rfind("|", 0) != 0) {
            if (in_table) break;
            continue;
        }
        in_table = true;
        std::vector<std::string> cells;
        std::istringstream parts(line.substr(1));
        for (std::string cell; std::getline(parts, cell, '|');) cells.push_back(trimmed(cell));
        if (head || (!cells.empty() && cells[0].rfind("---", 0) == 0)) {
            head = false;
            continue;
        }
        rows.push_back(cells);
    }
    return rows;
}

// ---------------------------------------------------------------------------
// Section 3: a line holds at most 254 characters, whatever it holds.

const std::string too_long = "error 100: input line too long";
const std::string after_chain = "warning 2: symbol(s) after command chain ignored";

// Six lines; the text behind the START chain gives warning 2 on line 6, so
// that the line numbers after a long line can be read off.
const std::string six_lines = minimal_format + "%%START\n!NEXT! junk\n";

std::string comment_of(size_t length) { return "/*" + std::string(length - 4, 'x') + "*/"; }

std::string with_crlf(const std::string& text) {
    std::string crlf;
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return crlf;
}

TEST(GuideLines, EveryLineLongerThan254CharactersIsError100) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<int> long_lines;  // where error 100 is reported
        int chain_line;               // where warning 2 is reported
    };
    const std::vector<Case> cases = {
        {"a comment of 254 characters", comment_of(254) + "\n" + six_lines, {}, 7},
        {"a comment of 255 characters", comment_of(255) + "\n" + six_lines, {1}, 7},
        {"a comment of 254 characters, CR LF", with_crlf(comment_of(254) + "\n" + six_lines), {}, 7},
        {"a comment of 255 characters, CR LF", with_crlf(comment_of(255) + "\n" + six_lines), {1}, 7},
        {"a comment inside the FORMAT section", six_lines.substr(0, six_lines.find("LABEL")) + comment_of(255) +
                                                    "\n" + six_lines.substr(six_lines.find("LABEL")),
         {3},
         7},
        {"text before the first header", std::string(255, 't') + "\n" + six_lines, {1}, 7},
        {"a short comment and trailing blanks", "/* c */" + std::string(248, ' ') + "\n" + six_lines, {1}, 7},
        {"a line of blanks", std::string(255, ' ') + "\n" + six_lines, {1}, 7},
        {"a lone carriage return", comment_of(254).insert(10, "\r") + "\n" + six_lines, {1}, 7},
        {"a last line of 255 without its end", six_lines + comment_of(255), {}, 6},
        {"a last line of 256 without its end", six_lines + comment_of(256), {7}, 6},
        // Cut into pieces of 256, each a line of its own: the later lines
        // are counted one higher for each cut.
        {"a line of 300 characters", comment_of(300) + "\n" + six_lines, {1}, 8},
        {"a line of 600 characters", comment_of(600) + "\n" + six_lines, {1, 2}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        RunResult run = compile_text(dir, c.text);
        EXPECT_EQ(lines_reporting(run.out, too_long), c.long_lines) << joined(reports(run.out));
        EXPECT_EQ(lines_reporting(run.out, after_chain), std::vector<int>{c.chain_line}) << joined(reports(run.out));
        EXPECT_EQ(run.code, c.long_lines.empty() ? 0 : 1);
        EXPECT_EQ(file_exists(dir.file("prog.dis")), c.long_lines.empty());
    }
}

// ---------------------------------------------------------------------------
// Section 4: a %%FORMAT line inside a FORMAT section continues it; only a DEF
// or EQU section between two makes two sections, each checked on its own.

const std::string clock_entry = "CLOCK: CK = { name = \"CLK\", channel = 95, edge = rising }\n";
const std::string label_and_sequence =
    "LABEL: DATA = { name = \"DATA\", channels = {7, 6, 5, 4, 3, 2, 1, 0} }\n"
    "CLOCKSEQ: CYCLE = { CK }\n";
const std::string start_line = "%%START\n! NEXT !\n";

TEST(GuideFormatSections, BackToBackSectionsAreCheckedAsOne) {
    TempDir dir;
    RunResult run = compile_text(dir, "%%FORMAT\n" + clock_entry + "%%FORMAT\n" + label_and_sequence + start_line);
    EXPECT_EQ(run.code, 0) << after_banner(run.out);
    EXPECT_TRUE(reports(run.out).empty()) << after_banner(run.out);

    // One section, so a TAB entry in each is a TAB given twice.
    run = compile_text(dir, "%%FORMAT\nTAB: 8\n" + clock_entry + "%%FORMAT\nTAB: 9\n" + label_and_sequence + start_line);
    EXPECT_EQ(reports(run.out), std::vector<std::string>{"prog.dsc(5): error 235: tab settings multiple declared"});
}

TEST(GuideFormatSections, ADefOrEquSectionBetweenMakesTwoSections) {
    for (const char* between : {"%%DEF\n", "%%EQU\n"}) {
        SCOPED_TRACE(between);
        TempDir dir;
        RunResult run = compile_text(dir, "%%FORMAT\n" + clock_entry + between + "%%FORMAT\n" + label_and_sequence +
                                              start_line);
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(reports(run.out), (std::vector<std::string>{
                                        "prog.dsc(3): error 52: missing label(s) in FORMAT section",
                                        "prog.dsc(3): error 53: missing clock sequence(s) in FORMAT section",
                                        "prog.dsc(3): error 54: required clock not used in any clock sequence: CK",
                                        "prog.dsc(7): error 51: missing clock(s) in FORMAT section",
                                    }));
    }
}

// In a second section the entries that may not repeat are given again:
// what each of them does then, as the written file shows it.
TEST(GuideFormatSections, EntriesGivenAgainInALaterSection) {
    const std::string first = "%%FORMAT\nHEAD: \"first\" 10\nLOGO: \"one\"\nTAB: 8, 16 4\n"
                              "PODS: threshold = { {ttl, ttl} }\nBLOCKSIZE: 64\nSYMBOLIC: yes\n" +
                              clock_entry + label_and_sequence;
    const std::string second = "%%DEF\n%%FORMAT\nHEAD: \"second\" 12\nLOGO: \"two\"\nTAB: 9, 20\n"
                               "PODS: threshold = { {ecl, ecl} }\nBLOCKSIZE: 128\nSYMBOLIC: no\n"
                               "CLOCK: C2 = { name = \"C2\", channel = 94, edge = rising }\n"
                               "LABEL: D2 = { name = \"D2\", channels = {9, 8} }\nCLOCKSEQ: CY2 = { C2 }\n";
    disdump_test::Compiled c = disdump_test::compile_file(first + second + start_line);
    ASSERT_EQ(c.run.code, 0) << after_banner(c.run.out);
    disdump_test::json j = disdump_test::as_json(c.file);
    std::string text = disdump_test::as_text(c.file);
    EXPECT_NE(text.find("head text           \"second\""), std::string::npos) << text;
    EXPECT_NE(text.find("logo text at file offset 63: \"two\""), std::string::npos) << text;
    EXPECT_NE(text.find("block size code     8 (128)"), std::string::npos) << text;
    EXPECT_NE(text.find("symbolic display    0"), std::string::npos) << text;
    // The thresholds are added; the TAB sets the first stop, adds its
    // position and keeps the step of the first TAB.
    EXPECT_NE(text.find("threshold count     4"), std::string::npos) << text;
    EXPECT_NE(text.find("first tab           9"), std::string::npos) << text;
    EXPECT_NE(text.find("tab step            4"), std::string::npos) << text;
    EXPECT_NE(text.find("positions           {16, 20}"), std::string::npos) << text;
}

// ---------------------------------------------------------------------------
// Section 4: an attribute given twice is an error, and no file is written.

TEST(GuideAttributes, AnAttributeGivenTwiceIsAnError) {
    struct Case {
        const char* entry;  // "clock", "qualifier" or "label"
        std::string attributes;
        int error;
        int also = 0;  // an error that comes with it
    };
    const std::string eight = "{7, 6, 5, 4, 3, 2, 1, 0}";
    const std::string no_delays = "{0, 0, 0, 0, 0, 0, 0, 0}";
    const std::vector<Case> cases = {
        {"clock", "name = \"CLK\"", 134},
        {"clock", "polarity = +, polarity = -", 135},
        {"clock", "timing = none, timing = trigger", 136},
        {"clock", "required = yes, required = yes", 137},
        {"clock", "display = state, display = state", 138},
        {"clock", "edge = falling", 139},
        {"clock", "channel = 94", 140},
        {"clock", "mergeclock = none, mergeclock = none", 143},
        {"qualifier", "channels = {42}", 163},
        {"qualifier", "delays = {0}, delays = {0}", 165},
        {"qualifier", "levels = {low}", 166},
        {"qualifier", "required = yes, required = no", 167},
        {"label", "name = \"OTHER\"", 194},
        {"label", "polarity = +, polarity = +", 195},
        {"label", "timing = none, timing = none", 196},
        {"label", "required = yes, required = yes", 197},
        {"label", "display = state, display = state", 198},
        {"label", "channels = " + eight, 199},
        {"label", "delays = " + no_delays + ", delays = " + no_delays, 201},
        {"label", "clocks = {CK}, clocks = {CK}", 203},
        {"label", "radix = hex, radix = bin", 204},
        {"label", "type = big, type = little", 236},
        {"label", "parts = 1, parts = 1", 241, 238},
        {"label", "symbolic = yes, symbolic = no", 254},
        {"label", "symbolviewsize = MAX, symbolviewsize = 8", 258},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + ": " + c.attributes);
        std::string entry = c.entry;
        std::string clock = "CLOCK: CK = { name = \"CLK\", channel = 95, edge = rising";
        if (entry == "clock") clock += ", " + c.attributes;
        if (entry == "qualifier") clock += ",\n  qualifier = { channels = {42}, levels = {high}, " + c.attributes + " }";
        std::string label = "LABEL: DATA = { name = \"DATA\", channels = " + eight;
        if (entry == "label") label += ", " + c.attributes;
        TempDir dir;
        RunResult run = compile_text(dir, "%%FORMAT\n" + clock + " }\n" + label + " }\nCLOCKSEQ: CYCLE = { CK }\n" +
                                              start_line);
        std::vector<std::string> got = reports(run.out);
        ASSERT_EQ(got.size(), c.also ? 2u : 1u) << joined(got);
        EXPECT_NE(got[0].find("): error " + std::to_string(c.error) + ": "), std::string::npos) << got[0];
        EXPECT_NE(got[0].find("multiple declared"), std::string::npos) << got[0];
        if (c.also) {
            EXPECT_NE(got[1].find("): error " + std::to_string(c.also) + ": "), std::string::npos) << got[1];
        }
        EXPECT_EQ(run.code, 1);
        EXPECT_FALSE(file_exists(dir.file("prog.dis")));
    }
}

// ---------------------------------------------------------------------------
// Section 15: the limits table names every limit that the message list
// reports with "maximum number of ... (N) exceeded", with its N.

struct LimitRow {
    std::string what, most, message;
};

std::vector<LimitRow> limit_rows() {
    std::vector<LimitRow> rows;
    for (const std::vector<std::string>& cells : guide_table("## 15. Limits")) {
        EXPECT_EQ(cells.size(), 3u) << (cells.empty() ? "" : cells[0]);
        if (cells.size() == 3) rows.push_back({cells[0], cells[1], cells[2]});
    }
    return rows;
}

// The number of "error N", or 0.
int error_number(const std::string& message) {
    return message.rfind("error ", 0) == 0 ? std::atoi(message.c_str() + 6) : 0;
}

bool is_number(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A limit whose number depends on the list: descriptions that pass each of
// its limits, so that the numbers it reports can be read off the runs.
std::vector<std::string> descriptions_passing(int error) {
    if (error != 174) return {};
    const std::string clocks = "CLOCK: K1 = { name = \"K1\", channel = 95, edge = rising }\n"
                               "CLOCK: K2 = { name = \"K2\", channel = 94, edge = rising }\n";
    std::string levels;
    for (int i = 0; i < 97; ++i) levels += std::string(i ? "," : "") + (i % 10 == 9 ? "\n    " : " ") + "high";
    const std::string label = "LABEL: DATA = { name = \"DATA\", channels = {7, 6, 5, 4, 3, 2, 1, 0} }\n";
    return {
        "%%FORMAT\n" + clocks + label + "CLOCKSEQ: S = { K1, K2, K1, K2, K1 }\n" + start_line,
        "%%FORMAT\nCLOCK: CK = { name = \"CLK\", channel = 95, edge = rising,\n"
        "  qualifier = { channels = {42}, levels = {" + levels + "} } }\n" + label + "CLOCKSEQ: S = { CK }\n" +
            start_line,
    };
}

TEST(GuideLimits, TheTableListsEveryLimitOfTheMessageList) {
    const std::vector<LimitRow> rows = limit_rows();
    ASSERT_GT(rows.size(), 20u) << "no limits table under \"## 15. Limits\" in docs/guide.md";
    const std::regex limit_words(R"(^maximum number of (.+) \((\d+|%d)\) exceeded$)");
    int limits = 0;
    for (const dscc::MessageEntry& m : dscc::message_table()) {
        std::cmatch match;
        if (m.kind == dscc::MessageKind::warning || !std::regex_match(m.words, match, limit_words)) continue;
        ++limits;
        SCOPED_TRACE("error " + std::to_string(m.number) + ": " + m.words);
        std::set<std::string> listed;
        for (const LimitRow& row : rows)
            if (error_number(row.message) == m.number) listed.insert(row.most);
        ASSERT_FALSE(listed.empty()) << "not in the guide's limits table";
        std::set<std::string> reported;
        if (match[2] != "%d") {
            reported.insert(match[2]);
        } else {
            // The runs must report the limit, and each number it reports is a row.
            const std::vector<std::string> texts = descriptions_passing(m.number);
            ASSERT_FALSE(texts.empty()) << "no description that passes this limit";
            const std::regex reported_words("error " + std::to_string(m.number) + R"(: .*\((\d+)\) exceeded$)");
            for (const std::string& text : texts) {
                TempDir dir;
                RunResult run = compile_text(dir, text);
                size_t before = reported.size();
                for (const std::string& line : reports(run.out)) {
                    std::smatch n;
                    if (std::regex_search(line, n, reported_words)) reported.insert(n[1]);
                }
                EXPECT_GT(reported.size(), before) << after_banner(run.out);
            }
        }
        EXPECT_EQ(listed, reported) << "the limits the guide gives for this message";
    }
    EXPECT_GE(limits, 30) << "the pattern no longer finds the limit messages";
}

TEST(GuideLimits, EveryRowNamesAnErrorOfTheMessageList) {
    std::set<int> errors;
    for (const dscc::MessageEntry& m : dscc::message_table())
        if (m.kind != dscc::MessageKind::warning) errors.insert(m.number);
    for (const LimitRow& row : limit_rows()) {
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(is_number(row.most)) << row.most;
        if (row.message == "fatal error") continue;
        EXPECT_TRUE(errors.count(error_number(row.message))) << row.message;
    }
}

// The guide's example of the 399 pattern conditions: a START line (CYCLE)
// takes one, each line (CYCLE, ADDR = ...) two.
TEST(GuideLimits, TwoHundredLinesOfTwoConditionsPassThePatternConditions) {
    auto table = [](int lines) {
        std::string s = "%%EQU\nLT: main\n%%FORMAT\n" + clock_entry +
                        "LABEL: ADDR = { name = \"ADDR\", channels = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, "
                        "1, 0} }\nCLOCKSEQ: CYCLE = { CK }\n%%START\n(CYCLE) ! main !\n%%main\n";
        char value[16];
        for (int i = 0; i < lines; ++i) {
            std::snprintf(value, sizeof value, "0x%04X", static_cast<unsigned>(i) & 0xFFFFu);
            s += std::string("(CYCLE, ADDR = ") + value + ") ! NEXT !\n";
        }
        return s;
    };
    TempDir dir;
    RunResult run = compile_text(dir, table(199));
    EXPECT_EQ(run.code, 0) << joined(reports(run.out));
    run = compile_text(dir, table(200));
    EXPECT_EQ(reports(run.out),
              std::vector<std::string>{"prog.dsc(209): error 222: maximum number of pattern conditions (399) exceeded"});
}

// ---------------------------------------------------------------------------
// Section 14: what the image holds and in which order, read back with
// disdump's library.

const std::string image_format = "%%FORMAT\n" + clock_entry +
                                 "LABEL: DATA = { name = \"DATA\", channels = {7, 6, 5, 4, 3, 2, 1, 0} }\n"
                                 "LABEL: ST = { name = \"ST\", channels = {18, 17, 16} }\n"
                                 "CLOCKSEQ: CYCLE = { CK }\n";

struct Image {
    std::string console;      // what dscc printed after its banner
    disdump_test::json json;  // disdump's two views, empty when no file was written
    std::string text;
};

// A lookup table `main` of the given lines behind the format above, with
// the global variables COUNT, A and B and a value table `regs` of one line.
Image compile_lines(const std::string& lines) {
    disdump_test::Compiled c = disdump_test::compile_file("%%DEF\nint COUNT, A, B;\n%%EQU\nLT: main\nVT: regs\n"
                                                          "DATA: data\n" + image_format +
                                                          "%%START\n(CYCLE) ! main !\n%%main\n" + lines +
                                                          "%%regs\n! \"A\" !\n");
    Image image{after_banner(c.run.out), disdump_test::json::object(), ""};
    EXPECT_EQ(c.run.code, 0) << image.console;
    if (c.run.code == 0) {
        image.json = disdump_test::as_json(c.file);
        image.text = disdump_test::as_text(c.file);
    }
    return image;
}

std::string line_text(const disdump_test::json& line, const char* part) {
    return line[part].is_null() ? "" : line[part]["text"].get<std::string>();
}

// The texts between backquotes, in order.
std::vector<std::string> quoted_parts(const std::string& cell) {
    std::vector<std::string> parts;
    for (size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open + 1)) {
        size_t close = cell.find('`', open + 1);
        if (close == std::string::npos) break;
        parts.push_back(cell.substr(open + 1, close - open - 1));
        open = close;
    }
    return parts;
}

// The guide's table of disdump's notation, each row a condition group of a
// lookup-table line; the lines stand in the image in the order written.
TEST(GuideImage, DisdumpShowsPatternsAsTheGuidesTableSays) {
    struct Case {
        std::string group, pattern, locals;
    };
    std::vector<Case> cases;
    for (const std::vector<std::string>& cells : guide_table("### Looking at the image with disdump")) {
        ASSERT_EQ(cells.size(), 2u);
        std::vector<std::string> written = quoted_parts(cells[0]), shown = quoted_parts(cells[1]);
        ASSERT_EQ(written.size(), 1u) << cells[0];
        ASSERT_TRUE(shown.size() == 1 || shown.size() == 2) << cells[1];
        cases.push_back({written[0], shown[0], shown.size() == 2 ? shown[1] : ""});
    }
    ASSERT_GE(cases.size(), 5u) << "no table under \"### Looking at the image with disdump\"";
    std::string lines;
    for (const Case& c : cases) lines += "(" + c.group + ") ! NEXT !\n";
    Image image = compile_lines(lines);
    ASSERT_FALSE(image.json.empty());
    const disdump_test::json& shown = image.json["lookup_tables"][0]["lines"];
    ASSERT_EQ(shown.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].group);
        EXPECT_EQ(line_text(shown[i], "pattern"), cases[i].pattern);
        EXPECT_EQ(line_text(shown[i], "locals"), cases[i].locals);
    }
}

TEST(GuideImage, ALocalVariableIsItsOperandAndAMaskWithoutAShift) {
    Image image = compile_lines("(CYCLE, DATA = 0b01[...][...]) ! regs[$1] NEXT !\n");
    ASSERT_FALSE(image.json.empty());
    const disdump_test::json& locals = image.json["lookup_tables"][0]["lines"][0]["locals"]["variables"];
    ASSERT_EQ(locals.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(locals[i]["kind"], "label");
        EXPECT_EQ(locals[i]["label"], 0);
        EXPECT_EQ(locals[i]["zero"], 0) << "the byte between operand and mask";
    }
    EXPECT_EQ(locals[0]["mask"], 0x38);
    EXPECT_EQ(locals[1]["mask"], 0x07);
}

// The order of the bit patterns of a group does not count, that of its
// relational conditions does: only the first pair is reported as equal.
TEST(GuideImage, ConditionOrderCountsForRelationalConditionsOnly) {
    Image image = compile_lines("(CYCLE, DATA = 0x76) ! NEXT !\n"
                                "(DATA = 0x76, CYCLE) ! NEXT !\n"
                                "(A > 1, B < 2) ! NEXT !\n"
                                "(B < 2, A > 1) ! NEXT !\n");
    EXPECT_NE(image.console.find("prog.dsc: warning 1: duplicate conditions in lines 1 and 2 of main"),
              std::string::npos)
        << image.console;
    EXPECT_EQ(image.console.find("lines 3 and 4"), std::string::npos) << image.console;
    ASSERT_FALSE(image.json.empty());
    const disdump_test::json& lines = image.json["lookup_tables"][0]["lines"];
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(line_text(lines[3], "relation"), "int#2 < 2, int#1 > 1");
    // Equal groups and equal chains are stored once.
    EXPECT_EQ(lines[0]["pattern"]["offset"], lines[1]["pattern"]["offset"]);
    EXPECT_NE(lines[2]["relation"]["offset"], lines[3]["relation"]["offset"]);
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(lines[i]["chain"]["offset"], lines[0]["chain"]["offset"]);
}

TEST(GuideImage, PrintFormatsAndOperandsAreStoredAsTheGuideSays) {
    Image image = compile_lines("(CYCLE) ! \"%<DATA>s %<data>.4s %<ST>s %007d\" regs[0] regs[5] NEXT !\n");
    ASSERT_FALSE(image.json.empty());
    // The label identifier becomes the label's number; other formats stay.
    // The operands are stored as written, past the table's one line too.
    EXPECT_EQ(line_text(image.json["lookup_tables"][0]["lines"][0], "chain"),
              "! \"%0s %0.4s %1s %007d\" VT[0] VT[5] NEXT !");
    ASSERT_EQ(image.json["value_table"]["lines"].size(), 1u);
    // disdump counts lines from 1: VT[0] calls the line it shows as line 1.
    size_t table = image.text.find("\nvalue table (VT) at ");
    ASSERT_NE(table, std::string::npos) << image.text;
    EXPECT_EQ(image.text.compare(image.text.find('\n', table + 1) + 1, 12, "  line 1 at "), 0) << image.text;
}

}  // namespace

// ---------------------------------------------------------------------------
// What the guide and the message list say of single lines: which line is a
// table declaration, how many threshold pairs an entry holds, what a table
// line may begin with, which item error 102 names, and which messages come
// for a missing value.

TEST(GuideMessages, LinesGiveTheMessagesTheDocumentsName) {
    const std::string start = "%%START\n! NEXT !\n";
    auto pairs = [](int n) {
        std::string p = "PODS: threshold = { ";
        for (int i = 1; i < n; ++i) p += "{ttl, ttl}, ";
        return p + "{ecl, ecl} }\n";
    };
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> reports;  // all of them, in order
    } cases[] = {
        {"blanks before the colon", "%%EQU\nLT : y\n" + minimal_format + "%%START\n! y !\n%%y\n(S1) ! NEXT !\n", {}},
        {"two letters, a blank and no colon", "%%EQU\nLT main\n" + minimal_format + start,
         {"prog.dsc(2): error 60: syntax error: missing ':'", "prog.dsc(2): error 99: missing identifier"}},
        {"more letters make a label line", "%%EQU\nLTX: x\n" + minimal_format + start,
         {"prog.dsc(7): error 13: missing definition for label: LTX"}},
        {"twelve threshold pairs", "%%FORMAT\n" + pairs(12) + minimal_format.substr(9) + start, {}},
        {"a thirteenth pair", "%%FORMAT\n" + pairs(13) + minimal_format.substr(9) + start,
         {"prog.dsc(2): error 118: syntax error: missing '}' "}},
        {"a START line without a chain names the first lookup table",
         "%%EQU\nLT: first, main\n" + minimal_format +
             "%%START\n(S1)\n%%main\n(S1) ! NEXT !\n%%first\n(S1) ! NEXT !\n",
         {"prog.dsc(9): error 102: missing command chain in: first"}},
        {"a table line that begins with 0", "%%EQU\nLT: main\n" + minimal_format +
                                                "%%START\n! main !\n%%main\n0 ! NEXT !\n1 ! NEXT !\n",
         {"prog.dsc(10): error 99: missing identifier",
          "prog.dsc(10): error 26: syntax error: undefined symbol after condition:",
          "prog.dsc(11): error 12: syntax error: illegal table line"}},
        {"values missing or without digits",
         "%%DEF\nint C;\n%%EQU\nLT: main\n" + minimal_format +
             "%%START\n! main !\n%%main\n(S1, C = ) ! NEXT !\n(S1) ! {C = } NEXT !\n(S1, C < 0x) ! NEXT !\n"
             "(S1, C < -) ! NEXT !\n",
         {"prog.dsc(12): error 99: missing identifier",
          "prog.dsc(12): error 90: syntax error: undefined or missing operand",
          "prog.dsc(13): error 99: missing identifier",
          "prog.dsc(13): error 47: syntax error: undefined or missing operand",
          "prog.dsc(14): error 71: syntax error: missing number", "prog.dsc(15): error 99: missing identifier",
          "prog.dsc(15): error 98: syntax error: number expected: ",
          "prog.dsc(15): error 71: syntax error: missing number"}},
        {"no index table defined: warning 6 and a warning 5 for each", "%%EQU\nIT: i1, i2\n" + minimal_format + start,
         {"prog.dsc(9): warning 6: no index tables defined",
          "prog.dsc(9): warning 5: index table declared but not defined: i1",
          "prog.dsc(9): warning 5: index table declared but not defined: i2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        RunResult run = compile_text(dir, c.text);
        EXPECT_EQ(joined(reports(run.out)), joined(c.reports)) << after_banner(run.out);
    }
}

// The end of input inside a continued chain is found after the line that
// says the file is being written, and no file is written.
TEST(GuideMessages, EndOfInputErrorsFollowCreatingDisassemblerFile) {
    TempDir dir;
    RunResult run = compile_text(dir, minimal_format + "%%START\n! NEXT \\\n");
    EXPECT_EQ(run.code, 1);
    size_t creating = run.out.find("Creating disassembler file\n");
    size_t eof = run.out.find("prog.dsc(7): error 103: syntax error: unexpected EOF");
    ASSERT_NE(creating, std::string::npos) << run.out;
    ASSERT_NE(eof, std::string::npos) << run.out;
    EXPECT_LT(creating, eof);
    EXPECT_FALSE(std::filesystem::exists(dir.file("prog.dis")));
}
