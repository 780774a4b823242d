// disdump --diff on pairs of disassembler files made from small edits of
// the examples: each edit is told in disdump's terms at its place, and
// nothing else is; equal files, files that store the same differently and
// files that cannot be read give their exit codes.
#include "disdump/diff.h"
#include "disdump_fixture.h"

#include <random>

using namespace disdump_test;
using namespace test_support;

namespace {

std::string example(const std::string& name) { return read_file(source_dir + "/examples/" + name + ".dsc"); }

// The text with its first `from` replaced; empty when `from` is not there.
std::string edited(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    if (at == std::string::npos) return "";
    return text.replace(at, from.size(), to);
}

struct Edit {
    const char* what;
    const char* example;
    std::string from, to;
    std::vector<std::string> lines;  // the diff's lines behind its two file lines
};

TEST(DisdumpDiff, EachEditOfAnExampleIsToldInDisdumpsTerms) {
    const Edit edits[] = {
        {"a chain's print string", "z80", "\"DI\" NEXT", "\"DI \" NEXT",
         {"@@ lookup table 0 (LT0), line 3", "- chain ! \"DI\" NEXT !", "+ chain ! \"DI \" NEXT !"}},
        {"a label's channels", "z80", "channels = {31, 30, 29}", "channels = {31, 30, 28}",
         {"@@ label 2", "- channels {31, 30, 29}", "+ channels {31, 30, 28}"}},
        {"a line added", "z80", "(MEM, DATA = 0xFB) ! \"EI\" NEXT !\n",
         "(MEM, DATA = 0xFB) ! \"EI\" NEXT !\n(MEM, DATA = 0xFC) ! \"XX\" NEXT !\n",
         {"@@ lookup table 0 (LT0), line 5 (only in the second)", "+ pattern L1(DATA) = 0xFC, seq 1 {MREQ}",
          "+ chain ! \"XX\" NEXT !"}},
        {"a line of the value table removed", "z80", "! \"H\" !\n", "",
         {"@@ value table (VT), line 5 (only in the first)", "- chain ! \"H\" !"}},
        {"the head text", "z80", "HEAD: \"Z80 Disassembler\" 32", "HEAD: \"Z80 Disassembler\" 33",
         {"@@ header", "- head width 32", "+ head width 33"}},
        {"a clock's edge", "6502", "edge = falling", "edge = rising",
         {"@@ clock 0", "- edge falling", "+ edge rising"}},
        {"a symbol's value", "z80", "{ \"NMI\",   0x0066 }", "{ \"NMI\",   0x0067 }",
         {"@@ symbols of L0(ADDR)", "- symbol \"NMI\" 0x0066", "+ symbol \"NMI\" 0x0067"}},
        // A renamed label or clock is told where its name is, not again in
        // every place that shows the name.
        {"a label's display name", "z80", "LABEL: ADDR = { name = \"ADDR\",", "LABEL: ADDR = { name = \"ADRS\",",
         {"@@ label 0", "- name \"ADDR\"", "+ name \"ADRS\""}},
        {"a clock's display name", "z80", "{ name = \"MREQ\",", "{ name = \"MRQ\",",
         {"@@ clock 0", "- name \"MREQ\"", "+ name \"MRQ\""}},
        {"an operation of a block", "i8086", "\"CLI\" {IFLAG = 0}", "\"CLI\" {IFLAG = 1}", {}},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        std::string before = example(e.example), after = edited(before, e.from, e.to);
        ASSERT_FALSE(after.empty()) << e.from << " is not in " << e.example;
        Compiled a = compile_file(before), b = compile_file(after);
        ASSERT_EQ(a.run.code, 0);
        ASSERT_EQ(b.run.code, 0) << b.run.out;
        TempDir dir;
        write_file(dir.file("a.dis"), std::string(a.file.begin(), a.file.end()));
        write_file(dir.file("b.dis"), std::string(b.file.begin(), b.file.end()));
        CliResult r = run_cli({"--diff", dir.file("a.dis"), dir.file("b.dis")});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "");
        std::vector<std::string> lines = lines_of(r.out);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], "--- " + dir.file("a.dis"));
        EXPECT_EQ(lines[1], "+++ " + dir.file("b.dis"));
        // An image of another size is told first, with the sizes decoded.
        size_t first = 2;
        disdump::Dump da = disdump::decode_file(a.file), db = disdump::decode_file(b.file);
        if (da.image_size != db.image_size) {
            ASSERT_GE(lines.size(), 5u) << r.out;
            EXPECT_EQ(lines[2], "@@ file");
            EXPECT_EQ(lines[3].rfind("- image of " + std::to_string(da.image_size) + " bytes, ", 0), 0u) << lines[3];
            EXPECT_EQ(lines[4].rfind("+ image of " + std::to_string(db.image_size) + " bytes, ", 0), 0u) << lines[4];
            first = 5;
        }
        if (!e.lines.empty()) {
            EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(first), lines.end()), e.lines) << r.out;
        } else {
            // The chain of the line is told with the operation as disdump writes it.
            EXPECT_TRUE(has_line_like(r.out, "- chain ! \"CLI\" {", "= 0} NEXTPART !")) << r.out;
            EXPECT_TRUE(has_line_like(r.out, "+ chain ! \"CLI\" {", "= 1} NEXTPART !")) << r.out;
        }
        // The other way round, every "-" is a "+".
        CliResult back = run_cli({"--diff", dir.file("b.dis"), dir.file("a.dis")});
        EXPECT_EQ(back.code, 1);
        EXPECT_EQ(lines_of(back.out).size(), lines.size()) << back.out;
    }
}

