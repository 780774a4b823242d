#include "tables/conditions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "lexer/lexer_fixture.h"
#include "tables/current_entry.h"
#include "tables/patterns.h"

using namespace dscc;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int ADDR = 2;      // a label number
constexpr int COUNT = 0x23;  // int variable of index 3
constexpr int LIMIT = 0xC5;  // unsigned char variable of index 5
constexpr int VAR = 0x20;    // int variable of index 0



// A context with a few variables and defines, reading a table of the given code.
class ConditionBench : public LexerBench {
public:
    explicit ConditionBench(int table_code = 0xC1) {
        DeclarationState& decl = ctx().decl;
        // Each variable at the position its code names.
        decl.global_variables[0] = {"VAR", VAR};
        decl.global_variables[1] = {"P", 0x41};
        decl.global_variables[2] = {"Q", 0x62};
        decl.global_variables[3] = {"COUNT", COUNT};
        decl.global_variables[4] = {"S", 0xF0};
        decl.global_variables[5] = {"LIMIT", LIMIT};
        decl.global_variable_count = 6;
        decl.constants[0] = {"BIG", 300};
        decl.constants[1] = {"MINUS", -2};
        decl.constant_count = 2;
        ctx().tables.current_table_code = static_cast<int16_t>(table_code);
    }

    Bytes stored() {
        const TableState& t = ctx().tables;
        return Bytes(t.condition_bytes, t.condition_bytes + t.condition_bytes_used);
    }
};

TEST(ConditionItemFormat, LengthsByHighNibble) {
    const int lengths[16] = {0, 3, 4, 6, 3, 4, 5, 7, 4, 0, 0, 0, 0, 0, 0, 0};
    for (int nibble = 0; nibble < 16; ++nibble)
        for (int low : {0x0, 0xA, 0xF})
            EXPECT_EQ(item_length(static_cast<uint8_t>(nibble * 16 + low)), lengths[nibble])
                << "first byte " << nibble * 16 + low;
}

struct RelationCase {
    const char* input;  // from the operator on
    int operand;
    int table_code;
    Bytes item;
    std::string reports;
    const char* rest;
};

const std::string missing_backslash = syntax_line(1, 105, "missing '\\' ");
const std::string undefined_operand = syntax_line(1, 90, "undefined or missing operand");
const std::string not_allowed = error_line(1, 249, "relational condition not allowed in index table");
const std::string bang_warning = warning_line(1, 8, "'=' after '!' assumed");

