/*
 * Feeds the text of LABEL entries to parse_label and checks what it leaves behind: the label
 * record, the identifier table, the channel map, pod and delay tables, the reported messages and
 * the unread input. LabelBench prepares a context with two clocks and offers parse() plus short
 * accessors into that context. TEST_F cases may parse several entries in a row, so labels, delays
 * and messages of earlier entries are still there for later ones. Table-driven TESTs build a new
 * bench for each row, which keeps rows independent. Reports are compared as one text, so the order
 * of the messages matters as much as their numbers.
 */
#include "format/labels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "declarations/table_declarations.h"
#include "format/clock_sequences.h"
#include "lexer/lexer_fixture.h"

using namespace dscc;

namespace {

// The blank at the end belongs to the expected message, since reports are compared character by
// character.
const std::string missing_eq = "missing '=' ";

// A context with clocks set up directly, fed with the text after "LABEL:".
class LabelBench : public LexerBench {
public:
    // Channels 90 and 91 are kept clear of the channels the labels below use, so that message 215
    // appears only where a test adds a clock on purpose.
    LabelBench() {
        add_clock("C1", "CLK1", 90);
        add_clock("C2", "CLK2", 91);
    }

    // Appends at the current clock_count, so the record and the identifier share one index. The
    // identifier holds a number counted from 1: "C1" lies at index 0 and gets 1. The name must fit
    // the record's name field with its terminator, because strcpy does not check the length.
    void add_clock(const char* id, const char* name, uint16_t channel) {
        FormatState& f = ctx().format;
        int i = f.format_record.clock_count;
        std::strcpy(f.format_record.clocks[i].name, name);
        f.format_record.clocks[i].channel = channel;
        f.format_record.clock_count = static_cast<uint8_t>(i + 1);
        f.clock_identifiers[i] = {id, static_cast<int16_t>(i + 1)};
        f.clock_identifier_count = i + 1;
    }

    void parse(const std::string& text) {
        load(text);
        parse_label(ctx());
    }

