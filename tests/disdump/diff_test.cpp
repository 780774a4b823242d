// disdump --diff on pairs of disassembler files made from small edits of
// the examples: each edit is told in disdump's terms at its place, and
// nothing else is; equal files, files that store the same differently and
// files that cannot be read give their exit codes.
#include "disdump/diff.h"
#include "disdump_fixture.h"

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