const RelationCase relation_cases[] = {
    {"> 0x100)\n", ADDR, 0xC1, {0x2C, 0x02, 0x01, 0x00}, "", ")\n"},
    {"> 255)\n", ADDR, 0xC1, {0x1C, 0x02, 0xFF}, "", ")\n"},
    {"> 256)\n", ADDR, 0xC1, {0x2C, 0x02, 0x01, 0x00}, "", ")\n"},
    {"> -1)\n", ADDR, 0xC1, {0x3C, 0x02, 0xFF, 0xFF, 0xFF, 0xFF}, "", ")\n"},
    {">7,\n", ADDR, 0xC1, {0x1C, 0x02, 0x07}, "", ",\n"},
    {">= 7 , x)\n", ADDR, 0xC1, {0x1E, 0x02, 0x07}, "", ", x)\n"},
    {"< 7)\n", ADDR, 0xC1, {0x1D, 0x02, 0x07}, "", ")\n"},
    {"<=7)\n", ADDR, 0xC1, {0x1F, 0x02, 0x07}, "", ")\n"},
    {"> 'A')\n", ADDR, 0xC1, {0x1C, 0x02, 0x41}, "", ")\n"},
    {"> +5)\n", ADDR, 0xC1, {0x1C, 0x02, 0x05}, "", ")\n"},
    {"!= LIMIT)\n", COUNT, 0xC1, {0x4B, 0x23, 0xC5}, "", ")\n"},
    {"> BIG)\n", COUNT, 0xC1, {0x2C, 0x23, 0x01, 0x2C}, "", ")\n"},
    {"> MINUS)\n", COUNT, 0xC1, {0x3C, 0x23, 0xFF, 0xFF, 0xFF, 0xFE}, "", ")\n"},
    {"== 3)\n", 0xF9, 0xC1, {0x1A, 0xF9, 0x03}, "", ")\n"},
    // The START table is read as a lookup table.
    {"= 3)\n", 0xF9, 0xC0, {0x1A, 0xF9, 0x03}, "", ")\n"},
    // TELL and TELLPART have no bit patterns: a prefixed number is a value.
    {"= 0x1F)\n", 0xF9, 0xC1, {0x1A, 0xF9, 0x1F}, "", ")\n"},
    {"== 0b11)\n", 0xFA, 0xC1, {0x1A, 0xFA, 0x03}, "", ")\n"},
    // Only a radix letter behind the '0' makes a bit pattern.
    {"= 0)\n", VAR, 0xC1, {0x1A, 0x20, 0x00}, "", ")\n"},
    {"= 07)\n", VAR, 0xC1, {0x1A, 0x20, 0x07}, "", ")\n"},
    {"= VAR)\n", COUNT, 0xC1, {0x4A, 0x23, 0x20}, "", ")\n"},
    // A lone '!' takes the character behind it for the '='.
    {"! 5)\n", ADDR, 0xC1, {0x1B, 0x02, 0x05}, bang_warning, ")\n"},
    {"!5)\n", ADDR, 0xC1, {},
     bang_warning + error_line(1, 99, "missing identifier") + undefined_operand, ")\n"},
    {"? 5, y)\n", ADDR, 0xC1, {}, syntax_line(1, 89, "illegal condition"), ", y)\n"},
    {"? 5\n", ADDR, 0xC1, {}, syntax_line(1, 89, "illegal condition"), "? 5\n"},
    {"> LIMIT2)\n", ADDR, 0xC1, {}, undefined_operand, ")\n"},
    {"> )\n", ADDR, 0xC1, {}, error_line(1, 99, "missing identifier") + undefined_operand, ")\n"},
    {"= 5)\n", ADDR, 0x80, {}, not_allowed, ")\n"},
    {"> 5)\n", ADDR, 0x83, {}, not_allowed, ")\n"},
    {"< 5, a)\n", COUNT, 0x40, {}, not_allowed, ", a)\n"},
    {"! 5)\n", COUNT, 0x40, {}, bang_warning + not_allowed, ")\n"},
    // The look for a bit pattern and the relational path each skip the
    // blanks behind the operator and report the line's end.
    {"=\n", COUNT, 0xC1, {},
     missing_backslash + missing_backslash + error_line(1, 99, "missing identifier") + undefined_operand, ""},
    {">\n", COUNT, 0xC1, {},
     missing_backslash + error_line(1, 99, "missing identifier") + undefined_operand, ""},
    {"> 5\n", COUNT, 0xC1, {0x1C, 0x23, 0x05}, missing_backslash, ""},
};

TEST(RelationalConditionItems, Cases) {
    for (const RelationCase& c : relation_cases) {
        SCOPED_TRACE(std::string("condition '") + c.input + "' in table " + std::to_string(c.table_code));
        ConditionBench bench(c.table_code);
        bench.load(c.input);
        compile_relational_condition(bench.ctx(), c.operand);
        EXPECT_EQ(hex(bench.stored()), hex(c.item));
        EXPECT_EQ(bench.ctx().tables.group_has_relation, !c.item.empty());
        EXPECT_EQ(bench.reports(), c.reports);
        EXPECT_EQ(bench.rest(), c.rest);
    }
}

TEST(RelationalConditionItems, ContinuedLine) {
    // The backslash is met while looking for a bit pattern; the operand is on
    // the next line.
    ConditionBench bench;
    bench.load("= \\\n   5 )\n");
    compile_relational_condition(bench.ctx(), COUNT);
    EXPECT_EQ(hex(bench.stored()), hex({0x1A, 0x23, 0x05}));
    EXPECT_EQ(bench.ctx().lex.line_number, 2);
    EXPECT_EQ(bench.reports(), "");
    EXPECT_EQ(bench.rest(), ")\n");

    ConditionBench other;
    other.load("!= \\\n VAR)\n");
    compile_relational_condition(other.ctx(), COUNT);
    EXPECT_EQ(hex(other.stored()), hex({0x4B, 0x23, 0x20}));
    EXPECT_EQ(other.reports(), "");
}

