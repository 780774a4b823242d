/*
 * Feeds clock sequence entries to parse_clock_sequence through a lexer bench and compares the
 * reports, the unread rest and the tables left in the context's format state. Records and
 * identifiers are two separate tables there, and much of the checking is about entries that grow
 * one without the other. The clocks that a list names must be declared first, so the tests write
 * the clock identifiers straight into the state. Tests on the fixture run several entries against
 * one context, while the table-driven tests build a new bench for each case.
 */
#include "format/clock_sequences.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "lexer/lexer_fixture.h"
#include "lexer/strings_numbers.h"

using namespace dscc;

namespace {

using Record = std::array<uint16_t, 6>;  // sequence number and the five clock words

// Flattening the number and the five clock words lets one comparison cover a whole record, unused
// words included.
Record record_of(const ClockSequenceEntry& entry) {
    return {entry.number, entry.clocks[0], entry.clocks[1], entry.clocks[2], entry.clocks[3], entry.clocks[4]};
}

// Stands behind the last counted record. Counted records are numbered from 1, so none of them can
// equal it.
const Record end_record = {0, 0, 0, 0, 0, 0};
// Fills the clock words that a list leaves unused: {C2} gives 0x0002 and then four of these.
constexpr uint16_t X = 0xFFFF;

const char* const clock_names[] = {"C1", "C2", "C3", "C4"};

// Clocks C1..Cn as the CLOCK entries would have left them.
void declare_clocks(Context& ctx, int n) {
    // The code is the place plus one, so C1 gets 1 and C4 gets 4. n must not exceed 4, the length
    // of clock_names.
    for (int i = 0; i < n; ++i) ctx.format.clock_identifiers[i] = {clock_names[i], static_cast<int16_t>(i + 1)};
    ctx.format.clock_identifier_count = n;
    // The number of clocks stands in two places, the identifier table and the format record, and
    // both must agree.
    ctx.format.format_record.clock_count = static_cast<uint8_t>(n);
}

// Each entry is fed as the text after "CLOCKSEQ:", one line per load, so
// the k-th entry (from 1) reports on line k.
class ClockSequenceTest : public LexerTest {
protected:
    void SetUp() override { declare_clocks(ctx(), 4); }
    void sequence(const std::string& text) {
        load(text);
        parse_clock_sequence(ctx());
    }
    FormatState& format() { return ctx().format; }
    // Positions count from 0 but record numbers from 1: position 2 holds number 3. Position 15 is
    // the place of the end record when fifteen records are counted.
    Record record(int position) { return record_of(format().clock_sequences[position]); }
};

// A clock's mask is 1 shifted left by its position, so C3 is 0x0004. Masks are stored one per word
// and not merged: {C2, C1} gives 0x0002, 0x0001. Inside a list, c1 finds C1.
TEST_F(ClockSequenceTest, RecordsHoldClockMasksInTheOrderNamed) {
    sequence("S1 = {C2, C1} x\n");
    EXPECT_EQ(rest(), " x\n");
    sequence("S2 = { c1 }\n");
    sequence("S3 = {C4, C3,\n  C2, C1}\n");
    EXPECT_EQ(reports(), "");
    ASSERT_EQ(format().clock_sequence_count, 3);
    EXPECT_EQ(record(0), (Record{1, 0x0002, 0x0001, X, X, X}));
    EXPECT_EQ(record(1), (Record{2, 0x0001, X, X, X, X}));
    EXPECT_EQ(record(2), (Record{3, 0x0008, 0x0004, 0x0002, 0x0001, X}));
    EXPECT_EQ(record(3), end_record);
    ASSERT_EQ(format().clock_sequence_identifier_count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(format().clock_sequence_identifiers[i].name, ("S" + std::to_string(i + 1)).c_str());
        // The code is the record's position from 0, one less than the number stored in the record.
        EXPECT_EQ(format().clock_sequence_identifiers[i].code, i);
    }
}

// The marks are indexed by clock position, so C3 sets entry 2.
TEST_F(ClockSequenceTest, OnlyNamedClocksAreMarkedUsed) {
    sequence("S1 = {C3, C1}\n");
    EXPECT_TRUE(format().clock_used_in_sequence[0]);
    EXPECT_FALSE(format().clock_used_in_sequence[1]);
    EXPECT_TRUE(format().clock_used_in_sequence[2]);
    EXPECT_FALSE(format().clock_used_in_sequence[3]);
}

TEST(ClockSequence, ListsWithoutClocks) {
    struct Case {
        const char* entry;
        std::string reports;
        int counted;
        Record first;
    } cases[] = {
        {"S1 = {none}\n", error_line(1, 182, "missing clock identifier names in clock sequence: S1"), 1,
         {1, X, X, X, X, X}},
        {"S1 = {}\n", error_line(1, 182, "missing clock identifier names in clock sequence: S1"), 1,
         {1, X, X, X, X, X}},
        {"S1 = C1\n",
         syntax_line(1, 111, "missing '{' ") +
             error_line(1, 182, "missing clock identifier names in clock sequence: S1"),
         1, {1, X, X, X, X, X}},
        // The list stops at an unknown identifier; what came before it counts.
        {"S1 = {C2, C9, C1}\n", error_line(1, 114, "illegal identifier: C9"), 1, {1, 0x0002, X, X, X, X}},
        // A rejected list: the record is started but not counted.
        {"S1 = {C1, none}\n", error_line(1, 113, "'none' not first item in list:"), 0, {1, 0, 0, 0, 0, 0}},
    };
    // The identifier is entered before the list is read, so even the rejected list leaves one
    // behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        LexerBench bench;
        declare_clocks(bench.ctx(), 2);
        bench.load(c.entry);
        parse_clock_sequence(bench.ctx());
        const FormatState& format = bench.ctx().format;
        EXPECT_EQ(bench.reports(), c.reports);
        EXPECT_EQ(format.clock_sequence_count, c.counted);
        // The number is written before the masks, which is why the rejected list shows 1 followed
        // by zeros and not the filler words.
        EXPECT_EQ(record_of(format.clock_sequences[0]), c.first);
        EXPECT_EQ(record_of(format.clock_sequences[1]), end_record);
        EXPECT_EQ(format.clock_sequence_identifier_count, 1);
    }
}

