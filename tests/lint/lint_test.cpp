// --lint: each check on a small description, and what --lint must leave
// alone: the exit code, the disassembler file and every line printed
// without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

using namespace test_support;

namespace {

// A finding as a case expects it: a text that stands on exactly one line of
// the description (the finding's line is found by it) and the finding's text.
struct Expected {
    // The text must occur on one line of the whole generated description, the fixed FORMAT part
    // included. line_holding() gives 0 for a text on no line or on several, and the test then
    // stops at an assertion.
    std::string on_line;
    std::string text;
};

// The description is made of these parts. The defaults use every
// declaration, call every table inside its lines and compile without a
// message, so a case changes only what its check is about.
struct Case {
    // The cases name their fields with designated initializers, which C++ accepts only in the
    // order of declaration, so moving a field breaks the cases that set it. This one reaches no
    // description; it labels a failing case in the trace.
    const char* name;
    // The default main table counts with COUNT, so a case that replaces this text but keeps such a
    // line must declare COUNT again.
    std::string def = "int COUNT;\n";
    std::string equ = "LT: main\nIT: imm\nVT: regs\n";
    // A text put here has to begin with a comma: description() pastes it directly behind the
    // closing brace of the channel list and ahead of the brace that ends the LABEL entry.
    std::string symbols = "";  // attributes behind the channels of DATA
    std::string start = "(CYCLE) ! main !\n";
    // Here imm has one line and regs has two, so imm[0] and regs[1] are the highest operands that
    // still fall inside. imm[1] and regs[2] are the first ones past the end.
    std::string tables =
        "%%main\n"
        "(CYCLE, DATA = 0x00) ! imm[0] regs[1] {COUNT = COUNT + 1} NEXT !\n"
        "%%imm\n"
        "! NEXT MR !\n"
        "%%regs\n"
        "! \"A\" !\n"
        "! \"B\" !\n";
    // Left empty, the case demands that --lint adds nothing at all, because the found and the
    // wanted lists are compared whole.
    std::vector<Expected> expected = {};
};

std::string description(const Case& c) {
    return "%%DEF\n" + c.def + "%%EQU\n" + c.equ +
           "%%FORMAT\n"
           "CLOCK: CK = { name = \"CLK\", channel = 95, edge = rising }\n"
           "LABEL: DATA = { name = \"DATA\", channels = {7, 6, 5, 4, 3, 2, 1, 0}" +
           c.symbols +
           " }\n"
           "CLOCKSEQ: CYCLE = { CK }\n"
           "%%START\n" +
           c.start + c.tables;
}

// This repeats the default's main line for cases that rebuild the tables. It must stay defined
// ahead of cases, whose initializers read it: within one source file such objects are initialized
// in order of definition.
const std::string main_line = "(CYCLE, DATA = 0x00) ! imm[0] regs[1] {COUNT = COUNT + 1} NEXT !\n";

// The symbol case expects the low 8 bits of each value: 300 - 256 = 44, -129 + 256 = 127 and 256 -
// 256 = 0. The values -128, -1 and 255 expect no finding, so a value may fit as a signed or as an
// unsigned number. Where an entry or a condition runs over several lines, the finding belongs to
// the line of the value or comparison itself. Several condition-only lines at the end give one
// finding, on the first of them, with their count.
const Case cases[] = {
    {.name = "a description that uses all it declares"},
    {.name = "constant operands past the end of an index table",
     .def = "int COUNT;\n#define SEVEN 7\n",
     .tables = "%%main\n"
               "(CYCLE, DATA = 0x00) ! imm[1] regs[1] {COUNT = COUNT + 1} NEXT !\n"
               "(CYCLE, DATA = 0b0001[....]) ! imm[SEVEN] imm[0] imm[$1] NEXT !\n"
               "%%imm\n! NEXT MR !\n%%regs\n! \"A\" !\n! \"B\" !\n",
     .expected = {{"imm[1]", "operand 1 is past the end of index table imm: it has 1 line(s)"},
                  {"imm[SEVEN]", "operand 7 is past the end of index table imm: it has 1 line(s)"}}},
    {.name = "a constant operand of an index table that is not defined",
     .equ = "LT: main\nIT: imm, spare\nVT: regs\n",
     .tables = "%%main\n"
               "(CYCLE, DATA = 0x00) ! imm[0] regs[1] spare[0] {COUNT = COUNT + 1} NEXT !\n"
               "%%imm\n! NEXT MR !\n%%regs\n! \"A\" !\n! \"B\" !\n",
     .expected = {{"spare[0]", "operand 0 is past the end of index table spare: it has 0 line(s)"}}},
    {.name = "a constant operand past the end of the value table",
     .tables = "%%main\n"
               "(CYCLE, DATA = 0x00) ! imm[0] regs[2] {COUNT = COUNT + 1} NEXT !\n"
               "%%imm\n! NEXT MR !\n%%regs\n! \"A\" !\n! \"B\" !\n",
     .expected = {{"regs[2]", "operand 2 is past the end of value table regs: it has 2 line(s)"}}},
    {.name = "a value table declared and called but not defined",
     .tables = "%%main\n" + main_line + "%%imm\n! NEXT MR !\n",
     .expected = {{"VT: regs", "value table declared but not defined: regs"},
                  {"regs[1]", "operand 1 is past the end of value table regs: it has 0 line(s)"}}},
    {.name = "a value table defined by its header alone",
     .tables = "%%main\n(CYCLE, DATA = 0b0000[....]) ! imm[0] regs[$1] {COUNT = COUNT + 1} NEXT !\n"
               "%%imm\n! NEXT MR !\n%%regs\n"},
    {.name = "condition-only lines at the end of the last lookup table",
     .tables = "%%imm\n! NEXT MR !\n%%regs\n! \"A\" !\n! \"B\" !\n%%main\n" + main_line +
               "(CYCLE, DATA = 0x01)\n"
               "(CYCLE, DATA = 0x02)\n",
     .expected = {{"DATA = 0x01", "2 condition-only line(s) at the end of table main and of the input: "
                                  "no command chain follows, so the image holds no chain for them"}}},
    {.name = "a condition-only line at the end of the value table and the input",
     .tables = "%%main\n" + main_line + "%%imm\n! NEXT MR !\n%%regs\n! \"A\" !\n! \"B\" !\n(DATA = 0x[..])\n",
     .expected = {{"(DATA = 0x[..])", "1 condition-only line(s) at the end of table regs and of the input: "
                                      "no command chain follows, so the image holds no chain for them"}}},
    {.name = "a condition-only line that a chain-only line follows in an index table",
     .tables = "%%main\n" + main_line + "%%regs\n! \"A\" !\n! \"B\" !\n%%imm\n(DATA = 0x[..])\n! NEXT MR !\n"},
    {.name = "a condition-only START line at the end of the input",
     .def = "",
     .equ = "",
     .start = "(CYCLE, DATA = 0x1.)\n",
     .tables = "",
     .expected = {{"DATA = 0x1.", "1 condition-only line(s) at the end of table START and of the input: "
                                  "no command chain follows, so the image holds no chain for them"}}},
    {.name = "a comparison in the START table",
     .start = "(CYCLE, \\\n DATA < 0x80) ! main !\n",
     .expected = {{"DATA < 0x80", "relational condition in START table: the START block of the image holds "
                                  "only the line's pattern condition, not the comparison"}}},
    {.name = "an equality with a decimal number in the START table",
     .start = "(CYCLE, DATA = 18) ! main !\n",
     .expected = {{"DATA = 18", "relational condition in START table: the START block of the image holds "
                                "only the line's pattern condition, not the comparison"}}},
    {.name = "a bit pattern in the START table", .start = "(CYCLE, DATA = 0x1.) ! main !\n"},
    {.name = "symbol values that do not fit the label",
     .symbols = ",\n  symbol = { \"BIG\", 300 },\n"
                "  symbol = { \"NEGATIVE\", -129 },\n"
                "  symbol = { \"RANGE\", 1,\n"
                "             256 },\n"
                "  symbol = { \"ALL\", -1 }, symbol = { \"TOP\", 255 }, symbol = { \"LOW\", -128 }",
     .expected = {{"\"BIG\"", "value 300 of symbol BIG does not fit the 8 channels of label DATA: the image holds 44"},
                  {"\"NEGATIVE\"",
                   "value -129 of symbol NEGATIVE does not fit the 8 channels of label DATA: the image holds 127"},
                  {"256 }", "value 256 of symbol RANGE does not fit the 8 channels of label DATA: the image holds 0"}}},
    {.name = "a table, a variable and a define that are never used",
     .def = "int COUNT;\nint SPARE;\n#define UNUSED 7\n",
     .equ = "LT: main\nIT: imm\nVT: regs\nLT: dead\n",
     .tables = "%%main\n" + main_line + "%%imm\n! NEXT MR !\n%%regs\n! \"A\" !\n! \"B\" !\n%%dead\n(CYCLE) ! NEXT !\n",
     .expected = {{"int SPARE;", "global variable declared but never used: SPARE"},
                  {"#define UNUSED", "define declared but never used: UNUSED"},
                  {"LT: dead", "table declared but never called: dead"}}},
    // Each name is used in one place only, so that a place that does not
    // count as a use shows as a finding.
    {.name = "every place that uses a variable or a define",
     .def = "int COUNT;\nint LEFT, RIGHT, PATTERN, CALLED, SOURCE, SECOND, TARGET;\n"
            "#define LIMIT 5\n#define INDEX 0\n#define VALUE 1\n#define OPERAND 2\n",
     .tables = "%%main\n" + main_line +
               "(LEFT > RIGHT, PATTERN = 0x00.., COUNT < LIMIT) ! imm[CALLED] regs[INDEX] NEXT !\n"
               "(CYCLE, DATA = 0x01) ! {TARGET = SOURCE + SECOND; COUNT = VALUE; COUNT = COUNT + OPERAND} !\n"
               "%%imm\n! NEXT MR !\n%%regs\n! \"A\" !\n! \"B\" !\n"},
};

// The defaulted comparison lets whole vectors be compared, so a missing finding, an extra one, a
// repeated one or a wrong line number fails in a single check.
struct Finding {
    int line;
    std::string text;
    bool operator==(const Finding&) const = default;
};

// googletest finds this operator through the type's namespace and uses it to print both lists when
// they differ; without it, it would fall back to dumping the bytes of each element.
std::ostream& operator<<(std::ostream& os, const Finding& f) { return os << f.line << ": " << f.text; }

// The line of the description that holds text; 0 unless exactly one does.
int line_holding(const std::string& text, const std::string& part) {
    std::istringstream lines(text);
    std::string line;
    int found = 0;
    // Numbers start at 1, as in the findings, so the result can be compared with them directly.
    for (int number = 1; std::getline(lines, line); ++number) {
        if (line.find(part) == std::string::npos) continue;
        // A second line with the text makes the result 0, the same as no line. Taking the first
        // match would let an ambiguous text point silently at the wrong line. Two matches within
        // one line count once.
        if (found) return 0;
        found = number;
    }
    return found;
}

// A compilation with and without --lint, each in a directory of its own.
struct Pair {
    // The flags are kept beside the file contents so that a disassembler file written by just one
    // of the two runs is noticed for itself.
    RunResult plain, linted;
    std::string plain_dis, linted_dis;
    bool plain_written = false, linted_written = false;
};

// Both runs get the same source path but different directories, so the path must not depend on the
// directory of the run. The disassembler file is looked for in the run's own directory, not beside
// the source, and the two runs cannot overwrite each other's result. The contents are copied out
// before the local directories a and b go out of scope.
Pair compile_both(const std::string& source_path, const std::string& dis_name) {
    Pair p;
    TempDir a, b;
    p.plain = run_in_process(a.path(), {dscc_path, source_path});
    p.linted = run_in_process(b.path(), {dscc_path, "--lint", source_path});
    p.plain_written = file_exists(a.file(dis_name));
    p.linted_written = file_exists(b.file(dis_name));
    p.plain_dis = read_file(a.file(dis_name));
    p.linted_dis = read_file(b.file(dis_name));
    return p;
}

// What --lint adds to the output: only whole lines of findings behind the
// output of the run without it, which it leaves as it was.
std::vector<Finding> added_findings(const Pair& p, const std::string& file) {
    // These are EXPECT checks because the function returns a value, which the ASSERT forms do not
    // allow. A difference is recorded and the findings are still collected.
    EXPECT_EQ(p.linted.code, p.plain.code);
    EXPECT_EQ(p.linted.err, p.plain.err);
    EXPECT_EQ(p.linted_written, p.plain_written);
    // Comparing inside EXPECT_TRUE keeps a failure to one sentence, where EXPECT_EQ would print
    // both files.
    EXPECT_TRUE(p.linted_dis == p.plain_dis) << "the disassembler files differ";
    std::vector<Finding> found;
    // compare() shortens its range when the linted output is the shorter one, so that case ends
    // here as a mismatch. Past this point the output is at least as long as the plain one, which
    // the substr() below needs in order not to throw.
    if (p.linted.out.compare(0, p.plain.out.size(), p.plain.out) != 0) {
        ADD_FAILURE() << "the output without --lint is not the start of the output with it:\n" << p.linted.out;
        return found;
    }
    // file(line): lint: text, the line a number from 1 and the text not empty.
    const std::string marker = "): lint: ";
    std::istringstream lines(p.linted.out.substr(p.plain.out.size()));
    std::string line;
    while (std::getline(lines, line)) {
        // This is the index just behind the opening parenthesis. For "prog.dsc(3): lint: x" the
        // name has 8 characters, so digits is 9, close is 10, the number is the one character "3"
        // and the text starts at 10 + 9 = 19.
        size_t digits = file.size() + 1;
        // Searching from the digits on keeps a marker-like text inside the path from being taken
        // for the real one. A line shorter than that gives npos.
        size_t close = line.find(marker, digits);
        // rfind() with position 0 tests whether the line starts with the name. The order of the
        // conditions matters: line[digits] is read only after close has been found behind it, and
        // the length is checked before the text is cut out.
        bool shaped = line.rfind(file + "(", 0) == 0 && close != std::string::npos && close > digits &&
                      line[digits] != '0' && close + marker.size() < line.size() &&
                      std::all_of(line.begin() + static_cast<long>(digits), line.begin() + static_cast<long>(close),
                                  [](char c) { return c >= '0' && c <= '9'; });
        // stoi() is reached only with a run of digits, so it has no malformed number to throw on.
        // Any other line is a failure but does not stop the loop.
        if (shaped)
            found.push_back({std::stoi(line.substr(digits, close - digits)), line.substr(close + marker.size())});
        else
            ADD_FAILURE() << "not a finding of " << file << ": " << line;
    }
    return found;
}

TEST(Lint, EachCheckFindsWhatItIsAbout) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = description(c);
        TempDir dir;
        write_file(dir.file("prog.dsc"), text);
        Pair p = compile_both(dir.file("prog.dsc"), "prog.dis");
        // A case has to compile cleanly without the option first. An error in the description
        // would keep the checks from running and make an empty list of findings meaningless.
        EXPECT_EQ(p.plain.code, 0) << p.plain.out;
        std::vector<Finding> wanted;
        for (const Expected& e : c.expected) {
            int line = line_holding(text, e.on_line);
            // The assertion ends the whole test, not just this case: a text that does not pick out
            // one line is a mistake in the table of cases.
            ASSERT_NE(line, 0) << "no single line holds " << e.on_line;
            wanted.push_back({line, e.text});
        }
        // Findings are expected in the order of their lines, while a case may list them in another
        // order. The stable sort keeps the listed order for findings on the same line.
        std::stable_sort(wanted.begin(), wanted.end(), [](const Finding& a, const Finding& b) { return a.line < b.line; });
        EXPECT_EQ(added_findings(p, dir.file("prog.dsc")), wanted) << text;
    }
}

