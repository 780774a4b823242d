/*
 * Checks how table lines become entries and how an operation becomes bytes in the condition store.
 * EntryArrays drives complete_entry with chosen table codes: the count names the slot being
 * filled, the chain value closes that slot, and the count moves on until it reaches the array's
 * last slot, which is then reused. OperationBench supplies variables, constants and two local
 * variables; compile_operation reads from the cursor, appends one item or none and leaves the
 * cursor at what follows. Messages add up within a bench, so a report check covers the whole test
 * so far.
 */
#include "tables/entries.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lexer/lexer_fixture.h"

using namespace dscc;

namespace {

using Bytes = std::vector<uint8_t>;



class EntryArrays : public LexerTest {
protected:
    TableState& tables() { return ctx().tables; }
    // Completing an entry with chain 0 right after the code is set is what opens a table: a lookup
    // table gets a header slot, an index table a separator, and a value table takes no slot.
    void open(int code) {
        ctx().tables.current_table_code = static_cast<int16_t>(code);
        complete_entry(ctx(), 0);
    }
};

TEST_F(EntryArrays, LookupTablesBeginWithHeaders) {
    ctx().tables.current_table_code = 0xC0;  // the START table
    complete_entry(ctx(), 1);
    // The START table used slot 1 for its line and got no header. This call turns slot 2 into one:
    // 0xC1 - 0xC0 gives local_expression 1, with chain 0.
    open(0xC1);
    complete_entry(ctx(), 2);
    complete_entry(ctx(), 3);
    EXPECT_EQ(tables().last_lookup_header_slot, 2);
    open(0xC2);
    EXPECT_EQ(tables().last_lookup_header_slot, 5);
    complete_entry(ctx(), 4);

    // The first element is a filler that makes the array index equal the slot, since entries begin
    // at slot 1.
    const struct {
        uint16_t local_expression, chain;
    } expected[] = {{0, 0}, {0, 1}, {1, 0}, {0, 2}, {0, 3}, {2, 0}, {0, 4}};
    ASSERT_EQ(tables().lookup_entry_count, 7);
    for (int slot = 1; slot < 7; ++slot) {
        EXPECT_EQ(tables().lookup_entries[slot].local_expression, expected[slot].local_expression) << slot;
        EXPECT_EQ(tables().lookup_entries[slot].chain, expected[slot].chain) << slot;
    }
    EXPECT_EQ(reports(), "");
}

TEST_F(EntryArrays, ConditionOnlyLinesTakeTheNextChain) {
    open(0xC3);  // slot 1 is the header here
    for (int line = 0; line < 2; ++line) {
        // The pending count goes up before the slot is counted. Two rounds move the entry count
        // from 2 to 4 and leave slots 2 and 3 waiting for a chain.
        tables().pending_lines += 1;
        count_lookup_entry(ctx());
    }
    tables().lookup_entries[4].chain = 0;
    // Chain 7 goes into slot 4 and then back over the two pending slots, 3 and 2. The walk has to
    // stop there, because slot 1 is the header and its chain must stay 0.
    complete_entry(ctx(), 7);
    EXPECT_EQ(tables().pending_lines, 0);
    EXPECT_EQ(tables().lookup_entry_count, 5);
    EXPECT_EQ(tables().lookup_entries[1].chain, 0);
    EXPECT_EQ(tables().lookup_entries[1].local_expression, 3);
    for (int slot = 2; slot <= 4; ++slot) EXPECT_EQ(tables().lookup_entries[slot].chain, 7) << slot;
    EXPECT_EQ(tables().lookup_entries[5].chain, 0);
}

TEST_F(EntryArrays, LookupSpareSlotReportedOnce) {
    ctx().tables.current_table_code = 0xC1;
    // Slot 1023 is the last regular one. Slot 1024 is a spare that takes whatever comes later, so
    // chains 6, 8 and 9 overwrite one another there.
    tables().lookup_entry_count = 1023;
    complete_entry(ctx(), 5);
    EXPECT_EQ(tables().lookup_entry_count, 1024);
    EXPECT_EQ(reports(), "");
    complete_entry(ctx(), 6);
    complete_entry(ctx(), 8);
    // The count cannot leave 1024, so with one line pending the walk back from the spare slot
    // reaches 1023 and replaces its chain 5 with 9.
    tables().pending_lines = 1;
    count_lookup_entry(ctx());
    complete_entry(ctx(), 9);
    EXPECT_EQ(tables().lookup_entry_count, 1024);
    EXPECT_EQ(tables().lookup_entries[1023].chain, 9);  // the pending line before the spare slot
    EXPECT_EQ(tables().lookup_entries[1024].chain, 9);
    EXPECT_EQ(reports(), error_line(0, 35, "maximum number of entries in lookup tables (1023) exceeded"));
}

TEST_F(EntryArrays, IndexTableSeparatorAndStart) {
    tables().index_entry_count = 5;
    // A stale chain that must turn into 0 when slot 5 becomes the separator in front of the new
    // table.
    tables().index_entries[5].chain = 11;
    tables().index_entries[9].chain = 12;  // left over: must be cleared behind the last line
    open(0x83);
    complete_entry(ctx(), 1);
    complete_entry(ctx(), 2);
    complete_entry(ctx(), 3);
    // The start is the slot behind the separator, 5 + 1 = 6. Chains 1, 2 and 3 then fill slots 6
    // to 8 and leave the count at 9.
    EXPECT_EQ(tables().index_table_start[3], 6);
    EXPECT_EQ(tables().index_entry_count, 9);
    const uint16_t chains[] = {0, 1, 2, 3, 0};
    for (int slot = 5; slot <= 9; ++slot) EXPECT_EQ(tables().index_entries[slot].chain, chains[slot - 5]) << slot;

    // Opened again: the start points to the second definition's lines.
    open(0x83);
    complete_entry(ctx(), 4);
    // The second separator is slot 9, where the first definition ended, so the start moves to 9 +
    // 1 = 10.
    EXPECT_EQ(tables().index_table_start[3], 10);
    EXPECT_EQ(tables().index_entries[9].chain, 0);
    EXPECT_EQ(tables().index_entries[10].chain, 4);
    EXPECT_EQ(tables().index_entries[11].chain, 0);
    EXPECT_EQ(reports(), "");
}

TEST_F(EntryArrays, IndexEntriesFull) {
    ctx().tables.current_table_code = 0x80;
    tables().index_entry_count = 2045;
    complete_entry(ctx(), 1);
    EXPECT_EQ(tables().index_entry_count, 2046);
    EXPECT_EQ(reports(), "");
    // The count stops at 2046, so chain 2 lands in that slot and the closing 0 in 2047; chain 3
    // later replaces chain 2. The array therefore needs one slot more than the count can reach.
    complete_entry(ctx(), 2);
    EXPECT_EQ(tables().index_entry_count, 2046);
    EXPECT_EQ(tables().index_entries[2046].chain, 2);
    EXPECT_EQ(tables().index_entries[2047].chain, 0);
    complete_entry(ctx(), 3);
    EXPECT_EQ(tables().index_entry_count, 2046);
    EXPECT_EQ(tables().index_entries[2045].chain, 1);
    EXPECT_EQ(tables().index_entries[2046].chain, 3);
    EXPECT_EQ(tables().index_entries[2047].chain, 0);
    EXPECT_EQ(reports(), error_line(0, 37, "maximum number of entries in index tables (2046) exceeded"));
}

TEST_F(EntryArrays, ValueLines) {
    open(0x40);  // no header
    // The count still stands at its initial 1, so the first line of the table fills slot 1.
    EXPECT_EQ(tables().value_line_count, 1);
    complete_entry(ctx(), 3);
    EXPECT_EQ(tables().value_lines[1].chain, 3);
    EXPECT_EQ(tables().value_line_count, 2);

    // Slot 63 takes chain 4 without a message. Slot 64 is then reused for chains 5 and 6, and the
    // limit is reported once for both.
    tables().value_line_count = 63;
    complete_entry(ctx(), 4);
    EXPECT_EQ(tables().value_line_count, 64);
    EXPECT_EQ(reports(), "");
    complete_entry(ctx(), 5);
    complete_entry(ctx(), 6);
    EXPECT_EQ(tables().value_line_count, 64);
    EXPECT_EQ(tables().value_lines[63].chain, 4);
    EXPECT_EQ(tables().value_lines[64].chain, 6);
    EXPECT_EQ(reports(), error_line(0, 36, "maximum number of value table lines (63) exceeded"));
}

TEST_F(EntryArrays, NothingAtTheEndOfInput) {
    ctx().tables.current_table_code = 0;
    // A nonzero pending count would show a walk back over entries; it has to survive both calls,
    // even the one with a real chain value.
    tables().pending_lines = 2;
    complete_entry(ctx(), 0);
    complete_entry(ctx(), 4);
    EXPECT_EQ(tables().lookup_entry_count, 1);
    EXPECT_EQ(tables().index_entry_count, 1);
    EXPECT_EQ(tables().value_line_count, 1);
    EXPECT_EQ(tables().lookup_entries[1].chain, 0);
    EXPECT_EQ(tables().value_lines[1].chain, 0);
    EXPECT_EQ(tables().pending_lines, 2);
}

// Operations, with COUNT an int variable of index 0 and MASK a char variable
// of index 1; the condition group defined two local variables.
class OperationBench : public LexerBench {
public:
    OperationBench() {
        DeclarationState& decl = ctx().decl;
        // The low bits of the code repeat the variable's slot, and the high bits differ with its
        // type. The whole byte reappears in the stored items, 0x20 for COUNT and 0x41 for MASK.
        decl.global_variables[0] = {"COUNT", 0x20};
        decl.global_variables[1] = {"MASK", 0x41};
        decl.global_variable_count = 2;
        decl.constants[0] = {"TEN", 10};
        decl.constants[1] = {"NEG", -1};
        decl.constant_count = 2;
        // Makes $1 and $2 known. A higher number such as $3 still compiles, but draws a warning.
        ctx().tables.group_local_count = 2;
        ctx().tables.current_table_code = static_cast<int16_t>(0xC1);
    }

