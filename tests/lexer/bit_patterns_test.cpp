/*
 * Checks how a number or a bit pattern in the input becomes a mask of fixed bits and a value. A
 * table drives read_bit_pattern with a text and a width, and compares both results, the reports
 * and the unread rest of the line. Two smaller tests call shift_in_bit and shift_in_digit
 * directly, with the mask and value passed from step to step.
 */
#include "lexer/bit_patterns.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "lexer/lexer_fixture.h"

using namespace dscc;

namespace {

// Put into mask and value before each read; a case that expects it back shows that the reader
// stored nothing, which a 0 could not.
constexpr uint32_t untouched = 0xDEADBEEF;

// rest begins where the reader stopped, so it shows how much was consumed, also after an error.
struct PatternCase {
    const char* input;
    int width;
    uint32_t mask;
    uint32_t value;
    std::string reports;
    const char* rest;
};

// These strings are built at start-up and copied into pattern_cases, so they must stay defined
// above it: within one source file such objects are initialised in order of definition.
const std::string too_many = error_line(1, 87, "too many digits in bit pattern");
const std::string no_prefix = syntax_line(1, 75, "'0x','0o' or '0b' expected");

// A '.' clears its mask bits: 0x1. at width 8 gives mask 0xF0 and value 0x10. <d>n repeats a
// digit, so 0b1<0>3_1 is 10001 = 0x11. Leading zeros do not count against the width: 0b0010 fits 3
// bits, 0b1010 is reported but keeps its value 0xA. Bits above a short pattern are fixed at 0.
const PatternCase pattern_cases[] = {
    // Plain decimal numbers: the low width bits are fixed, the value is not checked.
    {"5 x\n", 8, 0xFF, 5, "", " x\n"},
    {"-1}\n", 8, 0xFF, 0xFFFFFFFF, "", "}\n"},
    {"300,\n", 8, 0xFF, 300, "", ",\n"},
    {"7\n", 32, 0xFFFFFFFF, 7, "", "\n"},
    {"7\n", 40, 0xFFFFFFFF, 7, "", "\n"},
    {"7\n", 31, 0x7FFFFFFF, 7, "", "\n"},
    {" \\\n  9}\n", 4, 0xF, 9, "", "}\n"},

    {"0b1010}\n", 4, 0xF, 0xA, "", "}\n"},
    {"0b1010}\n", 3, 0x7, 0xA, too_many, "}\n"},
    {"0b0010}\n", 3, 0x7, 0x2, "", "}\n"},
    {"0x1}\n", 8, 0xFF, 0x1, "", "}\n"},
    {"0x1.}\n", 8, 0xF0, 0x10, "", "}\n"},
    {"0x.F,\n", 8, 0x0F, 0x0F, "", ",\n"},
    {"0o1.\t\n", 9, 0x1F8, 0x8, "", "\t\n"},
    {"0x<F>2}\n", 8, 0xFF, 0xFF, "", "}\n"},
    {"0x<F>3}\n", 8, 0xFF, 0xFFF, too_many, "}\n"},
    {"0b<.>4}\n", 4, 0, 0, "", "}\n"},
    {"0b1<0>3_1 \n", 8, 0xFF, 0x11, "", " \n"},
    {"0b1_0}\n", 8, 0xFF, 0x2, "", "}\n"},
    {"0b10}\n", 8, 0xFF, 0x2, "", "}\n"},
    {"0O17}\n", 8, 0xFF, 0x0F, "", "}\n"},
    {"0b1}\n", 32, 0xFFFFFFFF, 0x1, "", "}\n"},
    // Digits above 32 bits drop out at the top.
    {"0x123456789}\n", 32, 0xFFFFFFFF, 0x23456789, "", "}\n"},
    {"0b12}\n", 8, 0xFF, 0x2, error_line(1, 83, "illegal binary digit: 2"), "}\n"},
    {"0o8}\n", 8, 0xFF, 0, error_line(1, 84, "illegal octal digit: 8"), "}\n"},
    {"0x<G>2}\n", 8, 0xFF, 0,
     error_line(1, 85, "illegal hexadecimal digit: G") + error_line(1, 85, "illegal hexadecimal digit: G"), "}\n"},

    {"0x}\n", 8, 0xFF, 0, syntax_line(1, 80, "missing bitpattern"), "}\n"},
    {"0b_ \n", 4, 0xF, 0, syntax_line(1, 80, "missing bitpattern"), " \n"},
    {"0x<1>0}\n", 8, 0xFF, 0, syntax_line(1, 80, "missing bitpattern"), "}\n"},
    // The line's end ends the digits as well.
    {"0x1F\n", 8, 0xFF, 0x1F, "", "\n"},
    {"0x1F", 8, 0xFF, 0x1F, "", ""},
    {"0x", 8, 0xFF, 0, syntax_line(1, 80, "missing bitpattern"), ""},

    // Without a radix letter nothing is stored.
    {"0}\n", 8, untouched, untouched, no_prefix, "\n"},
    {"07 x}y\n", 8, untouched, untouched, no_prefix, "y\n"},
    {"07 x;y\n", 8, untouched, untouched, no_prefix, "y\n"},
    {"07 x\n", 8, untouched, untouched, no_prefix, " x\n"},
    {"0", 8, untouched, untouched, no_prefix, ""},

    // A missing '>' leaves the pattern as far as read, its mask not limited.
    {"0x<F2}\n", 8, 0xFFFFFFFF, 0, syntax_line(1, 79, "missing '>'"), "}\n"},
    {"0x3<F2 x\n", 8, 0xFFFFFFFF, 0x3, syntax_line(1, 79, "missing '>'"), "2 x\n"},
    {"0x<", 8, 0xFFFFFFFF, 0, syntax_line(1, 79, "missing '>'"), ""},
};

TEST(BitPattern, Cases) {
    for (const PatternCase& c : pattern_cases) {
        // Some inputs occur with several widths, so the trace needs both to identify a case.
        SCOPED_TRACE(std::string("pattern '") + c.input + "' of width " + std::to_string(c.width));
        LexerBench bench;
        bench.load(c.input);
        uint32_t mask = untouched, value = untouched;
        read_bit_pattern(bench.ctx(), c.width, mask, value);
        // Both pairs are compared as text, so a failure shows mask and value together in
        // hexadecimal.
        char shown[64];
        std::snprintf(shown, sizeof shown, "mask %08X value %08X", mask, value);
        char expected[64];
        std::snprintf(expected, sizeof expected, "mask %08X value %08X", c.mask, c.value);
        EXPECT_STREQ(shown, expected);
        EXPECT_EQ(bench.reports(), c.reports);
        EXPECT_EQ(bench.rest(), c.rest);
    }
}

// Each step moves mask and value left by one. Bits 0 and 1 enter the value with a 1 in the mask; 2
// stands for an open bit and enters a 0 in both, turning 0x7 and 0x6 into 0xE and 0xC.
TEST(BitPattern, ShiftInBitDropsTheTopBit) {
    uint32_t mask = 0x80000001, value = 0x80000001;
    shift_in_bit(mask, value, 1);
    EXPECT_EQ(mask, 0x3u);
    EXPECT_EQ(value, 0x3u);
    shift_in_bit(mask, value, 0);
    EXPECT_EQ(mask, 0x7u);
    EXPECT_EQ(value, 0x6u);
    shift_in_bit(mask, value, 2);
    EXPECT_EQ(mask, 0xEu);
    EXPECT_EQ(value, 0xCu);
}

// The starting 1 shows how far a digit shifts: 1 place for radix 2, 3 for 8 and 4 for 16. Octal 5
// turns it into 1 101 = 0xD with mask 1 111 = 0xF.
TEST(BitPattern, ShiftInDigitAppendsTheRadixBits) {
    const struct {
        int radix;
        char ch;
        uint32_t mask, value;
    } cases[] = {
        {2, '1', 0x3, 0x3},  {2, '.', 0x2, 0x2},    {8, '5', 0xF, 0xD},
        {8, '.', 0x8, 0x8},  {16, 'c', 0x1F, 0x1C}, {16, '.', 0x10, 0x10},
    };
    for (const auto& c : cases) {
        LexerBench bench;
        uint32_t mask = 1, value = 1;
        shift_in_digit(bench.ctx(), mask, value, c.radix, c.ch);
        EXPECT_EQ(mask, c.mask) << c.ch << " radix " << c.radix;
        EXPECT_EQ(value, c.value) << c.ch << " radix " << c.radix;
        EXPECT_EQ(bench.reports(), "");
    }
}

}  // namespace