// S1's record was not counted, so S2 reuses position 0 and number 1. Both identifiers then carry
// code 0 and lead to S2's record.
TEST_F(ClockSequenceTest, RejectedListLeavesItsPlaceToTheNextEntry) {
    sequence("S1 = {none, C1}\n");
    sequence("S2 = {C2}\n");
    EXPECT_EQ(reports(), error_line(1, 112, "'none' not last item in list: none"));
    ASSERT_EQ(format().clock_sequence_count, 1);
    EXPECT_EQ(record(0), (Record{1, 0x0002, X, X, X, X}));
    EXPECT_EQ(format().clock_sequence_identifiers[0].code, 0);
    EXPECT_EQ(format().clock_sequence_identifiers[1].code, 0);
}

TEST(ClockSequence, BeforeAnyClock) {
    LexerBench bench;
    bench.load("S1 = {C1}\n");
    parse_clock_sequence(bench.ctx());
    // The missing clocks are reported first, yet the entry is read to its end: C1 is unknown,
    // which leaves the list without clocks, and the record is still counted.
    EXPECT_EQ(bench.reports(), error_line(1, 176, "clock sequence defined before clock") +
                                   error_line(1, 114, "illegal identifier: C1") +
                                   error_line(1, 182, "missing clock identifier names in clock sequence: S1"));
    EXPECT_EQ(bench.ctx().format.clock_sequence_count, 1);
    EXPECT_EQ(record_of(bench.ctx().format.clock_sequences[0]), (Record{1, X, X, X, X, X}));
}

