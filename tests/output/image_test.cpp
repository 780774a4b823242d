/*
 * Pins the layout of the disassembler image at fixed offsets. One description is compiled once for
 * a whole suite, whose tests each read some sections of that shared image, from the header to the
 * lookup directory at its end. Other cases compile descriptions of their own for the defaults, the
 * size limit and trailing condition-only lines. The last case skips the compiler and calls the
 * section writers directly on an ImageBench, with the image offset set just below 0x8000.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "image_fixture.h"
#include "output/format_sections.h"
#include "test_support.h"

using namespace dscc;

using namespace test_support;

namespace {

// The disassembler image inside a written disassembler file.
std::vector<uint8_t> image_of(const std::string& dis) {
    // The marker is 8 characters long and two more bytes stand between it and the image, hence the
    // 10 below.
    size_t marker = dis.find("%<CTID>%");
    // ASSERT_NE works only in functions returning void, so the failure is recorded here and the
    // explicit return keeps npos out of the iterator arithmetic.
    EXPECT_NE(marker, std::string::npos);
    if (marker == std::string::npos) return {};
    return std::vector<uint8_t>(dis.begin() + static_cast<long>(marker) + 10, dis.end());
}

// Reads a zero-padded name field: stops at the first zero byte, after n characters or at the end
// of b, so a name that fills its field needs no terminator.
std::string text_at(const std::vector<uint8_t>& b, size_t at, size_t n) {
    std::string s;
    for (size_t i = 0; i < n && at + i < b.size() && b[at + i]; ++i) s += static_cast<char>(b[at + i]);
    return s;
}

// The range runs from from up to but not including to and must lie within b, since the indexing is
// unchecked; an empty range counts as zero.
bool all_zero(const std::vector<uint8_t>& b, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
        if (b[i] != 0) return false;
    return true;
}

// The offsets expected from 5668 on depend on this text. The names RESET, HIGH and NOP with their
// zeros take 6 + 5 + 4 = 15 bytes and one alignment byte, so the symbol tables start at 5684.
// Another symbol or tab, or a longer name, can move the sections behind it. The lookup table ops
// is declared without a section on purpose, to provoke warning 4.
const char* const every_entry =
    "%%EQU\n"
    "LT: ops\n"
    "%%FORMAT\n"
    "TAB: 10, 20, 30 4\n"
    "HEAD: \"Test Head\" 30\n"
    "LOGO: \"MY LOGO\"\n"
    "PODS: threshold = { {ttl, ecl}, {var 2.5, -1.3} }\n"
    "BLOCKSIZE: 64\n"
    "SYMBOLIC: yes\n"
    "CLOCK: C1 = { name = \"CLK\", channel = 95, edge = rising, polarity = -, timing = trigger,\n"
    "              display = state,\n"
    "              qualifier = { channels = {45, 43}, levels = {high, low}, delays = {1, 0} } }\n"
    "CLOCK: C2 = { name = \"CLK2\", channel = 90, edge = falling, required = no, mergeclock = C1 }\n"
    "LABEL: ADDR = { name = \"ADDR\", channels = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},\n"
    "                clocks = {C1}, radix = dec, symbolviewsize = 12,\n"
    "                symbol = {\"RESET\", 0x0000}, symbol = {\"HIGH\", 0x8..., 0xF...} }\n"
    "LABEL: DATA = { name = \"DATA\", channels = {23, 22, 21, 20, 19, 18, 17, 16},\n"
    "                delays = {0, 0, 0, 0, 0, 0, 0, 1}, type = little, parts = 2,\n"
    "                symbol = {\"NOP\", 300} }\n"
    "CLOCKSEQ: S1 = {C1, C2}\n"
    "CLOCKSEQ: S2 = {C1}\n"
    "%%START\n"
    "!NEXT!\n";

// Compiles every_entry once and keeps the results in static pointers, which the suite's set-up
// fills and its tear-down deletes. The tests only read them, so they can run in any order.
struct EveryFormatEntry : ::testing::Test {
    static void SetUpTestSuite() {
        TempDir dir;
        run = new RunResult(compile_text(dir, every_entry));
        // The file is read into memory here because dir ends with this function, before the first
        // test runs.
        image = new std::vector<uint8_t>(image_of(read_file(dir.file("prog.dis"))));
        dis = new std::string(read_file(dir.file("prog.dis")));
    }
    static void TearDownTestSuite() {
        delete run;
        delete image;
        delete dis;
    }
    static RunResult* run;
    static std::vector<uint8_t>* image;
    static std::string* dis;
    const std::vector<uint8_t>& b() { return *image; }
};
RunResult* EveryFormatEntry::run;
std::vector<uint8_t>* EveryFormatEntry::image;
std::string* EveryFormatEntry::dis;

TEST_F(EveryFormatEntry, CompilesIntoTheTwoPartLittleEndianTemplate) {
    ASSERT_EQ(run->code, 0) << run->out;
    EXPECT_EQ(dis->substr(0, 8), "DSCCTPL1");
    // Both values come from the DATA label, the one with parts = 2 and type = little.
    EXPECT_EQ((*dis)[8], 2);  // parts
    EXPECT_EQ((*dis)[9], 1);  // little-endian
    // The marker has 7 characters and one byte follows it before the logo block.
    size_t logo_base = dis->find("<%SID%>") + 8;
    EXPECT_EQ((*dis)[logo_base], 1);
    EXPECT_EQ((*dis)[logo_base + 1], 1);
    // Comparing 8 bytes includes the zero behind the 7 characters of the logo.
    EXPECT_EQ(dis->substr(logo_base + 39, 8), std::string("MY LOGO") + '\0');
    ASSERT_GT(b().size(), 6758u);
    // The first word holds the offset of the last byte, not the size.
    EXPECT_EQ(word_at(b(), 0), b().size() - 1);
}

TEST_F(EveryFormatEntry, HeaderSettings) {
    // A failed check in one test does not stop the others of the suite, so each test makes sure of
    // the compile again before it indexes the image.
    ASSERT_EQ(run->code, 0);
    EXPECT_EQ(word_at(b(), 8), 0u);
    EXPECT_EQ(word_at(b(), 16), 0u);
    EXPECT_EQ(b()[20], 2);
    EXPECT_EQ(b()[21], 3);   // pods 0, 1 and 2 carry required channels
    EXPECT_EQ(b()[22], 2);   // two channel-map rows
    // Only the first of the three tab positions is in the header; 20 and 30 go to the list at
    // 6718.
    EXPECT_EQ(b()[23], 10);  // first tab
    EXPECT_EQ(b()[24], 4);   // tab step
    EXPECT_EQ(b()[25], 30);  // head width
    EXPECT_EQ(text_at(b(), 26, 64), "Test Head");
    // The title field spans 26 to 90, 64 bytes, and is zero behind the 9 characters of the title.
    EXPECT_TRUE(all_zero(b(), 26 + 9, 90));
    // A START line without a condition group.
    EXPECT_EQ(word_at(b(), 90), 0x00FFu);
    EXPECT_TRUE(all_zero(b(), 92, 98));
    // The label directory at 6454 has 32 entries of 8 bytes, which gives 6710. The parts block
    // takes 8 bytes, the tab list 4 and the three 12-byte sequence records 36, which leads to
    // 6718, 6722 and 6758.
    EXPECT_EQ(word_at(b(), 98), 6710u);   // parts block
    EXPECT_EQ(word_at(b(), 100), 6718u);  // tab positions
    EXPECT_TRUE(all_zero(b(), 102, 108));
    EXPECT_EQ(word_at(b(), 14), 6722u);   // clock sequences
    EXPECT_EQ(word_at(b(), 18), 6758u);   // command chains follow them
}

TEST_F(EveryFormatEntry, SettingsBlockAndThresholds) {
    ASSERT_EQ(run->code, 0);
    EXPECT_EQ(b()[108], 1);
    EXPECT_EQ(b()[109], 4);  // thresholds
    EXPECT_EQ(b()[110], 4);  // block size 64 / 16
    EXPECT_EQ(b()[111], 2);  // clocks
    EXPECT_EQ(word_at(b(), 112), 2u);  // C1's qualifier and C2's empty slot
    EXPECT_EQ(b()[114], 32);
    EXPECT_EQ(b()[115], 2);  // labels
    // Pairs of kind and level in tenths of a volt, with negative levels in two's complement: ttl
    // is 0 with 14, ecl is 1 with -13 = 0xFFF3, and var 2.5 is 2 with 25.
    unsigned thresholds[] = {0, 14, 1, 0xFFF3, 2, 25, 2, 0xFFF3};
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(word_at(b(), 116 + 2 * i), thresholds[i]) << i;
    EXPECT_TRUE(all_zero(b(), 132, 164));
}

TEST_F(EveryFormatEntry, Clocks) {
    ASSERT_EQ(run->code, 0);
    // A clock record takes 28 bytes, and four slots fill 164 to 276 whether they are used or not.
    const size_t c1 = 164, c2 = 192;
    EXPECT_EQ(text_at(b(), c1, 9), "CLK");
    EXPECT_TRUE(all_zero(b(), c1 + 3, c1 + 9));
    EXPECT_EQ(b()[c1 + 9], 0x55);  // negative, trigger, required, state display only
    EXPECT_EQ(word_at(b(), c1 + 10), 95u);
    EXPECT_EQ(b()[c1 + 12], 0);
    EXPECT_EQ(b()[c1 + 13], 0);
    EXPECT_EQ(word_at(b(), c1 + 14), 1u);  // rising
    EXPECT_EQ(word_at(b(), c1 + 16), 1u);  // one qualifier
    EXPECT_EQ(word_at(b(), c1 + 18), 0u);  // in slot 0
    // 0xFFFF stands for no merge clock, because 0 is a valid index: C2 below stores 0 for C1. The
    // clock sequences count differently and store C1 as 1.
    EXPECT_EQ(word_at(b(), c1 + 26), 0xFFFFu);
    EXPECT_EQ(text_at(b(), c2, 9), "CLK2");
    EXPECT_EQ(b()[c2 + 9], 0x0F);  // not required
    EXPECT_EQ(word_at(b(), c2 + 10), 90u);
    EXPECT_EQ(word_at(b(), c2 + 14), 2u);  // falling
    EXPECT_EQ(word_at(b(), c2 + 16), 0u);
    EXPECT_EQ(word_at(b(), c2 + 26), 0u);  // merge clock C1
    EXPECT_TRUE(all_zero(b(), 220, 276));  // clock slots 2 and 3
}

TEST_F(EveryFormatEntry, Qualifiers) {
    ASSERT_EQ(run->code, 0);
    // A qualifier slot has a 4-byte head, with the channel count in its second word, and then 4
    // bytes per channel: the channel word, the delay and the level. Four slots of 388 bytes end at
    // 276 + 1552 = 1828.
    const size_t q0 = 276, q1 = 276 + 388;
    EXPECT_EQ(b()[q0], 3);
    EXPECT_EQ(b()[q0 + 1], 0);
    EXPECT_EQ(word_at(b(), q0 + 2), 2u);
    EXPECT_EQ(word_at(b(), q0 + 4), 45u);
    EXPECT_EQ(b()[q0 + 6], 1);  // delay
    EXPECT_EQ(b()[q0 + 7], 1);  // high
    EXPECT_EQ(word_at(b(), q0 + 8), 43u);
    EXPECT_EQ(b()[q0 + 10], 0);
    EXPECT_EQ(b()[q0 + 11], 2);  // low
    EXPECT_TRUE(all_zero(b(), q0 + 12, q1));
    EXPECT_TRUE(all_zero(b(), q1, 1828));  // the empty slot and the unused ones
}

TEST_F(EveryFormatEntry, Labels) {
    ASSERT_EQ(run->code, 0);
    // Label slots are 116 bytes each. Channel words start at 14 and delay bytes at 78, which
    // leaves room for 32 channels; ADDR uses 16 of them, so its channel words end at 14 + 32 = 46.
    const size_t addr = 1828, data = 1828 + 116;
    EXPECT_EQ(text_at(b(), addr, 9), "ADDR");
    EXPECT_EQ(b()[addr + 9], 0);
    EXPECT_EQ(word_at(b(), addr + 10), 0x081Fu);  // sampled on C1 only
    EXPECT_EQ(word_at(b(), addr + 12), 16u);
    for (unsigned i = 0; i < 16; ++i) EXPECT_EQ(word_at(b(), addr + 14 + 2 * i), 15 - i);
    EXPECT_TRUE(all_zero(b(), addr + 46, addr + 112));
    EXPECT_EQ(b()[addr + 112], 2);  // dec
    EXPECT_EQ(b()[addr + 115], 0);
    EXPECT_EQ(text_at(b(), data, 9), "DATA");
    EXPECT_EQ(word_at(b(), data + 10), 0x08FFu);
    EXPECT_EQ(word_at(b(), data + 12), 8u);
    for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(word_at(b(), data + 14 + 2 * i), 23 - i);
    // Delays keep the order of the channel list: seven zeros, then the 1 given for channel 16, the
    // last one, at 78 + 7 = 85.
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(b()[data + 78 + i], 0);
    EXPECT_EQ(b()[data + 85], 1);
    EXPECT_EQ(b()[data + 112], 3);
    EXPECT_EQ(b()[data + 115], 1);  // the parts label
    EXPECT_TRUE(all_zero(b(), 1828 + 2 * 116, 5668));  // unused slots and the reserved area
}

TEST_F(EveryFormatEntry, SymbolNamesTablesAndDirectory) {
    ASSERT_EQ(run->code, 0);
    EXPECT_EQ(text_at(b(), 5668, 8), "RESET");
    EXPECT_EQ(text_at(b(), 5674, 8), "HIGH");
    EXPECT_EQ(text_at(b(), 5679, 8), "NOP");
    EXPECT_EQ(b()[5683], 0);  // alignment
    // ADDR's table: RESET, HIGH with two values, the zero record.
    const size_t t0 = 5684;
    // Each row is value, mask, second value, second mask. RESET has one value, which is repeated
    // as the second pair. In HIGH the dots are don't-care digits, so 0x8... becomes value 0x8000
    // with mask 0xF000.
    uint32_t addr_records[][4] = {{0, 0xFFFF, 0, 0xFFFF}, {0x8000, 0xF000, 0xF000, 0xF000}};
    // Set when the symbol was given two values, which the repeated pair alone would not tell
    // apart.
    uint8_t second[] = {0, 1};
    uint32_t names[] = {5668, 5674};
    for (size_t r = 0; r < 2; ++r) {
        size_t at = t0 + 22 * r;
        for (size_t k = 0; k < 4; ++k) EXPECT_EQ(long_at(b(), at + 4 * k), addr_records[r][k]) << r << k;
        EXPECT_EQ(b()[at + 16], second[r]);
        EXPECT_EQ(b()[at + 17], 0);
        EXPECT_EQ(long_at(b(), at + 18), names[r]);
    }
    EXPECT_TRUE(all_zero(b(), t0 + 44, t0 + 66));
    // DATA's table: 300 cut to the label's 8 bits.
    const size_t t1 = 5750;
    // 300 is 0x12C, and its low 8 bits are 0x2C = 44; the mask shrinks to 0xFF with it.
    EXPECT_EQ(long_at(b(), t1), 44u);
    EXPECT_EQ(long_at(b(), t1 + 4), 0xFFu);
    EXPECT_EQ(long_at(b(), t1 + 8), 44u);
    EXPECT_EQ(long_at(b(), t1 + 12), 0xFFu);
    EXPECT_EQ(long_at(b(), t1 + 18), 5679u);
    EXPECT_TRUE(all_zero(b(), t1 + 22, 6454));  // zero records of DATA and of slots 2 to 31
    // Directory: table offset, symbol radix, view size.
    const size_t dir = 6454;
    EXPECT_EQ(long_at(b(), dir), 5684u);
    EXPECT_EQ(b()[dir + 4], 2);
    EXPECT_EQ(b()[dir + 5], 0);
    EXPECT_EQ(word_at(b(), dir + 6), 12u);
    EXPECT_EQ(long_at(b(), dir + 8), 5750u);
    EXPECT_EQ(b()[dir + 12], 3);
    EXPECT_EQ(word_at(b(), dir + 14), 0u);
    // A label slot without symbols still owns one zero record, so the tables of slots 2 to 31 lie
    // 22 bytes apart. DATA fills two records from 5750, which puts slot 2 at 5750 + 22 * 2 = 5794.
    for (size_t slot = 2; slot < 32; ++slot) {
        EXPECT_EQ(long_at(b(), dir + 8 * slot), 5750u + 22 * slot) << slot;
        EXPECT_EQ(b()[dir + 8 * slot + 4], 0) << slot;
    }
}

TEST_F(EveryFormatEntry, PartsTabsAndClockSequences) {
    ASSERT_EQ(run->code, 0);
    const size_t parts = 6710;
    EXPECT_EQ(b()[parts], 2);
    EXPECT_EQ(b()[parts + 1], 1);
    EXPECT_EQ(b()[parts + 2], 8);
    EXPECT_EQ(b()[parts + 3], 1);
    // The parts block refers back to the label directory.
    EXPECT_EQ(word_at(b(), parts + 4), 6454u);
    EXPECT_EQ(b()[parts + 6], 1);
    EXPECT_EQ(b()[parts + 7], 0);
    // The positions after the first tab, a closing zero and one alignment byte, since the clock
    // sequences must start at an even offset.
    EXPECT_EQ(b()[6718], 20);
    EXPECT_EQ(b()[6719], 30);
    EXPECT_EQ(b()[6720], 0);
    EXPECT_EQ(b()[6721], 0);
    // Six words per sequence: its number, its clocks counted from 1, and 0xFFFF in the places left
    // over. S1 = {C1, C2} gives 1, 1, 2 and three fillers; a record of zeros ends the list.
    unsigned sequences[] = {1, 1, 2, 0xFFFF, 0xFFFF, 0xFFFF, 2, 1, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                            0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < 18; ++i) EXPECT_EQ(word_at(b(), 6722 + 2 * i), sequences[i]) << i;
}

TEST_F(EveryFormatEntry, TableOffsetsPointBehindTheFormatSections) {
    ASSERT_EQ(run->code, 0);
    size_t size = b().size();
    // The header words for the lookup directory, the pattern records and the local records. They
    // are filled in even though the description defines no lookup table section.
    for (size_t at : {2, 10, 12}) {
        unsigned offset = word_at(b(), at);
        EXPECT_GE(offset, 6758u) << at;
        EXPECT_LT(offset, size) << at;
        EXPECT_EQ(offset % 2, 0u) << at;
    }
    EXPECT_EQ(word_at(b(), 4), 0u);  // no index tables
    EXPECT_EQ(word_at(b(), 6), 0u);  // no value table lines
    // The declared lookup table has no section: its directory entry is 0.
    unsigned directory = word_at(b(), 2);
    EXPECT_EQ(word_at(b(), directory), 0u);
    EXPECT_EQ(word_at(b(), directory + 2), 0xFFFFu);
    // One entry and the 0xFFFF end mark take 4 bytes, and nothing follows the directory in the
    // image.
    EXPECT_EQ(directory + 4, size);
    EXPECT_NE(run->out.find("warning 4: lookup table declared but not defined: ops\n"), std::string::npos);
    // The table space is what the limit of 32768 leaves behind the fixed 5668 bytes, 27100; the
    // division drops the fraction.
    long percent = (static_cast<long>(size) - 5668) * 100 / 27100;
    EXPECT_NE(run->out.find("Used " + std::to_string(percent) + "% of maximum table space.\n"),
              std::string::npos)
        << run->out;
}

TEST(ImageDefaults, NoHeadNoTabNoBlocksize) {
    TempDir dir;
    RunResult r = compile_text(dir, minimal_description);
    ASSERT_EQ(r.code, 0) << r.out;
    std::vector<uint8_t> b = image_of(read_file(dir.file("prog.dis")));
    ASSERT_GT(b.size(), 5668u);
    // These are the values for a description without TAB, HEAD and BLOCKSIZE: first tab 7, step 8,
    // head width 25 and block size 0.
    EXPECT_EQ(b[23], 7);
    EXPECT_EQ(b[24], 8);
    EXPECT_EQ(b[25], 25);
    EXPECT_EQ(text_at(b, 26, 64), "Custom Disassembler");
    EXPECT_TRUE(all_zero(b, 26 + 19, 90));
    EXPECT_EQ(b[110], 0);
    // No tab positions: one zero byte and the alignment byte.
    unsigned tabs = word_at(b, 100);
    EXPECT_EQ(b[tabs], 0);
    EXPECT_EQ(b[tabs + 1], 0);
    EXPECT_EQ(word_at(b, 14), tabs + 2);
}

// A description whose image has exactly the given size: the symbols of one
// label fill the space, each costing its 22-byte record and its name.
std::string description_of_size(size_t base, size_t size) {
    // With both arguments 0 there are no symbols, and the result is the description whose image
    // size serves as base. Otherwise size must exceed base by at least 24, because the remainder
    // is carried by the first symbol.
    size_t delta = size - base;
    size_t symbols = delta / 24;
    size_t rest = delta % 24;  // even: the image grows in whole words
    std::string text = "%%FORMAT\n"
                       "CLOCK: C1 = { name = \"CLK\", channel = 95, edge = rising }\n"
                       "LABEL: ADDR = { name = \"ADDR\", channels = {7, 6, 5, 4, 3, 2, 1, 0}";
    for (size_t i = 0; i < symbols; ++i) {
        // The first name takes up the remainder. For 50 bytes to fill there are two symbols and a
        // rest of 2: "nnn" costs 22 + 4 = 26 and "s" costs 22 + 2 = 24. Name lengths with their
        // zeros stay even, so no alignment byte upsets the sum.
        std::string name = i == 0 ? std::string(1 + rest, 'n') : "s";
        text += ",\n  symbol = {\"" + name + "\", 1}";
    }
    text += " }\nCLOCKSEQ: S1 = { C1 }\n%%START\n!NEXT!\n";
    return text;
}

TEST(ImageSize, LimitOnBothSidesOfTheBoundary) {
    TempDir dir;
    // The size without symbols is measured rather than written down, so the boundary stays exact
    // when other sections change length.
    RunResult base_run = compile_text(dir, description_of_size(0, 0));
    ASSERT_EQ(base_run.code, 0) << base_run.out;
    size_t base = image_of(read_file(dir.file("prog.dis"))).size();
    ASSERT_EQ(base % 2, 0u);

    // 32768 is the largest size accepted, and (32768 - 5668) * 100 / 27100 is exactly 100.
    RunResult fits = compile_text(dir, description_of_size(base, 32768));
    ASSERT_EQ(fits.code, 0) << after_banner(fits.out).substr(0, 400);
    EXPECT_EQ(image_of(read_file(dir.file("prog.dis"))).size(), 32768u);
    EXPECT_NE(fits.out.find("Used 100% of maximum table space.\n"), std::string::npos);

    // The run before left its output in the same directory; without this the check that no file
    // was written could not hold.
    std::filesystem::remove(dir.file("prog.dis"));
    RunResult too_large = compile_text(dir, description_of_size(base, 32770));
    EXPECT_EQ(too_large.code, 1);
    // Two bytes too many still print as 100, since 27102 * 100 / 27100 is cut to a whole number.
    EXPECT_NE(too_large.out.find("): error 4: resulting table too large: 100 %\n"), std::string::npos)
        << after_banner(too_large.out).substr(0, 400);
    EXPECT_FALSE(file_exists(dir.file("prog.dis")));
}

// The size check looks at the whole counter: an image past 64 KiB whose low
// 16 bits would fit is still too large.
TEST(ImageSize, ImageBeyondSixtyFourKilobytesIsTooLarge) {
    TempDir dir;
    RunResult base_run = compile_text(dir, description_of_size(0, 0));
    ASSERT_EQ(base_run.code, 0) << base_run.out;
    size_t base = image_of(read_file(dir.file("prog.dis"))).size();
    // Clears the file of the base run, so that the last check tells whether the failing run wrote
    // one.
    std::filesystem::remove(dir.file("prog.dis"));

    // 1638 symbols, each a 22-byte record and a name of 18 characters and its zero.
    std::string text = "%%FORMAT\n"
                       "CLOCK: C1 = { name = \"CLK\", channel = 95, edge = rising }\n"
                       "LABEL: ADDR = { name = \"ADDR\", channels = {7, 6, 5, 4, 3, 2, 1, 0}";
    for (int i = 0; i < 1638; ++i) text += ",\n  symbol = {\"" + std::string(18, 'n') + "\", 1}";
    text += " }\nCLOCKSEQ: S1 = { C1 }\n%%START\n!NEXT!\n";
    size_t size = base + 1638 * (22 + 19);
    ASSERT_GT(size, 65536u);
    // Makes sure the case tests what it is meant to: if the low 16 bits of the last offset were
    // over the limit as well, a check on the cut counter would also reject the image. The symbols
    // add 67158 bytes, which leaves only a small remainder above 65536.
    ASSERT_LE((size - 1) & 0xFFFF, 32768u);
    long percent = (static_cast<long>(size) - 5668) * 100 / 27100;

    RunResult r = compile_text(dir, text);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("): error 4: resulting table too large: " + std::to_string(percent) + " %\n"),
              std::string::npos)
        << after_banner(r.out).substr(0, 400);
    // The usage line belongs to successful runs; the percentage appears in the error alone.
    EXPECT_EQ(r.out.find("Used "), std::string::npos);
    EXPECT_FALSE(file_exists(dir.file("prog.dis")));
}

// Condition-only lines at the end of the input are dropped without a message;
// the directory still points at each table's own lines.
TEST(ImageLookupTables, DroppedConditionOnlyLinesLeaveTheDirectoryAlone) {
    TempDir dir;
    RunResult r = compile_text(dir, "%%EQU\nLT: A, B\n" + minimal_format +
                                        "%%START\n!NEXT!\n"
                                        "%%A\n(ADDR = 1) !PREV!\n(ADDR = 2) !NEXT!\n"
                                        "%%B\n(ADDR = 3) !A!\n(ADDR = 4)\n(ADDR = 5)\n");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(after_banner(r.out).find("warning"), std::string::npos) << r.out;
    std::vector<uint8_t> b = image_of(read_file(dir.file("prog.dis")));
    unsigned directory = word_at(b, 2);
    // Two entries, A and B, stand before the end mark, which is therefore the third word.
    ASSERT_EQ(word_at(b, directory + 4), 0xFFFFu);
    unsigned a = word_at(b, directory), b_body = word_at(b, directory + 2);
    // A lookup line takes 8 bytes and a zero line of 8 ends each table, so B starts at a + 24.
    EXPECT_EQ(b_body, a + 2 * 8 + 8);  // A's two lines and end, then B
    // The second word of a line that was kept is not zero, which tells it from the closing zero
    // line.
    for (unsigned line : {a, a + 8, b_body}) EXPECT_NE(word_at(b, line + 2), 0u) << line;
    EXPECT_TRUE(all_zero(b, a + 16, a + 24));
    EXPECT_TRUE(all_zero(b, b_body + 8, b_body + 16));
    // B holds its one line and the end line; the conditions for 4 and 5 took no space, so the
    // directory follows at once.
    EXPECT_EQ(b_body + 16, directory);
}

// Offsets from 0x8000 on are sign-extended where the image stores them in 32 bits.
TEST(FormatSections, SymbolOffsetsAreSignExtended) {
    ImageBench bench;
    Context& ctx = bench.ctx();
    FormatState& f = ctx.format;
    f.format_record.labels[0].channel_count = 4;
    // The label has 4 channels, so 0x1F5 with mask 0xFF must come out as 0x5 with mask 0xF.
    f.symbols[0] = {0, 0x1F5, 0xFF, 0x1F5, 0xFF, 0, "ABCDEFG"};
    f.symbols[1] = {0, 0x3, 0xF, 0x6, 0xE, 1, "X"};
    f.symbol_count = 2;
    f.label_symbol_settings[0] = {4, 128};
    // The first name takes 8 bytes with its zero, so it starts below 0x8000 and the second exactly
    // at it: one offset on each side of the sign bit.
    ctx.output.image_offset = 0x7FF8;
    // The three calls lay the sections out one behind the other. The tables store the offsets of
    // the names and the directory those of the tables, so the order matters.
    write_symbol_names(ctx);
    write_symbol_tables(ctx);  // the table of slot 0 at 0x8002
    write_label_directory(ctx);
    std::vector<uint8_t> b = bench.bytes();
    EXPECT_EQ(ctx.output.symbol_name_offsets[1], 0x8000u);
    // The bench's bytes begin at image offset 0x7FF8, so that start is taken off to get an index.
    // The two names take 8 + 2 = 10 bytes.
    const size_t table = 0x8002 - 0x7FF8;
    ASSERT_GT(b.size(), table + 3 * 22);
    uint32_t records[][4] = {{0x5, 0xF, 0x5, 0xF}, {0x3, 0xF, 0x6, 0xE}};
    uint32_t names[] = {0x7FF8, 0xFFFF8000u};
    for (size_t r = 0; r < 2; ++r) {
        size_t at = table + 22 * r;
        for (size_t k = 0; k < 4; ++k) EXPECT_EQ(long_at(b, at + 4 * k), records[r][k]) << r << k;
        EXPECT_EQ(b[at + 16], r);
        EXPECT_EQ(long_at(b, at + 18), names[r]) << r;
    }
    // 32 tables of which slot 0 holds two records, then the directory.
    const size_t directory = table + 22 * (32 + 2);
    // The offset kept in the context is the plain sum; only the 32-bit fields in the image are
    // sign-extended.
    EXPECT_EQ(ctx.output.label_directory_offset, 0x7FF8 + directory);
    ASSERT_EQ(b.size(), directory + 32 * 8);
    EXPECT_EQ(long_at(b, directory), 0xFFFF8002u);
    EXPECT_EQ(b[directory + 4], 4);
    EXPECT_EQ(b[directory + 5], 0);
    EXPECT_EQ(word_at(b, directory + 6), 128u);
    // The table of slot 0 has two symbols and its zero record, so slot 1 starts 66 bytes later.
    EXPECT_EQ(long_at(b, directory + 8), 0xFFFF8002u + 22 * 3);
}

}  // namespace
