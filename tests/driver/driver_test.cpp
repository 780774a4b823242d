#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <regex>
#include <string>

#include "test_support.h"

using namespace test_support;

namespace {

// Nothing but the closing line and the table-space report after the banner.
bool written_quietly(const std::string& out) {
    // regex_match must cover the whole text, so one extra warning or progress dot makes the answer
    // false. Only the percentage may vary.
    static const std::regex quiet("\nCreating disassembler file\nUsed [0-9]+% of maximum table space\\.\n");
    return std::regex_match(after_banner(out), quiet);
}

// The input name gets .dsc only if its last part has no dot; the output name drops drive and
// directory and is cut at the first dot. So prog.v2.dsc stays as it is and gives prog.dis, while
// the dot in work.d/prog belongs to the directory and .dsc is added.
TEST(Names, InputAndOutputNames) {
    struct Case {
        const char* argument;
        const char* input;
        const char* output;
    } cases[] = {
        {"prog", "prog.dsc", "prog.dis"},
        {"work/prog", "work/prog.dsc", "prog.dis"},
        {"a:prog.txt", "a:prog.txt", "prog.dis"},
        {"prog.v2.dsc", "prog.v2.dsc", "prog.dis"},
        {"work.d/prog", "work.d/prog.dsc", "prog.dis"},
        {".hidden", ".hidden", ".dis"},
        {"", ".dsc", ".dis"},
        {"Z:cpu", "Z:cpu.dsc", "cpu.dis"},
    };
    // A backslash is a character of the name on Linux, a separator on Windows.
    const std::vector<Case> posix_cases = {
        {"dir.x\\prog", "dir.x\\prog", "dir.dis"},
        {"C:\\work\\cpu.dsc", "C:\\work\\cpu.dsc", "\\work\\cpu.dis"},
    };
    // Here the backslash ends the directory, so dir.x\prog has no dot in its last part and gets
    // .dsc. Taken as one name, the same argument keeps its form and is cut to dir.dis.
    const std::vector<Case> windows_cases = {
        {"dir.x\\prog", "dir.x\\prog.dsc", "prog.dis"},
        {"C:\\work\\cpu.dsc", "C:\\work\\cpu.dsc", "cpu.dis"},
        {"C:\\work.v2\\cpu", "C:\\work.v2\\cpu.dsc", "cpu.dis"},
        {"C:cpu.v2", "C:cpu.v2", "cpu.dis"},
        {"..\\cpu", "..\\cpu.dsc", "cpu.dis"},
    };
    std::vector<Case> all = on_windows ? windows_cases : posix_cases;
    all.insert(all.end(), std::begin(cases), std::end(cases));
    for (const Case& c : all) {
        EXPECT_EQ(derive_input_name(c.argument), c.input) << c.argument;
        EXPECT_EQ(derive_output_name(derive_input_name(c.argument)), c.output) << c.argument;
    }
}

TEST(Banner, TitleCentredNoticePlainThenEmptyLine) {
    TempDir dir;
    RunResult r = run_in_process(dir.path(), {"dscc"});
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line);
    // Centring is on 80 columns: an empty text gets 40 blanks, the title of 35 characters gets (80
    // - 35) / 2 = 22, rounded down, and the version of 20 gets 30. Nothing is padded on the right.
    EXPECT_EQ(line, std::string(40, ' '));
    std::getline(lines, line);
    EXPECT_EQ(line, std::string(22, ' ') + "Tavisk Custom Disassembler Compiler");
    std::getline(lines, line);
    EXPECT_EQ(line, std::string(30, ' ') + "Software Version 2.0");
    for (int i = 0; i < 3; ++i) std::getline(lines, line);
    std::getline(lines, line);
    EXPECT_EQ(line, "");  // the notice group starts with an empty text, not centred
    for (int i = 0; i < 5; ++i) {
        std::getline(lines, line);
        EXPECT_FALSE(line.empty());
        EXPECT_NE(line[0], ' ');
    }
    std::getline(lines, line);
    EXPECT_EQ(line, "");
    EXPECT_FALSE(std::getline(lines, line));
}