    FormatState& format() { return ctx().format; }
    // Indexes the record directly without looking at label_count, so a test can also look at a
    // slot whose record was never started.
    LabelEntry& label(int slot) { return ctx().format.format_record.labels[slot]; }
    int label_count() { return ctx().format.format_record.label_count; }
    const LabelIdentifier* identifier(const char* name) { return lookup_label_identifier(ctx(), name); }
};

// gtest builds a new fixture for each TEST_F, so each one starts with just the two clocks. The
// tables use LabelBench directly because one fixture would carry state from row to row.
class Label : public ::testing::Test, public LabelBench {};

// A label that is complete but for the attribute under test.
std::string entry_with(const std::string& attributes) {
    // The trailing " x" lets a test check that parsing stopped right after the closing brace. The
    // conditional yields a std::string, as one of its branches is one, so the text is joined and
    // no pointers are added. The label has two channels, so a delay list given in the attributes
    // needs two values to agree.
    return "A = { name = \"N\", channels = {1, 0}" + (attributes.empty() ? "" : ", " + attributes) + " } x\n";
}

// Channels from high down to low, as a list must give them.
std::string channel_list(int high, int low) {
    // Both ends are included: channel_list(7, 0) gives eight channels. The signed counter lets the
    // loop end below 0.
    std::string list = "{";
    for (int c = high; c >= low; --c) list += std::to_string(c) + (c > low ? ", " : "");
    return list + "}";
}

// The defaults show here as well: flags 0x08FF, hexadecimal radix 3 and marker 0. A map row has 32
// bytes with 0xFF for an unused one, and the list fills it from the end, so the first channel
// given lands in byte 31.
TEST_F(Label, RequiredLabelFillsItsChannelMapRow) {
    parse("A = { name = \"DATA\", channels = {7, 6, 5, 4, 3, 2, 1, 0} } rest\n");
    EXPECT_EQ(reports(), "");
    EXPECT_EQ(rest(), " rest\n");
    ASSERT_EQ(label_count(), 1);
    const LabelEntry& l = label(0);
    EXPECT_STREQ(l.name, "DATA");
    EXPECT_EQ(l.flags, 0x08FF);
    EXPECT_EQ(l.print_radix, 3);
    EXPECT_EQ(l.marker, 0);
    ASSERT_EQ(l.channel_count, 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(l.channels[i], 7 - i);
    for (int b = 0; b < 24; ++b) EXPECT_EQ(format().channel_map[0][b], 0xFF) << "byte " << b;
    // Channel 0 (code 0x07) in byte 24, channel 7 (code 0x00) in byte 31.
    for (int b = 24; b < 32; ++b) EXPECT_EQ(format().channel_map[0][b], 31 - b) << "byte " << b;
    EXPECT_EQ(format().channel_map[1][31], 0xFF);
    EXPECT_TRUE(format().pod_map[0]);
    for (int p = 1; p < POD_COUNT; ++p) EXPECT_FALSE(format().pod_map[p]) << "pod " << p;
    // No delays attribute was given, yet each channel of the label is recorded, with the delay
    // left at its default.
    for (int c = 0; c < 8; ++c) EXPECT_TRUE(format().channel_delays[c].recorded) << "channel " << c;
    EXPECT_FALSE(format().channel_delays[8].recorded);
    EXPECT_EQ(format().label_symbol_settings[0].symbol_radix, 3);
    EXPECT_EQ(format().label_symbol_settings[0].view_size, 0);
    const LabelIdentifier* id = identifier("A");
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->label_slot, 0);
    EXPECT_EQ(id->group, 0);
    EXPECT_FALSE(format().not_required_label_seen);
}

// A map code holds the pod (channel / 8) in the high nibble and 7 minus the bit within the pod in
// the low one. Channel 95 is pod 11, bit 7, hence 0xB0; channel 8 is pod 1, bit 0, hence 0x17.
TEST_F(Label, PodBitCodesOfHighChannels) {
    parse("A = { name = \"N\", channels = {95, 8} }\n");
    EXPECT_EQ(reports(), "");
    EXPECT_EQ(format().channel_map[0][31], 0xB0);
    EXPECT_EQ(format().channel_map[0][30], 0x17);
    EXPECT_EQ(format().channel_map[0][29], 0xFF);
    EXPECT_TRUE(format().pod_map[11]);
    EXPECT_TRUE(format().pod_map[1]);
    EXPECT_FALSE(format().pod_map[0]);
}

// Line ends count as blanks inside the braces, but the one after the closing brace is left unread.
TEST_F(Label, EntrySpansLines) {
    parse("A = {\n  name = \"N\",\n  channels = {1, 0}\n}\n");
    EXPECT_EQ(reports(), "");
    EXPECT_EQ(label(0).channel_count, 2);
    EXPECT_EQ(rest(), "\n");
}

struct FlagCase {
    const char* attributes;
    uint16_t flags;
};

// Read against the default 0x08FF, the rows show the layout: 0x0002 is positive polarity, 0x0004
// and 0x0008 are timing, 0x0800 is required, and 0x0010 and 0x0020 are the first two clocks. The
// display bits 0x0100 and 0x0200 work the other way round: they are set when a display is switched
// off, so "state" gives 0x0AFF. A clock list first clears 0x00F0 and then sets the named clocks,
// so {C2} gives 0x082F. Attribute words and clock identifiers match in either case.
TEST(LabelFlags, AttributesSetTheirBits) {
    const FlagCase cases[] = {
        {"", 0x08FF},
        {"polarity = -", 0x08FD},
        {"polarity = NEGATIVE", 0x08FD},
        {"polarity = -, polarity = positive", 0x08FF},
        {"timing = none", 0x08F3},
        {"timing = TRIGGER", 0x08F7},
        {"timing = none, timing = dataandtrigger", 0x08FF},
        {"display = none", 0x0BFF},
        {"display = state", 0x0AFF},
        {"display = timing", 0x09FF},
        {"display = none, display = stateandtiming", 0x08FF},
        {"required = no", 0x00FF},
        {"required = no, required = yes", 0x08FF},
        {"clocks = {C2}", 0x082F},
        {"clocks = {c1, C2}", 0x083F},
        {"clocks = {none}", 0x080F},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.attributes);
        LabelBench bench;
        bench.parse(entry_with(c.attributes));
        EXPECT_EQ(bench.label(0).flags, c.flags);
    }
}

struct WordErrorCase {
    const char* attributes;
    std::string reports;
    uint16_t flags;
};

// Which words are legal depends on the attribute: "none" is accepted for timing and display but
// refused for required and radix. A refused word is consumed, so parsing goes on to the closing
// brace and only the one attribute keeps its default.
TEST(LabelFlags, IllegalWordsAreReportedAndChangeNothing) {
    const WordErrorCase cases[] = {
        {"timing = sometimes", error_line(1, 211, "illegal label timing definition: sometimes"), 0x08FF},
        {"required = maybe", error_line(1, 212, "illegal label required definition: maybe"), 0x08FF},
        {"required = none", error_line(1, 212, "illegal label required definition: none"), 0x08FF},
        {"display = both", error_line(1, 213, "illegal label display definition: both"), 0x08FF},
        {"type = middle", error_line(1, 237, "illegal label type definition: middle"), 0x08FF},
        {"symbolic = perhaps", error_line(1, 255, "illegal label symbolic definition: perhaps"), 0x08FF},
        {"radix = none", error_line(1, 218, "illegal label radix definition: none"), 0x08FF},
        {"polarity = up", error_line(1, 72, "illegal polarity"), 0x08FF},
        // A rejected list still takes the label off every clock.
        {"clocks = {none, C1}",
         error_line(1, 112, "'none' not last item in list: none") +
             syntax_line(1, 217, "clock identifier names missing"),
         0x080F},
    };
    for (const WordErrorCase& c : cases) {
        SCOPED_TRACE(c.attributes);
        LabelBench bench;
        bench.parse(entry_with(c.attributes));
        EXPECT_EQ(bench.reports(), c.reports);
        EXPECT_EQ(bench.label(0).flags, c.flags);
        EXPECT_EQ(bench.label(0).print_radix, 3);
        EXPECT_EQ(bench.format().byte_order, 0);
        EXPECT_EQ(bench.rest(), " x\n");
    }
}

