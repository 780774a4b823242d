/*
 * Feeds clock entries to parse_clock and compares the reports, the unread rest and the clock,
 * identifier and qualifier tables in the format state. Qualifier values are also read by
 * themselves through parse_clock_qualifier, for a clock that lies outside the table. The three
 * tables have four places each but fill at different rates: an entry that breaks off early uses an
 * identifier and no clock, and a clock without qualifiers still uses a qualifier slot. The order
 * of entries matters, because names, merge clocks, shared channels and the not-required rule look
 * back at earlier ones. Reports are compared as one string, so their order is checked too.
 */
#include "format/clocks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "format/clock_sequences.h"
#include "lexer/lexer_fixture.h"

using namespace dscc;

namespace {

// The blank at the end of these four belongs to the expected words.
const std::string missing_eq = "missing '=' ";
const std::string missing_comma = "missing ',' ";
const std::string missing_open = "missing '{' ";
const std::string missing_close = "missing '}' ";

// A clock that needs no end-of-entry report, with room for more attributes.
std::string complete_clock(const std::string& identifier, const std::string& name, int channel,
                           const std::string& more = "") {
    // The extra attributes go behind name, channel and edge, so one that repeats any of these is
    // the second and gets the report about a multiple declaration. With "edge = any" the entry
    // ends in "edge = rising, edge = any }".
    return identifier + " = { name = \"" + name + "\", channel = " + std::to_string(channel) +
           ", edge = rising" + (more.empty() ? "" : ", " + more) + " }\n";
}

// Each entry is fed as the text after "CLOCK:", one line per load, so the
// k-th entry (from 1) reports on line k when it fits on one line.
class ClockTest : public LexerTest {
protected:
    // The context is kept between calls, so clocks, identifiers and reports add up over a test.
    void clock(const std::string& text) {
        load(text);
        parse_clock(ctx());
    }
    FormatRecord& record() { return ctx().format.format_record; }
    // Slots count from 0, whereas the codes of clock identifiers count from 1: C1 has code 1 and
    // slot 0.
    const ClockEntry& clock_at(int slot) { return record().clocks[slot]; }
};

TEST_F(ClockTest, PlainClockTakesAnEmptyQualifierSlot) {
    clock("C1 = { name = \"CLK\", channel = 95, edge = rising } rest\n");
    EXPECT_EQ(reports(), "");
    EXPECT_EQ(rest(), " rest\n");
    ASSERT_EQ(record().clock_count, 1);
    const ClockEntry& c = clock_at(0);
    EXPECT_STREQ(c.name, "CLK");
    // These are the default flags, with no optional attribute given. The attribute cases further
    // down show which bits each attribute changes.
    EXPECT_EQ(c.flags, 0x1F);
    EXPECT_EQ(c.channel, 95);
    EXPECT_EQ(c.reserved, 0);
    // The edges are 1 for rising, 2 for falling and 3 for any; 0 means that none was given.
    EXPECT_EQ(c.edge, 1);
    EXPECT_EQ(c.qualifier_count, 0);
    // Merge clocks are slots, and 0 is the first clock, so "no merge clock" needs a value of its
    // own.
    EXPECT_EQ(c.merge_clock, -1);
    // The clock's own list is empty, yet one slot of the shared table is used up. This matters for
    // the limit: four plain clocks fill all four slots.
    EXPECT_EQ(record().qualifier_count, 1);
    EXPECT_EQ(record().qualifiers[0].flags, 0);
    EXPECT_EQ(record().qualifiers[0].channel_count, 0);
    ASSERT_EQ(ctx().format.clock_identifier_count, 1);
    EXPECT_STREQ(ctx().format.clock_identifiers[0].name, "C1");
    EXPECT_EQ(ctx().format.clock_identifiers[0].code, 1);
    EXPECT_TRUE(is_clock_identifier(ctx(), "C1"));
    // Clock identifiers are looked up with their case here.
    EXPECT_FALSE(is_clock_identifier(ctx(), "c1"));
}

TEST_F(ClockTest, EntrySpreadOverLines) {
    clock("C1 = {\n  name = \"CLK\" ,\n  channel = 3,\n  edge = falling\n}\n");
    EXPECT_EQ(reports(), "");
    EXPECT_EQ(record().clock_count, 1);
    EXPECT_EQ(clock_at(0).channel, 3);
    EXPECT_EQ(clock_at(0).edge, 2);
}

// Each case changes a clock that starts with flags 0x1F, edge 1 and channel 9. Negative polarity
// clears 0x02, required = no clears 0x10, timing = none clears 0x0C and timing = Trigger clears
// 0x08. Display sets bits instead: 0x60 for none, 0x40 for state and 0x20 for timing. A repeated
// attribute is reported, but its last value holds. An illegal word leaves the earlier value, while
// channel 96 is brought down to 95.
TEST(ClockAttributes, ValuesFlagsAndRepeats) {
    struct Case {
        const char* attributes;
        int flags;
        int edge;
        int channel;
        const char* name;
        int merge;
        std::string reports;
    } cases[] = {
        {"polarity = -", 0x1D, 1, 9, "CLK", -1, ""},
        {"polarity = NEGATIVE", 0x1D, 1, 9, "CLK", -1, ""},
        {"polarity = -, polarity = +", 0x1F, 1, 9, "CLK", -1,
         error_line(1, 135, "clock polarity for 'C1' multiple declared")},
        {"timing = none", 0x13, 1, 9, "CLK", -1, ""},
        {"timing = Trigger", 0x17, 1, 9, "CLK", -1, ""},
        {"timing = none, timing = dataandtrigger", 0x1F, 1, 9, "CLK", -1,
         error_line(1, 136, "clock timing definition for 'C1' multiple declared")},
        {"timing = both", 0x1F, 1, 9, "CLK", -1, error_line(1, 151, "illegal clock timing definition: both")},
        {"required = no", 0x0F, 1, 9, "CLK", -1, ""},
        {"required = no, required = YES", 0x1F, 1, 9, "CLK", -1,
         error_line(1, 137, "clock-required definition for 'C1' multiple declared") +
             error_line(1, 148, "required clock not allowed after not required clock: C1")},
        {"required = none", 0x1F, 1, 9, "CLK", -1, error_line(1, 152, "illegal clock-required definition: none")},
        {"display = none", 0x7F, 1, 9, "CLK", -1, ""},
        {"display = state", 0x5F, 1, 9, "CLK", -1, ""},
        {"display = timing", 0x3F, 1, 9, "CLK", -1, ""},
        {"display = none, display = StateAndTiming", 0x1F, 1, 9, "CLK", -1,
         error_line(1, 138, "clock display definition for 'C1' multiple declared")},
        {"display = off", 0x1F, 1, 9, "CLK", -1, error_line(1, 153, "illegal clock display definition: off")},
        {"edge = any", 0x1F, 3, 9, "CLK", -1, error_line(1, 139, "clock edge for 'C1' multiple declared")},
        {"edge = none", 0x1F, 1, 9, "CLK", -1,
         error_line(1, 139, "clock edge for 'C1' multiple declared") +
             syntax_line(1, 155, "illegal clock edge: none")},
        {"channel = 96", 0x1F, 1, 95, "CLK", -1,
         error_line(1, 140, "clock channel for 'C1' multiple declared") +
             error_line(1, 110, "illegal channel number (0..95)")},
        {"name = \"X\"", 0x1F, 1, 9, "X", -1, error_line(1, 134, "clock name for 'C1' multiple declared")},
        {"mergeclock = C1", 0x1F, 1, 9, "CLK", 0, ""},
        {"mergeclock = NONE", 0x1F, 1, 9, "CLK", -1, ""},
        {"mergeclock = C1, mergeclock = none", 0x1F, 1, 9, "CLK", -1,
         error_line(1, 143, "clock merge-clock for 'C1' multiple declared")},
        // Identifiers are matched exactly here.
        {"mergeclock = c1", 0x1F, 1, 9, "CLK", -1, error_line(1, 159, "illegal clock identifier: c1")},
        // An unknown word's value is not read: it stands where a ',' is expected.
        {"bogus = 1", 0x1F, 1, 9, "CLK", -1,
         error_line(1, 132, "illegal clock specifier: bogus") + syntax_line(1, 131, missing_comma)},
        {"none = 1", 0x1F, 1, 9, "CLK", -1,
         error_line(1, 132, "illegal clock specifier: none") + syntax_line(1, 131, missing_comma)},
        {"polarity -", 0x1F, 1, 9, "CLK", -1, syntax_line(1, 133, missing_eq)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        LexerBench bench;
        bench.load(complete_clock("C1", "CLK", 9, c.attributes));
        parse_clock(bench.ctx());
        const ClockEntry& clock = bench.ctx().format.format_record.clocks[0];
        EXPECT_EQ(bench.reports(), c.reports);
        EXPECT_EQ(clock.flags, c.flags);
        EXPECT_EQ(clock.edge, c.edge);
        EXPECT_EQ(clock.channel, c.channel);
        EXPECT_STREQ(clock.name, c.name);
        EXPECT_EQ(clock.merge_clock, c.merge);
        // A wrong attribute does not cost the clock its place in the table.
        EXPECT_EQ(bench.ctx().format.format_record.clock_count, 1);
        // The closing brace is found even after a wrong attribute. In "bogus = 1 }" the 1 is read
        // in place of the comma, and the brace follows directly.
        EXPECT_EQ(bench.rest(), "\n");
    }
}

// Names are cut to eight characters and lose their trailing blanks, while inner blanks stay:
// CLOCKNAME becomes CLOCKNAM and "A B  " becomes "A B".
TEST(ClockAttributes, Names) {
    struct Case {
        const char* entry;
        const char* name;
        std::string reports;
    } cases[] = {
        {"C1 = { name = \"CLOCKNAME\", channel = 1, edge = any }\n", "CLOCKNAM",
         error_line(1, 96, "string too large (maximum 8 characters)")},
        {"C1 = { name = \"A B  \", channel = 1, edge = any }\n", "A B", ""},
        {"C1 = { name = \"   \", channel = 1, edge = any }\n", "", syntax_line(1, 150, "illegal clock name")},
        // An empty string leaves its closing quote unread, where a ',' is expected.
        {"C1 = { channel = 1, edge = any, name = \"\" }\n", "",
         error_line(1, 97, "string too small (minimum 1 characters)") + syntax_line(1, 150, "illegal clock name") +
             syntax_line(1, 131, missing_comma)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        LexerBench bench;
        bench.load(c.entry);
        parse_clock(bench.ctx());
        EXPECT_STREQ(bench.ctx().format.format_record.clocks[0].name, c.name);
        // A name that ends up empty gets error 150 but not 144 as well, so an illegal name still
        // counts as given.
        EXPECT_EQ(bench.reports(), c.reports);
        EXPECT_EQ(bench.rest(), "\n");
    }
}

TEST_F(ClockTest, NameInUseByClockOrLabel) {
    LabelEntry& label = record().labels[0];
    // The label is written straight into the format record, since clock names are also compared
    // with label names there.
    std::snprintf(label.name, sizeof label.name, "LAB");
    record().label_count = 1;
    clock(complete_clock("C1", "CLK", 1));
    // The blanks do not make this a different name: it is compared as CLK, though the report shows
    // it as written.
    clock(complete_clock("C2", "CLK  ", 2));
    clock(complete_clock("C3", "LAB", 3));
    EXPECT_EQ(reports(), error_line(2, 149, "clock name already in use: CLK  ") +
                             error_line(3, 149, "clock name already in use: LAB"));
    EXPECT_STREQ(clock_at(1).name, "CLK");
    // The name is compared as it would be stored. The first eight characters are LAB and five
    // blanks, which leaves LAB, and the x is cut off.
    EXPECT_TRUE(clock_name_in_use(ctx(), "LAB      x"));
}

// The three checks run at the end of the entry in a fixed order, name, channel, edge, and the
// clock is counted in spite of them.
TEST_F(ClockTest, MissingAttributesAreReportedWithTheIdentifier) {
    clock("Clk_2 = { }\n");
    EXPECT_EQ(reports(), error_line(1, 144, "missing clock name for: Clk_2") +
                             error_line(1, 145, "missing clock channel number for: Clk_2") +
                             error_line(1, 146, "missing clock edge for: Clk_2"));
    EXPECT_EQ(record().clock_count, 1);
    // An absent channel has a marker value of its own, as 0 is a usable channel number.
    EXPECT_EQ(clock_at(0).channel, CHANNEL_NOT_GIVEN);
    EXPECT_EQ(clock_at(0).edge, 0);
    EXPECT_EQ(record().qualifier_count, 1);
}

// A fault up to the '{' ends the entry before a clock is made. After the '{' the clock is counted,
// and the checks at the end of the entry still run on what was read so far.
TEST(ClockBreakOff, EntriesThatStopEarly) {
    struct Case {
        const char* entry;
        int clocks;
        std::string reports;
        const char* rest;
    } cases[] = {
        {"C1 { name = \"A\" }\n", 0, syntax_line(1, 129, missing_eq), " name = \"A\" }\n"},
        {"C1 = ( name = \"A\" }\n", 0, syntax_line(1, 130, missing_open), " name = \"A\" }\n"},
        // The loop only ends at a '}' or a fault, so error 147 follows another report.
        {"C1 = { name = \"A\", channel = 1, edge = any\nnext\n", 1,
         syntax_line(2, 131, missing_comma) + syntax_line(2, 147, missing_close), "xt\n"},
        {"C1 = { name = \"A\" channel = 1, edge = any }\n", 1,
         syntax_line(1, 131, missing_comma) + error_line(1, 145, "missing clock channel number for: C1") +
             error_line(1, 146, "missing clock edge for: C1") + syntax_line(1, 147, missing_close),
         "annel = 1, edge = any }\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        LexerBench bench;
        bench.load(c.entry);
        parse_clock(bench.ctx());
        EXPECT_EQ(bench.reports(), c.reports);
        // Each expected mark that is missing uses up one token. In "channel" the c is read in
        // place of the comma and the h in place of the '}', which leaves "annel". The same way
        // "next" leaves "xt".
        EXPECT_EQ(bench.rest(), c.rest);
        EXPECT_EQ(bench.ctx().format.format_record.clock_count, c.clocks);
        // The identifier is entered in every case.
        EXPECT_EQ(bench.ctx().format.clock_identifier_count, 1);
    }
}

TEST_F(ClockTest, IdentifierChecks) {
    ctx().decl.label_identifiers[0] = {"LBL", -1, 0};
    ctx().decl.label_identifier_count = 1;
    // Entering the sequence identifier directly avoids parsing a clock sequence, which would
    // report that no clock is defined yet.
    enter_clock_sequence_identifier(ctx().format, "SEQ", 0);
    clock(complete_clock("LBL", "A", 1));
    clock(complete_clock("SEQ", "B", 2));
    clock(complete_clock("TELL", "C", 3));
    clock(complete_clock("SEQ", "D", 4));
    EXPECT_EQ(reports(), error_line(1, 125, "identifier name already in use for label: LBL") +
                             error_line(2, 126, "identifier name already in use for clock sequence: SEQ") +
                             error_line(3, 127, "identifier name not allowed for clock: TELL") +
                             error_line(4, 126, "identifier name already in use for clock sequence: SEQ") +
                             error_line(4, 128, "clock identifier already in use: SEQ"));
    // A repeated identifier is still entered, with its own code.
    ASSERT_EQ(ctx().format.clock_identifier_count, 4);
    EXPECT_STREQ(ctx().format.clock_identifiers[3].name, "SEQ");
    EXPECT_EQ(ctx().format.clock_identifiers[3].code, 4);
    // None of these findings stops an entry, so the four clocks are all defined.
    EXPECT_EQ(record().clock_count, 4);
}

TEST_F(ClockTest, MissingIdentifierIsNotEntered) {
    clock(complete_clock("", "A", 1));
    clock(complete_clock("", "B", 2));
    // A merge clock that is no identifier at all names no clock either.
    clock(complete_clock("C3", "C", 3, "mergeclock ="));
    EXPECT_EQ(reports(), error_line(1, 99, "missing identifier") + error_line(2, 99, "missing identifier") +
                             error_line(3, 99, "missing identifier") +
                             error_line(3, 159, "illegal clock identifier: "));
    EXPECT_EQ(clock_at(2).merge_clock, -1);
    ASSERT_EQ(ctx().format.clock_identifier_count, 1);
    // C3 is the third clock but the first identifier. Places in the two tables drift apart once an
    // identifier is missing.
    EXPECT_STREQ(ctx().format.clock_identifiers[0].name, "C3");
    EXPECT_FALSE(is_clock_identifier(ctx(), ""));
    // The clocks themselves are defined.
    EXPECT_EQ(record().clock_count, 3);
}

// Case decides for none: it is refused while NONE passes. Nextx shows that a name outside the
// reserved words is accepted.
TEST(ClockIdentifier, ReservedWords) {
    struct Case {
        const char* identifier;
        bool refused;
    } cases[] = {{"none", true}, {"NONE", false}, {"goto", true}, {"TellPart", true}, {"Nextx", false}};
    for (const Case& c : cases) {
        LexerBench bench;
        bench.load(complete_clock(c.identifier, "A", 1));
        parse_clock(bench.ctx());
        std::string refusal = error_line(1, 127, std::string("identifier name not allowed for clock: ") + c.identifier);
        // The refusal is the single report expected, so the remainder of the entry must read
        // without a finding.
        EXPECT_EQ(bench.reports(), c.refused ? refusal : "") << c.identifier;
    }
}

// Two clocks may use one channel if their edges and polarities agree. The first clock is on
// channel 10 with a rising edge and the default polarity, and each second clock is measured
// against it.
TEST(ClockChannel, SharedChannelMustAgree) {
    struct Case {
        const char* second;
        std::string reports;
    } cases[] = {
        {"C2 = { name = \"B\", channel = 10, edge = falling }\n",
         error_line(2, 228, "different edges for clock channel: 10")},
        {"C2 = { name = \"B\", channel = 10, edge = rising, polarity = - }\n",
         error_line(2, 229, "different polarities for clock channel: 10")},
        {"C2 = { name = \"B\", channel = 10, edge = any, polarity = NEGATIVE }\n",
         error_line(2, 228, "different edges for clock channel: 10") +
             error_line(2, 229, "different polarities for clock channel: 10")},
        // Without an edge only the polarities are compared.
        {"C2 = { name = \"B\", channel = 10, polarity = - }\n",
         error_line(2, 146, "missing clock edge for: C2") +
             error_line(2, 229, "different polarities for clock channel: 10")},
        {"C2 = { name = \"B\", channel = 10, edge = rising }\n", ""},
        {"C2 = { name = \"B\", channel = 11, edge = falling, polarity = - }\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        LexerBench bench;
        bench.load(complete_clock("C1", "A", 10));
        parse_clock(bench.ctx());
        bench.load(c.second);
        parse_clock(bench.ctx());
        EXPECT_EQ(bench.reports(), c.reports);
        // A disagreement is reported, but the second clock is defined all the same.
        EXPECT_EQ(bench.ctx().format.format_record.clock_count, 2);
        // The lookup yields the first clock on the channel, even where the second one shares it.
        EXPECT_EQ(clock_on_channel(bench.ctx(), 10), &bench.ctx().format.format_record.clocks[0]);
    }
}

// Two clocks that are not required may follow each other. C3 says nothing about it and is required
// by default, which breaks the order.
TEST_F(ClockTest, RequiredClockAfterNotRequiredClock) {
    clock(complete_clock("C1", "A", 1, "required = no"));
    clock(complete_clock("C2", "B", 2, "required = no"));
    clock(complete_clock("C3", "C", 3));
    EXPECT_EQ(reports(), error_line(3, 148, "required clock not allowed after not required clock: C3"));
    // The mark outlasts the entry that set it; that is how a later clock is found to be out of
    // order.
    EXPECT_TRUE(ctx().format.not_required_clock_seen);
}

// An identifier is entered before its attributes are read, so C2 can name itself, while C1 cannot
// name C2, which comes later. The stored value is a slot: C1 gives 0 and C2 gives 1.
TEST_F(ClockTest, MergeClockNamesThisOrAnEarlierClock) {
    clock(complete_clock("C1", "A", 1, "mergeclock = C2"));
    clock(complete_clock("C2", "B", 2, "mergeclock = C2"));
    clock(complete_clock("C3", "C", 3, "mergeclock = C1"));
    EXPECT_EQ(reports(), error_line(1, 159, "illegal clock identifier: C2"));
    EXPECT_EQ(clock_at(0).merge_clock, -1);
    EXPECT_EQ(clock_at(1).merge_clock, 1);
    EXPECT_EQ(clock_at(2).merge_clock, 0);
}

TEST_F(ClockTest, FifthClockTakesTheLastSlotAndIdentifierPlace) {
    // These four plain clocks use up the clock slots, the identifier places and the qualifier
    // slots together.
    for (int i = 1; i <= 4; ++i) clock(complete_clock("C" + std::to_string(i), "N" + std::to_string(i), i));
    clock(complete_clock("C5", "N5", 5));
    // The fifth also finds the qualifier slots full.
    EXPECT_EQ(reports(), error_line(5, 124, "maximum number of clocks (4) exceeded") +
                             error_line(5, 157, "maximum number of clock qualifiers (4) exceeded"));
    EXPECT_EQ(record().clock_count, 4);
    EXPECT_STREQ(clock_at(3).name, "N5");
    EXPECT_EQ(clock_at(3).channel, 5);
    EXPECT_STREQ(clock_at(2).name, "N3");
    EXPECT_EQ(record().qualifier_count, 4);
    ASSERT_EQ(ctx().format.clock_identifier_count, 4);
    EXPECT_STREQ(ctx().format.clock_identifiers[3].name, "C5");
    // The code goes with the place, so C5 inherits code 4 from C4.
    EXPECT_EQ(ctx().format.clock_identifiers[3].code, 4);
    EXPECT_STREQ(clock_identifier(ctx(), 3), "C5");
    // C4 was overwritten and can no longer be found, although no entry removed it.
    EXPECT_FALSE(is_clock_identifier(ctx(), "C4"));
}

TEST_F(ClockTest, BrokenEntriesFillTheIdentifiersWithoutOverrun) {
    // Entries that break off keep their identifier but add no clock, so the
    // identifiers can be full while clocks are still free.
    for (int i = 1; i <= 4; ++i) clock("B" + std::to_string(i) + " = name\n");
    // Error 124 depends on the number of clocks, which is still 0, so the full identifier table is
    // not reported. The identifier silently takes the last place.
    clock(complete_clock("C1", "A", 1));
    std::string expected;
    for (int line = 1; line <= 4; ++line) expected += syntax_line(line, 130, missing_open);
    EXPECT_EQ(reports(), expected);
    EXPECT_EQ(record().clock_count, 1);
    ASSERT_EQ(ctx().format.clock_identifier_count, 4);
    EXPECT_STREQ(ctx().format.clock_identifiers[2].name, "B3");
    EXPECT_STREQ(ctx().format.clock_identifiers[3].name, "C1");
    // The code follows the identifier place, 4, although this is the first clock to be counted.
    EXPECT_EQ(ctx().format.clock_identifiers[3].code, 4);
}

// A qualifier value read on its own, for a clock that is not yet counted.
struct QualifierRun {
    // The bench stays available after construction, so a test can load a second value for the same
    // clock and context.
    LexerBench bench;
    ClockEntry clock;

    explicit QualifierRun(const std::string& text) {
        bench.load(text);
        // The clock is handed over directly, and parsing adds the index of the used qualifier slot
        // to its list.
        parse_clock_qualifier(bench.ctx(), clock);
    }
    FormatRecord& record() { return bench.ctx().format.format_record; }
};

// One expected channel of a qualifier. The level is 1 for high and 2 for low, and the delay is 0
// when the entry gives no delays.
struct Entry {
    int channel;
    int delay;
    int level;
};

// Channels, delays and levels are matched by position. In these cases the levels decide how many
// entries count: channels {5, 3} with levels {high} keep channel 5 alone, and levels without
// channels give one entry on channel 0. The flags start as 3, and required = no clears 0x02. As
// with clocks, a repeated list is reported and the last one holds.
TEST(ClockQualifier, Values) {
    struct Case {
        const char* text;
        int flags;
        std::vector<Entry> entries;  // also gives the channel count
        std::string reports;
        const char* rest;
    } cases[] = {
        {"{channels = {5, 3}, levels = {high, low}} x\n", 3, {{5, 0, 1}, {3, 0, 2}}, "", " x\n"},
        {"{ levels = {LOW},\n channels = {7}, delays = {-2}, required = no }\n", 1, {{7, -2, 2}}, "", "\n"},
        {"{channels = {5, 3}, levels = {high}}\n", 3, {{5, 0, 1}}, error_line(1, 164, "conflicting number of channels"),
         "\n"},
        {"{channels = {5}, levels = {high}, delays = {1, 0}}\n", 3, {{5, 1, 1}},
         error_line(1, 164, "conflicting number of channels"), "\n"},
        {"{levels = {high}}\n", 3, {{0, 0, 1}}, error_line(1, 169, "missing qualifier channels"), "\n"},
        {"{channels = {5}}\n", 3, {}, error_line(1, 168, "missing qualifier levels"), "\n"},
        {"{}\n", 3, {},
         error_line(1, 168, "missing qualifier levels") + error_line(1, 169, "missing qualifier channels"), "\n"},
        {"{channels = {5}, channels = {4}, levels = {high}}\n", 3, {{4, 0, 1}},
         error_line(1, 163, "qualifier channels multiple declared"), "\n"},
        // A list that held nothing does not count as given.
        {"{channels = {}, channels = {4}, levels = {high}}\n", 3, {{4, 0, 1}}, "", "\n"},
        {"{channels = {5}, levels = {high}, delays = {1}, delays = {2}}\n", 3, {{5, 2, 1}},
         error_line(1, 165, "qualifier channel delay values multiple declared"), "\n"},
        {"{channels = {5}, levels = {high}, levels = {low}}\n", 3, {{5, 0, 2}},
         error_line(1, 166, "qualifier levels multiple declared"), "\n"},
        {"{channels = {5}, levels = {high}, required = no, required = yes}\n", 3, {{5, 0, 1}},
         error_line(1, 167, "qualifier-required definition multiple declared") +
             error_line(1, 172, "required qualifier for clock not allowed after not required qualifier"),
         "\n"},
        {"{channels = {5}, levels = {high}, required = maybe}\n", 3, {{5, 0, 1}},
         syntax_line(1, 173, "illegal qualifier-required definition"), "\n"},
        {"{channels = {5}, levels = {none}}\n", 3, {},
         error_line(1, 164, "conflicting number of channels") + error_line(1, 168, "missing qualifier levels"), "\n"},
        // A rejected levels list leaves the qualifier without channels.
        {"{channels = {5}, levels = {high, none}}\n", 3, {},
         error_line(1, 113, "'none' not first item in list:") + error_line(1, 164, "conflicting number of channels"),
         "\n"},
        {"{channels = {5}, foo = 1, levels = {high}}\n", 3, {},
         error_line(1, 161, "illegal qualifier specifier: foo") + error_line(1, 168, "missing qualifier levels") +
             syntax_line(1, 158, missing_close),
         " 1, levels = {high}}\n"},
        {"{channels = {5}, none = 1}\n", 3, {},
         error_line(1, 161, "illegal qualifier specifier: none") + error_line(1, 168, "missing qualifier levels") +
             syntax_line(1, 158, missing_close),
         " 1}\n"},
        {"{channels = {5} levels = {high}}\n", 3, {},
         syntax_line(1, 160, missing_comma) + error_line(1, 168, "missing qualifier levels") +
             syntax_line(1, 158, missing_close),
         "vels = {high}}\n"},
        {"{channels {5}, levels = {high}}\n", 3, {},
         syntax_line(1, 162, missing_eq) + error_line(1, 168, "missing qualifier levels") +
             error_line(1, 169, "missing qualifier channels") + syntax_line(1, 158, missing_close),
         "}, levels = {high}}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QualifierRun run(c.text);
        const QualifierEntry& slot = run.record().qualifiers[0];
        EXPECT_EQ(run.bench.reports(), c.reports);
        EXPECT_EQ(run.bench.rest(), c.rest);
        // Once the opening brace is read, a slot is taken, whatever is wrong with the contents.
        EXPECT_EQ(run.record().qualifier_count, 1);
        EXPECT_EQ(slot.flags, c.flags);
        // The loop below indexes both lists with one counter, so a different count has to end the
        // test here.
        ASSERT_EQ(slot.channel_count, c.entries.size());
        for (size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(slot.channels[i].channel, c.entries[i].channel) << "entry " << i;
            EXPECT_EQ(slot.channels[i].delay, c.entries[i].delay) << "entry " << i;
            EXPECT_EQ(slot.channels[i].level, c.entries[i].level) << "entry " << i;
        }
        ASSERT_EQ(run.clock.qualifier_count, 1);
        // Even a qualifier left without channels is added to its clock.
        EXPECT_EQ(run.clock.qualifiers[0], 0);
        // Only the entries that count carry delays onto their channels.
        const ChannelDelay* delays = run.bench.ctx().format.channel_delays;
        int recorded = 0;
        // Adding up the marks over every channel reveals a delay recorded where it does not
        // belong. For channels {5, 3} with levels {high} the sum must be 1, so channel 3 stays
        // unmarked.
        for (int ch = 0; ch < CHANNEL_COUNT; ++ch) recorded += delays[ch].recorded;
        EXPECT_EQ(recorded, static_cast<int>(c.entries.size()));
        for (const Entry& e : c.entries) EXPECT_EQ(delays[e.channel].delay, e.delay);
    }
}

TEST(ClockQualifier, WithoutOpeningBraceNothingHappens) {
    QualifierRun run("channels = {5}\n");
    EXPECT_EQ(run.bench.reports(), syntax_line(1, 156, missing_open));
    // The c was read in place of the '{'. Unlike faults inside the braces, this one takes no slot
    // and leaves the clock's list empty.
    EXPECT_EQ(run.bench.rest(), "hannels = {5}\n");
    EXPECT_EQ(run.record().qualifier_count, 0);
    EXPECT_EQ(run.clock.qualifier_count, 0);
}

// The first value records delay 1 for channel 5. The second gives no delays, which counts as 0 and
// therefore differs.
TEST(ClockQualifier, ChannelDelayMustMatchEarlierOne) {
    QualifierRun run("{channels = {6, 5}, levels = {low, low}, delays = {0, 1}}\n");
    EXPECT_EQ(run.bench.reports(), "");
    run.bench.load("{channels = {5}, levels = {high}}\n");
    parse_clock_qualifier(run.bench.ctx(), run.clock);
    EXPECT_EQ(run.bench.reports(), error_line(2, 230, "different delay values for channel: 5"));
    // The later delay replaces the recorded one in spite of the report, so a third qualifier would
    // be compared with 0.
    EXPECT_EQ(run.bench.ctx().format.channel_delays[5].delay, 0);
    EXPECT_EQ(run.clock.qualifier_count, 2);
    EXPECT_EQ(run.clock.qualifiers[1], 1);
}

TEST_F(ClockTest, QualifiersWithTheirClock) {
    clock(complete_clock("C1", "A", 1, "qualifier = {channels = {9, 8}, levels = {high, low}}, "
                                       "qualifier = {channels = {12}, levels = {low}}"));
    EXPECT_EQ(reports(), "");
    // A clock with qualifiers of its own does not take an additional empty slot.
    EXPECT_EQ(record().qualifier_count, 2);
    ASSERT_EQ(clock_at(0).qualifier_count, 2);
    EXPECT_EQ(clock_at(0).qualifiers[0], 0);
    EXPECT_EQ(clock_at(0).qualifiers[1], 1);
    EXPECT_TRUE(qualifier_uses_channel(ctx(), 8));
    EXPECT_TRUE(qualifier_uses_channel(ctx(), 12));
    // Channel 1 belongs to the clock itself and does not count as a qualifier channel.
    EXPECT_FALSE(qualifier_uses_channel(ctx(), 1));
}

// A channel cannot serve both as a clock and as a qualifier. Whichever use is read second gets the
// report: 142 if it is the qualifier, 154 if it is the clock channel. This holds between two
// clocks as well as within one, where the order of the attributes decides.
TEST(ClockQualifierChannels, ClockAndQualifierChannelsStayApart) {
    struct Case {
        std::vector<std::string> entries;
        std::string reports;
    } cases[] = {
        {{complete_clock("C1", "A", 7),
          complete_clock("C2", "B", 1, "qualifier = {channels = {8, 7}, levels = {low, low}}")},
         error_line(2, 142, "qualifier channel already in use for clock: 7")},
        {{complete_clock("C1", "A", 1, "qualifier = {channels = {7}, levels = {low}}"), complete_clock("C2", "B", 7)},
         error_line(2, 154, "clock channel already in use: 7")},
        // Within one clock: the qualifier after the channel, and the channel after the qualifier.
        {{complete_clock("C1", "A", 7, "qualifier = {channels = {7}, levels = {low}}")},
         error_line(1, 142, "qualifier channel already in use for clock: 7")},
        {{"C1 = { qualifier = {channels = {7}, levels = {low}}, name = \"A\", channel = 7, edge = any }\n"},
         error_line(1, 154, "clock channel already in use: 7")},
        // A clock without a channel is not compared with its qualifiers.
        {{"C1 = { name = \"A\", edge = any, qualifier = {channels = {95}, levels = {low}} }\n"},
         error_line(1, 145, "missing clock channel number for: C1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries.back());
        LexerBench bench;
        for (const std::string& entry : c.entries) {
            bench.load(entry);
            parse_clock(bench.ctx());
        }
        EXPECT_EQ(bench.reports(), c.reports);
    }
}

// C1's second qualifier is required by default and follows one that is not, which is reported. C2
// starts afresh, so its required qualifier passes.
TEST_F(ClockTest, NotRequiredQualifierRuleHoldsPerClock) {
    clock(complete_clock("C1", "A", 1, "qualifier = {channels = {9}, levels = {low}, required = no}, "
                                       "qualifier = {channels = {10}, levels = {low}}"));
    clock(complete_clock("C2", "B", 2, "qualifier = {channels = {11}, levels = {low}}"));
    EXPECT_EQ(reports(), error_line(1, 172, "required qualifier for clock not allowed after not required qualifier"));
    EXPECT_EQ(record().qualifiers[0].flags, 1);
    // The report does not change the qualifier: it keeps its required bit.
    EXPECT_EQ(record().qualifiers[1].flags, 3);
    EXPECT_EQ(record().qualifiers[2].flags, 3);
}

TEST_F(ClockTest, QualifierSlotsRunOut) {
    // Three plain clocks use slots 0 to 2 and leave slot 3 as the last free one.
    for (int i = 1; i <= 3; ++i) clock(complete_clock("C" + std::to_string(i), "N" + std::to_string(i), i));
    clock(complete_clock("C4", "N4", 4, "qualifier = {channels = {20}, levels = {high}}, "
                                         "qualifier = {channels = {21}, levels = {low}}"));
    EXPECT_EQ(reports(), error_line(4, 157, "maximum number of clock qualifiers (4) exceeded"));
    EXPECT_EQ(record().qualifier_count, 4);
    EXPECT_EQ(record().qualifiers[2].channel_count, 0);
    // The first qualifier of C4 took slot 3, and the second was written over it, so channel 21
    // stands where channel 20 was.
    EXPECT_EQ(record().qualifiers[3].channels[0].channel, 21);
    ASSERT_EQ(clock_at(3).qualifier_count, 2);
    EXPECT_EQ(clock_at(3).qualifiers[0], 3);
    // Both places of the clock's list name the same slot, so the list counts two qualifiers where
    // one is left.
    EXPECT_EQ(clock_at(3).qualifiers[1], 3);
}

TEST_F(ClockTest, FifthQualifierOfOneClockKeepsItsListAtFour) {
    std::string qualifiers;
    for (int ch = 30; ch < 35; ++ch)
        qualifiers += std::string(ch > 30 ? ",\n" : "") + "qualifier = {channels = {" + std::to_string(ch) +
                      "}, levels = {low}}";
    clock(complete_clock("C1", "A", 1, qualifiers));
    EXPECT_EQ(reports(), error_line(5, 157, "maximum number of clock qualifiers (4) exceeded"));
    ASSERT_EQ(clock_at(0).qualifier_count, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(clock_at(0).qualifiers[i], i);
    // A fifth position would land on the field behind the list.
    EXPECT_EQ(clock_at(0).merge_clock, -1);
    EXPECT_EQ(record().qualifier_count, 4);
    // The fifth qualifier overwrote the fourth in the last slot, so channel 34 replaced channel
    // 33.
    EXPECT_EQ(record().qualifiers[3].channels[0].channel, 34);
}

}  // namespace
