/*
 * Checks how the symbols of a LABEL entry are read, stored and compared with the label's width.
 * SymbolBench loads text into one context and calls parse_symbol on a label set up by hand, or
 * parse_label on a whole entry. The tests then compare the reports, the unread rest of the line
 * and the tables in ctx().format. Those tables and the line count carry over from one load to the
 * next in the same bench, so consecutive calls build on each other.
 */
#include "format/symbols.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "format/labels.h"
#include "lexer/lexer_fixture.h"

using namespace dscc;

namespace {

// A context with one clock and a label in use at the given slot, for direct
// calls of the symbol readers, or fed with LABEL entries.
class SymbolBench : public LexerBench {
public:
    SymbolBench() {
        FormatState& f = ctx().format;
        std::strcpy(f.format_record.clocks[0].name, "CLK");
        f.format_record.clocks[0].channel = 95;
        f.format_record.clock_count = 1;
        f.clock_identifiers[0] = {"C1", 1};
        f.clock_identifier_count = 1;
    }

    // Sets the label count to slot + 1, so lower slots count as in use too, though nothing fills
    // them here. The reference points into the table itself, not to a copy.
    LabelEntry& use_label(int slot, int channels) {
        FormatRecord& record = ctx().format.format_record;
        record.label_count = static_cast<uint8_t>(slot + 1);
        record.labels[slot].channel_count = static_cast<uint16_t>(channels);
        return record.labels[slot];
    }

    void symbol(const std::string& text, const LabelEntry& label) {
        load(text);
        parse_symbol(ctx(), label);
    }

    // The entry takes the next free slot: 0 in a new bench, 1 after use_label(0, ...).
    void label_entry(const std::string& text) {
        load(text);
        parse_label(ctx());
    }