struct RadixCase {
    const char* attributes;
    int print_radix;
    int symbol_radix;
    std::string reports;
};

// Two values come out of these attributes: the print radix, which becomes 5 for a symbolic label,
// and the symbol radix, which keeps the number base. So "radix = dec" with "symbolic = yes" gives
// 5 and 2 in either order. The codes seen are 0 for bin, 1 for oct, 2 for dec, 3 for hex and 4 for
// ascii.
TEST(LabelRadix, SymbolicWinsInEitherOrder) {
    const RadixCase cases[] = {
        {"radix = dec, symbolic = yes", 5, 2, ""},
        {"symbolic = yes, radix = dec", 5, 2, ""},
        {"radix = OCT", 1, 1, ""},
        {"radix = ascii, symbolic = no", 4, 4, ""},
        {"symbolic = no", 3, 3, ""},
        // A repeated radix reaches the print radix only while that is still hex.
        {"radix = dec, radix = bin", 2, 0, error_line(1, 204, "label radix for 'A' multiple declared")},
        {"radix = hex, radix = bin", 0, 0, error_line(1, 204, "label radix for 'A' multiple declared")},
    };
    for (const RadixCase& c : cases) {
        SCOPED_TRACE(c.attributes);
        LabelBench bench;
        bench.parse(entry_with(c.attributes));
        EXPECT_EQ(bench.reports(), c.reports);
        EXPECT_EQ(bench.label(0).print_radix, c.print_radix);
        EXPECT_EQ(bench.format().label_symbol_settings[0].symbol_radix, c.symbol_radix);
    }
}

// The byte order is held once for the whole format, not per label, so the last entry with a type
// decides: little gives 1, the big-endian B sets it back to 0, and C makes it 1 again.
TEST_F(Label, TypeSetsTheByteOrder) {
    parse(entry_with("type = little"));
    EXPECT_EQ(format().byte_order, 1);
    parse("B = { name = \"M\", channels = {3, 2}, type = BIG_endian }\n");
    EXPECT_EQ(format().byte_order, 0);
    parse("C = { name = \"O\", channels = {5, 4}, type = Little_Endian }\n");
    EXPECT_EQ(format().byte_order, 1);
    EXPECT_EQ(reports(), "");
}

// The part count lives in the format while the label only carries a marker. parts_label finds the
// label through that marker.
TEST_F(Label, PartsMarkTheLabel) {
    parse(entry_with("parts = 2"));
    EXPECT_EQ(reports(), "");
    EXPECT_EQ(format().part_count, 2);
    EXPECT_EQ(label(0).marker, 1);
    EXPECT_EQ(parts_label(ctx()), &label(0));
}

// The message quotes the label's name as read so far. For B the parts come before the name, so
// nothing follows the colon. An illegal count still marks the label, which is why B is also told
// that the parts are in use by A, and part_count ends at 1.
TEST_F(Label, IllegalPartsNameTheLabelAsFarAsGiven) {
    parse("A = { name = \"DATA\", channels = {1, 0}, parts = 3 }\n");
    parse("B = { parts = 0, name = \"ADDR\", channels = {3, 2} }\n");
    EXPECT_EQ(reports(), error_line(1, 239, "illegal number of parts defined for label: DATA") +
                             error_line(2, 238, "label parts already in use for other label") +
                             error_line(2, 239, "illegal number of parts defined for label:"));
    EXPECT_EQ(format().part_count, 1);
    EXPECT_EQ(label(0).marker, 1);
    EXPECT_EQ(label(1).marker, 1);
}

