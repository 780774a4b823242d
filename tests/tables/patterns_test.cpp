/*
 * Checks how bit patterns in table conditions are compiled into per-operand column rows, local
 * variable records and shared pattern conditions. A group starts by reopening the rows;
 * compile_bit_pattern then shifts digits into the row of one operand and files a local variable
 * for a closed bracket pair; build_pattern_condition finally turns the filled rows and the clock
 * sequence flags into records and stores their number in the table entry. All of this lives in the
 * bench's context, so order matters and counts carry over between groups. The later tests compare
 * the compiler with a simple column model and a plain search, using fixed random seeds.
 */
#include "tables/patterns.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "lexer/lexer_fixture.h"
#include "lexer/line_reader.h"

using namespace dscc;

namespace {

constexpr int ADDR = 0;    // label of channels 7..0
constexpr int DATA = 1;    // label of channels 15..0
// Operands 16 and up are global variables, numbered 16 plus their slot, while lower numbers are
// labels. Slot 0 is "L", so its operand is 16.
constexpr int LONG_VAR = 16;
constexpr int INT_VAR = 17;
constexpr int UCHAR_VAR = 18;
// Stands for slot 5, past the three variables the bench defines.
constexpr int NO_VAR = 21;  // no such variable: width 0
constexpr int16_t LOOKUP = 0xC1;
constexpr int16_t INDEX = 0x80;
constexpr int16_t VALUE = 0x40;

// The upper half holds the channel's group of eight and the lower half counts down within it:
// channel 0 gives 0x07, channel 7 gives 0x00 and channel 8 gives 0x17.
uint8_t channel_code(int channel) { return static_cast<uint8_t>((channel / 8) * 16 + (7 - channel % 8)); }

// A context with the labels, variables and table of the pattern tests, set
// up as the FORMAT, DEF and EQU sections would leave them.
class PatternBench : public LexerBench {
public:
    PatternBench() {
        add_label(ADDR, 7, 0);
        add_label(DATA, 15, 0);
        Context& c = ctx();
        // The position in this array fixes the operand number, so these three must stay in line
        // with LONG_VAR, INT_VAR and UCHAR_VAR.
        c.decl.global_variables[0] = {"L", 0x60};
        c.decl.global_variables[1] = {"I", 0x21};
        c.decl.global_variables[2] = {"UC", 0xC2};
        c.decl.global_variable_count = 3;
        c.tables.current_table_code = LOOKUP;
        // Makes the flags below index 3 count; a flag set at 3 has to be ignored.
        c.format.clock_sequence_count = 3;
        // The entry being filled is slot 4, so a pattern number written to a fixed first slot
        // would be noticed.
        c.tables.lookup_entry_count = 4;
    }

    // A required label in slot with the channels high down to low; its
    // first channel is entered in byte 31 of its channel row.
    void add_label(int slot, int high, int low) {
        FormatRecord& record = ctx().format.format_record;
        LabelEntry& label = record.labels[slot];
        label.channel_count = 0;
        for (int ch = high; ch >= low; --ch) {
            // Uses the channel count before the next line raises it. The highest channel thus
            // lands in column 31, the least significant one: for DATA, channel 15 is in column 31
            // and channel 0 in column 16.
            ctx().format.channel_map[slot][31 - label.channel_count] = channel_code(ch);
            label.channels[label.channel_count++] = static_cast<uint16_t>(ch);
        }
        // The count is raised and not lowered, so labels may be added in any slot order.
        if (record.label_count <= slot) record.label_count = static_cast<uint8_t>(slot + 1);
    }

    // What the condition group does before its first condition.
    void begin_group() {
        reset_bit_positions(ctx());
        // The limit of nine local variables applies to a group, so the count starts again here,
        // while records, words and expression numbers go on.
        ctx().tables.group_local_count = 0;
        for (bool& flag : ctx().tables.sequence_flags) flag = false;
    }

    // Feeds a line starting with the pattern's "0" and compiles it from the radix letter.
    void compile(const std::string& line, int op) {
        set_input_text(ctx(), line);
        ctx().lex.line_number = 0;  // every pattern is on line 1
        // A failed ASSERT leaves this helper alone and not the calling test, which is also why the
        // function returns void.
        ASSERT_EQ(read_line(ctx()), 0);
        ctx().lex.cursor = 1;
        // Setting bit 0x20 turns an upper-case letter into its lower-case form, so "0B" and "0b"
        // choose the same radix. Anything but b or o is read as hexadecimal.
        char letter = line.size() > 1 ? static_cast<char>(line[1] | 0x20) : 'x';
        int radix = letter == 'b' ? 2 : letter == 'o' ? 8 : 16;
        compile_bit_pattern(ctx(), op, radix);
    }

    // The records of pattern condition number n, as "op mask/value" each.
    std::string condition(int n) {
        // Words hold record indices, and a 0 ends a condition. With words 1 2 0 3 0 from index 1
        // on, condition 2 consists of record 3 alone.
        const TableState& t = ctx().tables;
        std::string text;
        int run = 1;
        for (int j = 1; j < t.pattern_word_count; ++j) {
            if (t.pattern_words[j] == 0) {
                // Reached at the end of a run: leaves the loop behind the wanted one, otherwise
                // goes on to the next number.
                if (run++ == n) break;
                continue;
            }
            if (run != n) continue;
            const PatternRecord& r = t.pattern_records[t.pattern_words[j]];
            char item[48];
            // The operand is printed in hexadecimal, so operand 48 reads as 30.
            std::snprintf(item, sizeof item, "%s%02X %X/%X", text.empty() ? "" : " ", r.operand, r.mask,
                          r.value);
            text += item;
        }
        return text;
    }