    FormatState& format() { return ctx().format; }
    const SymbolEntry& at(int position) { return ctx().format.symbols[position]; }
};

class Symbol : public ::testing::Test, public SymbolBench {};

// With a single value the second pair repeats the first and has_second is 0: {"NOP", 5} gives 5
// and 0xFF twice.
struct SymbolCase {
    const char* input;
    int channels;
    uint32_t first_value, first_mask, second_value, second_mask;
    uint8_t has_second;
    const char* name;
    std::string reports;
    const char* rest;
};

// In a mask, 1 marks a fixed bit and 0 a '.' position: 0b1.1 at 8 channels gives value 101 = 5 and
// mask 11111101 = 0xFD. Trailing blanks of a name are dropped, and a name over 32 characters is
// reported and cut to 32.
TEST(SymbolValues, Cases) {
    const SymbolCase cases[] = {
        {"{\"NOP\", 5} x\n", 8, 5, 0xFF, 5, 0xFF, 0, "NOP", "", " x\n"},
        {"{\"R\", 0x0, 15}\n", 8, 0, 0xFF, 15, 0xFF, 1, "R", "", "\n"},
        {"{\"R\", 0b0, 0xF}\n", 8, 0, 0xFF, 15, 0xFF, 1, "R", "", "\n"},
        // Without channels the label is taken as 32 bits wide.
        {"{\"W\", 7}\n", 0, 7, 0xFFFFFFFF, 7, 0xFFFFFFFF, 0, "W", "", "\n"},
        {"{ \"SP  \" ,\n 0b1.1 , 0x<F>2 } x\n", 8, 5, 0xFD, 0xFF, 0xFF, 1, "SP", "", " x\n"},
        // A decimal value is not checked against the width when read.
        {"{\"BIG\", 300}\n", 8, 300, 0xFF, 300, 0xFF, 0, "BIG", "", "\n"},
        {"{\"BIG\", 0x1FF}\n", 8, 0x1FF, 0xFF, 0x1FF, 0xFF, 0,
         "BIG", error_line(1, 87, "too many digits in bit pattern"), "\n"},
        {"{\"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345\", 1}\n", 8, 1, 0xFF, 1, 0xFF, 0,
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "", "\n"},
        {"{\"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456\", 1}\n", 8, 1, 0xFF, 1, 0xFF, 0,
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", error_line(1, 96, "string too large (maximum 32 characters)"),
         "\n"},
        {"{\"   \", 1}\n", 8, 1, 0xFF, 1, 0xFF, 0, "", syntax_line(1, 262, "illegal symbol name"), "\n"},
        {"{\"A\"; 5}\n", 8, 5, 0xFF, 5, 0xFF, 0, "A", syntax_line(1, 261, "missing ',' "), "\n"},
        // The symbol ends at once; its values stay unset.
        {"\"A\", 5}\n", 8, 0, 0, 0, 0, 0, "", syntax_line(1, 260, "missing '{' "), "A\", 5}\n"},
        // The rest of the line up to the brace is skipped, the brace left.
        {"{\"S\", 5 junk}, x\n", 8, 5, 0xFF, 0, 0, 0, "S", syntax_line(1, 81, "illegal end of bitpattern"),
         "}, x\n"},
        // A lone 0 is not a pattern: the reader skips over the first brace.
        {"{\"Z\", 0} }\n", 8, 0, 0, 0, 0, 0, "Z", syntax_line(1, 75, "'0x','0o' or '0b' expected"), "\n"},
        // The closing brace is taken without a look at it.
        {"{\"A\", 1, 2 x}\n", 8, 1, 0xFF, 2, 0xFF, 1, "A", "", "}\n"},
    };
    for (const SymbolCase& c : cases) {
        SCOPED_TRACE(c.input);
        SymbolBench bench;
        const LabelEntry& label = bench.use_label(2, c.channels);
        bench.symbol(c.input, label);
        EXPECT_EQ(bench.reports(), c.reports);
        EXPECT_EQ(bench.rest(), c.rest);
        // A symbol takes its place in the table even when its text is faulty. ASSERT leaves the
        // whole test on failure, so later cases would not run.
        ASSERT_EQ(bench.format().symbol_count, 1);
        const SymbolEntry& s = bench.at(0);
        // The slot number is not passed to parse_symbol; it has to follow from the label, which is
        // third in the table.
        EXPECT_EQ(s.label_slot, 2);
        EXPECT_EQ(s.first_value, c.first_value);
        EXPECT_EQ(s.first_mask, c.first_mask);
        EXPECT_EQ(s.second_value, c.second_value);
        EXPECT_EQ(s.second_mask, c.second_mask);
        EXPECT_EQ(s.has_second_value, c.has_second);
        EXPECT_STREQ(s.name, c.name);
    }
}

// Names are packed with their zero bytes: "NOP" takes 4, the rejected blank name still takes 1,
// "HALT" takes 5. So they start at 0, 4 and 5, and the next free byte is 10.
TEST_F(Symbol, NamesFollowOneAnotherInTheStore) {
    const LabelEntry& label = use_label(0, 8);
    symbol("{\"NOP\", 1}\n", label);
    symbol("{\" \", 2}\n", label);
    symbol("{\"HALT \", 3}\n", label);
    EXPECT_EQ(reports(), syntax_line(2, 262, "illegal symbol name"));
    EXPECT_EQ(format().symbol_count, 3);
    EXPECT_EQ(format().symbol_names_next, 10);
    // Compared as memory, because a string comparison would stop at the first zero byte.
    EXPECT_EQ(std::memcmp(format().symbol_names, "NOP\0\0HALT\0", 10), 0);
    EXPECT_EQ(at(0).name, format().symbol_names);
    EXPECT_EQ(at(1).name, format().symbol_names + 4);
    EXPECT_EQ(at(2).name, format().symbol_names + 5);
}

// The count is preset to one below the limit, so "LAST" fills the final place. Both later symbols
// overwrite that place, the count stays put, and only the first of them is reported.
TEST_F(Symbol, LastPlaceIsReusedOnceTheTableIsFull) {
    const LabelEntry& label = use_label(0, 8);
    format().symbol_count = MAX_SYMBOLS - 1;
    symbol("{\"LAST\", 1}\n", label);
    EXPECT_EQ(reports(), "");
    EXPECT_EQ(format().symbol_count, MAX_SYMBOLS);
    symbol("{\"OVER\", 2}\n", label);
    symbol("{\"AGAIN\", 3}\n", label);
    EXPECT_EQ(reports(), error_line(2, 269, "maximum number of symbols (1638) exceeded"));
    EXPECT_EQ(format().symbol_count, MAX_SYMBOLS);
    EXPECT_STREQ(at(MAX_SYMBOLS - 1).name, "AGAIN");
    EXPECT_EQ(at(MAX_SYMBOLS - 1).first_value, 3u);
}

TEST_F(Symbol, NameStoreNeverOverflows) {
    const LabelEntry& label = use_label(0, 8);
    const std::string long_name(32, 'N');
    const std::string line = "{\"" + long_name + "\", 1}\n";
    // Room for 32 characters and the zero byte, exactly.
    format().symbol_names_next = SYMBOL_NAMES_SIZE - 33;
    symbol(line, label);
    EXPECT_EQ(reports(), "");
    EXPECT_EQ(std::string(at(0).name), long_name);
    EXPECT_EQ(format().symbol_names_next, SYMBOL_NAMES_SIZE);

    // The first name ended exactly at the end of the store, so both of these find no room, yet the
    // message appears once.
    symbol(line, label);
    symbol(line, label);
    EXPECT_EQ(reports(), error_line(2, 270, "maximum number of symbol name bytes (32736) exceeded"));
    // Further names go to the last 32 bytes and are cut to fit with their zero.
    EXPECT_EQ(at(1).name, format().symbol_names + SYMBOL_NAMES_LIMIT);
    // Both symbols point to the same bytes, so the later name replaces the earlier one.
    EXPECT_EQ(at(2).name, format().symbol_names + SYMBOL_NAMES_LIMIT);
    EXPECT_EQ(std::string(at(2).name), std::string(31, 'N'));
    EXPECT_EQ(format().symbol_names[SYMBOL_NAMES_SIZE - 1], '\0');
    EXPECT_EQ(format().symbol_names_next, SYMBOL_NAMES_SIZE);
}

// size is what must be stored: 128 for unique, 0 for max, else the number itself. A rejected input
// also stores 0, so only the report tells it from max.
struct ViewSizeCase {
    const char* input;
    uint16_t size;
    std::string reports;
    const char* rest;
};

TEST(SymbolViewSize, Cases) {
    const std::string bad_number = error_line(1, 257, "illegal variable symbol viewsize (1..32)");
    const ViewSizeCase cases[] = {
        {"unique }\n", 128, "", " }\n"},
        {"UNIQ,\n", 128, "", ",\n"},
        {"max\n", 0, "", "\n"},
        {"Maximum\n", 0, "", "\n"},
        {"32}\n", 32, "", "}\n"},
        {" 1\n", 1, "", "\n"},
        {"0\n", 0, bad_number, "\n"},
        {"33\n", 0, bad_number, "\n"},
        {"-4\n", 0, bad_number, "\n"},
        {"short }\n", 0, error_line(1, 266, "illegal symbol viewsize: short"), " }\n"},
        {"none\n", 0, error_line(1, 266, "illegal symbol viewsize: none"), "\n"},
    };
    for (const ViewSizeCase& c : cases) {
        SCOPED_TRACE(c.input);
        SymbolBench bench;
        const LabelEntry& label = bench.use_label(3, 8);
        // A starting value that no case expects, so that an expected 0 must have been written by
        // the reader.
        bench.format().label_symbol_settings[3].view_size = 7;
        bench.load(c.input);
        parse_symbol_viewsize(bench.ctx(), label);
        EXPECT_EQ(bench.reports(), c.reports);
        EXPECT_EQ(bench.format().label_symbol_settings[3].view_size, c.size);
        EXPECT_EQ(bench.rest(), c.rest);
        // The neighbouring slot must keep its initial 0.
        EXPECT_EQ(bench.format().label_symbol_settings[2].view_size, 0);
    }
}

// While the label has no channels, its symbols are read as 32 bits wide. Reading the channels then
// triggers the check: 8 channels hold at most 255, so 300 and 0x1FF = 511 are too big, while 255
// just fits.
TEST_F(Symbol, ValuesGivenBeforeTheChannelsAreCheckedAgainstThem) {
    label_entry("A = { symbol = {\"BIG\", 300}, symbol = {\"TWO\", 1, 0x1FF}, symbol = {\"OK\", 255, 0x0},\n"
                "name = \"N\", channels = {7, 6, 5, 4, 3, 2, 1, 0} }\n");
    EXPECT_EQ(reports(), error_line(2, 268, "symbol second value too big: TWO") +
                             error_line(2, 267, "symbol first value too big: BIG"));
    // The masks were taken at 32 bits and are left so.
    EXPECT_EQ(at(0).first_mask, 0xFFFFFFFFu);
}

// With the channels known first, the mask is 8 bits wide from the start. The decimal 300 is stored
// unreported, as the check belongs to reading the channels and that is already done.
TEST_F(Symbol, ValuesAfterTheChannelsAreNotCheckedAgain) {
    label_entry("A = { name = \"N\", channels = {7, 6, 5, 4, 3, 2, 1, 0}, symbol = {\"BIG\", 300} }\n");
    EXPECT_EQ(reports(), "");
    EXPECT_EQ(at(0).first_mask, 0xFFu);
    EXPECT_EQ(at(0).first_value, 300u);
}

// Four channels hold at most 15, so X with 0x100 = 256 is reported. Going back from X, the check
// meets EARLY, whose 0x1000 would fail as well, but it belongs to slot 0 and must end the walk.
TEST_F(Symbol, RecheckStopsAtTheSymbolsOfAnotherLabel) {
    use_label(0, 32);
    format().symbols[0] = {0, 0x1000, 0xFFFFFFFF, 0x1000, 0xFFFFFFFF, 0, "EARLY"};
    format().symbol_count = 1;
    label_entry("B = { symbol = {\"X\", 0x100}, name = \"N\", channels = {3, 2, 1, 0} }\n");
    EXPECT_EQ(reports(), error_line(1, 267, "symbol first value too big: X"));
    EXPECT_EQ(at(1).label_slot, 1);
}

// Every 32-bit value fits 32 channels, and -1 is stored as 0xFFFFFFFF. A limit formed by shifting
// a 32-bit 1 by 32 would be undefined in C++, so this width is a case of its own.
TEST_F(Symbol, ThirtyTwoChannelsNeedNoCheck) {
    label_entry("A = { symbol = {\"ALL\", -1}, name = \"N\",\nchannels = {31, 30, 29, 28, 27, 26, 25, 24, "
                "23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0} }\n");
    EXPECT_EQ(reports(), "");
    EXPECT_EQ(at(0).first_value, 0xFFFFFFFFu);
}

// Both settings start with values other than the expected ones. The entry names no radix, so the 3
// comes from the reset, while 128 comes from uniq.
TEST_F(Symbol, EntryResetsTheSymbolSettingsOfItsSlot) {
    format().label_symbol_settings[0] = {1, 99};
    label_entry("A = { name = \"N\", channels = {1, 0}, symbolviewsize = uniq }\n");
    EXPECT_EQ(reports(), "");
    EXPECT_EQ(format().label_symbol_settings[0].symbol_radix, 3);
    EXPECT_EQ(format().label_symbol_settings[0].view_size, 128);
}

}  // namespace