// The later label wins on both counts: part_count goes from 4 to 2, and parts_label returns label
// 1 although label 0 keeps its marker.
TEST_F(Label, SecondPartsLabelIsReportedAndStillMarked) {
    parse(entry_with("parts = 4"));
    parse("B = { name = \"M\", channels = {3, 2}, parts = 2 }\n");
    EXPECT_EQ(reports(), error_line(2, 238, "label parts already in use for other label"));
    EXPECT_EQ(format().part_count, 2);
    EXPECT_EQ(label(0).marker, 1);
    EXPECT_EQ(label(1).marker, 1);
    EXPECT_EQ(parts_label(ctx()), &label(1));
}

// The first parts attribute has already marked the label when the second is read, so the search
// for another parts label meets the entry's own record. That gives message 238 on top of the
// repeat message.
TEST_F(Label, RepeatedPartsSeeTheLabelItself) {
    parse(entry_with("parts = 2, parts = 4"));
    EXPECT_EQ(reports(), error_line(1, 241, "label parts for 'A' multiple declared") +
                             error_line(1, 238, "label parts already in use for other label"));
    EXPECT_EQ(format().part_count, 4);
}

struct RepeatCase {
    const char* attributes;
    std::string reports;
};

// entry_with already supplies a name and channels, so a single further one is a repeat; other
// attributes must appear twice in the row. The symbol attribute may be repeated without a message.
// Replacement lists keep two elements, or a count conflict would add a second message.
TEST(LabelRepeats, SecondAttributeIsReportedAndApplied) {
    auto repeat = [](int number, const std::string& what) {
        return error_line(1, number, what + " 'A' multiple declared");
    };
    const RepeatCase cases[] = {
        {"name = \"M\"", repeat(194, "label name for")},
        {"polarity = +, polarity = -", repeat(195, "label polarity for")},
        {"timing = none, timing = none", repeat(196, "label timing definition for")},
        {"required = yes, required = yes", repeat(197, "label-required for")},
        {"display = none, display = none", repeat(198, "label display definition for")},
        {"channels = {3, 2}", repeat(199, "label channels for")},
        {"delays = {0, 0}, delays = {1, 1}", repeat(201, "label delay values for")},
        {"clocks = {C1}, clocks = {C2}", repeat(203, "label clocks for")},
        {"type = big, type = big", repeat(236, "label type for")},
        {"symbolic = no, symbolic = no", repeat(254, "label symbolic definition for")},
        {"symbolviewsize = 4, symbolviewsize = 5", repeat(258, "label symbol viewsize for")},
        {"symbol = {\"S\", 1}, symbol = {\"T\", 2}", ""},
    };
    for (const RepeatCase& c : cases) {
        SCOPED_TRACE(c.attributes);
        LabelBench bench;
        bench.parse(entry_with(c.attributes));
        EXPECT_EQ(bench.reports(), c.reports);
        EXPECT_EQ(bench.rest(), " x\n");
    }
}

// The new channel list is longer than the one from entry_with, so the count has to follow it. The
// delay is checked twice: by list position, where index 2 is the third entry, and by channel
// number, where that third entry happens to be channel 2.
TEST_F(Label, RepeatedValuesReplaceEarlierOnes) {
    parse(entry_with("name = \"M\", channels = {4, 3, 2}, delays = {1, 1, 1}, delays = {2, 2, 2}"));
    EXPECT_STREQ(label(0).name, "M");
    EXPECT_EQ(label(0).channel_count, 3);
    EXPECT_EQ(label(0).channels[0], 4);
    EXPECT_EQ(label(0).delays[2], 2);
    EXPECT_EQ(format().channel_delays[2].delay, 2);
}

// Had an empty list counted as given, the second channel and delay lists would bring the repeat
// messages 199 and 201. The conflict reported is the empty delay list, 0 values, against the 2
// channels.
TEST_F(Label, EmptyListsDoNotCountAsGiven) {
    parse("A = { name = \"N\", channels = {}, channels = {1, 0}, delays = {}, delays = {0, 0} }\n");
    // The empty delay list is compared with the channel list before it.
    EXPECT_EQ(reports(), error_line(1, 214, "label channels missing") +
                             error_line(1, 216, "label delay values missing") +
                             syntax_line(1, 202, "conflicting number of channels"));
    EXPECT_EQ(label(0).channel_count, 2);
}

// The check is made when the second of the two lists is read, and the number tells which one that
// was: 202 when the delays come second, 200 when the channels do. Both entries set 8 channels
// against 7 delays.
TEST_F(Label, ChannelAndDelayCountsMustAgree) {
    parse("A = { name = \"N\", channels = " + channel_list(7, 0) + ", delays = {0, 0, 0, 0, 0, 0, 0} }\n");
    parse("B = { name = \"M\", delays = {0, 0, 0, 0, 0, 0, 0}, channels = " + channel_list(15, 8) + " }\n");
    EXPECT_EQ(reports(), syntax_line(1, 202, "conflicting number of channels") +
                             syntax_line(2, 200, "conflicting number of channels"));
    // The label keeps its channels; the delays it was not given stay 0.
    EXPECT_EQ(label(1).channel_count, 8);
}

