#include "tables/table_checks.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "lexer/lexer_fixture.h"

using namespace dscc;

namespace {

// A context with declared tables and nothing read; reports name line 0.
class TableChecks : public LexerTest {
protected:
    TableState& tables() { return ctx().tables; }
    void declare(const char* name, int16_t code) {
        DeclarationState& d = ctx().decl;
        d.table_names[d.table_name_count++] = {name, code};
        if ((code & TABLE_KIND_MASK) == LOOKUP_TABLE_BASE) d.lookup_table_count++;
        if ((code & TABLE_KIND_MASK) == INDEX_TABLE_BASE) d.index_table_count++;
    }
    // The lookup entries from slot 1 on: the START line, then each table's
    // header (chain 0, its number as the local expression) and lines.
    void entries(std::initializer_list<LookupEntry> list) {
        int slot = 1;
        for (const LookupEntry& e : list) tables().lookup_entries[slot++] = e;
        tables().lookup_entry_count = slot;
    }
};

const std::string duplicate = "t.dsc: warning 1: duplicate conditions in lines ";

TEST_F(TableChecks, DuplicateConditionsOfEqualRelationAndPattern) {
    declare("look", 0xC0);
    declare("look2", 0xC1);
    // Slot 2 is the table's header; its lines are slots 3 to 7.
    entries({{0, 1, 0, 0},
             {1, 0, 4, 2},
             {0, 1, 4, 2},
             {0, 2, 4, 3},
             {5, 3, 4, 2},  // other locals and chain: still the same conditions
             {0, 4, 5, 2},
             {0, 5, 4, 2},
             {0, 0, 4, 2}});  // behind the table
    check_duplicate_conditions(ctx(), 3, 8, 1);
    // Printed as they are, without the empty line of the first counted report.
    EXPECT_EQ(messages(), "");
    EXPECT_EQ(reports(), duplicate + "1 and 3 of look2\n" + duplicate + "1 and 5 of look2\n" + duplicate +
                             "3 and 5 of look2\n");
    EXPECT_EQ(ctx().diag.error_count, 0u);
    EXPECT_EQ(ctx().diag.warning_count, 0u);
}

TEST_F(TableChecks, DistinctLinesAndEmptyTablesHaveNoDuplicates) {
    entries({{0, 1, 0, 0}, {0, 0, 0, 0}, {0, 1, 1, 0}, {0, 1, 0, 1}, {0, 1, 0, 0}});
    check_duplicate_conditions(ctx(), 3, 6, 0);
    check_duplicate_conditions(ctx(), 6, 6, 0);
    EXPECT_EQ(reports(), "");
}

TEST_F(TableChecks, WarningsInTheOrderOfTheTableKinds) {
    declare("first", 0xC0);
    declare("missing", 0xC1);
    declare("empty", 0xC2);
    declare("i0", 0x80);
    declare("i1", 0x81);
    // Table 0 with two lines of equal conditions, the last table (number 2)
    // opened without lines; no index table has a line.
    entries({{0, 1, 0, 0}, {0, 0, 0, 0}, {1, 2, 1, 0}, {0, 3, 1, 0}, {2, 0, 0, 0}});
    tables().last_lookup_header_slot = 5;
    check_tables(ctx());
    // The duplicate line is not counted: the first counted warning still
    // leaves its empty line.
    EXPECT_EQ(reports(), duplicate + "1 and 2 of first\n"
                         "\n\nt.dsc(0): warning 4: lookup table declared but not defined: missing\n"
                         "t.dsc(0): warning 6: no index tables defined\n"
                         "t.dsc(0): warning 5: index table declared but not defined: i0\n"
                         "t.dsc(0): warning 5: index table declared but not defined: i1\n");
}

TEST_F(TableChecks, IndexTablesWithAndWithoutLines) {
    declare("full", 0x80);
    declare("never", 0x81);
    declare("empty", 0x82);
    TableState& t = tables();
    // Separator at 1, a line of "full", separator at 3, "empty" opened at 4.
    t.index_entries[2] = {0, 7};
    t.index_table_start[0] = 2;
    t.index_table_start[2] = 4;
    t.index_entry_count = 4;
    check_tables(ctx());
    EXPECT_EQ(reports(), "t.dsc(0): warning 5: index table declared but not defined: never\n");
}

TEST_F(TableChecks, NothingDeclaredNothingReported) {
    entries({{0, 1, 0, 0}});
    check_tables(ctx());
    EXPECT_EQ(reports(), "");
}

}  // namespace