    // Copies from the start of the store, so bytes counted in before the compile are part of the
    // result.
    Bytes stored() {
        const TableState& t = ctx().tables;
        return Bytes(t.condition_bytes, t.condition_bytes + t.condition_bytes_used);
    }
};

struct OperationCase {
    const char* input;  // from the operation's first character
    // The high half of the first byte gives the source form: 1, 2 or 3 assign a constant of 1, 2
    // or 4 bytes, 4 assigns an operand, 5, 6 and 7 apply an operator with such a constant, and 8
    // applies it with an operand. The low half numbers the operator from + as 1 to >> as 9. Then
    // come target, first operand and constant or second operand. "COUNT = COUNT * 300" gives 63 20
    // 20 01 2C, as 300 is 0x012C. It is empty when nothing is stored.
    Bytes item;
    std::string reports;
    // The unread input. A closing ';' or '}' is left for the caller to take.
    const char* rest;
};

// These strings stand before operation_cases because the table copies them while it is
// initialised, and objects in one source file are initialised in order of definition.
const std::string illegal = error_line(1, 28, "illegal operation");
// The same text as a syntax message: an unknown operator such as '^' gives this form, while an
// undoubled '<' or '>' or a missing '=' gives the other.
const std::string illegal_syntax = syntax_line(1, 28, "illegal operation");
// Also follows a missing identifier, since an empty name matches no operand; one mistake can thus
// give two messages.
const std::string bad_operand = syntax_line(1, 47, "undefined or missing operand");
const std::string no_identifier = error_line(1, 99, "missing identifier");

// Local variables are coded as 0xE0 plus their number, so $2 is E2 and $10 is EA. An operand that
// cannot be resolved drops the whole item, while a bad local variable number is reported and still
// stored. In "COUNT = COUNT <1" the 1 is consumed as the second operator character, which leaves
// no operand and explains the three messages.
const OperationCase operation_cases[] = {
    // Assignments.
    {"COUNT = 300}\n", {0x20, 0x20, 0x01, 0x2C}, "", "}\n"},
    {"COUNT = 5 ; MASK = 1}\n", {0x10, 0x20, 0x05}, "", "; MASK = 1}\n"},
    {"COUNT=0}\n", {0x10, 0x20, 0x00}, "", "}\n"},
    {"COUNT = -1}\n", {0x30, 0x20, 0xFF, 0xFF, 0xFF, 0xFF}, "", "}\n"},
    {"COUNT = 0x10000}\n", {0x30, 0x20, 0x00, 0x01, 0x00, 0x00}, "", "}\n"},
    {"COUNT = '\\n'}\n", {0x10, 0x20, 0x0A}, "", "}\n"},
    {"COUNT = TEN}\n", {0x10, 0x20, 0x0A}, "", "}\n"},
    {"COUNT = NEG}\n", {0x30, 0x20, 0xFF, 0xFF, 0xFF, 0xFF}, "", "}\n"},
    {"COUNT = MASK}\n", {0x40, 0x20, 0x41}, "", "}\n"},
    {"$2 = TELL}\n", {0x40, 0xE2, 0xF9}, "", "}\n"},
    {"$1 = tellPart}\n", {0x40, 0xE1, 0xFA}, "", "}\n"},
    {"MASK = $1 /* kept */ }\n", {0x40, 0x41, 0xE1}, "", "}\n"},
    // Operations with a constant.
    {"COUNT = COUNT + 1;\n", {0x51, 0x20, 0x20, 0x01}, "", ";\n"},
    {"MASK = $1 & 0x0F}\n", {0x56, 0x41, 0xE1, 0x0F}, "", "}\n"},
    {"COUNT = COUNT - 2}\n", {0x52, 0x20, 0x20, 0x02}, "", "}\n"},
    {"COUNT = COUNT * 300}\n", {0x63, 0x20, 0x20, 0x01, 0x2C}, "", "}\n"},
    {"COUNT = COUNT % 7}\n", {0x55, 0x20, 0x20, 0x07}, "", "}\n"},
    {"COUNT = COUNT | 1}\n", {0x57, 0x20, 0x20, 0x01}, "", "}\n"},
    {"COUNT = COUNT << 2}\n", {0x58, 0x20, 0x20, 0x02}, "", "}\n"},
    {"COUNT = COUNT>>2}\n", {0x59, 0x20, 0x20, 0x02}, "", "}\n"},
    {"COUNT = COUNT + -1}\n", {0x71, 0x20, 0x20, 0xFF, 0xFF, 0xFF, 0xFF}, "", "}\n"},
    {"COUNT = COUNT + +3}\n", {0x51, 0x20, 0x20, 0x03}, "", "}\n"},
    {"COUNT = COUNT + TEN}\n", {0x51, 0x20, 0x20, 0x0A}, "", "}\n"},
    {"COUNT = COUNT + 'A'}\n", {0x51, 0x20, 0x20, 0x41}, "", "}\n"},
    {"COUNT = TELLPART + 'A'}\n", {0x51, 0x20, 0xFA, 0x41}, "", "}\n"},
    // No escapes in this character constant: the backslash is the value.
    {"COUNT = COUNT + '\\n'}\n", {0x51, 0x20, 0x20, 0x5C}, syntax_line(1, 30, "missing ''' "), "'}\n"},
    {"COUNT = COUNT + '\xE9'}\n", {0x71, 0x20, 0x20, 0xFF, 0xFF, 0xFF, 0xE9}, "", "}\n"},
    // The division operator, with and without blanks, also behind a comment.
    {"COUNT = COUNT / 2}\n", {0x54, 0x20, 0x20, 0x02}, "", "}\n"},
    {"COUNT = COUNT/2}\n", {0x54, 0x20, 0x20, 0x02}, "", "}\n"},
    {"COUNT=COUNT /2}\n", {0x54, 0x20, 0x20, 0x02}, "", "}\n"},
    {"COUNT = COUNT /* half */ / 2}\n", {0x54, 0x20, 0x20, 0x02}, "", "}\n"},
    {"COUNT = COUNT / /* by two */ 2}\n", {0x54, 0x20, 0x20, 0x02}, "", "}\n"},
    {"COUNT = COUNT / MASK}\n", {0x84, 0x20, 0x20, 0x41}, "", "}\n"},
    // Operations with an operand.
    {"COUNT = COUNT - MASK}\n", {0x82, 0x20, 0x20, 0x41}, "", "}\n"},
    {"COUNT = $1 + $2}\n", {0x81, 0x20, 0xE1, 0xE2}, "", "}\n"},
    {"COUNT = MASK + TELL}\n", {0x81, 0x20, 0x41, 0xF9}, "", "}\n"},
    // '<' and '>' must be doubled; the next character is taken anyway.
    {"COUNT = COUNT < 1}\n", {0x58, 0x20, 0x20, 0x01}, illegal, "}\n"},
    {"COUNT = COUNT >\t1}\n", {0x59, 0x20, 0x20, 0x01}, illegal, "}\n"},
    {"COUNT = COUNT <1}\n", {}, illegal + no_identifier + bad_operand, "}\n"},
    {"COUNT = COUNT ^ 1}\n", {}, illegal_syntax, "}\n"},
    {"COUNT = COUNT ^ 1; X\n", {}, illegal_syntax, "; X\n"},
    // A constant source takes no operator.
    {"MASK = 5 + MASK}\n", {}, error_line(1, 29, "unexpected operation: +"), "+ MASK}\n"},
    {"MASK = TEN / 2}\n", {}, error_line(1, 29, "unexpected operation: /"), "/ 2}\n"},
    // A missing '=': the character there is taken as it.
    {"COUNT : 5}\n", {0x10, 0x20, 0x05}, illegal, "}\n"},
    {"COUNT 5}\n", {}, illegal + no_identifier + bad_operand, "}\n"},
    // Operands that are not allowed or name nothing.
    {"TELL = 1}\n", {}, bad_operand, "}\n"},
    {"TEN = 1}\n", {}, bad_operand, "}\n"},
    {"NOTHING = 1 ; x}\n", {}, bad_operand, "; x}\n"},
    {"COUNT = NOTHING}\n", {}, bad_operand, "}\n"},
    {"COUNT = COUNT + NOTHING}\n", {}, bad_operand, "}\n"},
    {"COUNT = COUNT + }\n", {}, no_identifier + bad_operand, "}\n"},
    // Local variables.
    {"$0 = 1}\n", {0x10, 0xE0, 0x01}, syntax_line(1, 233, "illegal local variable: $0"), "}\n"},
    {"$10 = 1}\n", {0x10, 0xEA, 0x01}, syntax_line(1, 233, "illegal local variable: $10"), "}\n"},
    {"$3 = 1}\n", {0x10, 0xE3, 0x01}, warning_line(1, 3, "[$3] is not defined in condition"), "}\n"},
    {"COUNT = COUNT + $9}\n", {0x81, 0x20, 0x20, 0xE9}, warning_line(1, 3, "[$9] is not defined in condition"), "}\n"},
    // Empty operations.
    {";COUNT = 1}\n", {}, "", ";COUNT = 1}\n"},
    {"}\n", {}, "", "}\n"},
    // The line's end inside an operation.
    {"COUNT = COUNT +\n", {}, syntax_line(1, 105, "missing '\\' ") + no_identifier + bad_operand, ""},
};

TEST(OperationItems, Cases) {
    for (const OperationCase& c : operation_cases) {
        SCOPED_TRACE(std::string("operation '") + c.input + "'");
        // Each case gets its own bench, as stored bytes and messages would otherwise add up.
        OperationBench bench;
        bench.load(c.input);
        compile_operation(bench.ctx());
        EXPECT_EQ(hex(bench.stored()), hex(c.item));
        EXPECT_EQ(bench.reports(), c.reports);
        EXPECT_EQ(bench.rest(), c.rest);
    }
}

TEST(OperationItems, ContinuedLines) {
    OperationBench bench;
    bench.load("COUNT = COUNT \\\n  / \\\n 2 ; next\n");
    compile_operation(bench.ctx());
    EXPECT_EQ(hex(bench.stored()), hex({0x54, 0x20, 0x20, 0x02}));
    EXPECT_EQ(bench.ctx().lex.line_number, 3);
    EXPECT_EQ(bench.reports(), "");
    EXPECT_EQ(bench.rest(), "; next\n");
}

TEST(OperationItems, ItemsFollowEachOther) {
    // Two operations of one block go into the store back to back.
    OperationBench bench;
    bench.load("COUNT = COUNT + 1; MASK = $1 & 0x0F}\n");
    // Seven bytes count as used already, so the first item must begin at offset 7 and leave them
    // alone.
    bench.ctx().tables.condition_bytes_used = 7;
    compile_operation(bench.ctx());
    // An ASSERT, because the cursor step below relies on exactly this rest.
    ASSERT_EQ(bench.rest(), "; MASK = $1 & 0x0F}\n");
    // Steps over the ';' and the blank, which compile_operation leaves unread.
    bench.ctx().lex.cursor += 2;
    compile_operation(bench.ctx());
    Bytes all = bench.stored();
    EXPECT_EQ(hex(Bytes(all.begin() + 7, all.end())), hex({0x51, 0x20, 0x20, 0x01, 0x56, 0x41, 0xE1, 0x0F}));
    EXPECT_EQ(bench.reports(), "");
}

TEST(OperationOperandReader, Kinds) {
    const struct {
        const char* input;
        OperandKind kind;
        // The n of $n or the value of a constant; it is 0 for a name. The reader does not look
        // variables up, so COUNT and tell both come back as plain names.
        int32_t number;
        const char* name;
        std::string reports;
        const char* rest;
    } cases[] = {
        {"$2 x\n", OperandKind::local_variable, 2, "", "", " x\n"},
        {"$9;\n", OperandKind::local_variable, 9, "", warning_line(1, 3, "[$9] is not defined in condition"), ";\n"},
        {"$0\n", OperandKind::local_variable, 0, "", syntax_line(1, 233, "illegal local variable: $0"), "\n"},
        {"NEG}\n", OperandKind::define, -1, "", "", "}\n"},
        {"COUNT+1\n", OperandKind::name, 0, "COUNT", "", "+1\n"},
        {"tell\n", OperandKind::name, 0, "tell", "", "\n"},
        {"1\n", OperandKind::name, 0, "", no_identifier, "1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        OperationBench bench;
        bench.load(c.input);
        OperationOperand operand = read_operation_operand(bench.ctx());
        EXPECT_EQ(operand.kind, c.kind);
        EXPECT_EQ(operand.number, c.number);
        // The name is checked for this kind alone; what the other kinds leave in it is not pinned
        // down. For the input "1" it must be empty, with nothing consumed.
        if (c.kind == OperandKind::name) {
            EXPECT_STREQ(operand.name, c.name);
        }
        EXPECT_EQ(bench.reports(), c.reports);
        EXPECT_EQ(bench.rest(), c.rest);
    }
}

}  // namespace