// The first 32 of the 40 channels are kept, 39 down to 8, and they fill the whole row. Channels 7
// to 0 leave no trace in the pod map or the delay table.
TEST_F(Label, ChannelsBeyondThirtyTwoAreCut) {
    parse("A = { name = \"N\", channels = " + channel_list(39, 0) + " }\n");
    EXPECT_EQ(reports(), error_line(1, 219, "maximum number of channels in label (32) exceeded"));
    ASSERT_EQ(label(0).channel_count, 32);
    EXPECT_EQ(label(0).channels[0], 39);
    EXPECT_EQ(label(0).channels[31], 8);
    EXPECT_EQ(format().channel_map[0][31], 0x40);  // channel 39
    EXPECT_EQ(format().channel_map[0][0], 0x17);   // channel 8
    EXPECT_TRUE(format().pod_map[1]);
    EXPECT_FALSE(format().pod_map[0]);
    EXPECT_FALSE(format().channel_delays[7].recorded);
    EXPECT_TRUE(format().channel_delays[8].recorded);
}

TEST_F(Label, DelaysBeyondThirtyTwoAreNotStored) {
    std::string forty_delays = "{";
    for (int i = 0; i < 40; ++i) forty_delays += i < 32 ? "1, " : (i < 39 ? "-1, " : "-1");
    forty_delays += "}";
    parse("A = { name = \"N\", channels = " + channel_list(39, 0) + ",\ndelays = " + forty_delays + " }\n");
    EXPECT_EQ(reports(), error_line(1, 219, "maximum number of channels in label (32) exceeded") +
                             syntax_line(2, 202, "conflicting number of channels"));
    for (int i = 0; i < 32; ++i) EXPECT_EQ(label(0).delays[i], 1) << i;
}

// The clash is only reported: the label keeps channel 5 along with the other two.
TEST_F(Label, ChannelOfAClockIsReported) {
    add_clock("C3", "CLK3", 5);
    parse("A = { name = \"N\", channels = {6, 5, 4} }\n");
    EXPECT_EQ(reports(), error_line(1, 215, "label channel already in use for clock: 5"));
    EXPECT_EQ(label(0).channel_count, 3);
}

// Delays pair with channels by position, even when the delay list comes first: 1 goes to channel 9
// and -2 to channel 3. The table is shared by all labels, so B giving channel 9 a delay of 0
// clashes with the 1 stored by A.
TEST_F(Label, DelaysAreRecordedPerChannel) {
    parse("A = { name = \"N\", delays = {1, -2}, channels = {9, 3} }\n");
    EXPECT_EQ(reports(), "");
    EXPECT_EQ(format().channel_delays[9].delay, 1);
    EXPECT_EQ(format().channel_delays[3].delay, -2);
    parse("B = { name = \"M\", channels = {9}, delays = {0} }\n");
    EXPECT_EQ(reports(), error_line(2, 230, "different delay values for channel: 9"));
}

// The checks for a missing name and missing channels run once the attributes have ended, and the
// closing brace is still consumed after them.
TEST_F(Label, MissingNameAndChannels) {
    parse("A = { polarity = + } x\n");
    EXPECT_EQ(reports(), error_line(1, 205, "missing label name for: A") +
                             error_line(1, 206, "missing label channel numbers for: A"));
    EXPECT_EQ(rest(), " x\n");
    // A label without channels leaves its row empty.
    EXPECT_EQ(format().channel_map[0][31], 0xFF);
    EXPECT_EQ(label_count(), 1);
}

struct NameCase {
    const char* name_value;
    const char* stored;
    std::string reports;
};

// Eight characters are kept, so the ninth of "ADDRESSES" is dropped. Trailing blanks are removed
// from the stored name and do not hinder the comparison with clock names, but the message quotes
// the name with its blanks. Names that are cut, already in use or hold an illegal symbol are
// reported and stored all the same.
TEST(LabelName, StringRules) {
    const NameCase cases[] = {
        {"\"ADDRESS\"", "ADDRESS", ""},
        {"\"AB  \"", "AB", ""},
        {"\"ADDRESSES\"", "ADDRESSE", error_line(1, 96, "string too large (maximum 8 characters)")},
        {"\"CLK1\"", "CLK1", error_line(1, 209, "label name already in use: CLK1")},
        {"\"CLK2  \"", "CLK2", error_line(1, 209, "label name already in use: CLK2  ")},
        {"\"A;B\"", "A;B", error_line(1, 95, "illegal string symbol: ';'")},
        // The label's own record is among the labels in use, and its name is
        // still empty, so a name of blanks matches it before being refused.
        {"\"   \"", "", error_line(1, 209, "label name already in use:    ") +
                         syntax_line(1, 210, "illegal label name")},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name_value);
        LabelBench bench;
        bench.parse(std::string("A = { name = ") + c.name_value + ", channels = {1, 0} } x\n");
        EXPECT_EQ(bench.reports(), c.reports);
        EXPECT_STREQ(bench.label(0).name, c.stored);
        EXPECT_EQ(bench.rest(), " x\n");
    }
}