TEST(RelationalConditionItems, BitPatternGoesToTheVariablesOperand) {
    // A bit pattern adds no relational item; it fills the bit positions of
    // the variable's operand: 16 + index, or 48 for the static char. A pattern
    // of the operand's exact width gives no report.
    const struct {
        const char* input;
        int code;
        int operand_number;
    } cases[] = {
        {"= 0x001F)\n", COUNT, 19},
        {"==0b0000000000000001)\n", VAR, 16},
        {"= 0X1F)\n", 0xF0, STATIC_CHAR_OPERAND},
        {"= 0b0000_0001)\n", 0x41, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        ConditionBench bench;
        bench.load(c.input);
        TableState& t = bench.ctx().tables;
        reset_bit_positions(bench.ctx());
        auto rows = [&bench] {
            std::vector<uint8_t> states;
            for (int op = 0; op < OPERAND_COUNT; ++op)
                for (int column = 0; column < 32; ++column) states.push_back(column_state(bench.ctx(), op, column));
            return states;
        };
        std::vector<uint8_t> before = rows();
        compile_relational_condition(bench.ctx(), c.code);
        EXPECT_EQ(t.condition_bytes_used, 0);
        EXPECT_FALSE(t.group_has_relation);
        EXPECT_EQ(bench.reports(), "");
        std::vector<uint8_t> after = rows();
        for (int op = 0; op < OPERAND_COUNT; ++op) {
            bool changed = !std::equal(after.begin() + op * 32, after.begin() + op * 32 + 32, before.begin() + op * 32);
            EXPECT_EQ(changed, op == c.operand_number) << "operand " << op;
        }
    }
}

TEST(RelationalOperandItems, StoreLimit) {
    // Three bytes on top of 65270 pass the limit: reported each time, and the
    // store is cut back to it.
    ConditionBench bench;
    bench.load("5) 6)\n");
    TableState& t = bench.ctx().tables;
    t.condition_bytes_used = 65270;
    compile_relational_operand(bench.ctx(), ADDR, 10);
    EXPECT_EQ(t.condition_bytes_used, 65272);
    EXPECT_EQ(t.condition_bytes[65270], 0x1A);
    EXPECT_EQ(t.condition_bytes[65271], 0x02);
    EXPECT_TRUE(t.group_has_relation);
    EXPECT_EQ(bench.rest(), ") 6)\n");
    bench.ctx().lex.cursor += 2;
    compile_relational_operand(bench.ctx(), ADDR, 10);
    EXPECT_EQ(t.condition_bytes_used, 65272);
    const std::string limit =
        error_line(1, 43, "maximum number of relational conditions bytes (65272) exceeded");
    EXPECT_EQ(bench.reports(), limit + limit);

    ConditionBench exact;
    exact.load("5)\n");
    exact.ctx().tables.condition_bytes_used = 65269;
    compile_relational_operand(exact.ctx(), ADDR, 10);
    EXPECT_EQ(exact.ctx().tables.condition_bytes_used, 65272);
    EXPECT_EQ(exact.reports(), "");
}

// Item strings written one after another into the store; their starts.
std::vector<int> store_strings(Context& ctx, const std::vector<Bytes>& strings) {
    std::vector<int> starts;
    for (const Bytes& s : strings) {
        starts.push_back(ctx.tables.condition_bytes_used);
        for (uint8_t b : s) append_condition_byte(ctx, b);
    }
    return starts;
}

// The equal slot found both ways: through an index the earlier strings were
// filed in, and by comparing with every one (a stale index). Both must agree.
int find_equal_both_ways(const Context& ctx, int start, const int* table, int count) {
    ItemStringIndex filed;
    for (int s = 1; s < count; ++s) file_item_string(ctx, filed, table[s], s, false);
    ItemStringIndex stale;
    stale.stale = true;
    int by_index = find_equal_item_string(ctx, start, table, count, filed);
    int by_scan = find_equal_item_string(ctx, start, table, count, stale);
    EXPECT_EQ(by_index, by_scan);
    return by_scan;
}

TEST(EqualItemStrings, ComparesItemByItem) {
    const struct {
        const char* what;
        std::vector<Bytes> earlier;  // slots 1, 2, ...
        Bytes candidate;
        int slot;
    } cases[] = {
        {"equal", {{0x1A, 0x02, 0x05, 0}, {0x2C, 0x02, 0x01, 0x00, 0}}, {0x2C, 0x02, 0x01, 0x00, 0}, 2},
        {"first of two equal", {{0x1A, 0x02, 0x05, 0}, {0x1A, 0x02, 0x05, 0}}, {0x1A, 0x02, 0x05, 0}, 1},
        {"differ in a value byte of 0", {{0x1A, 0x02, 0x01, 0}}, {0x1A, 0x02, 0x00, 0}, 0},
        {"value bytes of 0 are no end",
         {{0x2C, 0x02, 0x00, 0x00, 0}},
         {0x2C, 0x02, 0x00, 0x00, 0x1A, 0x02, 0x05, 0},
         0},
        {"value bytes of 0, equal",
         {{0x3C, 0x02, 0x00, 0x00, 0x00, 0x00, 0x1B, 0x23, 0x00, 0}},
         {0x3C, 0x02, 0x00, 0x00, 0x00, 0x00, 0x1B, 0x23, 0x00, 0},
         1},
        {"longer earlier string", {{0x1A, 0x02, 0x05, 0x1B, 0x02, 0x06, 0}}, {0x1A, 0x02, 0x05, 0}, 0},
        {"differ in the type", {{0x1A, 0x02, 0x05, 0}}, {0x1B, 0x02, 0x05, 0}, 0},
        {"two empty strings", {{0x1A, 0x02, 0x05, 0}, {0}}, {0}, 2},
        {"empty and not empty", {{0x40, 0x20, 0x21, 0}}, {0}, 0},
        {"operations",
         {{0x71, 0x20, 0x20, 0xFF, 0xFF, 0xFF, 0x00, 0x82, 0x20, 0x20, 0x41, 0}},
         {0x71, 0x20, 0x20, 0xFF, 0xFF, 0xFF, 0x00, 0x82, 0x20, 0x20, 0x41, 0},
         1},
        {"operations differing in the last byte",
         {{0x71, 0x20, 0x20, 0xFF, 0xFF, 0xFF, 0x00, 0}},
         {0x71, 0x20, 0x20, 0xFF, 0xFF, 0xFF, 0x01, 0},
         0},
    };
    for (const auto& c : cases) {
        ConditionBench bench;
        std::vector<Bytes> all = c.earlier;
        all.push_back(c.candidate);
        std::vector<int> starts = store_strings(bench.ctx(), all);
        int table[8] = {};
        for (size_t i = 0; i + 1 < starts.size(); ++i) table[i + 1] = starts[i];
        int count = static_cast<int>(starts.size());  // the earlier strings and the unused slot 0
        EXPECT_EQ(find_equal_both_ways(bench.ctx(), starts.back(), table, count), c.slot) << c.what;
    }
}

TEST(EqualItemStrings, OnlySlotsBelowCount) {
    ConditionBench bench;
    std::vector<int> starts = store_strings(bench.ctx(), {{0x1A, 0x02, 0x05, 0}, {0x1A, 0x02, 0x05, 0}});
    int table[3] = {0, starts[0], starts[1]};
    EXPECT_EQ(find_equal_both_ways(bench.ctx(), starts[1], table, 2), 1);
    EXPECT_EQ(find_equal_both_ways(bench.ctx(), starts[1], table, 1), 0);
    table[1] = 99;  // an earlier slot that holds something else
    EXPECT_EQ(find_equal_both_ways(bench.ctx(), starts[1], table, 2), 0);
}

// Once the last slot is reused, a new string equal to the one it held before
// must not be taken for it: the index is given up and every slot compared.
TEST(EqualItemStrings, ReusedSlotGivesUpTheIndex) {
    ConditionBench bench;
    std::vector<int> starts =
        store_strings(bench.ctx(), {{0x1A, 0x02, 0x05, 0}, {0x1A, 0x02, 0x06, 0}, {0x1A, 0x02, 0x05, 0}});
    int table[2] = {0, starts[0]};
    ItemStringIndex index;
    file_item_string(bench.ctx(), index, starts[0], 1, false);
    EXPECT_EQ(find_equal_item_string(bench.ctx(), starts[2], table, 2, index), 1);
    table[1] = starts[1];
    file_item_string(bench.ctx(), index, starts[1], 1, true);
    EXPECT_TRUE(index.stale);
    EXPECT_EQ(find_equal_item_string(bench.ctx(), starts[2], table, 2, index), 0);
    EXPECT_EQ(find_equal_item_string(bench.ctx(), starts[1], table, 2, index), 1);
}

}  // namespace
