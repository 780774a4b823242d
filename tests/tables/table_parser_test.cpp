#include "tables/table_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "declarations/table_declarations.h"
#include "format/clock_sequences.h"
#include "lexer/lexer_fixture.h"
#include "tables/patterns.h"
#include "tables/table_checks.h"

using namespace dscc;

namespace {

constexpr int16_t LOOKUP = 0xC0;  // also the START table
constexpr int16_t LOOKUP2 = 0xC1;
constexpr int16_t INDEX = 0x80;
constexpr int16_t INDEX2 = 0x81;
constexpr int16_t VALUE = 0x40;

constexpr uint16_t REQUIRED_LABEL_FLAGS = 0x08FF;
constexpr uint16_t NOT_REQUIRED_LABEL_FLAGS = 0x00FF;

// A context with the names that table lines refer to: labels ADDR (slot 0,
// required) and DATA (slot 1, not required), the declared but undefined
// label GHOST, clock sequences S0..S2 (S2 also a label identifier, to show
// which one wins), variables VAR and LIMIT, the define FIVE and a few tables.
class TableBench : public LexerBench {
public:
    explicit TableBench(int16_t table_code = LOOKUP) {
        Context& c = ctx();
        FormatRecord& record = c.format.format_record;
        record.labels[0].flags = REQUIRED_LABEL_FLAGS;
        record.labels[0].channel_count = 16;
        record.labels[1].flags = NOT_REQUIRED_LABEL_FLAGS;
        record.labels[1].channel_count = 8;
        record.label_count = 2;
        add_label_identifier(c, "ADDR", 0, 0);
        add_label_identifier(c, "DATA", 1, 1);
        add_label_identifier(c, "GHOST", -1, 2);
        add_label_identifier(c, "S2", 0, 3);

        const char* sequences[] = {"S0", "S1", "S2"};
        for (int i = 0; i < 3; ++i) enter_clock_sequence_identifier(c.format, sequences[i], i);

        c.decl.global_variables[0] = {"VAR", 0x20};
        c.decl.global_variables[1] = {"LIMIT", 0xC5};
        c.decl.global_variable_count = 2;
        c.decl.constants[0] = {"FIVE", 5};
        c.decl.constant_count = 1;

        const KeywordEntry tables[] = {{"look", LOOKUP}, {"look2", LOOKUP2}, {"idx", INDEX},
                                       {"idx2", INDEX2}, {"val", VALUE}};
        for (const KeywordEntry& e : tables) c.decl.table_names[c.decl.table_name_count++] = e;

        c.tables.current_table_code = table_code;
    }

    TableState& tables() { return ctx().tables; }

    // Loads a line and steps over its opening "(" for a group.
    void load_group(const std::string& text) {
        load(text);
        ASSERT_EQ(current_char(ctx()), '(');
        step_over(ctx());
    }

    std::vector<int> set_sequence_flags() {
        std::vector<int> set;
        for (int k = 0; k < MAX_SEQUENCE_FLAGS; ++k)
            if (tables().sequence_flags[k]) set.push_back(k);
        return set;
    }