TEST_F(Label, NameOfAnEarlierLabelIsInUse) {
    parse("A = { name = \"DATA\", channels = {1, 0} }\n");
    parse("B = { name = \"DATA\", channels = {3, 2} }\n");
    EXPECT_EQ(reports(), error_line(2, 209, "label name already in use: DATA"));
    EXPECT_STREQ(label(1).name, "DATA");
}

TEST_F(Label, NameWithoutQuotes) {
    parse("A = { name = DATA, channels = {1, 0} }\n");
    // The reader steps over the 'D' and the loop then misses its comma.
    EXPECT_EQ(reports(), syntax_line(1, 94, "missing '\"' ") + syntax_line(1, 210, "illegal label name") +
                             syntax_line(1, 191, "missing ',' ") +
                             error_line(1, 206, "missing label channel numbers for: A") +
                             syntax_line(1, 207, "missing '}' "));
}

// An unknown attribute or a missing '=' ends the attribute loop at once, so later attributes are
// not read: A lacks channels although the text gives them. The checks after the loop still run,
// and a failed check for a single character steps over the one it finds. In B the '=' check takes
// the opening quote.
TEST_F(Label, LoopBreaksOff) {
    parse("A = { name = \"N\", colour = red, channels = {1, 0} }\n");
    parse("B = { name \"M\" }\n");
    EXPECT_EQ(reports(), error_line(1, 192, "illegal label specifier: colour") +
                             error_line(1, 206, "missing label channel numbers for: A") +
                             syntax_line(1, 207, "missing '}' ") + syntax_line(2, 193, missing_eq) +
                             error_line(2, 205, "missing label name for: B") +
                             error_line(2, 206, "missing label channel numbers for: B") +
                             syntax_line(2, 207, "missing '}' "));
    // The closing check took the '=' after "colour", the 'M' after "name".
    EXPECT_EQ(rest(), "\" }\n");
    EXPECT_EQ(label_count(), 2);
}

TEST_F(Label, NoneIsNotAnAttribute) {
    parse("A = { none = 1 }\n");
    EXPECT_EQ(reports(), error_line(1, 192, "illegal label specifier: none") +
                             error_line(1, 205, "missing label name for: A") +
                             error_line(1, 206, "missing label channel numbers for: A") +
                             syntax_line(1, 207, "missing '}' "));
}

// The name before the gap is kept, so only the channels are reported missing.
TEST_F(Label, MissingCommaBetweenAttributes) {
    parse("A = { name = \"N\" channels = {1, 0} }\n");
    EXPECT_EQ(reports(), syntax_line(1, 191, "missing ',' ") +
                             error_line(1, 206, "missing label channel numbers for: A") +
                             syntax_line(1, 207, "missing '}' "));
}

// Without '=' or '{' the parser stops before the defaults are set and before the checks for name
// and channels, so there is one message per entry. The slot and the identifier are taken
// nevertheless.
TEST_F(Label, EntryWithoutBracesStillDefinesTheLabel) {
    parse("A { name = \"N\" }\n");
    parse("B = name\n");
    EXPECT_EQ(reports(), syntax_line(1, 189, missing_eq) + syntax_line(2, 190, "missing '{' "));
    EXPECT_EQ(label_count(), 2);
    // The record was never started.
    EXPECT_EQ(label(0).flags, 0);
    EXPECT_EQ(label(1).print_radix, 0);
    ASSERT_NE(identifier("B"), nullptr);
    EXPECT_EQ(identifier("B")->label_slot, 1);
}

TEST_F(Label, BeforeAnyClock) {
    // Undoes the two clocks entered by the constructor; both counts have to go back together.
    format().format_record.clock_count = 0;
    format().clock_identifier_count = 0;
    parse(entry_with(""));
    EXPECT_EQ(reports(), error_line(1, 184, "label defined before clock"));
    EXPECT_EQ(label_count(), 1);
    EXPECT_STREQ(label(0).name, "N");
}

struct IdentifierCase {
    const char* identifier;
    std::string reports;
};