TEST(CommandLine, WrongArgumentCountGivesUsage) {
    TempDir dir;
    for (auto args : {std::vector<std::string>{"/x/dscc"},
                      std::vector<std::string>{"/x/dscc", "a", "b"}}) {
        RunResult r = run_in_process(dir.path(), args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "Usage: /x/dscc <description file>\n");
        EXPECT_EQ(after_banner(r.out), "");
    }
}

TEST(CommandLine, MissingDescriptionFile) {
    TempDir dir;
    RunResult r = run_in_process(dir.path(), {dscc_path, "name"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(after_banner(r.out), "\n\nname.dsc(0): error 1: cannot find input file: name.dsc\n");
}

// A file saved by an editor that writes a byte-order mark first compiles
// as it does without: a header on its first line is one.
TEST(Sections, AByteOrderMarkChangesNothing) {
    TempDir dir;
    const std::string text = read_file(source_dir + "/examples/z80.dsc");
    const std::string from_def = text.substr(text.find("%%DEF"));
    for (const std::string& body : {text, from_def}) {
        RunResult plain = compile_text(dir, body);
        ASSERT_EQ(plain.code, 0) << plain.out;
        // Read before the second run, which writes the same file again.
        std::string image = read_file(dir.file("prog.dis"));
        RunResult marked = compile_text(dir, "\xEF\xBB\xBF" + body);
        EXPECT_EQ(marked.code, 0);
        EXPECT_EQ(marked.out, plain.out);
        EXPECT_TRUE(read_file(dir.file("prog.dis")) == image);
    }
}

TEST(Sections, MinimalDescriptionWritesTheFile) {
    TempDir dir;
    RunResult r = compile_text(dir, minimal_description);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(written_quietly(r.out)) << r.out;
    EXPECT_TRUE(file_exists(dir.file("prog.dis")));
}

TEST(Sections, TextBeforeTheFirstHeaderIsIgnored) {
    TempDir dir;
    // The lone backslash continues on the next line, so that START header is
    // swallowed and the later one is not a second START table.
    RunResult r = compile_text(dir, "some notes\n(a) !x!\n  \\\n%%START\n!NEXT!\n" + minimal_description);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(written_quietly(r.out)) << r.out;
}

// Many text lines before the first header, read in blocks, with lines
// between them that must still be read as lines: a comment and a
// continuation after a blank, each swallowing a START header. The error
// after them names its line, and the dots count every line.
TEST(Sections, ManyTextLinesBeforeTheFirstHeader) {
    std::string text;
    // The comment goes in after notes 350, 1050, 1750 and 2450 and the continuation after 500,
    // 1200, 1900 and 2600, adding 4 * 4 + 4 * 2 = 24 lines to the 3000.
    for (int i = 0; i < 3000; ++i) {
        text += "notes, line " + std::to_string(i) + " of them, with /* and \\ in it\r\n";
        if (i % 700 == 350) text += "  /* a comment\n%%START\n!NEXT!\n*/ words\n";
        if (i % 700 == 500) text += "  \\\n%%START\n";
    }
    const std::string stray = minimal_format + "%%START\n(ADDR = 0x00)\nstray words\n%%DEF\nint n;\n";
    const int stray_line = static_cast<int>(std::count(text.begin(), text.end(), '\n') +
                                            std::count(stray.begin(), stray.end(), '\n')) - 2;
    TempDir dir;
    RunResult r = compile_text(dir, text + stray);
    EXPECT_EQ(r.code, 1);
    std::string report = "prog.dsc(" + std::to_string(stray_line) + "): ";
    EXPECT_NE(r.out.find(report), std::string::npos) << report << "\n" << after_banner(r.out);
    // rfind from position 0 tests only the start of the text. One dot stands for 25 lines, so 3031
    // / 25 gives 121 dots before the first report.
    EXPECT_EQ(after_banner(r.out).rfind(std::string(stray_line / 25, '.') + "\n\n", 0), 0u) << after_banner(r.out);
    EXPECT_EQ(r.out.find("error 5:"), std::string::npos) << r.out;  // no second START table
}

TEST(Sections, OnlyCommentsReportsBothMissingSections) {
    TempDir dir;
    RunResult r = compile_text(dir, "/* a\n   b */\n/* c */\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(after_banner(r.out),
              "\nCreating disassembler file\n\n\n"
              "prog.dsc(4): error 10: missing FORMAT section\n"
              "prog.dsc(4): error 8: missing START table\n");
    EXPECT_FALSE(file_exists(dir.file("prog.dis")));
}

TEST(Sections, EmptyFileShowsLineOne) {
    TempDir dir;
    RunResult r = compile_text(dir, "");
    EXPECT_EQ(after_banner(r.out),
              "\nCreating disassembler file\n\n\n"
              "prog.dsc(1): error 10: missing FORMAT section\n"
              "prog.dsc(1): error 8: missing START table\n");
}

TEST(Sections, SeveralStartLinesGiveError271Once) {
    TempDir dir;
    RunResult r = compile_text(dir, minimal_format + "%%START\n!NEXT!\n!NEXT!\n!PREV!\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(after_banner(r.out),
              "\n\nprog.dsc(7): error 271: multiple command chains in START table\n");
}

// A stray line ends the START table's lines early; its line without a chain
// is still reported at the next header, whatever section that opens.
TEST(Sections, StartLineWithoutChainIsReportedAfterAStrayLine) {
    TempDir dir;
    RunResult r = compile_text(dir, minimal_format + "%%START\n(ADDR = 0x00)\nstray words\n%%DEF\nint n;\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(after_banner(r.out),
              "\n\nprog.dsc(7): error 9: unexpected input line: stray words\n\n"
              "prog.dsc(8): error 102: missing command chain in: START\n");
}

TEST(Sections, SecondStartHeader) {
    TempDir dir;
    RunResult r = compile_text(dir, minimal_format + "%%START\n!NEXT!\n%%START\n");
    EXPECT_EQ(after_banner(r.out), "\n\nprog.dsc(7): error 5: START table multiple defined\n");
}

TEST(Sections, UnexpectedLineKeepsItsNewline) {
    TempDir dir;
    RunResult r = compile_text(dir, minimal_format + "%%START\n!NEXT!\n   stray words\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(after_banner(r.out), "\n\nprog.dsc(7): error 9: unexpected input line: stray words\n\n");
}

TEST(Sections, FiftyErrorsRunToTheEndAndTheFiftyFirstIsFatal) {
    TempDir dir;
    std::string body = minimal_format + "%%START\n!NEXT!\n";
    for (int i = 0; i < 50; ++i) body += "x\n";
    RunResult r = compile_text(dir, body);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out.find("fatal"), std::string::npos);
    EXPECT_NE(r.out.find("prog.dsc(56): error 9: unexpected input line: x\n"), std::string::npos);

    RunResult fatal = compile_text(dir, body + "y\nz\n");
    EXPECT_EQ(fatal.code, 1);
    std::string tail = "prog.dsc(56): error 9: unexpected input line: x\n\n"
                       "prog.dsc(57): fatal error: error count exeeds 50; program terminated\n";
    // Guards the subtraction below, which would wrap around on a shorter output.
    ASSERT_GE(fatal.out.size(), tail.size());
    EXPECT_EQ(fatal.out.substr(fatal.out.size() - tail.size()), tail);
    EXPECT_FALSE(file_exists(dir.file("prog.dis")));
}

TEST(WholeProgram, CompilesThroughTheExecutable) {
    TempDir dir;
    write_file(dir.file("prog.dsc"), minimal_description);
    RunResult r = run_command(dir.path(), shell_quote(dscc_path) + " prog");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(file_exists(dir.file("prog.dis")));

    RunResult usage = run_command(dir.path(), shell_quote(dscc_path));
    EXPECT_EQ(usage.code, 1);
    EXPECT_EQ(usage.err, "Usage: " + dscc_path + " <description file>\n");
}

TEST(WholeProgram, FindsItsTemplatesWhenStartedThroughTheSearchPath) {
    TempDir dir;
    write_file(dir.file("prog.dsc"), minimal_description);
    // Started by its bare name, from a directory without templates, the program has to find its
    // own location by other means than that name.
    RunResult r = run_command(dir.path(), with_search_path_first(binary_dir, "dscc prog.dsc"));
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(file_exists(dir.file("prog.dis")));
}

}  // namespace