// Unlike names inside a list, the identifier is compared with its case: c1 passes beside clock C1,
// and NONE passes although none is refused.
TEST(ClockSequence, IdentifierChecks) {
    struct Case {
        const char* identifier;
        std::string reports;
    } cases[] = {
        {"LBL", error_line(1, 177, "identifier name already in use for label: LBL")},
        {"C1", error_line(1, 178, "identifier name already in use for clock: C1")},
        {"c1", ""},
        {"gv", error_line(1, 180, "identifier name already in use: gv")},
        {"K", error_line(1, 180, "identifier name already in use: K")},
        {"none", error_line(1, 179, "identifier name not allowed for clock sequence: none")},
        {"Ior", error_line(1, 179, "identifier name not allowed for clock sequence: Ior")},
        {"NONE", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        LexerBench bench;
        Context& ctx = bench.ctx();
        declare_clocks(ctx, 1);
        // A label, a global variable and a constant are written directly into the declaration
        // state, each with its count, to give the checks something to clash with.
        ctx.decl.label_identifiers[0] = {"LBL", -1, 0};
        ctx.decl.label_identifier_count = 1;
        ctx.decl.global_variables[0] = {"gv", 0x20};
        ctx.decl.global_variable_count = 1;
        ctx.decl.constants[0] = {"K", 5};
        ctx.decl.constant_count = 1;
        bench.load(std::string(c.identifier) + " = {C1}\n");
        parse_clock_sequence(ctx);
        EXPECT_EQ(bench.reports(), c.reports);
        // Every finding lets the entry go on.
        EXPECT_EQ(ctx.format.clock_sequence_identifier_count, 1);
        EXPECT_EQ(ctx.format.clock_sequence_count, 1);
    }
}

TEST_F(ClockSequenceTest, MissingIdentifierIsNotEntered) {
    sequence(" = {C1}\n");
    sequence(" = {}\n");
    // The second is no repeat of the first; the words read after a missing
    // identifier do not turn up in the messages.
    EXPECT_EQ(reports(), error_line(1, 99, "missing identifier") + error_line(2, 99, "missing identifier") +
                             error_line(2, 182, "missing clock identifier names in clock sequence:"));
    EXPECT_EQ(format().clock_sequence_identifier_count, 0);
    EXPECT_EQ(find_clock_sequence(ctx(), ""), -1);
    EXPECT_EQ(find_clock_sequence(ctx(), "C1"), -1);
    // Their records are added all the same.
    EXPECT_EQ(format().clock_sequence_count, 2);
    // Two records now stand without an identifier, so record numbers cannot be derived from the
    // identifier count.
    EXPECT_EQ(record(1), (Record{2, X, X, X, X, X}));
}

TEST_F(ClockSequenceTest, RepeatedIdentifierIsNotEnteredAgainButAddsARecord) {
    sequence("S1 = {C1}\n");
    sequence("S1 = {C2}\n");
    EXPECT_EQ(reports(), error_line(2, 180, "identifier name already in use: S1"));
    EXPECT_EQ(format().clock_sequence_identifier_count, 1);
    ASSERT_EQ(format().clock_sequence_count, 2);
    // The second record takes number 2 although S1 remains the single identifier.
    EXPECT_EQ(record(1), (Record{2, 0x0002, X, X, X, X}));
    EXPECT_EQ(record(2), end_record);
}

TEST_F(ClockSequenceTest, MissingEqualsLeavesTheIdentifierWithoutRecord) {
    sequence("S1 {C1}\n");
    // The '{' was read in place of the '=', and the entry ends there.
    EXPECT_EQ(rest(), "C1}\n");
    EXPECT_EQ(format().clock_sequence_count, 0);
    sequence("S2 = {C2}\n");
    EXPECT_EQ(reports(), syntax_line(1, 181, "missing '=' "));
    ASSERT_EQ(format().clock_sequence_identifier_count, 2);
    // Both identifiers name the place that the complete entry filled.
    EXPECT_EQ(format().clock_sequence_identifiers[0].code, 0);
    EXPECT_EQ(format().clock_sequence_identifiers[1].code, 0);
    EXPECT_EQ(format().clock_sequence_count, 1);
    EXPECT_EQ(record(0), (Record{1, 0x0002, X, X, X, X}));
}

TEST_F(ClockSequenceTest, SixteenthSequenceReplacesTheLast) {
    for (int i = 1; i <= 15; ++i) sequence(std::string("S").append(std::to_string(i)).append(" = {C1}\n"));
    EXPECT_EQ(reports(), "");
    sequence("S16 = {C3}\n");
    EXPECT_EQ(reports(), error_line(16, 175, "maximum number of clock sequences (15) exceeded"));
    EXPECT_EQ(format().clock_sequence_identifier_count, 15);
    EXPECT_STREQ(format().clock_sequence_identifiers[13].name, "S14");
    EXPECT_STREQ(format().clock_sequence_identifiers[14].name, "S16");
    EXPECT_EQ(format().clock_sequence_identifiers[14].code, 14);
    EXPECT_EQ(format().clock_sequence_count, 15);
    // The replacing entry takes over number 15 along with the place; its mask 0x0004 is C3.
    EXPECT_EQ(record(14), (Record{15, 0x0004, X, X, X, X}));
    EXPECT_EQ(record(15), end_record);
}

TEST_F(ClockSequenceTest, RecordsBeyondFifteenReplaceTheLastAndKeepTheEndRecord) {
    // Repeated identifiers add records without adding identifiers, so no
    // error 175 limits them.
    for (int i = 0; i < 15; ++i) sequence("S = {C1}\n");
    sequence("S = {C2}\n");
    sequence("S = {C4, C2}\n");
    std::string expected;
    for (int line = 2; line <= 17; ++line) expected += error_line(line, 180, "identifier name already in use: S");
    EXPECT_EQ(reports(), expected);
    EXPECT_EQ(format().clock_sequence_identifier_count, 1);
    EXPECT_EQ(format().clock_sequence_count, 15);
    EXPECT_EQ(record(13), (Record{14, 0x0001, X, X, X, X}));
    // Entry 16 and then entry 17 are written to position 14, so {C4, C2} remains while position 13
    // keeps its C1.
    EXPECT_EQ(record(14), (Record{15, 0x0008, 0x0002, X, X, X}));
    EXPECT_EQ(record(15), end_record);
}

TEST_F(ClockSequenceTest, ClockSequencesMatchExactly) {
    sequence("fetch = {C1}\n");
    sequence("write = {C2}\n");
    EXPECT_EQ(reports(), "");
    // The result is the code, here the position of the record, and -1 when nothing matches.
    EXPECT_EQ(find_clock_sequence(ctx(), "write"), 1);
    EXPECT_EQ(find_clock_sequence(ctx(), "fetch"), 0);
    // Names beginning like an identifier, or with the letter's other case.
    for (const char* other : {"Write", "wr", "writes", "f", "FETCH", "later", ""})
        EXPECT_EQ(find_clock_sequence(ctx(), other), -1) << other;
    EXPECT_TRUE(is_clock_sequence_name(ctx(), "fetch"));
    EXPECT_FALSE(is_clock_sequence_name(ctx(), "FETCH"));
}

TEST_F(ClockSequenceTest, IdentifierReplacedAtTheLimitIsNoLongerFound) {
    for (int i = 1; i <= 15; ++i) sequence(std::string("S").append(std::to_string(i)).append(" = {C1}\n"));
    sequence("T16 = {C3}\n");
    EXPECT_EQ(find_clock_sequence(ctx(), "T16"), 14);
    // T16 took over the place and code of S15, so that name is gone, while S14 before it is
    // untouched.
    EXPECT_EQ(find_clock_sequence(ctx(), "S15"), -1);
    EXPECT_EQ(find_clock_sequence(ctx(), "S14"), 13);
}

}  // namespace