// One row for each kind of clash: a clock, a clock sequence, a variable, a constant and words that
// are not allowed. Unlike the clock list of a label, this comparison respects case, so "c1" is
// free beside "C1".
TEST(LabelIdentifier, NamesInUseElsewhere) {
    const IdentifierCase cases[] = {
        {"C1", error_line(1, 185, "identifier name already in use for clock: C1")},
        {"SEQ", error_line(1, 186, "identifier name already in use for clock sequence: SEQ")},
        {"var", error_line(1, 188, "label identifier already in use: var")},
        {"DEFINED", error_line(1, 188, "label identifier already in use: DEFINED")},
        {"none", error_line(1, 187, "identifier name not allowed for label: none")},
        {"goto", error_line(1, 187, "identifier name not allowed for label: goto")},
        {"TellPart", error_line(1, 187, "identifier name not allowed for label: TellPart")},
        // Only the exact spellings are taken.
        {"c1", ""},
        {"NONE", ""},
        {"Var", ""},
    };
    for (const IdentifierCase& c : cases) {
        SCOPED_TRACE(c.identifier);
        LabelBench bench;
        Context& ctx = bench.ctx();
        // These names must be entered before the entry is parsed, as the clash is looked for while
        // its identifier is read.
        enter_clock_sequence_identifier(ctx.format, "SEQ", 0);
        ctx.decl.global_variables[0] = {"var", 0x20};
        ctx.decl.global_variable_count = 1;
        ctx.decl.constants[0] = {"DEFINED", 3};
        ctx.decl.constant_count = 1;
        bench.parse(std::string(c.identifier) + " = { name = \"N\", channels = {1, 0} }\n");
        EXPECT_EQ(bench.reports(), c.reports);
        // The label is defined all the same, under its identifier.
        EXPECT_EQ(bench.label_count(), 1);
        ASSERT_NE(bench.identifier(c.identifier), nullptr);
        EXPECT_EQ(bench.identifier(c.identifier)->label_slot, 0);
    }
}

// The third field is the index of the entry heading the group, so entry 1 heads 1, 2 and 3, and a
// slot of -1 means no label yet. With label_count preset to 2 the new label takes slot 2, which is
// passed to the whole group. "op" is found in the table, so no fifth entry is added.
TEST_F(Label, GroupHeadFromEquGivesItsSlotToItsAliases) {
    DeclarationState& decl = ctx().decl;
    decl.label_identifiers[0] = {"other", -1, 0};
    decl.label_identifiers[1] = {"op", -1, 1};
    decl.label_identifiers[2] = {"opcode", -1, 1};
    decl.label_identifiers[3] = {"opc", -1, 1};
    decl.label_identifier_count = 4;
    format().format_record.label_count = 2;
    parse("op = { name = \"OP\", channels = {1, 0} }\n");
    EXPECT_EQ(reports(), "");
    EXPECT_EQ(decl.label_identifiers[1].label_slot, 2);
    EXPECT_EQ(decl.label_identifiers[2].label_slot, 2);
    EXPECT_EQ(decl.label_identifiers[3].label_slot, 2);
    EXPECT_EQ(decl.label_identifiers[0].label_slot, -1);
    EXPECT_EQ(decl.label_identifier_count, 4);
    EXPECT_EQ(label_count(), 3);
}

TEST_F(Label, IdentifierOfADefinedLabelOrAnAliasIsRefused) {
    DeclarationState& decl = ctx().decl;
    decl.label_identifiers[0] = {"op", -1, 0};
    decl.label_identifiers[1] = {"opc", -1, 0};
    decl.label_identifier_count = 2;
    parse("op = { name = \"N\", channels = {1, 0} }\n");
    // Taken after the first entry, so that only the two refused ones count. Their names "M" and
    // "O" need two bytes each with the terminator, which makes the 4 checked below.
    int pool_before = ctx().lex.text_pool_next;
    EXPECT_EQ(identifier("opc")->label_slot, 0);
    // Refused, yet the group it heads goes to the new label.
    parse("op = { name = \"M\", channels = {3, 2} }\n");
    EXPECT_EQ(identifier("op")->label_slot, 1);
    EXPECT_EQ(identifier("opc")->label_slot, 1);
    // An alias heads no group: nothing moves.
    parse("opc = { name = \"O\", channels = {5, 4} }\n");
    EXPECT_EQ(identifier("op")->label_slot, 1);
    EXPECT_EQ(identifier("opc")->label_slot, 1);
    EXPECT_EQ(reports(), error_line(2, 188, "label identifier already in use: op") +
                             error_line(3, 188, "label identifier already in use: opc"));
    // The refused names' bytes were given back; only the two name strings stayed.
    EXPECT_EQ(ctx().lex.text_pool_next, pool_before + 4);
    EXPECT_EQ(decl.label_identifier_count, 2);
    EXPECT_EQ(label_count(), 3);
}

