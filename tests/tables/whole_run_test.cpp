// Whole compilations of table sections, checked in the written image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/image_fixture.h"
#include "test_support.h"

using namespace dscc;

using namespace test_support;

namespace {

using Bytes = std::vector<uint8_t>;

const std::string declarations =
    "%%DEF\n"
    "int VAR;\n"
    "int COUNT;\n"
    "%%EQU\n"
    "LT: ops, more\n"
    "IT: idx\n"
    "VT: vals\n"
    "%%FORMAT\n"
    "CLOCK: C1 = { name = \"CLK\", channel = 95, edge = rising }\n"
    "LABEL: ADDR = { name = \"ADDR\", channels = {7, 6, 5, 4, 3, 2, 1, 0} }\n"
    "LABEL: DATA = { name = \"DATA\", channels = {23, 22, 21, 20, 19, 18, 17, 16,\n"
    "                                          15, 14, 13, 12, 11, 10, 9, 8} }\n"
    "LABEL: SPARE = { name = \"SPARE\", channels = {31, 30, 29, 28}, required = no }\n"
    "CLOCKSEQ: S1 = { C1 }\n";  // 14 lines

// An empty image means that no marker was found in the output; the error cases rely on this.
struct Compiled {
    RunResult run;
    Bytes image;
};

Compiled compile(const std::string& tables) {
    TempDir dir;
    Compiled c;
    c.run = compile_text(dir, declarations + tables);
    std::string dis = read_file(dir.file("prog.dis"));
    size_t marker = dis.find("%<CTID>%");
    // The marker has 8 characters and the image starts 10 bytes after its beginning, so two
    // further bytes are skipped. All offsets in the tests count from there.
    if (marker != std::string::npos) c.image.assign(dis.begin() + static_cast<long>(marker) + 10, dis.end());
    return c;
}

// The messages of a run, without banner, progress and closing lines.
std::string messages(const RunResult& r) {
    std::string kept, line;
    std::istringstream lines(r.out);
    while (std::getline(lines, line))
        if (line.rfind("prog.dsc", 0) == 0) kept += line + "\n";
    return kept;
}

// The tests address lines of ops by position, 8 bytes each, so inserting or reordering lines
// shifts the offsets they read. The section more stays empty for EmptyLookupTableHasABody.
const std::string tables =
    "%%START\n"
    "(S1, ADDR = 0b1010....) ! ops !\n"                 // line 16
    "%%ops\n"
    "(DATA > 0x100) ! NEXT !\n"                         // 18
    "(DATA > 0x100) ! PREV !\n"
    "(DATA = 0x12..)\n"                                 // 20: takes the next line's chain
    "(DATA = 0x34..) ! NEXT !\n"
    "(DATA = 5) ! {COUNT = COUNT / 2} NEXT !\n"
    "%%more\n"
    "%%idx\n"
    "(DATA = 0x..[..]) ! idx[$1] vals[$1] !\n"
    "%%vals\n"
    "! \"A\" !\n"
    "! \"B\" !\n";

struct Tables : ::testing::Test {
    // One compilation serves the whole suite, as the tests only read the result. Each test that
    // reads the image first asserts exit code 0, so a failed run does not lead to reads at
    // meaningless offsets.
    static void SetUpTestSuite() { compiled = new Compiled(compile(tables)); }
    static void TearDownTestSuite() { delete compiled; }
    static Compiled* compiled;
    const Bytes& b() { return compiled->image; }
    // Follows two offsets: the header word at 2 leads to the directory, whose two-byte entries
    // lead to the bodies. For table 1 the entry is at directory + 2.
    unsigned lookup_body(unsigned table) { return word_at(b(), word_at(b(), 2) + 2 * table); }
};
Compiled* Tables::compiled;

TEST_F(Tables, CompilesWithoutMessages) {
    EXPECT_EQ(compiled->run.code, 0) << compiled->run.out;
    // Lines 1 and 2 test the same relation and no pattern: reported, not counted.
    EXPECT_EQ(messages(compiled->run), "prog.dsc: warning 1: duplicate conditions in lines 1 and 2 of ops\n");
}

TEST_F(Tables, StartPatternConditionInTheHeader) {
    ASSERT_EQ(compiled->run.code, 0);
    EXPECT_EQ(word_at(b(), 90), 0u);
    unsigned run = word_at(b(), 96);
    unsigned records = word_at(b(), 10);
    // The run names ADDR's record, then the clock sequence's, then ends.
    unsigned first = word_at(b(), run), second = word_at(b(), run + 2);
    EXPECT_EQ(word_at(b(), run + 4), 0u);
    // The run holds record indexes, not offsets. A record takes 10 bytes: the operand is at 1, the
    // four-byte mask at 2 and the four-byte value at 6.
    size_t r1 = records + 10 * first, r2 = records + 10 * second;
    EXPECT_EQ(b()[r1], 0);
    EXPECT_EQ(b()[r1 + 1], 0);  // operand: label 0
    // In 0b1010.... the four given digits set mask bits 7 to 4, giving 0xF0, and their values give
    // 0xA0. The dots leave both mask and value bits zero.
    EXPECT_EQ(long_at(b(), r1 + 2), 0xF0u);
    EXPECT_EQ(long_at(b(), r1 + 6), 0xA0u);
    EXPECT_EQ(b()[r2 + 1], 0x41);  // clock sequence 0
    EXPECT_EQ(long_at(b(), r2 + 2), 0u);
    EXPECT_EQ(long_at(b(), r2 + 6), 0u);
}

TEST_F(Tables, StartChainCallsTheFirstLookupTable) {
    ASSERT_EQ(compiled->run.code, 0);
    unsigned chains = word_at(b(), 18);
    EXPECT_EQ(b()[chains], 0xC0);
    EXPECT_EQ(b()[chains + 1], 0);
}

TEST_F(Tables, EqualRelationsAndChainsAreShared) {
    ASSERT_EQ(compiled->run.code, 0);
    // A lookup line takes 8 bytes, with offsets to its chain at +2, its relation at +4 and its
    // patterns at +6. Line n therefore starts at body + 8 * (n - 1).
    unsigned body = lookup_body(0);
    // Lines 1 and 2 test the same relation, lines 1, 3 and 4 run the same chain.
    EXPECT_EQ(word_at(b(), body + 4), word_at(b(), body + 8 + 4));
    unsigned relation = word_at(b(), body + 4);
    EXPECT_EQ(Bytes(b().begin() + relation, b().begin() + relation + 5), (Bytes{0x2C, 0x01, 0x01, 0x00, 0}));
    EXPECT_EQ(word_at(b(), body + 2), word_at(b(), body + 16 + 2));
    EXPECT_EQ(word_at(b(), body + 2), word_at(b(), body + 24 + 2));
    EXPECT_NE(word_at(b(), body + 2), word_at(b(), body + 8 + 2));
    unsigned next = word_at(b(), body + 2);
    EXPECT_EQ(b()[next], 61);
    EXPECT_EQ(b()[next + 1], 0);
    // Lines without relation write 0; lines without pattern the lone 0 word.
    EXPECT_EQ(word_at(b(), body + 16 + 4), 0u);
    // It lies right behind the pattern records, before the START run.
    unsigned no_pattern = word_at(b(), body + 6);
    unsigned records = word_at(b(), 10);
    EXPECT_EQ(word_at(b(), no_pattern), 0u);
    EXPECT_GT(no_pattern, records);
    // A distance divisible by 10 means that the zero word starts on a record boundary.
    EXPECT_EQ((no_pattern - records) % 10, 0u);
    EXPECT_EQ(word_at(b(), 96), no_pattern + 2);
}

TEST_F(Tables, DivisionInABlock) {
    ASSERT_EQ(compiled->run.code, 0);
    unsigned chain = word_at(b(), lookup_body(0) + 32 + 2);
    EXPECT_EQ(Bytes(b().begin() + chain, b().begin() + chain + 8), (Bytes{62, 0x54, 0x21, 0x21, 0x02, 0, 61, 0}));
}

TEST_F(Tables, EmptyLookupTableHasABody) {
    ASSERT_EQ(compiled->run.code, 0);
    unsigned body = lookup_body(1);
    EXPECT_NE(body, 0u);
    // Four zero words make up one complete lookup line, which is all that a table without lines
    // contains.
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(word_at(b(), body + 2 * i), 0u);
    // Entry 2, behind ops and more, closes the directory.
    EXPECT_EQ(word_at(b(), word_at(b(), 2) + 4), 0xFFFFu);
}

TEST_F(Tables, IndexLineWithALocalVariable) {
    ASSERT_EQ(compiled->run.code, 0);
    unsigned directory = word_at(b(), 4);
    // Index lines take 4 bytes, an expression offset and a chain offset, and a zero line ends the
    // body. The expression is itself a list of slots ended by a zero word.
    unsigned body = word_at(b(), directory);
    EXPECT_EQ(word_at(b(), directory + 2), 0xFFFFu);
    EXPECT_EQ(word_at(b(), directory + 4), 0xFFFFu);
    unsigned expression = word_at(b(), body);
    unsigned chain = word_at(b(), body + 2);
    EXPECT_EQ(word_at(b(), body + 4), 0u);
    EXPECT_EQ(word_at(b(), body + 6), 0u);
    unsigned slot = word_at(b(), expression);
    EXPECT_EQ(word_at(b(), expression + 2), 0u);
    size_t record = word_at(b(), 12) + 6 * slot;
    EXPECT_EQ(b()[record], 1);  // operand: label 1
    // In 0x..[..] the bracketed two hex digits are the low 8 of DATA's 16 bits, hence the mask
    // 0x00FF.
    EXPECT_EQ(long_at(b(), record + 2), 0x00FFu);
    // idx[$1] vals[$1]: both operands name local variable 1.
    EXPECT_EQ(Bytes(b().begin() + chain, b().begin() + chain + 7), (Bytes{0x80, 0x40, 0xE1, 0x40, 0x40, 0xE1, 0}));
}

TEST_F(Tables, ValueTableLines) {
    ASSERT_EQ(compiled->run.code, 0);
    unsigned values = word_at(b(), 6);
    ASSERT_NE(values, 0u);
    // The header word at 6 leads straight to the lines, with no directory between. Lines take 4
    // bytes with the chain offset at +2, so the second line's is at +6 and the closing zero line
    // is at +8.
    unsigned a = word_at(b(), values + 2), bb = word_at(b(), values + 6);
    EXPECT_EQ(word_at(b(), values), 0u);
    EXPECT_EQ(Bytes(b().begin() + a, b().begin() + a + 4), (Bytes{63, 'A', 0, 0}));
    EXPECT_EQ(Bytes(b().begin() + bb, b().begin() + bb + 4), (Bytes{63, 'B', 0, 0}));
    EXPECT_EQ(word_at(b(), values + 8), 0u);
    EXPECT_EQ(word_at(b(), values + 10), 0u);
}

TEST(TableRuns, ErrorsOfTableLines) {
    struct Case {
        const char* tables;
        const char* messages;
    } cases[] = {
        {"%%START\n! NEXT !\n%%ops\n! NEXT !\n", "prog.dsc(18): error 45: syntax error: missing condition\n"},
        {"%%START\n! NEXT !\n%%ops\n(ADDR = 1)\n%%more\n(ADDR = 2) ! NEXT !\n",
         "prog.dsc(19): error 102: missing command chain in: ops\n"},
        {"%%START\n! NEXT !\n%%ops\n(VAR = 0x1F) ! NEXT !\n(TELL = 0x1F) ! NEXT !\n",
         "prog.dsc(18): error 82: syntax error: not enough positions in bitpattern\n"},
        {"%%START\n! NEXT !\n%%ops\n(SPARE = 1) ! NEXT !\n(SPARE = 2) ! NEXT !\n",
         "prog.dsc(18): error 74: not required label may not be used in tables: SPARE\n"},
        {"%%START\n(ADDR = 0b[....]....) ! NEXT !\n%%ops\n(ADDR = 1) ! NEXT !\n",
         "prog.dsc(17): error 6: local variables in START table not allowed\n"},
        {"%%START\n! NEXT !\n%%ops\n(ADDR = 1) ! NEXT !\n%%DEF\nint X;\n",
         "prog.dsc(20): error 12: syntax error: illegal table line\n"},
        {"%%START\n! NEXT !\n%%idx\n(DATA = 5) ! NEXT !\n",
         "prog.dsc(18): error 249: relational condition not allowed in index table\n"},
    };
    for (const Case& c : cases) {
        Compiled r = compile(c.tables);
        EXPECT_EQ(r.run.code, 1) << c.tables;
        EXPECT_EQ(messages(r.run), c.messages) << c.tables;
        EXPECT_TRUE(r.image.empty()) << c.tables;
    }
}

// A DEF section between the START table and the named tables declares a
// variable the START table's groups knew nothing of: its bits have columns.
TEST(TableRuns, VariableDeclaredBehindTheStartTable) {
    // The two hex digits of 0x1F suffice for a char, whereas the same pattern on the int VAR is
    // error 82 in the cases above.
    Compiled r = compile("%%START\n(ADDR = 0x12) ! NEXT !\n%%DEF\nchar LATE;\n%%ops\n(LATE = 0x1F) ! NEXT !\n");
    EXPECT_EQ(r.run.code, 0) << r.run.out;
    // Only errors are ruled out, since tables declared but left undefined here may still cause
    // warnings.
    EXPECT_EQ(messages(r.run).find("error"), std::string::npos) << messages(r.run);
}

TEST(TableRuns, ConditionOnlyLinesAtTheEndAreDropped) {
    // The last line has no chain and no line after it to borrow one from. At the end of the input
    // this is accepted without a message, but before another section header it is error 102.
    Compiled r = compile("%%START\n! NEXT !\n%%ops\n(ADDR = 1) ! NEXT !\n(ADDR = 2)\n");
    EXPECT_EQ(r.run.code, 0) << r.run.out;
    EXPECT_EQ(messages(r.run), "prog.dsc(20): warning 4: lookup table declared but not defined: more\n"
                               "prog.dsc(20): warning 6: no index tables defined\n"
                               "prog.dsc(20): warning 5: index table declared but not defined: idx\n");
}

}  // namespace