// The pairing as the whole table of common runs gives it, for the
// alignment kept in less memory to be held against.
std::vector<disdump::LineRun> aligned_by_whole_table(const std::vector<uint32_t>& x, const std::vector<uint32_t>& y) {
    const size_t rows = x.size(), cols = y.size();
    std::vector<std::vector<uint32_t>> lcs(rows + 1, std::vector<uint32_t>(cols + 1, 0));
    for (size_t i = rows; i-- > 0;)
        for (size_t j = cols; j-- > 0;)
            lcs[i][j] = x[i] == y[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    std::vector<disdump::LineRun> runs;
    for (size_t i = 0, j = 0; i < rows || j < cols;) {
        if (i < rows && j < cols && x[i] == y[j]) {
            ++i, ++j;
            continue;
        }
        disdump::LineRun run{i, j, 0, 0};
        while ((i < rows || j < cols) && !(i < rows && j < cols && x[i] == y[j]))
            (j == cols || (i < rows && lcs[i + 1][j] >= lcs[i][j + 1])) ? ++i : ++j;
        run.removed = i - run.x;
        run.added = j - run.y;
        runs.push_back(run);
    }
    return runs;
}

// Few kinds of line make many runs equally long: which one is taken must
// not depend on how the table of runs is kept.
TEST(DisdumpDiff, LinesArePairedAsByTheWholeTableOfCommonRuns) {
    std::mt19937 random(7);
    for (int round = 0; round < 60; ++round) {
        const uint32_t kinds = 2 + round % 4;
        // Every tenth pair has an empty side.
        std::vector<uint32_t> x(round % 10 == 5 ? 0 : random() % 300), y(round % 10 == 0 ? 0 : random() % 300);
        for (uint32_t& v : x) v = random() % kinds;
        for (uint32_t& v : y) v = random() % kinds;
        SCOPED_TRACE(std::to_string(x.size()) + " and " + std::to_string(y.size()) + " lines");
        EXPECT_EQ(disdump::align_lines(x, y), aligned_by_whole_table(x, y));
    }
}

// The image with its index table 0 made of the lines given by letters:
// A and B call the chains that print "A" and "B". The lines are put behind
// the image, with an index directory of their own.
Bytes with_index_lines(const Compiled& base, const std::string& letters) {
    disdump::Dump d = disdump::decode_file(base.file);
    const std::vector<disdump::TableLine>& lines = d.lookup_tables.at(0).lines;
    const unsigned a = lines.at(0).chain->offset, b = lines.at(1).chain->offset;
    std::vector<unsigned> words;
    for (char c : letters) words.insert(words.end(), {0u, c == 'A' ? a : b});
    words.insert(words.end(), {0u, 0u});
    Bytes f = base.file;
    unsigned body = append_image_words(f, words);
    put_image_word(f, 4, append_image_words(f, {body, 0xFFFF, 0xFFFF}));
    return f;
}

// A line moved from the head of a table to its tail is told as removed and
// added; in tables too long to align in bounded time and memory the lines
// are paired by position, which tells the changes it makes just as truly.
TEST(DisdumpDiff, LongTablesArePairedByCommonRunsUpToABoundThenByPosition) {
    Compiled base = compile_file("%%FORMAT\n"
                                 "CLOCK: CK = { name = \"CLK\", channel = 95, edge = rising }\n"
                                 "LABEL: DATA = { name = \"DATA\", channels = {3, 2, 1, 0} }\n"
                                 "CLOCKSEQ: CYCLE = { CK }\n"
                                 "%%EQU\nLT: main\nIT: idx\n"
                                 "%%START\n! main !\n"
                                 "%%main\n(DATA = 0x1) ! \"A\" NEXT !\n(DATA = 0x2) ! \"B\" NEXT !\n"
                                 "%%idx\n! NEXT !\n");
    ASSERT_EQ(base.run.code, 0) << base.run.out;
    const size_t beyond = 8193;  // beyond * beyond lines > MOST_ALIGNED_CELLS
    ASSERT_GT(beyond * beyond, disdump::MOST_ALIGNED_CELLS);
    ASSERT_LE((beyond - 1) * (beyond - 1), disdump::MOST_ALIGNED_CELLS);
    const std::string last = std::to_string(beyond);
    struct Case {
        size_t lines;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {300,
         {"@@ index table 0 (IT0), line 1 (only in the first)", "- chain ! \"A\" NEXT !",
          "@@ index table 0 (IT0), line 300 (only in the second)", "+ chain ! \"A\" NEXT !"}},
        {beyond,
         {"@@ index table 0 (IT0), line 1", "- chain ! \"A\" NEXT !", "+ chain ! \"B\" NEXT !",
          "@@ index table 0 (IT0), line " + last, "- chain ! \"B\" NEXT !", "+ chain ! \"A\" NEXT !"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + " lines");
        const std::string others(c.lines - 1, 'B');
        Bytes a = with_index_lines(base, "A" + others), b = with_index_lines(base, others + "A");
        TempDir dir;
        write_file(dir.file("a.dis"), std::string(a.begin(), a.end()));
        write_file(dir.file("b.dis"), std::string(b.begin(), b.end()));
        CliResult r = run_cli({"--diff", dir.file("a.dis"), dir.file("b.dis")});
        EXPECT_EQ(r.code, 1) << r.err;
        std::vector<std::string> lines = lines_of(r.out);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), c.told) << r.out;
    }
}

