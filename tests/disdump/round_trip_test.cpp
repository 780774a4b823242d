// disdump --source proved by the round trip: compile a description,
// recover one from the disassembler file, compile that; the two files are
// the same byte for byte. For every example, the benchmark's capacity and
// large descriptions, descriptions that need unusual source to give their
// image back, and a few thousand generated ones.
#include <cstdlib>

#include "disdump/description_generator.h"
#include "disdump/source_writer.h"
#include "disdump_fixture.h"

using namespace disdump_test;
using namespace test_support;

namespace {

// Compiles a description in process into a file of its own; the console
// text when dscc refused it.
struct Build {
    int code = -1;
    std::string console;
    Bytes file;
};

Build build(const TempDir& dir, const std::string& text, const std::string& name) {
    const std::string source = dir.file(name + ".dsc"), target = dir.file(name + ".dis");
    write_file(source, text);
    std::remove(target.c_str());
    std::ostringstream out, err;
    Build b;
    b.code = run_dscc({dscc_path, "-q", "-o", target, source}, out, err);
    b.console = out.str() + err.str();
    std::string dis = read_file(target);
    b.file.assign(dis.begin(), dis.end());
    return b;
}

std::string differences(const disdump::Source& s) {
    std::string text;
    for (const auto& d : s.differences) text += "  " + disdump::difference_text(d, 0) + "\n";
    return text;
}

// The round trip of one description; empty when the second file is the
// first, else what went wrong with both descriptions.
std::string round_trip(const TempDir& dir, const std::string& text) {
    Build first = build(dir, text, "first");
    if (first.code != 0 || first.file.empty()) return "dscc refuses the description:\n" + first.console + text;
    disdump::Source recovered = disdump::write_source(first.file, "first.dis");
    if (!recovered.differences.empty())
        return "disdump finds differences:\n" + differences(recovered) + "--- description:\n" + text +
               "--- recovered:\n" + recovered.text;
    Build second = build(dir, recovered.text, "second");
    if (second.code != 0) return "dscc refuses the recovered description:\n" + second.console + recovered.text;
    if (second.file == first.file) return "";
    size_t at = 0;
    while (at < first.file.size() && at < second.file.size() && first.file[at] == second.file[at]) ++at;
    return "the files differ first at file offset " + std::to_string(at) + " (image offset " +
           std::to_string(at - image_start(first.file)) + ")\n--- description:\n" + text + "--- recovered:\n" +
           recovered.text;
}

struct Example {
    const char* name;
    const char* generate;  // the benchmark generator's kind, or null for an example
    const char* size = "";
};

void PrintTo(const Example& e, std::ostream* os) { *os << e.name; }

class RoundTripOf : public ::testing::TestWithParam<Example> {};

TEST_P(RoundTripOf, GivesTheSameFileBack) {
    const Example& e = GetParam();
    TempDir dir;
    std::string text;
    if (e.generate) {
        RunResult g = run_command(dir.path(), shell_quote(binary_dir + "/bench_generate") + " " + e.generate +
                                                  " input.dsc " + e.size);
        ASSERT_EQ(g.code, 0) << g.err;
        text = read_file(dir.file("input.dsc"));
    } else {
        text = read_file(source_dir + "/examples/" + e.name + ".dsc");
    }
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(round_trip(dir, text), "");
}

INSTANTIATE_TEST_SUITE_P(Pinned, RoundTripOf,
                         ::testing::Values(Example{"z80", nullptr}, Example{"i8086", nullptr},
                                           Example{"6502", nullptr}, Example{"capacity", "capacity"},
                                           Example{"large", "large", "1"}),
                         [](const ::testing::TestParamInfo<Example>& info) { return std::string(info.param.name); });

// Sources that leave behind what no line of theirs uses, or store things
// in an order that only an unusual arrangement gives back; each recovered
// description says why it is written so.
const std::string FORMAT =
    "%%FORMAT\n"
    "CLOCK: C1 = { name = \"CLK\", channel = 95, edge = rising }\n"
    "LABEL: DATA = { name = \"DATA\", channels = {7, 6, 5, 4, 3, 2, 1, 0} }\n"
    "LABEL: ADDR = { name = \"ADDR\", channels = {15, 14, 13, 12, 11, 10, 9, 8} }\n"
    "CLOCKSEQ: S1 = { C1 }\n";

struct Unusual {
    const char* what;
    std::string description;
    const char* comment;  // what the recovered description must say
};

TEST(RoundTrip, UnusualSourcesAreWrittenBackWithTheirReason) {
    const Unusual cases[] = {
        {"a lookup table defined twice",
         "%%EQU\nLT: main, other\n" + FORMAT +
             "%%START\n(S1) ! main !\n%%main\n(DATA = 0x01) ! \"first\" NEXT !\n%%other\n(S1) ! other !\n"
             "%%main\n(DATA = 0x02) ! \"second\" NEXT !\n",
         "defined again below"},
        {"an index table defined twice",
         "%%EQU\nLT: main\nIT: imm\n" + FORMAT +
             "%%START\n! main !\n%%imm\n! \"first\" NEXT !\n%%main\n(S1) ! imm[0] !\n%%imm\n! \"second\" !\n",
         "dscc keeps the chains of this first"},
        {"a comparison in the START line",
         "%%EQU\nLT: main\n" + FORMAT + "%%START\n(S1, DATA > 5) ! main !\n%%main\n(S1) ! NEXT !\n", nullptr},
        {"several condition groups on a lookup line",
         "%%DEF\nint COUNT;\n%%EQU\nLT: main\n" + FORMAT +
             "%%START\n! main !\n%%main\n(COUNT > 3) (S1, DATA = 0x1.) ! NEXT !\n(ADDR = 0x..) (DATA = 0x7.) ! PREV !\n",
         "stores relational condition 1"},
        {"a line of conditions only before an index table line",
         "%%EQU\nLT: main\nIT: imm\n" + FORMAT +
             "%%START\n! main !\n%%main\n(S1) ! imm[$1] !\n%%imm\n(DATA = 0x[..])\n(ADDR = 0x.[.]) ! NEXT MR !\n"
             "(DATA = 0b[.].......)\n! PREV !\n",
         "stores local variable expression 1"},
        {"lines of conditions only at the end",
         "%%DEF\nint COUNT;\n%%EQU\nLT: main\n" + FORMAT +
             "%%START\n! main !\n%%main\n(S1) ! NEXT !\n(COUNT = 7)\n(DATA = 0x3.)\n",
         "Lines of conditions only end the description"},
        {"a value table whose lines use chains stored between the lookup tables",
         "%%EQU\nLT: a, b\nVT: v\n" + FORMAT +
             "%%START\n! a !\n%%a\n(S1) ! \"a\" v[0] !\n%%v\n! \"v0\" !\n%%b\n(S1) ! \"b\" !\n%%v\n! \"v1\" !\n",
         "The value table goes on here"},
        {"a label in front of the clock on one of its channels",
         "%%FORMAT\nCLOCK: C1 = { name = \"CLK\", channel = 95, edge = rising }\n"
         "LABEL: DATA = { name = \"DATA\", channels = {7, 6, 5, 4, 3, 2, 1, 0} }\n"
         "CLOCK: C2 = { name = \"CLK2\", channel = 7, edge = rising }\n"
         "CLOCKSEQ: S1 = { C1, C2 }\n%%START\n! NEXT !\n",
         nullptr},
        // No line with a chain: the image stores none, and what would be the
        // START chain's bytes are the next section's.
        {"a START line of conditions only", FORMAT + "%%START\n(S1, DATA = 0x1.)\n",
         "A line of conditions only ends the description"},
        {"an empty START table", FORMAT + "%%START\n", "The START table is empty"},
        {"print strings with percent signs before what reads as a format",
         FORMAT + "%%START\n! \"%%0s\" \"a%%1.4s\" \"%%%%0s\" \"%%<DATA>s\" NEXT !\n", nullptr},
        {"a print string as long as a line allows", FORMAT + "%%START\n! \\\n\"" + std::string(250, 'x') + "\" !\n",
         nullptr},
        {"a print string that leaves room only for the backslash behind it",
         FORMAT + "%%START\n! \\\n\"" + std::string(251, 'x') + "\"\\\n!\n", nullptr},
        {"names that end in a backslash",
         "%%FORMAT\nCLOCK: C1 = { name = \"K\\ \", channel = 95, edge = rising }\n"
         "LABEL: DATA = { name = \"D\\ \", channels = {7, 6, 5, 4, 3, 2, 1, 0}, symbol = { \"S\\ \", 0x01 } }\n"
         "CLOCKSEQ: S1 = { C1 }\n%%START\n(S1) ! NEXT !\n",
         nullptr},
        {"an empty START table and a lookup line of conditions only with a comparison",
         "%%DEF\nint COUNT;\n%%EQU\nLT: main\n" + FORMAT + "%%START\n%%main\n(DATA = 0x2., COUNT > 3)\n",
         "The START table is empty"},
        // An index or value section that ends in a line of conditions only,
        // which dscc drops when the next section begins: what it stores lies
        // between what the sections around it store.
        {"an index section ending in a line of conditions only, then a lookup line of conditions only",
         "%%EQU\nLT: main\nIT: imm\n" + FORMAT + "%%START\n! NEXT !\n%%imm\n(DATA = 0b[..]......)\n%%main\n(S1)\n",
         "A line of conditions only ends this section"},
        {"an index section ending in a line of conditions only, then a comparison, and no chain at all",
         "%%DEF\nint COUNT;\n%%EQU\nLT: main\nIT: imm\n" + FORMAT +
             "%%START\n%%imm\n(DATA = 0x[..])\n%%main\n(COUNT > 3)\n",
         "A line of conditions only ends this section"},
        {"an index line and a line of conditions only before a lookup line with local variables",
         "%%EQU\nLT: main\nIT: imm\n" + FORMAT +
             "%%START\n! main !\n%%imm\n(ADDR = 0x.[.]) ! NEXT MR !\n(DATA = 0b[.].......)\n%%main\n"
             "(ADDR = 0x.[.]) ! NEXT MR !\n",
         "(local variable expression 2) and drops"},
        {"a value section of a line of conditions only before a lookup line of conditions only",
         "%%EQU\nLT: main\nVT: vt\n" + FORMAT + "%%START\n%%vt\n(DATA = 0b[..]......)\n%%main\n(S1)\n",
         "begins (warning 7)"},
        {"a value section of a line of conditions only before a lookup line and one of conditions only",
         "%%EQU\nLT: main\nVT: vt\n" + FORMAT +
             "%%START\n! NEXT !\n%%vt\n(DATA = 0b[..]......)\n%%main\n(S1) ! NEXT !\n(ADDR = 0x1.)\n",
         "A line of conditions only ends this section"},
        // The value table has no header slot: its next line takes over the
        // entry of the line of conditions only, and clears it with a group
        // or keeps its local variables.
        {"a value line after a value section that ends in a line of conditions only",
         "%%EQU\nLT: main\nVT: vt\n" + FORMAT +
             "%%START\n! main !\n%%vt\n(DATA = 0x[..]) ! NEXT !\n(ADDR = 0x[..])\n%%main\n"
             "(DATA = 0x[.].) ! vt[0] !\n%%vt\n(S1) ! PREV !\n",
         "it clears the entry"},
        {"a value line without a group that keeps the local variables of a line of conditions only",
         "%%EQU\nLT: main\nVT: vt\n" + FORMAT +
             "%%START\n! main !\n%%vt\n(ADDR = 0x.[.])\n%%main\n(DATA = 0x[..]) ! vt[0] !\n%%vt\n! PREV !\n",
         "The line has no condition group: its entry keeps the local variables of"},
    };
    for (const Unusual& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        EXPECT_EQ(round_trip(dir, c.description), "");
        Build first = build(dir, c.description, "first");
        ASSERT_EQ(first.code, 0) << first.console;
        disdump::Source s = disdump::write_source(first.file, "first.dis");
        if (c.comment) {
            EXPECT_NE(s.text.find(c.comment), std::string::npos) << s.text;
        }
    }
}

// Display names become identifiers only where they are identifiers that
// no keyword and no made-up name takes; made-up names come first.
TEST(RoundTrip, MadeUpNamesStayClearOfKeywordsAndOfTheNamesTheImageHolds) {
    const std::string description =
        "%%DEF\nint COUNT;\nchar C2;\n%%EQU\nLT: main\n%%FORMAT\n"
        "CLOCK: C1 = { name = \"seq_1\", channel = 95, edge = rising }\n"
        "CLOCK: C2K = { name = \"CLK2\", channel = 94, edge = rising }\n"
        "LABEL: DATA = { name = \"int_0\", channels = {7, 6, 5, 4, 3, 2, 1, 0} }\n"
        "LABEL: ADDR = { name = \"next\", channels = {15, 14, 13, 12, 11, 10, 9, 8} }\n"
        "LABEL: X = { name = \"A B\", channels = {23, 22} }\n"
        "LABEL: Y = { name = \"STAT\", channels = {25, 24} }\n"
        "CLOCKSEQ: S1 = { C1, C2K }\n"
        "%%START\n(S1) ! main !\n"
        "%%main\n(DATA = 0x12, COUNT > 2, C2 = 3) ! \"%<ADDR>s %<X>.2s\" {COUNT = C2} NEXT !\n";
    TempDir dir;
    EXPECT_EQ(round_trip(dir, description), "");
    Build b = build(dir, description, "names");
    ASSERT_EQ(b.code, 0) << b.console;
    std::string text = disdump::write_source(b.file, "names.dis").text;
    for (const char* line : {"int int_0;", "char char_1;", "LT: lookup_0", "CLOCK: clock_0 = { name = \"seq_1\",",
                             "CLOCK: CLK2 = { name = \"CLK2\",", "LABEL: label_0 = { name = \"int_0\",",
                             "LABEL: label_1 = { name = \"next\",", "LABEL: label_2 = { name = \"A B\",",
                             "LABEL: STAT = { name = \"STAT\",", "CLOCKSEQ: seq_1 = { clock_0, CLK2 }",
                             "(label_0 = 0x12, int_0 > 2, char_1 = 3) ! \"%<label_1>s %<label_2>.2s\" {int_0 = char_1} NEXT !"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
}

// The head of the description names the file it was recovered from.
TEST(RoundTrip, TheHeadCommentNamesTheFile) {
    Compiled c = compile_file(minimal_description);
    ASSERT_EQ(c.run.code, 0) << c.run.out;
    disdump::Source s = disdump::write_source(c.file, "work/cpu.dis");
    EXPECT_EQ(s.text.rfind("/* Recovered by disdump " DSCC_VERSION " from work/cpu.dis.\n", 0), 0u) << s.text;
}

// Generated descriptions, a few thousand in CI, fewer in the sanitizer
// build, which runs the same code ten times slower; DISDUMP_ROUND_TRIPS
// sets how many.
#if defined(__SANITIZE_ADDRESS__)
constexpr int ROUND_TRIPS = 400;
#else
constexpr int ROUND_TRIPS = 2000;
#endif

TEST(RoundTrip, GeneratedDescriptions) {
    int count = ROUND_TRIPS;
    if (const char* n = std::getenv("DISDUMP_ROUND_TRIPS")) count = std::atoi(n);
    TempDir dir;
    int failures = 0;
    for (int seed = 1; seed <= count && failures < 3; ++seed) {
        std::string failure = round_trip(dir, description_generator::generate(static_cast<uint32_t>(seed)));
        if (failure.empty()) continue;
        ADD_FAILURE() << "seed " << seed << ": " << failure;
        ++failures;
    }
}

}  // namespace