TEST_F(Label, RefusedIdentifierStillNamesTheEntryInMessages) {
    parse(entry_with(""));
    // The given-back bytes are overwritten by the strings read afterwards.
    parse("A = { name = \"LONGNAME\", polarity = +, polarity = - }\n");
    EXPECT_EQ(reports(), error_line(2, 188, "label identifier already in use: A") +
                             error_line(2, 195, "label polarity for 'A' multiple declared") +
                             error_line(2, 206, "missing label channel numbers for: A"));
}

// The new identifier finds no room, but the label is still defined. Each entry heads its own group
// and must keep slot -1, which shows that the new slot was not given to any of them.
TEST_F(Label, FullIdentifierTableStillDefinesTheLabel) {
    DeclarationState& decl = ctx().decl;
    // Static, so that the strings outlive the table entries built from their c_str() pointers. The
    // vector is complete before any pointer is taken, so none is left dangling by its growth.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (int i = 0; i < MAX_LABEL_IDENTIFIERS; ++i) v.push_back("id" + std::to_string(i));
        return v;
    }();
    for (int i = 0; i < MAX_LABEL_IDENTIFIERS; ++i)
        decl.label_identifiers[i] = {names[i].c_str(), -1, static_cast<int16_t>(i)};
    decl.label_identifier_count = MAX_LABEL_IDENTIFIERS;
    parse(entry_with(""));
    EXPECT_EQ(reports(), error_line(1, 65, "maximum number of labels (64) exceeded"));
    EXPECT_EQ(label_count(), 1);
    for (int i = 0; i < MAX_LABEL_IDENTIFIERS; ++i) EXPECT_EQ(decl.label_identifiers[i].label_slot, -1) << i;
}

// The label is defined without an identifier, so it takes a slot but cannot be looked up by name.
TEST_F(Label, MissingIdentifierEntersNothing) {
    parse("= { name = \"N\", channels = {1, 0} }\n");
    EXPECT_EQ(reports(), error_line(1, 99, "missing identifier"));
    EXPECT_EQ(ctx().decl.label_identifier_count, 0);
    EXPECT_EQ(label_count(), 1);
}

// The count stays at 32 and the entry is written to slot 31, the last one. "required = no" keeps
// the separate limit of 16 required labels out of the reports.
TEST_F(Label, ThirtyThirdLabelReplacesTheLast) {
    format().format_record.label_count = 32;
    format().not_required_label_seen = true;
    parse("A = { name = \"LAST\", channels = {1, 0}, required = no }\n");
    EXPECT_EQ(reports(), error_line(1, 183, "maximum number of defined labels (32) exceeded"));
    EXPECT_EQ(label_count(), 32);
    EXPECT_STREQ(label(31).name, "LAST");
    EXPECT_EQ(identifier("A")->label_slot, 31);
}

// Slots 0 to 15 are used up by the preset count. The label in slot 16 is still defined, but its
// channels mark no pods.
TEST_F(Label, SeventeenthRequiredLabel) {
    format().format_record.label_count = 16;
    parse(entry_with(""));
    EXPECT_EQ(reports(), error_line(1, 225, "maximum number of required labels (16) exceeded"));
    for (int p = 0; p < POD_COUNT; ++p) EXPECT_FALSE(format().pod_map[p]) << "pod " << p;
    EXPECT_EQ(label_count(), 17);
}

// Slot 20 lies past the 16 required labels, and no message appears because the limit holds for
// required labels only.
TEST_F(Label, NotRequiredLabelsLeaveTheChannelMapAlone) {
    format().format_record.label_count = 20;
    parse(entry_with("required = no"));
    EXPECT_EQ(reports(), "");
    EXPECT_TRUE(format().not_required_label_seen);
    for (int p = 0; p < POD_COUNT; ++p) EXPECT_FALSE(format().pod_map[p]) << "pod " << p;
    // Delays are recorded for every label.
    EXPECT_TRUE(format().channel_delays[1].recorded);
}

// The map row follows the label's slot, not a count of required labels: A leaves row 0 empty and B
// enters row 1. Channel 11 is pod 1, bit 3, hence 0x14, and channel 10 gives 0x15.
TEST_F(Label, NotRequiredLabelInTheFirstSlotsLeavesItsRowEmpty) {
    parse(entry_with("required = no"));
    parse("B = { name = \"M\", channels = {11, 10} }\n");
    EXPECT_EQ(reports(), error_line(2, 208, "required label not allowed after not-required label: B"));
    EXPECT_EQ(format().channel_map[0][31], 0xFF);
    EXPECT_FALSE(format().pod_map[0]);
    // The refused required label still enters its channels.
    EXPECT_EQ(format().channel_map[1][31], 0x14);
    EXPECT_EQ(format().channel_map[1][30], 0x15);
    EXPECT_TRUE(format().pod_map[1]);
}

}  // namespace