TEST(DisdumpDiff, EqualFilesGiveNothingAndExitCodeZero) {
    Compiled a = compile_file(example("z80"));
    TempDir dir;
    write_file(dir.file("a.dis"), std::string(a.file.begin(), a.file.end()));
    write_file(dir.file("b.dis"), std::string(a.file.begin(), a.file.end()));
    CliResult r = run_cli({"--diff", dir.file("a.dis"), dir.file("b.dis")});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(disdump::diff_dumps(disdump::decode_file(a.file), disdump::decode_file(a.file)).empty());
}

// Index tables written in another order store their chains elsewhere:
// the same lines, at other offsets.
TEST(DisdumpDiff, TheSameStoredDifferentlyIsToldAsSuch) {
    std::string before = example("z80");
    size_t immediate = before.find("/* Immediate operands");
    size_t reg8 = before.find("/* The eight-bit registers");
    ASSERT_NE(immediate, std::string::npos);
    ASSERT_NE(reg8, std::string::npos);
    std::string after = before.substr(0, immediate) + before.substr(reg8) + "\n" + before.substr(immediate, reg8 - immediate);
    Compiled a = compile_file(before), b = compile_file(after);
    ASSERT_EQ(b.run.code, 0) << b.run.out;
    ASSERT_NE(a.file, b.file);
    TempDir dir;
    write_file(dir.file("a.dis"), std::string(a.file.begin(), a.file.end()));
    write_file(dir.file("b.dis"), std::string(b.file.begin(), b.file.end()));
    CliResult r = run_cli({"--diff", dir.file("a.dis"), dir.file("b.dis")});
    EXPECT_EQ(r.code, 1);
    std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 4u) << r.out;
    EXPECT_EQ(lines[2], "@@ image");
    EXPECT_EQ(lines[3].rfind("  the images hold the same but store it differently, first at image offset 0x", 0), 0u);
}

TEST(DisdumpDiff, FilesThatCannotBeReadOrDecodedGiveExitCodeTwo) {
    Compiled a = compile_file(example("z80"));
    TempDir dir;
    write_file(dir.file("a.dis"), std::string(a.file.begin(), a.file.end()));
    write_file(dir.file("cut.dis"), std::string(a.file.begin(), a.file.begin() + 200));
    CliResult missing = run_cli({"--diff", dir.file("a.dis"), dir.file("none.dis")});
    EXPECT_EQ(missing.code, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "disdump: " + dir.file("none.dis") + ": cannot read file: No such file or directory\n");
    CliResult cut = run_cli({"--diff", dir.file("cut.dis"), dir.file("a.dis")});
    EXPECT_EQ(cut.code, 2);
    EXPECT_EQ(cut.out, "");
    EXPECT_EQ(cut.err.rfind("disdump: " + dir.file("cut.dis") + ": truncated: ", 0), 0u) << cut.err;
    // Equal bytes are no excuse: two copies of a file that does not decode
    // are not two equal disassembler files.
    write_file(dir.file("cut2.dis"), std::string(a.file.begin(), a.file.begin() + 200));
    write_file(dir.file("empty.dis"), "");
    for (const auto& [x, y] : {std::pair{"cut.dis", "cut2.dis"}, std::pair{"empty.dis", "empty.dis"}}) {
        CliResult same = run_cli({"--diff", dir.file(x), dir.file(y)});
        EXPECT_EQ(same.code, 2) << x;
        EXPECT_EQ(same.out, "");
        EXPECT_EQ(same.err.rfind("disdump: " + dir.file(x) + ": ", 0), 0u) << same.err;
    }
}

}  // namespace