    // Refers to the lookup array whatever table code is set; the tests of index and value tables
    // read their own arrays.
    LookupEntry& entry() { return ctx().tables.lookup_entries[ctx().tables.lookup_entry_count]; }
    // The copy stops at the first zero byte. Channel code 0 could not be kept in such a string,
    // which is why it appears as 0xFF in the expected values.
    std::string usage(int slot) { return ctx().tables.usage_strings[slot]; }
};

// Joins fixture and bench, so test bodies can call compile, entry and usage directly, with a fresh
// context for each test.
struct Patterns : ::testing::Test, PatternBench {};

// Takes ints, so codes above 0x7F need no cast at the call; they become the same char values that
// the usage strings hold.
std::string bytes(std::initializer_list<int> list) {
    std::string text;
    for (int b : list) text += static_cast<char>(b);
    return text;
}

// Given when open columns are left at the end of the pattern; such an operand contributes no
// record.
const std::string missing_positions = syntax_line(1, 82, "not enough positions in bitpattern");
const std::string too_many_digits = error_line(1, 87, "too many digits in bit pattern");
const std::string illegal_end = syntax_line(1, 81, "illegal end of bitpattern");
const std::string missing_pattern = syntax_line(1, 80, "missing bitpattern");
// Repeated for each offending digit, so "0x12.." expects it twice.
const std::string index_digit = error_line(1, 272, "illegal digit in index table pattern expression");

struct PatternCase {
    const char* line;
    // The operand number whose width the pattern has to match.
    int op;
    int16_t table_code;
    std::string reports;
    const char* rest;
    // An empty text means that no condition is built and the entry's pattern stays 0.
    const char* records;  // of the group's pattern condition; null outside lookup tables
};

// A record reads as operand, mask and value; a mask bit is set where the digit is not a dot, so
// 1010.... gives F0/A0. Surplus digits push the oldest bits out: 101001011 keeps its last eight,
// 01001011, which is 4B. In "0o.77" nine bits meet eight columns, so one dot bit is lost and 3F/3F
// remains. A newline taken as a digit enters as a 0 bit, which turns AA into 54.
const PatternCase pattern_cases[] = {
    {"0b1010....)\n", ADDR, LOOKUP, "", ")\n", "00 F0/A0"},
    {"0xA.)\n", ADDR, LOOKUP, "", ")\n", "00 F0/A0"},
    {"0x..)\n", ADDR, LOOKUP, "", ")\n", "00 0/0"},
    {"0x12_34)\n", DATA, LOOKUP, "", ")\n", "01 FFFF/1234"},
    {"0b<1>8<0>8)\n", DATA, LOOKUP, "", ")\n", "01 FFFF/FF00"},
    {"0B1_0_1_0_1_0_1_0,x)\n", ADDR, LOOKUP, "", ",x)\n", "00 FF/AA"},
    {"0o.77)\n", UCHAR_VAR, LOOKUP, too_many_digits, ")\n", "12 3F/3F"},
    {"0X5.)\n", STATIC_CHAR_OPERAND, LOOKUP, "", ")\n", "30 F0/50"},

    // The pattern must give exactly the operand's width.
    {"0b1010)\n", ADDR, LOOKUP, missing_positions, ")\n", ""},
    {"0b101001011)\n", ADDR, LOOKUP, too_many_digits, ")\n", "00 FF/4B"},
    {"0x<F>3)\n", ADDR, LOOKUP, too_many_digits, ")\n", "00 FF/FF"},
    {"0x1F)\n", INT_VAR, LOOKUP, missing_positions, ")\n", ""},
    // Past 32 bits only error 86 is reported, and once.
    {"0b<1>40)\n", LONG_VAR, LOOKUP,
     error_line(1, 86, "maximum number of channels (32) exceeded"), ")\n", "10 FFFFFFFF/FFFFFFFF"},
    {"0b1)\n", NO_VAR, LOOKUP, too_many_digits, ")\n", ""},
    {"0x1G)\n", ADDR, LOOKUP, error_line(1, 85, "illegal hexadecimal digit: G"), ")\n", "00 FF/10"},

    // Blanks only before the end.
    {"0b10101010 )\n", ADDR, LOOKUP, "", ")\n", "00 FF/AA"},
    {"0b10101010 /* c */\t,x)\n", ADDR, LOOKUP, "", ",x)\n", "00 FF/AA"},
    {"0b1010 ....)\n", ADDR, LOOKUP, syntax_line(1, 93, "illegal space in bitpattern") + missing_positions,
     ")\n", ""},
    {"0b1010 \n", ADDR, LOOKUP,
     syntax_line(1, 93, "illegal space in bitpattern") + illegal_end + missing_positions, "", ""},

    // Ends other than "," and ")".
    {"0x)\n", ADDR, LOOKUP, missing_pattern + missing_positions, ")\n", ""},
    {"0x_,\n", ADDR, LOOKUP, missing_pattern + missing_positions, ",\n", ""},
    {"0x<1>0)\n", ADDR, LOOKUP, missing_pattern + missing_positions, ")\n", ""},
    {"0b1010101!x\n", ADDR, LOOKUP, illegal_end + missing_positions, "!x\n", ""},
    {"0b10101010", ADDR, LOOKUP, illegal_end, "", "00 FF/AA"},
    // The newline is a digit of its own.
    {"0b10101010\n", ADDR, LOOKUP,
     error_line(1, 83, "illegal binary digit: \n") + too_many_digits + illegal_end, "", "00 FF/54"},
    // A broken repetition ends the pattern without the end checks.
    {"0x<F2)\n", ADDR, LOOKUP, syntax_line(1, 79, "missing '>'"), ")\n", ""},
    {"0x1<F2 x,y\n", ADDR, LOOKUP, syntax_line(1, 79, "missing '>'"), ",y\n", ""},
    {"0x1<", ADDR, LOOKUP, syntax_line(1, 79, "missing '>'"), "", ""},

    // Brackets.
    {"0b1[01]0]1010)\n", ADDR, LOOKUP, syntax_line(1, 78, "missing '[' "), ")\n", "00 FF/AA"},
    {"0b1[01)\n", ADDR, LOOKUP, syntax_line(1, 234, "missing ']' for local variable") + missing_positions,
     ")\n", ""},

    // Outside lookup tables every digit but "." is reported, and still used.
    {"0x12..)\n", DATA, INDEX, index_digit + index_digit, ")\n", nullptr},
    {"0x....)\n", DATA, INDEX, "", ")\n", nullptr},
    {"0xG...)\n", DATA, VALUE, index_digit + error_line(1, 85, "illegal hexadecimal digit: G"), ")\n", nullptr},
};

TEST(PatternCompile, Cases) {
    for (const PatternCase& c : pattern_cases) {
        SCOPED_TRACE(std::string("pattern '") + c.line + "' on operand " + std::to_string(c.op));
        PatternBench bench;
        Context& ctx = bench.ctx();
        // Set before the group starts, because the table kind decides whether digits other than
        // dots are accepted.
        ctx.tables.current_table_code = c.table_code;
        bench.begin_group();
        bench.compile(c.line, c.op);
        EXPECT_EQ(bench.reports(), c.reports);
        EXPECT_EQ(bench.rest(), c.rest);
        // Index and value tables have no pattern condition, so nothing is built for them.
        if (!c.records) continue;
        build_pattern_condition(ctx, true);
        std::string records = c.records;
        EXPECT_EQ(bench.condition(1), records);
        // The context is fresh, so the first condition stored has number 1.
        EXPECT_EQ(bench.entry().pattern, records.empty() ? 0 : 1);
    }
}

TEST(PatternCompile, RepeatCountAndDigitCount) {
    // A huge repetition neither hangs nor changes what a short one gives.
    PatternBench bench;
    bench.begin_group();
    bench.compile("0x<A>2000000000)\n", LONG_VAR);
    EXPECT_EQ(bench.reports(), error_line(1, 86, "maximum number of channels (32) exceeded"));
    EXPECT_EQ(bench.rest(), ")\n");
    build_pattern_condition(bench.ctx(), true);
    // Eight repeated digits already fill the 32 columns, and further copies of A leave the row as
    // it is.
    EXPECT_EQ(bench.condition(1), "10 FFFFFFFF/AAAAAAAA");

    // A negative count shifts nothing, but counts as digits given.
    PatternBench negative;
    negative.begin_group();
    negative.compile("0x<A>-2)\n", ADDR);
    // No message about a missing pattern here, unlike "<1>0", which gives that one as well.
    EXPECT_EQ(negative.reports(), missing_positions);
}

TEST(PatternCompile, TenthOpeningBracketOfAGroup) {
    PatternBench bench;
    Context& ctx = bench.ctx();
    bench.begin_group();
    // Eight brackets use up eight of the nine local variables, so the next pattern has room for
    // one more.
    bench.compile("0b[1][0][1][0][1][0][1][0])\n", ADDR);
    EXPECT_EQ(bench.reports(), "");
    bench.compile("0x[1][2][3]4)\n", DATA);
    const std::string limit = error_line(1, 77, "maximum number of local variables (9) exceeded");
    // Expected twice: [1] is the ninth variable and draws no message, while [2] and [3] are the
    // tenth and eleventh.
    EXPECT_EQ(bench.reports(), limit + limit);
    EXPECT_EQ(ctx.tables.group_local_count, 11);
    EXPECT_EQ(ctx.tables.local_definition_count, 11);
    // All of them are still defined, in one expression.
    EXPECT_EQ(ctx.tables.local_record_count, 12);
    EXPECT_EQ(ctx.tables.local_word_count, 12);
    EXPECT_EQ(bench.entry().local_expression, 1);
    EXPECT_EQ(ctx.tables.local_records[11].operand, DATA);
    // [3] is the third of four hexadecimal digits and so covers bits 7 to 4.
    EXPECT_EQ(ctx.tables.local_records[11].mask, 0x00F0u);
}

TEST_F(Patterns, OperandWidths) {
    const struct {
        int op;
        // Slots 2 and 15 hold no label, 19 and 47 lie past the defined variables, and 49 and -1
        // are no operands; these give width 0 instead of an error.
        int width;
    } cases[] = {{ADDR, 8}, {DATA, 16}, {2, 0},          {15, 0},          {LONG_VAR, 32}, {INT_VAR, 16},
                 {UCHAR_VAR, 8}, {19, 0}, {47, 0}, {STATIC_CHAR_OPERAND, 8}, {49, 0}, {-1, 0}};
    for (const auto& c : cases) EXPECT_EQ(operand_width(ctx(), c.op), c.width) << "operand " << c.op;

    // Two more variables make operands 19 and 20 valid at once, as the width is worked out from
    // the current declarations.
    ctx().decl.global_variables[3] = {"UI", 0xA3};
    ctx().decl.global_variables[4] = {"CH", 0x44};
    ctx().decl.global_variable_count = 5;
    EXPECT_EQ(operand_width(ctx(), 19), 16);
    EXPECT_EQ(operand_width(ctx(), 20), 8);

    // Only the parts label is divided, and only while there is more than one part.
    ctx().format.format_record.labels[DATA].marker = 1;
    EXPECT_EQ(operand_width(ctx(), DATA), 16);
    ctx().format.part_count = 2;
    EXPECT_EQ(operand_width(ctx(), DATA), 8);
    EXPECT_EQ(operand_width(ctx(), ADDR), 8);
    // DATA has 16 channels, so four parts leave 16 / 4 = 4 positions; ADDR without the marker
    // keeps its 8.
    ctx().format.part_count = 4;
    EXPECT_EQ(operand_width(ctx(), DATA), 4);
}

// Writes one character per column, the least significant last: 0 and 1 are given bits, 2 is a
// don't-care, 3 is still open, and '-' marks a column the operand does not have.
std::string row_states(Context& ctx, int op) {
    std::string text;
    for (int column = 0; column < 32; ++column) {
        uint8_t s = column_state(ctx, op, column);
        text += s == 255 ? '-' : static_cast<char>('0' + s);
    }
    return text;
}

TEST_F(Patterns, ResetOpensTheColumnsOfEachOperand) {
    // DATA carries the parts setting; ADDR's row has no channel in column 27.
    ctx().format.format_record.labels[DATA].marker = 1;
    ctx().format.part_count = 2;
    ctx().format.channel_map[ADDR][27] = 0xFF;
    for (int op = 0; op < OPERAND_COUNT; ++op)
        for (int i = 0; i < 3; ++i) shift_in_operand_bit(ctx(), op, 1);
    // The gap moves along with the columns: 333-3333 becomes 33-33331, then 3-333311, then
    // -3333111.
    EXPECT_EQ(row_states(ctx(), ADDR), "-------------------------3333111");
    reset_bit_positions(ctx());
    EXPECT_EQ(row_states(ctx(), ADDR), "------------------------333-3333");
    // With two parts DATA is 8 wide and uses the low columns, 24 to 31.
    EXPECT_EQ(row_states(ctx(), DATA), "------------------------33333333");
    EXPECT_EQ(row_states(ctx(), 2), "--------------------------------");
    EXPECT_EQ(row_states(ctx(), LONG_VAR), "33333333333333333333333333333333");
    EXPECT_EQ(row_states(ctx(), INT_VAR), "----------------3333333333333333");
    EXPECT_EQ(row_states(ctx(), UCHAR_VAR), "------------------------33333333");
    EXPECT_EQ(row_states(ctx(), 19), "--------------------------------");
    EXPECT_EQ(row_states(ctx(), STATIC_CHAR_OPERAND), "------------------------33333333");

    // The rows follow the labels again once a new run of table lines begins.
    ctx().format.channel_map[ADDR][27] = channel_code(4);
    ctx().format.part_count = 1;
    // The changed channel map does not show yet, since the row opened by the reset stays in use.
    // Without the call below, later groups would go on with the old label layout.
    EXPECT_EQ(row_states(ctx(), ADDR), "------------------------333-3333");
    forget_fresh_bit_positions(ctx());
    EXPECT_EQ(row_states(ctx(), ADDR), "------------------------33333333");
    EXPECT_EQ(row_states(ctx(), DATA), "----------------3333333333333333");
}

TEST_F(Patterns, ShiftMovesTheOperandColumnsLeft) {
    begin_group();
    shift_in_operand_bit(ctx(), ADDR, 1);
    shift_in_operand_bit(ctx(), ADDR, 0);
    shift_in_operand_bit(ctx(), ADDR, 2);
    // The newest bit stands on the right, so 1, 0 and a don't-care read as 102 with five columns
    // still open.
    EXPECT_EQ(row_states(ctx(), ADDR), "------------------------33333102");
    EXPECT_EQ(ctx().tables.pattern_bits, 3);
    // One octal digit is three bits, so this dot adds three don't-care columns.
    add_pattern_digit(ctx(), ADDR, '.', 8);
    add_pattern_digit(ctx(), ADDR, '5', 2);  // an illegal binary digit gives one 0 bit
    EXPECT_EQ(row_states(ctx(), ADDR), "------------------------31022220");
    EXPECT_EQ(reports(), error_line(0, 83, "illegal binary digit: 5"));
    EXPECT_EQ(ctx().tables.pattern_bits, 7);
    EXPECT_EQ(ctx().tables.bit_errors, 0);
    // The digit c adds 1100 and pushes out 3, 1, 0 and 2. The last three were already given, which
    // makes three errors but a single message.
    add_pattern_digit(ctx(), ADDR, 'c', 16);
    // Only the first bit too many is reported.
    EXPECT_EQ(row_states(ctx(), ADDR), "------------------------22201100");
    EXPECT_EQ(ctx().tables.bit_errors, 3);
    EXPECT_EQ(reports(), error_line(0, 83, "illegal binary digit: 5") +
                             error_line(0, 87, "too many digits in bit pattern"));
}

TEST_F(Patterns, LocalVariableOfTheUpperByte) {
    begin_group();
    // Remembers the pool position, to show below how much text the usage string takes.
    int pool = ctx().lex.text_pool_next;
    compile("0x[FF]00)\n", DATA);
    EXPECT_EQ(reports(), "");
    EXPECT_EQ(rest(), ")\n");
    const TableState& t = ctx().tables;
    // One record was added; slot 0 is not used, so the count is 2.
    EXPECT_EQ(t.local_record_count, 2);
    EXPECT_EQ(t.local_records[1].operand, DATA);
    EXPECT_EQ(t.local_records[1].zero, 0);
    EXPECT_EQ(t.local_records[1].mask, 0xFF00u);
    EXPECT_EQ(t.local_word_count, 2);
    EXPECT_EQ(t.local_words[1], 1);
    EXPECT_EQ(entry().local_expression, 1);
    // The group's expression got number 1, and this is the number for the next group that defines
    // a local variable.
    EXPECT_EQ(t.next_local_expression, 2);
    EXPECT_EQ(t.local_definition_count, 1);
    EXPECT_EQ(t.group_local_count, 1);
    // Channels 0..7, most significant bit first; channel 7's code 0 is written as 0xFF.
    ASSERT_EQ(t.usage_count, 2);
    EXPECT_EQ(usage(1), bytes({0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0xFF}));
    EXPECT_EQ(t.usage_strings[1], ctx().lex.text_pool + pool);
    // Eight channel bytes and the closing zero take nine bytes of the pool.
    EXPECT_EQ(ctx().lex.text_pool_next, pool + 9);
    build_pattern_condition(ctx(), true);
    EXPECT_EQ(condition(1), "01 FFFF/FF00");
    // Ends the first expression's run of words with a 0 in word 2, so the next group's record
    // index goes into word 3.
    add_local_word(ctx(), 0);

    // The next line: the same usage string is shared, the record is not.
    ctx().tables.lookup_entry_count += 1;
    begin_group();
    compile("0x[FF]00)\n", DATA);
    EXPECT_EQ(reports(), "");
    EXPECT_EQ(t.usage_count, 2);
    EXPECT_EQ(ctx().lex.text_pool_next, pool + 9);
    EXPECT_EQ(t.local_record_count, 3);
    EXPECT_EQ(t.local_words[3], 2);
    EXPECT_EQ(entry().local_expression, 2);
    EXPECT_EQ(t.local_definition_count, 2);
    build_pattern_condition(ctx(), true);
    // The condition equals that of the previous line, so the entry gets the old number and the
    // record count falls back to 2.
    EXPECT_EQ(entry().pattern, 1);
    EXPECT_EQ(t.pattern_record_count, 2);
}

TEST_F(Patterns, SeveralLocalVariablesInOrderOfClosing) {
    begin_group();
    compile("0b[10]1[0]1[..]1)\n", ADDR);
    EXPECT_EQ(reports(), "");
    const TableState& t = ctx().tables;
    ASSERT_EQ(t.local_record_count, 4);
    // The brackets cover the two top bits, then bit 4, then bits 2 and 1. Masks follow the bit
    // positions, not the digits given, so the dots in the third pair count as well.
    EXPECT_EQ(t.local_records[1].mask, 0xC0u);
    EXPECT_EQ(t.local_records[2].mask, 0x10u);
    EXPECT_EQ(t.local_records[3].mask, 0x06u);
    EXPECT_EQ(t.local_words[1], 1);
    EXPECT_EQ(t.local_words[2], 2);
    EXPECT_EQ(t.local_words[3], 3);
    // The three variables of the group form a single expression, and the entry holds its number.
    EXPECT_EQ(entry().local_expression, 1);
    EXPECT_EQ(t.next_local_expression, 2);
    ASSERT_EQ(t.usage_count, 4);
    EXPECT_EQ(usage(1), bytes({0x07, 0x06}));
    EXPECT_EQ(usage(2), bytes({0x04}));
    EXPECT_EQ(usage(3), bytes({0x02, 0x01}));
    build_pattern_condition(ctx(), true);
    // The dots at bits 2 and 1 are missing from the mask, which gives F9.
    EXPECT_EQ(condition(1), "00 F9/A9");
}

TEST_F(Patterns, ReopenedAndEmptyBrackets) {
    begin_group();
    compile("0b1[0[10]1010)\n", ADDR);
    EXPECT_EQ(reports(), "");
    // Counts opening brackets, so both count although the second one restarts the variable and a
    // single record results.
    EXPECT_EQ(ctx().tables.group_local_count, 2);
    ASSERT_EQ(ctx().tables.local_record_count, 2);
    // The variable begins at the second bracket and covers the third and fourth digits, bits 5 and
    // 4.
    EXPECT_EQ(ctx().tables.local_records[1].mask, 0x30u);
    EXPECT_EQ(usage(1), bytes({0x05, 0x04}));

    begin_group();
    compile("0b1010[]1010)\n", ADDR);
    EXPECT_EQ(reports(), "");
    ASSERT_EQ(ctx().tables.local_record_count, 3);
    // Empty brackets still file a record, with no bits, and an empty usage string that takes a
    // slot of its own.
    EXPECT_EQ(ctx().tables.local_records[2].mask, 0u);
    ASSERT_EQ(ctx().tables.usage_count, 3);
    EXPECT_EQ(usage(2), "");
}

TEST_F(Patterns, LocalVariablesOfOtherOperandsAndTables) {
    // A variable has no channels: one "no channel" byte per bit.
    begin_group();
    compile("0x[F]...)\n", INT_VAR);
    EXPECT_EQ(reports(), "");
    EXPECT_EQ(ctx().tables.local_records[1].operand, INT_VAR);
    EXPECT_EQ(ctx().tables.local_records[1].mask, 0xF000u);
    EXPECT_EQ(usage(1), bytes({0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(entry().local_expression, 1);

    // In an index table the index entry gets the expression.
    ctx().tables.current_table_code = INDEX;
    ctx().tables.index_entry_count = 3;
    begin_group();
    compile("0x..[..])\n", DATA);
    EXPECT_EQ(reports(), "");
    EXPECT_EQ(ctx().tables.local_records[2].mask, 0x00FFu);
    EXPECT_EQ(usage(2), bytes({0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11, 0x10}));
    EXPECT_EQ(ctx().tables.index_entries[3].local_expression, 2);
    EXPECT_EQ(ctx().tables.pattern_record_count, 1);

    // The value table; a second pattern of the group joins the expression,
    // and its usage string equals the first variable's.
    ctx().tables.current_table_code = VALUE;
    ctx().tables.value_line_count = 2;
    begin_group();
    // Both patterns belong to one group, so their records 3 and 4 share expression 3.
    compile("0x[.].)\n", ADDR);
    compile("0x.[.])\n", UCHAR_VAR);
    EXPECT_EQ(ctx().tables.value_lines[2].local_expression, 3);
    EXPECT_EQ(ctx().tables.next_local_expression, 4);
    EXPECT_EQ(ctx().tables.local_words[3], 3);
    EXPECT_EQ(ctx().tables.local_words[4], 4);
    EXPECT_EQ(ctx().tables.local_records[3].mask, 0xF0u);
    EXPECT_EQ(ctx().tables.local_records[4].operand, UCHAR_VAR);
    EXPECT_EQ(ctx().tables.local_records[4].mask, 0x0Fu);
    EXPECT_EQ(usage(3), bytes({0x07, 0x06, 0x05, 0x04}));
    // Slots 1 to 3 are taken. Four "no channel" bytes are stored in slot 1 already, so the
    // UCHAR_VAR variable adds no string.
    EXPECT_EQ(ctx().tables.usage_count, 4);

    // The parts label's bits are the low columns of its row.
    ctx().tables.current_table_code = LOOKUP;
    ctx().format.format_record.labels[DATA].marker = 1;
    ctx().format.part_count = 2;
    forget_fresh_bit_positions(ctx());  // as table lines after a FORMAT section would
    begin_group();
    compile("0x[F]F)\n", DATA);
    EXPECT_EQ(ctx().tables.local_records[5].mask, 0xF0u);
    // Columns 24 to 27 of the DATA row hold channels 8 to 11, whose codes run from 0x17 down to
    // 0x14.
    EXPECT_EQ(usage(4), bytes({0x17, 0x16, 0x15, 0x14}));
    EXPECT_EQ(reports(), "");
}

TEST_F(Patterns, UsageStringsBeyondTheTable) {
    static const char filled[] = "\x01";
    TableState& t = ctx().tables;
    // The slots hold pointers to one static string, which lets the test fill the table without
    // using the text pool.
    for (int s = 1; s < USAGE_SLOTS; ++s) t.usage_strings[s] = filled;
    t.usage_count = USAGE_SLOTS;
    const std::string limit = error_line(1, 40, "maximum number of local variable usage (255) exceeded");

    begin_group();
    compile("0b[1]0101010)\n", ADDR);
    EXPECT_EQ(reports(), limit);
    EXPECT_EQ(t.usage_count, USAGE_SLOTS);
    // The new string goes into the last slot in place of the filler.
    EXPECT_EQ(usage(255), bytes({0x07}));
    begin_group();
    compile("0b1[0]101010)\n", ADDR);
    EXPECT_EQ(reports(), limit);  // once only
    // A further new string overwrites that slot again, without a second message.
    EXPECT_EQ(usage(255), bytes({0x06}));
    // An equal string is still found, and takes no pool space.
    int pool = ctx().lex.text_pool_next;
    begin_group();
    compile("0b1[0]101010)\n", ADDR);
    EXPECT_EQ(reports(), limit);
    EXPECT_EQ(ctx().lex.text_pool_next, pool);
    // The neighbouring slot must be untouched by the overwriting.
    EXPECT_EQ(usage(254), filled);
}

TEST_F(Patterns, UsageStringInAFullTextPool) {
    // Leaves four bytes, too few for the nine that the string and its closing zero need.
    ctx().lex.text_pool_next = TEXT_POOL_SIZE - 4;
    begin_group();
    compile("0x[FF]00)\n", DATA);
    EXPECT_EQ(reports(), error_line(1, 42, "maximum number of text symbols in description file (65248) exceeded"));
    // On overflow the message is given and writing goes on at the rescue position, so the string
    // is still complete and the pool position follows from there.
    EXPECT_EQ(ctx().tables.usage_strings[1], ctx().lex.text_pool + TEXT_POOL_RESCUE);
    EXPECT_EQ(ctx().lex.text_pool_next, TEXT_POOL_RESCUE + 9);
    EXPECT_EQ(usage(1).size(), 8u);
}

TEST_F(Patterns, AppendersStopAtTheirLastSlot) {
    TableState& t = ctx().tables;
    // The first record takes slot 399 as usual and raises the count to 400. Later calls return 399
    // again and overwrite that slot, so callers still get a usable index.
    t.pattern_record_count = 399;
    EXPECT_EQ(add_pattern_record(ctx(), 5, 0x12345678, 0x0000FFFF), 399);
    EXPECT_EQ(add_pattern_record(ctx(), 6, 1, 1), 399);
    EXPECT_EQ(add_pattern_record(ctx(), 0x43, 0, 0), 399);
    EXPECT_EQ(t.pattern_record_count, 400);
    EXPECT_EQ(t.pattern_records[399].zero, 0);
    EXPECT_EQ(t.pattern_records[399].operand, 0x43);

    // Words stop in the same way at slot 999: 7 is stored there, then 8 and 9 replace it.
    t.pattern_word_count = 999;
    add_pattern_word(ctx(), 7);
    add_pattern_word(ctx(), 8);
    add_pattern_word(ctx(), 9);
    EXPECT_EQ(t.pattern_word_count, 1000);
    EXPECT_EQ(t.pattern_words[999], 9);

    t.local_record_count = 399;
    EXPECT_EQ(add_local_record(ctx(), 2, 0xF0), 399);
    EXPECT_EQ(add_local_record(ctx(), 3, 0x0F), 399);
    EXPECT_EQ(add_local_record(ctx(), 4, 0xFF00FF00), 399);
    EXPECT_EQ(t.local_record_count, 400);
    EXPECT_EQ(t.local_records[399].operand, 4);
    EXPECT_EQ(t.local_records[399].zero, 0);
    EXPECT_EQ(t.local_records[399].mask, 0xFF00FF00u);

    t.local_word_count = 999;
    add_local_word(ctx(), 1);
    add_local_word(ctx(), 2);
    add_local_word(ctx(), 3);
    EXPECT_EQ(t.local_word_count, 1000);
    EXPECT_EQ(t.local_words[999], 3);

    // One message per array, though each limit is exceeded twice, in the order in which the arrays
    // overflowed.
    EXPECT_EQ(reports(), error_line(0, 222, "maximum number of pattern conditions (399) exceeded") +
                             error_line(0, 221, "maximum number of pattern condition expression bytes (998) exceeded") +
                             error_line(0, 224, "maximum number of local variables (399) exceeded") +
                             error_line(0, 223, "maximum number of local variable expression bytes (998) exceeded"));
}

TEST_F(Patterns, PatternConditionRecordsAndSharing) {
    TableState& t = ctx().tables;
    // Records come by operand number, then the clock sequences in effect.
    begin_group();
    // Compiled before ADDR on purpose; the condition must still list operand 0 first.
    compile("0x5AA5)\n", DATA);
    compile("0b1.......)\n", ADDR);
    t.sequence_flags[2] = true;
    t.sequence_flags[3] = true;  // beyond the defined clock sequences
    build_pattern_condition(ctx(), true);
    EXPECT_EQ(reports(), "");
    // Flag 2 gives the record with operand 43 and an empty mask; flag 3 leaves no trace.
    EXPECT_EQ(condition(1), "00 80/80 01 FFFF/5AA5 43 0/0");
    EXPECT_EQ(entry().pattern, 1);
    // Three record words and the closing 0 fill words 1 to 4, so 5 is the next free one.
    EXPECT_EQ(t.pattern_word_count, 5);
    EXPECT_EQ(t.pattern_words[4], 0);
    EXPECT_EQ(t.next_pattern_number, 2);

    // The same records, written in another order: shared, nothing kept.
    t.lookup_entry_count += 1;
    begin_group();
    compile("0b1.......)\n", ADDR);
    compile("0x5AA5)\n", DATA);
    t.sequence_flags[2] = true;
    build_pattern_condition(ctx(), true);
    EXPECT_EQ(entry().pattern, 1);
    EXPECT_EQ(t.pattern_word_count, 5);
    // The candidate's records were added for the comparison and taken back, which leaves three
    // records and the next free index 4.
    EXPECT_EQ(t.pattern_record_count, 4);

    // A leading part of an earlier condition is a condition of its own.
    t.lookup_entry_count += 1;
    begin_group();
    compile("0b1.......)\n", ADDR);
    build_pattern_condition(ctx(), true);
    // The length counts in the comparison: the first condition starts with the same record but
    // goes on, so it does not match.
    EXPECT_EQ(entry().pattern, 2);
    EXPECT_EQ(condition(2), "00 80/80");

    // Only a clock sequence.
    t.lookup_entry_count += 1;
    begin_group();
    t.sequence_flags[2] = true;
    build_pattern_condition(ctx(), true);
    EXPECT_EQ(entry().pattern, 3);
    EXPECT_EQ(condition(3), "43 0/0");

    // Equal to the second one: its records are found in other slots.
    t.lookup_entry_count += 1;
    begin_group();
    compile("0b1.......)\n", ADDR);
    build_pattern_condition(ctx(), true);
    // Conditions match by the contents of their records, not by record index.
    EXPECT_EQ(entry().pattern, 2);
    EXPECT_EQ(t.next_pattern_number, 4);

    // No pattern in the group.
    t.lookup_entry_count += 1;
    // A leftover value, so that the 0 below has to be written by the build.
    entry().pattern = 9;
    begin_group();
    int words = t.pattern_word_count;
    build_pattern_condition(ctx(), true);
    EXPECT_EQ(entry().pattern, 0);
    EXPECT_EQ(t.pattern_word_count, words);
}

TEST_F(Patterns, StartTableKeepsItsPatternApart) {
    TableState& t = ctx().tables;
    ctx().tables.current_table_code = LOOKUP_TABLE_BASE;
    t.lookup_entry_count = 1;
    // The value before any build differs from 0, which stands for a group without a pattern, as
    // the last check shows.
    EXPECT_EQ(t.start_pattern, 0xFFFF);
    begin_group();
    compile("0xA5)\n", ADDR);
    // With false the number goes to start_pattern, and the entry's own pattern stays 0.
    build_pattern_condition(ctx(), false);
    EXPECT_EQ(t.start_pattern, 1);
    EXPECT_EQ(entry().pattern, 0);
    begin_group();
    build_pattern_condition(ctx(), false);
    EXPECT_EQ(t.start_pattern, 0);
}

TEST_F(Patterns, SecondPatternOfAnOperandInOneGroup) {
    begin_group();
    compile("0xA5)\n", ADDR);
    compile("0x5A)\n", ADDR);
    // The second pattern finds a full row, so its eight bits push the first one out. That is
    // reported once and 5A remains.
    EXPECT_EQ(reports(), too_many_digits);
    build_pattern_condition(ctx(), true);
    EXPECT_EQ(condition(1), "00 FF/5A");
}

TEST_F(Patterns, AColumnWithoutAChannelMovesWithTheOthers) {
    // A label that is not required may have a column without a channel:
    // when it reaches the top, the bit pushing it out is one too many.
    ctx().format.channel_map[ADDR][27] = 0xFF;
    begin_group();
    compile("0xA)\n", ADDR);
    EXPECT_EQ(row_states(ctx(), ADDR), "------------------------33331010");
    // The row begins as 333-3333. Three bits move the gap to the top column, and the fourth finds
    // no open position there. Open columns are left at the end, hence the second message.
    EXPECT_EQ(reports(), too_many_digits + missing_positions);
    int words = ctx().tables.pattern_word_count;
    build_pattern_condition(ctx(), true);
    EXPECT_EQ(entry().pattern, 0);
    EXPECT_EQ(ctx().tables.pattern_word_count, words);
    begin_group();
    compile("0xA5)\n", ADDR);
    EXPECT_EQ(row_states(ctx(), ADDR), "------------------------10100101");
    // Reports add up: the first two come from the pattern above. This one gives eight bits, so the
    // gap costs a message again but no position is missing.
    EXPECT_EQ(reports(), too_many_digits + missing_positions + too_many_digits);
    build_pattern_condition(ctx(), true);
    EXPECT_EQ(condition(1), "00 FF/A5");
}

// The rows as arrays of column states, moved a column at a time as bits are
// shifted in: the compiler's rows must read the same after every step, and
// give the same messages and records.
struct RowModel {
    // Uses the state numbers that column_state returns, so the two can be compared column by
    // column.
    uint8_t row[OPERAND_COUNT][32];
    int errors = 0;
    int bits = 0;

    // Must be built after the channel map is final, since gaps are read from it here. Columns
    // above the width do not exist, variables have no gaps, and a label column without a channel
    // is closed.
    explicit RowModel(Context& ctx) {
        for (int op = 0; op < OPERAND_COUNT; ++op) {
            int top = 32 - operand_width(ctx, op);
            for (int c = 0; c < 32; ++c)
                row[op][c] = c < top ? 255 : op >= 16 || ctx.format.channel_map[op][c] != 0xFF ? 3 : 255;
        }
    }
    void shift(int op, uint8_t state, int width) {
        bits += 1;
        // One bit can count twice: the 33rd bit of a pattern that meets a full row adds an error
        // here and another one below.
        if (bits > 32) errors += 1;
        int top = 32 - width;
        if (!(width > 0 && row[op][top] == 3)) errors += 1;
        // An operand without width has counted its error and has no columns to move.
        if (width == 0) return;
        for (int c = 0; c < 31; ++c) row[op][c] = row[op][c + 1];
        // The state pushed out of the top column has landed outside the operand and is wiped. At
        // width 32 there is no such column.
        if (top > 0) row[op][top - 1] = 255;
        row[op][31] = state;
    }
    std::string record(int op, int width) const {
        uint32_t mask = 0, value = 0;
        int positions = 0;
        for (int c = 32 - width; c < 32; ++c) {
            uint8_t s = row[op][c];
            // A column without a channel takes no place in the record, so the bits on both sides
            // close up.
            if (s == 255) continue;
            mask <<= 1;
            value <<= 1;
            // Bits enter from the right, so open columns lie to the left of given ones. Meeting
            // one here means the pattern is incomplete, and the result is empty.
            if (s == 3) break;
            positions += 1;
            // A don't-care counts as a position but leaves the mask bit clear, so a row of dots
            // still gives the record 0/0.
            if (s != 2) mask |= 1;
            if (s == 1) value |= 1;
        }
        if (positions == 0) return "";
        char text[32];
        std::snprintf(text, sizeof text, "%02X %X/%X", op, mask, value);
        return text;
    }
};

TEST(PatternModel, RowsReadAsColumnsMovedOneByOne) {
    // The fixed seed makes each run take the same steps, so a reported round and step can be
    // reproduced.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        // Uses the upper bits, since the low bits of this kind of generator repeat after a short
        // period. The argument must not be 0.
        return (seed >> 16) % n;
    };
    // Includes two operands of width 0, an unused label slot and a missing variable, to cover the
    // bits that have no column.
    const int operands[] = {ADDR, DATA, 2, LONG_VAR, INT_VAR, UCHAR_VAR, NO_VAR, STATIC_CHAR_OPERAND};
    // Holds the dot and the illegal x and g; many of the others are illegal in a smaller radix.
    const char digits[] = "0123456789abcdefABCDEF.xg";
    const int radixes[] = {2, 8, 16};
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        PatternBench b;
        // Labels with a column or two without a channel, as an unrequired one has.
        for (int c = 24; c < 32; ++c) b.ctx().format.channel_map[ADDR][c] = next(4) ? channel_code(31 - c) : 0xFF;
        for (int c = 16; c < 32; ++c) b.ctx().format.channel_map[DATA][c] = next(6) ? channel_code(31 - c) : 0xFF;
        // The map was changed after the bench was built, so rows prepared from the old labels have
        // to be dropped before the group opens them.
        forget_fresh_bit_positions(b.ctx());
        b.begin_group();
        // Single bits and digits do not reset these counters, so they must start at 0 like the
        // model's.
        b.ctx().tables.pattern_bits = 0;
        b.ctx().tables.bit_errors = 0;
        RowModel model(b.ctx());
        int steps = static_cast<int>(next(40));
        for (int step = 0; step < steps; ++step) {
            b.ctx().diag.error_count = 0;  // the messages are not what is compared here
            int op = operands[next(std::size(operands))];
            int width = operand_width(b.ctx(), op);
            int radix = radixes[next(3)];
            auto shift_digit = [&](char digit) {
                int per_digit = radix == 2 ? 1 : radix == 8 ? 3 : 4;
                // Decodes the digit independently of the compiler. A character that is not found
                // gives a negative number, and the next line turns it, like a digit too large for
                // the radix, into 0 bits.
                int v = static_cast<int>(std::string("0123456789abcdef").find(static_cast<char>(digit | 0x20)));
                if (digit == '.' || v < 0 || v >= radix) v = 0;
                for (int i = per_digit - 1; i >= 0; --i) model.shift(op, digit == '.' ? 2 : (v >> i) & 1, width);
            };
            // Chooses the step: 0 shifts one bit, 1 adds one digit, and 2 and 3 compile a whole
            // pattern, short or up to 39 digits.
            int kind = static_cast<int>(next(4));
            if (kind == 0) {
                uint8_t state = static_cast<uint8_t>(next(3));
                shift_in_operand_bit(b.ctx(), op, state);
                model.shift(op, state, width);
            } else if (kind == 1) {
                char digit = digits[next(sizeof digits - 1)];
                add_pattern_digit(b.ctx(), op, digit, radix);
                shift_digit(digit);
            } else {
                // A whole pattern: runs of dots and digits, now and then a
                // separator or an illegal digit between them.
                std::string text = radix == 2 ? "0b" : radix == 8 ? "0o" : "0x";
                for (int n = static_cast<int>(next(kind == 2 ? 12 : 40)); n > 0; --n)
                    text += next(8) ? (next(2) ? '.' : "01234567"[next(radix == 2 ? 2 : 8)]) : digits[next(sizeof digits - 1)];
                // The position lies behind the radix letter at the earliest. The text has at least
                // two characters, so the random range is never empty.
                if (next(4) == 0) text.insert(2 + next(static_cast<uint32_t>(text.size() - 1)), "_");
                b.compile(text + ")\n", op);
                model.bits = 0;  // a pattern counts its bits and their messages from its start
                model.errors = 0;
                for (char digit : text.substr(2))
                    if (digit != '_') shift_digit(digit);
            }
            // Compares the rows of all these operands, so a shift that disturbs a neighbour's row
            // is caught at the step that caused it.
            for (int check : operands) {
                std::string expected;
                for (uint8_t s : model.row[check]) expected += s == 255 ? '-' : static_cast<char>('0' + s);
                ASSERT_EQ(row_states(b.ctx(), check), expected) << "operand " << check << ", step " << step;
            }
            ASSERT_EQ(b.ctx().tables.bit_errors, model.errors);
            ASSERT_EQ(b.ctx().tables.pattern_bits, model.bits);
        }
        std::string expected;
        // Goes through the operands in ascending order, as the built condition does. No sequence
        // flag is set, so no clock record follows.
        for (int op = 0; op < OPERAND_COUNT; ++op) {
            std::string r = model.record(op, operand_width(b.ctx(), op));
            if (!r.empty()) expected += (expected.empty() ? "" : " ") + r;
        }
        int before = b.ctx().tables.next_pattern_number;
        build_pattern_condition(b.ctx(), true);
        int number = b.entry().pattern;
        // No condition number may be given exactly when no operand has a complete row.
        EXPECT_EQ(number == 0, expected.empty());
        if (number != 0) {
            EXPECT_EQ(b.condition(number), expected);
        }
        // The condition is new if it got the next free number, and that number must then have
        // moved on by one.
        if (number == before) {
            EXPECT_EQ(b.ctx().tables.next_pattern_number, before + 1);
        }
        b.ctx().tables.lookup_entry_count += 1;
    }
}

// Sequences filed the way pattern conditions are (records and words added,
// an equal earlier sequence shared and the new copy taken back) are found as
// a plain search through the kept sequences finds them.
TEST_F(Patterns, FindEqualSequenceAmongManyStored) {
    TableState& t = ctx().tables;
    using Record = std::array<uint32_t, 3>;  // operand, mask, value
    std::vector<std::vector<Record>> kept;
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 200; ++round) {
        std::vector<Record> sequence;
        // One to three records from three operands and four values: few enough combinations for
        // repeats, enough for many distinct sequences.
        for (uint32_t i = 0, n = 1 + next(3); i < n; ++i) sequence.push_back({next(3), 0xFF, next(4)});
        int start_words = t.pattern_word_count;
        int start_records = t.pattern_record_count;
        for (const Record& r : sequence)
            add_pattern_word(ctx(), static_cast<uint16_t>(add_pattern_record(ctx(), static_cast<int>(r[0]), r[1], r[2])));
        int expected = 0;
        // The first equal sequence wins, and k + 1 is its number because conditions are numbered
        // from 1.
        for (size_t k = 0; k < kept.size() && expected == 0; ++k)
            if (kept[k] == sequence) expected = static_cast<int>(k) + 1;
        // The candidate is the unterminated run at the end of the words; its closing 0 is added
        // after the search, and then only if it is kept.
        int found = find_equal_pattern_sequence(ctx(), start_words, static_cast<int>(sequence.size()));
        ASSERT_EQ(found, expected) << "round " << round;
        if (found > 0) {
            // Setting both counts back removes the candidate, so shared sequences do not use up
            // the arrays.
            t.pattern_word_count = start_words;
            t.pattern_record_count = start_records;
        } else {
            add_pattern_word(ctx(), 0);
            kept.push_back(sequence);
        }
    }
    EXPECT_EQ(reports(), "");  // no table limit was reached
    EXPECT_GT(kept.size(), 50u);  // enough distinct sequences stored to reach past the first few
}

TEST_F(Patterns, FindEqualSequenceComparesRecordContents) {
    TableState& t = ctx().tables;
    int a = add_pattern_record(ctx(), 0, 0xFF, 0x12);
    int b = add_pattern_record(ctx(), 1, 0xFF, 0x34);
    int c = add_pattern_record(ctx(), 0, 0xFF, 0x12);
    int d = add_pattern_record(ctx(), 1, 0xFF, 0x35);
    // Stores three sequences in words 1 to 7: a alone, then a b, then b alone. The candidate
    // therefore starts at word 8.
    for (int w : {a, 0, a, b, 0, b, 0}) add_pattern_word(ctx(), static_cast<uint16_t>(w));
    int start = t.pattern_word_count;
    add_pattern_word(ctx(), static_cast<uint16_t>(c));
    // c is another slot with the contents of a, so the single record matches the first sequence.
    EXPECT_EQ(find_equal_pattern_sequence(ctx(), start, 1), 1);
    add_pattern_word(ctx(), static_cast<uint16_t>(b));
    EXPECT_EQ(find_equal_pattern_sequence(ctx(), start, 2), 2);
    // d differs from b in its value alone, 0x35 instead of 0x34, and that is enough to lose the
    // match.
    t.pattern_words[start + 1] = static_cast<uint16_t>(d);
    EXPECT_EQ(find_equal_pattern_sequence(ctx(), start, 2), 0);
    // A candidate at the first word has no earlier sequence to match, and it must not be found as
    // equal to itself.
    EXPECT_EQ(find_equal_pattern_sequence(ctx(), 1, 1), 0);
}

}  // namespace