    bool reported(int number) {
        return messages().find("error " + std::to_string(number) + ":") != std::string::npos;
    }
};

const std::string missing_backslash = "missing '\\' ";
const std::string bad_operand = "undefined or missing operand";
const std::string bad_start_condition = "illegal condition in table line";
const std::string missing_end = "missing end of condition";
const std::string not_in_index = "relational condition not allowed in index table";

// ---- table lines ----

TEST(TableLine, LinesWithoutConditionGroup) {
    struct Case {
        int16_t code;
        bool named;
        const char* input;
        std::string reports;
        const char* rest;  // null: where the chain compiler leaves the cursor is its own affair
    };
    const Case cases[] = {
        // A named lookup table needs a condition; the chain is skipped, not compiled.
        {LOOKUP, true, "! NEXT !\n", syntax_line(1, 45, "missing condition"), "!\n"},
        {LOOKUP2, true, "!NEXT\n", syntax_line(1, 45, "missing condition"), "NEXT\n"},
        {INDEX, true, "! NEXT !\n", "", nullptr},
        {VALUE, true, "! NEXT !\n", "", nullptr},
        {LOOKUP, false, "! NEXT !\n", "", nullptr},
        {LOOKUP, true, "xyz (S1) ! NEXT !\n",
         syntax_line(1, 26, "undefined symbol after condition: xyz"), " (S1) ! NEXT !\n"},
        // Table lines may begin with '0', which starts no identifier.
        {INDEX, true, "0x12\n",
         error_line(1, 99, "missing identifier") + syntax_line(1, 26, "undefined symbol after condition:"),
         "0x12\n"},
        {LOOKUP, true, "(S1) more\n", syntax_line(1, 26, "undefined symbol after condition: more"), "\n"},
        {LOOKUP, false, "(VAR = 1) x\n",
         syntax_line(1, 91, bad_start_condition) + syntax_line(1, 92, missing_end) +
             syntax_line(1, 26, "undefined symbol after condition: x"),
         "\n"},
        {LOOKUP, true, " /* nothing */ \n", "", ""},
        // An abandoned group leaves the cursor on its ")", which then starts no
        // identifier either.
        {LOOKUP, true, "(FOO) ! NEXT !\n",
         syntax_line(1, 88, bad_operand) + error_line(1, 99, "missing identifier") +
             syntax_line(1, 26, "undefined symbol after condition:"),
         ") ! NEXT !\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        TableBench bench(c.code);
        bench.load(c.input);
        bench.tables().group_local_count = 4;
        compile_table_line(bench.ctx(), c.named);
        EXPECT_EQ(bench.reports(), c.reports);
        if (c.rest) {
            EXPECT_EQ(bench.rest(), c.rest);
        }
        EXPECT_EQ(bench.tables().pending_lines, 0);
        EXPECT_EQ(bench.tables().group_local_count, 0);
    }
}

TEST(TableLine, ConditionOnlyLinesWaitForAChain) {
    struct Case {
        int16_t code;
        const char* input;
        std::string reports;
        int pending;
        int line;
    };
    const Case cases[] = {
        {LOOKUP, "(S1)\n", "", 1, 1},
        {INDEX, "(S1) /* later */ \n", "", 1, 1},
        {VALUE, "(S0)(S1)\n", "", 1, 1},
        // A group broken off at the line's end still leaves a waiting line.
        {LOOKUP, "(S1,\n", syntax_line(1, 105, missing_backslash), 1, 1},
        {INDEX, "(FOO\n", syntax_line(1, 88, bad_operand), 1, 1},
        // Continued on the next line, the chain belongs to this line.
        {INDEX, "(S1) \\\n  ! NEXT !\n", "", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        TableBench bench(c.code);
        bench.load(c.input);
        bench.tables().pending_lines = 2;
        bench.tables().index_entry_count = 7;
        compile_table_line(bench.ctx(), true);
        EXPECT_EQ(bench.reports(), c.reports);
        EXPECT_EQ(bench.tables().pending_lines, 2 + c.pending);
        EXPECT_EQ(bench.ctx().lex.line_number, c.line);
        // Only lookup tables give a waiting line an entry of its own.
        EXPECT_EQ(bench.tables().lookup_entry_count, c.code == LOOKUP ? 1 + c.pending : 1);
        if (c.pending == 1) {
            EXPECT_EQ(bench.tables().index_entry_count, 7);
        }
    }
}

TEST(TableLine, EveryGroupOfALineStartsAfresh) {
    // In a lookup table each group clears the sequence flags; elsewhere they stay.
    TableBench lookup(LOOKUP);
    lookup.load("(S0)(S2)\n");
    compile_table_line(lookup.ctx(), true);
    EXPECT_EQ(lookup.set_sequence_flags(), (std::vector<int>{2}));

    TableBench index(INDEX);
    index.load("(S0) (S2)\n");
    compile_table_line(index.ctx(), true);
    EXPECT_EQ(index.set_sequence_flags(), (std::vector<int>{0, 2}));
    EXPECT_EQ(index.reports(), "");
}

// ---- condition groups ----

TEST(ConditionGroup, NamedTablesClearTheCurrentEntry) {
    const LookupEntry filled{7, 8, 9, 10};
    for (int16_t code : {LOOKUP, LOOKUP2}) {
        SCOPED_TRACE(code);
        TableBench bench(code);
        TableState& t = bench.tables();
        t.lookup_entry_count = 5;
        for (int slot : {4, 5, 6}) t.lookup_entries[slot] = filled;
        t.index_entries[1] = {3, 4};
        std::fill(std::begin(t.sequence_flags), std::end(t.sequence_flags), true);
        t.group_has_relation = true;
        t.group_local_count = 3;
        // An unknown name abandons the group, so nothing is filled in again.
        bench.load_group("(FOO = 1) ! NEXT !\n");
        compile_condition_group(bench.ctx(), true);
        EXPECT_EQ(bench.reports(), syntax_line(1, 88, bad_operand));
        EXPECT_EQ(bench.rest(), ") ! NEXT !\n");
        const LookupEntry& e = t.lookup_entries[5];
        EXPECT_EQ(e.local_expression, 0);
        EXPECT_EQ(e.chain, 0);
        EXPECT_EQ(e.relation, 0);
        EXPECT_EQ(e.pattern, 0);
        for (int slot : {4, 6}) {
            EXPECT_EQ(t.lookup_entries[slot].relation, 9) << slot;
            EXPECT_EQ(t.lookup_entries[slot].pattern, 10) << slot;
        }
        EXPECT_EQ(t.index_entries[1].local_expression, 3);
        EXPECT_EQ(bench.set_sequence_flags(), std::vector<int>{});
        EXPECT_FALSE(t.group_has_relation);
        EXPECT_EQ(t.group_local_count, 0);
    }
}

TEST(ConditionGroup, IndexAndValueTablesClearOnlyTheirOwnEntry) {
    for (int16_t code : {INDEX, INDEX2, VALUE}) {
        SCOPED_TRACE(code);
        TableBench bench(code);
        TableState& t = bench.tables();
        t.index_entry_count = 3;
        t.value_line_count = 2;
        t.index_entries[3] = {5, 6};
        t.value_lines[2] = {5, 6};
        t.lookup_entries[1] = {7, 8, 9, 10};
        t.sequence_flags[4] = true;
        bench.load_group("(FOO)\n");
        compile_condition_group(bench.ctx(), true);
        EXPECT_EQ(bench.reports(), syntax_line(1, 88, bad_operand));
        const ValueLine& value = t.value_lines[2];
        const IndexEntry& index = t.index_entries[3];
        EXPECT_EQ(value.local_expression, code == VALUE ? 0 : 5);
        EXPECT_EQ(value.chain, code == VALUE ? 0 : 6);
        EXPECT_EQ(index.local_expression, code == VALUE ? 5 : 0);
        EXPECT_EQ(index.chain, code == VALUE ? 6 : 0);
        EXPECT_EQ(t.lookup_entries[1].relation, 9);
        EXPECT_EQ(t.lookup_entries[1].pattern, 10);
        // The sequence flags belong to lookup tables only.
        EXPECT_EQ(bench.set_sequence_flags(), (std::vector<int>{4}));
    }
}

TEST(ConditionGroup, StartEntryIsNeverCleared) {
    TableBench bench(LOOKUP);
    TableState& t = bench.tables();
    t.lookup_entries[1] = {0, 8, 9, 10};
    t.sequence_flags[3] = true;
    bench.load_group("(S1)\n");
    compile_condition_group(bench.ctx(), false);
    EXPECT_EQ(bench.reports(), "");
    EXPECT_EQ(t.lookup_entries[1].chain, 8);
    EXPECT_EQ(t.lookup_entries[1].relation, 9);
    EXPECT_EQ(t.lookup_entries[1].pattern, 10);
    EXPECT_EQ(bench.set_sequence_flags(), (std::vector<int>{1}));
}

struct GroupCase {
    int16_t code;
    bool named;
    const char* input;  // from the opening "("
    std::string reports;
    std::vector<int> flags;
    const char* rest;
    int line = 1;
};

void check_group(const GroupCase& c) {
    SCOPED_TRACE(std::string(c.named ? "named: " : "START: ") + c.input);
    TableBench bench(c.code);
    bench.load_group(c.input);
    compile_condition_group(bench.ctx(), c.named);
    EXPECT_EQ(bench.reports(), c.reports);
    EXPECT_EQ(bench.set_sequence_flags(), c.flags);
    EXPECT_EQ(bench.rest(), c.rest);
    EXPECT_EQ(bench.ctx().lex.line_number, c.line);
}

TEST(ConditionGroup, ClockSequencesAndTheEndOfTheGroup) {
    const GroupCase cases[] = {
        {LOOKUP, true, "(S0, S2) ! NEXT !\n", "", {0, 2}, " ! NEXT !\n"},
        {LOOKUP, false, "( S1 ,S0 )x\n", "", {0, 1}, "x\n"},
        // A clock sequence wins over a label identifier of the same name.
        {INDEX, true, "(S2)\n", "", {2}, "\n"},
        {LOOKUP, true, "(S1, /* more */ \\\n  S2)\n", "", {1, 2}, "\n", 2},
        {LOOKUP, true, "(S1 S2) ! NEXT !\n", syntax_line(1, 92, missing_end), {1}, "! NEXT !\n"},
        {LOOKUP, true, "(S1 S2\n", syntax_line(1, 92, missing_end), {1}, "S2\n"},
        {LOOKUP, true, "(S1\n", syntax_line(1, 92, missing_end), {1}, ""},
        // A condition that runs into the line's end ends the group without 92.
        {LOOKUP, true, "(S1,\n", syntax_line(1, 105, missing_backslash), {1}, ""},
        {LOOKUP, true, "(\n", syntax_line(1, 105, missing_backslash), {}, ""},
    };
    for (const GroupCase& c : cases) check_group(c);
}

TEST(ConditionGroup, NamesThatAreNoCondition) {
    const std::string missing_identifier = error_line(1, 99, "missing identifier");
    const GroupCase cases[] = {
        {LOOKUP, true, "()\n", missing_identifier + syntax_line(1, 88, bad_operand), {}, ")\n"},
        {LOOKUP, true, "(FOO = 1, S1) ! N !\n", syntax_line(1, 88, bad_operand), {}, ", S1) ! N !\n"},
        // Defines and labels without a definition are no left-hand operands.
        {INDEX, true, "(FIVE = 1)\n", syntax_line(1, 88, bad_operand), {}, ")\n"},
        {VALUE, true, "(GHOST = 0x1)\n", syntax_line(1, 88, bad_operand), {}, ")\n"},
        {LOOKUP, true, "(FOO\n", syntax_line(1, 88, bad_operand), {}, ""},
        // In the START table the condition is skipped past its ")" or ",", and
        // what follows is then taken for the group's end.
        {LOOKUP, false, "(VAR = 1) ! NEXT !\n",
         syntax_line(1, 91, bad_start_condition) + syntax_line(1, 92, missing_end), {}, "! NEXT !\n"},
        {LOOKUP, false, "(TELL = 1, S1) ! N !\n",
         syntax_line(1, 91, bad_start_condition) + syntax_line(1, 92, missing_end), {}, "! N !\n"},
        {LOOKUP, false, "(GHOST = 1)\n",
         syntax_line(1, 91, bad_start_condition) + syntax_line(1, 92, missing_end), {}, ""},
        {LOOKUP, false, "(FOO\n",
         syntax_line(1, 91, bad_start_condition) + syntax_line(1, 92, missing_end), {}, ""},
    };
    for (const GroupCase& c : cases) check_group(c);
}

TEST(ConditionGroup, NotRequiredLabelIsReportedOnce) {
    TableBench bench(INDEX);
    bench.load_group("(DATA = 5, DATA = 6)\n");
    compile_condition_group(bench.ctx(), true);
    EXPECT_EQ(bench.reports(), error_line(1, 74, "not required label may not be used in tables: DATA") +
                                   error_line(1, 249, not_in_index) + error_line(1, 249, not_in_index));
    EXPECT_EQ(bench.ctx().format.format_record.labels[1].flags, REQUIRED_LABEL_FLAGS);
    EXPECT_EQ(bench.ctx().format.format_record.labels[0].flags, REQUIRED_LABEL_FLAGS);
    EXPECT_EQ(bench.rest(), "\n");

    // Labels are accepted in the START table, where the same check applies.
    TableBench start(LOOKUP);
    start.load_group("(DATA = 0x12, ADDR = 0b1)\n");
    compile_condition_group(start.ctx(), false);
    EXPECT_TRUE(start.reported(74));
    EXPECT_FALSE(start.reported(91));
}

// ---- label conditions ----

TEST(LabelCondition, EqualsAValueOutsideLookupTables) {
    struct Case {
        int16_t code;
        const char* input;  // behind the label's name
        std::string reports;
        const char* rest;
    };
    const std::string not_allowed = error_line(1, 249, not_in_index);
    const Case cases[] = {
        {INDEX, " = 5)\n", not_allowed, ")\n"},
        {INDEX2, "==5, S1)\n", not_allowed, ", S1)\n"},
        {VALUE, "= 0)\n", not_allowed, ")\n"},
        {VALUE, "= 0y1)\n", not_allowed, ")\n"},
        {INDEX, "= 017)\n", not_allowed, ")\n"},
        {INDEX, " = FIVE\n", not_allowed, "FIVE\n"},
        {INDEX, " =\n", syntax_line(1, 105, missing_backslash) + not_allowed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        TableBench bench(c.code);
        bench.load(c.input);
        compile_label_condition(bench.ctx(), 0);
        EXPECT_EQ(bench.reports(), c.reports);
        EXPECT_EQ(bench.rest(), c.rest);
    }
}

TEST(LabelCondition, RadixPrefixMakesABitPattern) {
    // Bit patterns are allowed in every table kind; the pattern reader starts
    // on the radix letter.
    for (const char* input : {"= 0b1)\n", "== 0B1)\n", "=0o7)\n", "= 0O7)\n", "= 0x1)\n", "=\\\n 0X1)\n"}) {
        SCOPED_TRACE(input);
        TableBench bench(INDEX);
        bench.load(input);
        reset_bit_positions(bench.ctx());  // as the condition group around it begins
        compile_label_condition(bench.ctx(), 0);
        EXPECT_FALSE(bench.reported(249));
        EXPECT_FALSE(bench.reported(105));
        const std::string line = bench.ctx().lex.line_buffer;
        EXPECT_GT(bench.cursor(), static_cast<int>(line.find('0')));
    }
}

// ---- relational strings, pattern and local expressions of a group ----
// These run through the relational items, bit patterns and chains of the
// other table parts.

std::vector<int> stored_bytes(const TableState& t, int from, int to) {
    return std::vector<int>(t.condition_bytes + from, t.condition_bytes + to);
}

TEST(GroupStrings, EndedAndSharedWhenEqual) {
    TableBench bench(LOOKUP2);
    TableState& t = bench.tables();
    t.lookup_entry_count = 3;
    bench.load_group("(ADDR > 0x100)\n");
    compile_condition_group(bench.ctx(), true);
    EXPECT_EQ(bench.reports(), "");
    EXPECT_EQ(stored_bytes(t, 0, 5), (std::vector<int>{0x2C, 0x00, 0x01, 0x00, 0x00}));
    EXPECT_EQ(t.condition_bytes_used, 5);
    EXPECT_EQ(t.relational_condition_count, 2);
    EXPECT_EQ(t.relational_conditions[1], 0);
    EXPECT_EQ(t.lookup_entries[3].relation, 1);

    // The same comparison in another entry shares the string and adds no bytes.
    t.lookup_entry_count = 4;
    bench.load_group("(ADDR>256)\n");
    compile_condition_group(bench.ctx(), true);
    EXPECT_EQ(t.lookup_entries[4].relation, 1);
    EXPECT_EQ(t.condition_bytes_used, 5);
    EXPECT_EQ(t.relational_condition_count, 2);

    // All items of a group form one string.
    t.lookup_entry_count = 5;
    bench.load_group("(ADDR > 0x100, ADDR < 7)\n");
    compile_condition_group(bench.ctx(), true);
    EXPECT_EQ(t.lookup_entries[5].relation, 2);
    EXPECT_EQ(t.relational_conditions[2], 5);
    EXPECT_EQ(stored_bytes(t, 5, 13), (std::vector<int>{0x2C, 0x00, 0x01, 0x00, 0x1D, 0x00, 0x07, 0x00}));
    EXPECT_EQ(t.condition_bytes_used, 13);

    // A group without relational items stores nothing, and its entry has none.
    t.lookup_entries[6].relation = 9;
    t.lookup_entry_count = 6;
    bench.load_group("(S1)\n");
    compile_condition_group(bench.ctx(), true);
    EXPECT_EQ(t.lookup_entries[6].relation, 0);
    EXPECT_EQ(t.condition_bytes_used, 13);
    EXPECT_EQ(t.relational_condition_count, 3);
    EXPECT_EQ(bench.reports(), "");
}

TEST(GroupStrings, OperandCodesOfTheLeftSide) {
    struct Case {
        const char* input;
        std::vector<int> bytes;  // the group's string with its ending 0
    };
    const Case cases[] = {
        {"(VAR > 1)\n", {0x1C, 0x20, 0x01, 0x00}},
        {"(LIMIT = 2)\n", {0x1A, 0xC5, 0x02, 0x00}},
        {"(TELL = 0x1F)\n", {0x1A, 0xF9, 0x1F, 0x00}},
        {"(tellpart != 4)\n", {0x1B, 0xFA, 0x04, 0x00}},
        {"(TellPart\\\n < 5)\n", {0x1D, 0xFA, 0x05, 0x00}},
        // "=" before a plain number compares with operator 10, a leading 0 included.
        {"(ADDR = 18)\n", {0x1A, 0x00, 0x12, 0x00}},
        {"(ADDR == 0)\n", {0x1A, 0x00, 0x00, 0x00}},
        {"(ADDR >= LIMIT)\n", {0x4E, 0x00, 0xC5, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        TableBench named(LOOKUP2);
        named.load_group(c.input);
        compile_condition_group(named.ctx(), true);
        EXPECT_EQ(named.messages(), "");
        const TableState& t = named.tables();
        EXPECT_EQ(stored_bytes(t, 0, t.condition_bytes_used), c.bytes);
        EXPECT_EQ(t.lookup_entries[1].relation, 1);
        EXPECT_EQ(named.rest(), "\n");
    }
    // Only labels and clock sequences make START conditions.
    for (const char* input : {"(VAR > 1)\n", "(TELL = 3)\n", "(tellpart != 4)\n"}) {
        SCOPED_TRACE(input);
        TableBench start(LOOKUP);
        start.load_group(input);
        compile_condition_group(start.ctx(), false);
        EXPECT_TRUE(start.reported(91));
        EXPECT_EQ(start.tables().condition_bytes_used, 0);
    }
}

TEST(GroupStrings, FullTableReusesTheLastSlotAndReportsOnce) {
    TableBench bench(LOOKUP);
    TableState& t = bench.tables();
    // 1023 strings, all "ADDR = 7".
    const uint8_t addr_is_7[] = {0x1A, 0x00, 0x07, 0x00};
    std::copy(std::begin(addr_is_7), std::end(addr_is_7), t.condition_bytes);
    t.condition_bytes_used = 4;
    t.relational_condition_count = RELATIONAL_SLOTS;
    t.lookup_entry_count = 3;
    bench.load_group("(ADDR > 5)\n");
    compile_condition_group(bench.ctx(), true);
    EXPECT_EQ(bench.reports(), error_line(1, 38, "maximum number of relational conditions (1023) exceeded"));
    EXPECT_EQ(t.relational_condition_count, RELATIONAL_SLOTS);
    EXPECT_EQ(t.relational_conditions[RELATIONAL_SLOTS - 1], 4);
    EXPECT_EQ(t.relational_conditions[RELATIONAL_SLOTS - 2], 0);
    EXPECT_EQ(t.lookup_entries[3].relation, RELATIONAL_SLOTS - 1);

    t.lookup_entry_count = 4;
    bench.load_group("(ADDR > 6)\n");
    compile_condition_group(bench.ctx(), true);
    EXPECT_EQ(t.relational_conditions[RELATIONAL_SLOTS - 1], 8);
    EXPECT_EQ(t.lookup_entries[4].relation, RELATIONAL_SLOTS - 1);

    // An equal string is still found, the last slot included.
    t.lookup_entry_count = 5;
    bench.load_group("(ADDR = 7)\n");
    compile_condition_group(bench.ctx(), true);
    EXPECT_EQ(t.lookup_entries[5].relation, 1);
    EXPECT_EQ(t.condition_bytes_used, 12);
    EXPECT_EQ(bench.messages(), error_line(1, 38, "maximum number of relational conditions (1023) exceeded"));
}

TEST(GroupStrings, StartAndSeveralGroupsOnALine) {
    TableBench start(LOOKUP);
    start.load_group("(ADDR > 5)\n");
    compile_condition_group(start.ctx(), false);
    EXPECT_EQ(start.tables().lookup_entries[1].relation, 1);
    // The START group's pattern goes to its own field, not to the entry.
    EXPECT_EQ(start.tables().start_pattern, 0);
    EXPECT_EQ(start.tables().lookup_entries[1].pattern, 0);

    // The entry keeps the last group's relational condition.
    TableBench named(LOOKUP);
    TableState& t = named.tables();
    t.lookup_entry_count = 3;
    named.load("(ADDR > 1)(ADDR > 2)\n");
    compile_table_line(named.ctx(), true);
    EXPECT_EQ(named.reports(), "");
    EXPECT_EQ(t.relational_condition_count, 3);
    EXPECT_EQ(t.lookup_entries[3].relation, 2);
    EXPECT_EQ(t.pending_lines, 1);
    EXPECT_EQ(t.lookup_entry_count, 4);
}

TEST(GroupStrings, LocalExpressionIsEnded) {
    TableBench bench(INDEX);
    Context& ctx = bench.ctx();
    for (int c = 16; c < 32; ++c) ctx.format.channel_map[0][c] = static_cast<uint8_t>(c);
    TableState& t = bench.tables();
    t.index_entry_count = 2;
    bench.load_group("(ADDR = 0x[..]..)\n");
    compile_condition_group(ctx, true);
    EXPECT_EQ(bench.reports(), "");
    EXPECT_EQ(t.index_entries[2].local_expression, 1);
    EXPECT_EQ(t.local_word_count, 3);
    EXPECT_EQ(t.local_words[2], 0);

    // A group without local variables adds no word.
    t.index_entry_count = 3;
    bench.load_group("(S1)\n");
    compile_condition_group(ctx, true);
    EXPECT_EQ(t.index_entries[3].local_expression, 0);
    EXPECT_EQ(t.local_word_count, 3);
}

// ---- table bodies ----

class TableBody : public ::testing::Test, public TableBench {
protected:
    TableBody() : TableBench(INDEX) {}
    int compile(const std::string& text) {
        set_input_text(ctx(), text);
        return compile_table_body(ctx(), ctx().tables.current_table_code).code;
    }
};

TEST_F(TableBody, LinesUpToTheNextTableHeader) {
    int code = compile(
        "junk\n"
        "(FOO\n"
        "%%DEF (BAR\n"
        "%%EQU\n"
        "%%start ! NEXT !\n"
        "%%idx2 rest\n"
        "(S1)\n");
    EXPECT_EQ(code, LINE_TABLE_HEADER);
    EXPECT_EQ(ctx().tables.current_table_code, INDEX2);
    EXPECT_EQ(ctx().lex.line_number, 6);
    EXPECT_EQ(reports(), syntax_line(1, 12, "illegal table line") + syntax_line(2, 88, bad_operand) +
                             syntax_line(3, 88, bad_operand));
    // The waiting line of the DEF header line was dropped at the next header.
    EXPECT_EQ(tables().pending_lines, 0);
}

TEST_F(TableBody, EndOfInput) {
    EXPECT_EQ(compile("(S1)\n\n"), LINE_EOF);
    EXPECT_EQ(ctx().tables.current_table_code, 0);
    // Waiting lines at the very end are dropped without a message.
    EXPECT_EQ(tables().pending_lines, 0);
    EXPECT_EQ(messages(), "");
}

TEST_F(TableBody, StartSlotIsKeptWhenTheStartTableGaveNoLine) {
    // The first table is an index table here, so opening it leaves the lookup
    // entries to what the body itself does.
    compile("%%idx2\n");
    EXPECT_TRUE(tables().first_table_opened);
    EXPECT_EQ(tables().lookup_entry_count, 2);
    EXPECT_EQ(tables().lookup_entries[1].chain, 0);

    // Later tables leave it alone.
    tables().lookup_entry_count = 1;
    compile("%%idx\n");
    EXPECT_EQ(tables().lookup_entry_count, 1);
}

TEST_F(TableBody, StartLineKeepsItsSlot) {
    tables().lookup_entry_count = 2;
    compile("%%idx2\n");
    EXPECT_EQ(tables().lookup_entry_count, 2);
}

TEST_F(TableBody, WaitingLinesOfALookupTableTakeTheNextChain) {
    ctx().tables.current_table_code = LOOKUP;
    tables().lookup_entry_count = 2;  // the START line is in slot 1
    int code = compile(
        "(S1)\n"
        "(ADDR > 1)\n"
        "(S1) ! NEXT !\n"
        "(S1) ! PREV !\n"
        "%%idx\n");
    EXPECT_EQ(code, LINE_TABLE_HEADER);
    EXPECT_EQ(messages(), "");
    const TableState& t = tables();
    // Slot 2 is the header, the lines follow.
    EXPECT_EQ(t.lookup_entries[2].chain, 0);
    EXPECT_EQ(t.lookup_entry_count, 7);
    EXPECT_EQ(t.pending_lines, 0);
    for (int slot : {3, 4, 5}) EXPECT_EQ(t.lookup_entries[slot].chain, 1) << slot;
    EXPECT_EQ(t.lookup_entries[6].chain, 2);
    EXPECT_EQ(t.lookup_entries[4].relation, 1);

    check_duplicate_conditions(ctx(), 3, 7, 0);
    const std::string head = "t.dsc: warning 1: duplicate conditions in lines ";
    EXPECT_EQ(reports(), head + "1 and 3 of look\n" + head + "1 and 4 of look\n" + head + "3 and 4 of look\n");
}

}  // namespace