// A variable that is never used, behind an error: the checks do not run.
TEST(Lint, NothingOnADescriptionWithAnError) {
    TempDir dir;
    // The extra line is appended behind the last table, so the name it calls is reported while
    // SPARE is still unused. Without the error SPARE alone would give a finding, as the next test
    // shows.
    write_file(dir.file("prog.dsc"),
               description({.name = "an error", .def = "int COUNT;\nint SPARE;\n"}) + "(CYCLE) ! undeclared !\n");
    Pair p = compile_both(dir.file("prog.dsc"), "prog.dis");
    EXPECT_EQ(p.plain.code, 1);
    EXPECT_NE(p.plain.out.find("error 19: undeclared table name: undeclared"), std::string::npos) << p.plain.out;
    EXPECT_EQ(added_findings(p, dir.file("prog.dsc")), std::vector<Finding>{});
}

// The findings name the file as the messages do, with the .dsc added.
TEST(Lint, NamesTheFileAsTheMessagesDo) {
    TempDir dir;
    write_file(dir.file("prog.dsc"), description({.name = "unused", .def = "int COUNT;\nint SPARE;\n"}));
    // The file is named without directory and extension here, unlike in compile_both(), so the
    // name in the finding must have been completed by the program.
    RunResult r = run_in_process(dir.path(), {dscc_path, "--lint", "prog"});
    EXPECT_EQ(r.code, 0);
    const std::string line = "prog.dsc(3): lint: global variable declared but never used: SPARE\n";
    // Without this guard the unsigned subtraction below would wrap around for a shorter output,
    // and substr() would throw instead of reporting a failed check.
    ASSERT_GE(r.out.size(), line.size());
    EXPECT_EQ(r.out.substr(r.out.size() - line.size()), line);
}

TEST(Lint, LeavesEveryExampleAsItIs) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(source_dir + "/examples"))
        if (entry.path().extension() == ".dsc") names.push_back(entry.path().filename().string());
    // A wrong directory content would otherwise let the loop pass without having compared
    // anything.
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE("examples/" + name);
        std::string path = source_dir + "/examples/" + name;
        // The output takes the source's base name, so z80.dsc is expected to give z80.dis.
        Pair p = compile_both(path, name.substr(0, name.find('.')) + ".dis");
        EXPECT_EQ(p.plain.code, 0);
        EXPECT_TRUE(p.linted_written);
        // The returned findings are dropped on purpose: an example may have some. What counts is
        // the comparison of the two runs and the shape of the added lines, which the function
        // checks itself.
        added_findings(p, path);
    }
}

// --lint is an option like the others: before the file name only, and a
// command line without the one file is wrong.
TEST(LintCommandLine, TakesTheOptionBeforeTheFileNameOnly) {
    TempDir dir;
    // The file exists, so the failures below come from the command line and not from a missing
    // description.
    write_file(dir.file("prog.dsc"), minimal_description);
    struct Line {
        std::vector<std::string> args;
        int code;
        std::string err;
        std::string report;  // after the banner, when the file is not compiled
    };
    const std::string usage = "Usage: /x/dscc <description file>\n";
    // Each entry breaks one rule: the option behind the file name, in capitals, with a single
    // dash, with two file names or with none. The usage text goes to the error stream, and nothing
    // may follow the banner on the output.
    const Line lines[] = {
        {{"/x/dscc", "prog", "--lint"}, 1, usage, ""},
        {{"/x/dscc", "--LINT", "prog"}, 1, usage, ""},
        {{"/x/dscc", "-lint", "prog"}, 1, usage, ""},
        {{"/x/dscc", "--lint", "prog", "more"}, 1, usage, ""},
        {{"/x/dscc", "--lint"}, 1, usage, ""},
        {{"/x/dscc", "-q", "--lint", "prog", "more"}, 1, usage, ""},
    };
    for (const Line& l : lines) {
        SCOPED_TRACE(l.args[1]);
        RunResult r = run_in_process(dir.path(), l.args);
        EXPECT_EQ(r.code, l.code);
        EXPECT_EQ(r.err, l.err);
        EXPECT_EQ(after_banner(r.out), l.report);
    }
    // The counterpart to the wrong lines: the same file with the option in its place compiles and
    // writes its result.
    RunResult linted = run_in_process(dir.path(), {dscc_path, "--lint", "prog"});
    EXPECT_EQ(linted.code, 0) << linted.out;
    EXPECT_TRUE(file_exists(dir.file("prog.dis")));
}

}  // namespace
