/*
 * Checks how the tables held in ctx().tables turn into sections of the image. The tests fill the
 * tables by hand, call one write function and compare both the bytes and the offsets noted in
 * ctx().output. Those offsets link the sections: lookup, index and value tables store where
 * chains, conditions and local expressions were written, so these must come first in a real image.
 * Here the offset arrays are preset with recognizable values instead, which lets a table section
 * be tested alone.
 */
#include "output/table_sections.h"

#include <gtest/gtest.h>

#include <vector>

#include "image_fixture.h"

using namespace dscc;

namespace {

using Bytes = std::vector<uint8_t>;

// Starts the image offset at 100 while the bytes are still empty, so an expected offset is 100
// plus the index into bytes(). An offset mistaken for a file position would therefore show.
struct ImageTables : ::testing::Test, ImageBench {
    void SetUp() override { ctx().output.image_offset = 100; }
    // Replaces the command array from slot 1 on. The count ends one past the last used slot, so 17
    // words give a count of 18.
    void words(std::initializer_list<uint16_t> list) {
        TableState& t = ctx().tables;
        t.command_count = 1;
        for (uint16_t w : list) t.command_array[t.command_count++] = w;
    }
    // Appends an item string to condition_bytes and returns its start.
    int item_string(std::initializer_list<uint8_t> list) {
        TableState& t = ctx().tables;
        int start = t.condition_bytes_used;
        for (uint8_t b : list) t.condition_bytes[t.condition_bytes_used++] = b;
        // The start is taken before the bytes are appended. No terminator is added, so the caller
        // passes the closing 0 itself.
        return start;
    }
    // Adds a name and raises the counter that fits its code. The two top bits of the low byte
    // choose the kind and the rest is the table number: 0xC1 is lookup table 1, 0x81 is index
    // table 1.
    void declare(const char* name, int16_t code) {
        DeclarationState& d = ctx().decl;
        d.table_names[d.table_name_count++] = {name, code};
        if ((code & 0xC0) == 0xC0) d.lookup_table_count++;
        if ((code & 0xC0) == 0x80) d.index_table_count++;
    }
};

TEST_F(ImageTables, CommandChainsWithStringsBlocksAndOperands) {
    TableState& t = ctx().tables;
    t.print_strings[1] = "A";
    t.print_string_count = 2;
    // The first of the two zeros belongs to the item and the second ends the string, so a copy
    // that stopped at the first zero would lose a byte.
    t.global_commands[1] = item_string({0x51, 0x20, 0x20, 0x00, 0});
    t.global_command_count = 2;
    // NEXT; "A" PREV; GOTO[63]; {COUNT = COUNT + 0}; a call of index table 2 with [62]
    words({61, CHAIN_END, 63, 1, 60, CHAIN_END, 46, 0x10, 63, CHAIN_END, 62, 1, CHAIN_END, 0x82, 0x10, 62,
           CHAIN_END});
    // The words after 63 and 62 are slots, replaced by string "A" and by the global command's
    // bytes. The 63 behind 46, 0x10 and the 62 behind 0x82, 0x10 are operands and must be copied
    // as they are. Reading them as the start of a string or block would take the following
    // CHAIN_END for a slot.
    write_command_chains(ctx());
    EXPECT_EQ(bytes(), (Bytes{61, 0, 63, 'A', 0, 60, 0, 46, 0x10, 63, 0, 62, 0x51, 0x20, 0x20, 0x00, 0, 0,
                              0x82, 0x10, 62, 0}));
    // Offsets are numbered from chain 1 and follow from the written lengths, not from the word
    // counts: 2, 5, 4 and 7 bytes take 100 to 102, 107, 111 and 118.
    const uint16_t* offsets = ctx().output.chain_offsets;
    EXPECT_EQ(offsets[1], 100);
    EXPECT_EQ(offsets[2], 102);
    EXPECT_EQ(offsets[3], 107);
    EXPECT_EQ(offsets[4], 111);
    EXPECT_EQ(offsets[5], 118);
}

TEST_F(ImageTables, RelationalConditionsKeepZeroValueBytes) {
    TableState& t = ctx().tables;
    // The fourth byte is a zero value inside the item, and only the fifth ends the string. All
    // five are written, so the second condition starts at 105.
    t.relational_conditions[1] = item_string({0x2C, 0x02, 0x01, 0x00, 0});
    t.relational_conditions[2] = item_string({0x1A, 0xF9, 0x00, 0x4B, 0x23, 0xC5, 0});
    t.relational_condition_count = 3;
    write_relational_conditions(ctx());
    EXPECT_EQ(bytes(), (Bytes{0x2C, 0x02, 0x01, 0x00, 0, 0x1A, 0xF9, 0x00, 0x4B, 0x23, 0xC5, 0}));
    EXPECT_EQ(ctx().output.relational_offsets[1], 100);
    EXPECT_EQ(ctx().output.relational_offsets[2], 105);
}

TEST_F(ImageTables, EmptyPatternAndLocalSectionsStillHoldSlotZero) {
    ctx().output.image_offset = 101;  // odd: the section is aligned first
    write_pattern_conditions(ctx());
    write_local_variables(ctx());
    // The padding byte takes 101 to 102. Pattern record 0 fills 102 to 111 and its word lies at
    // 112, so the local records start at 114.
    Bytes expected(1 + 10 + 2, 0);    // alignment, record 0, word 0
    expected.insert(expected.end(), 6 + 2, 0);  // record 0, word 0
    EXPECT_EQ(bytes(), expected);
    EXPECT_EQ(ctx().output.pattern_records_offset, 102);
    EXPECT_EQ(ctx().output.pattern_condition_offsets[0], 112);
    EXPECT_EQ(ctx().output.local_records_offset, 114);
    // Unlike pattern slot 0, local slot 0 keeps offset 0 although its word is written. Table lines
    // without a local expression thus store a zero word.
    EXPECT_EQ(ctx().output.local_expression_offsets[0], 0);
}

TEST_F(ImageTables, PatternRecordsAndRuns) {
    TableState& t = ctx().tables;
    t.pattern_records[1] = {0, 0, 0xF0, 0xA0};
    t.pattern_records[2] = {0, 0x43, 0, 0};
    t.pattern_record_count = 3;
    // Each 0 closes a run, so this holds three: the empty run 0, then 1, then 1 and 2. Behind 30
    // bytes of records they start at word 0, 1 and 3, which gives offsets 130, 132 and 136.
    uint16_t runs[] = {0, 1, 0, 1, 2, 0};
    std::copy(std::begin(runs), std::end(runs), t.pattern_words);
    t.pattern_word_count = 6;
    write_pattern_conditions(ctx());
    Bytes b = bytes();
    ASSERT_EQ(b.size(), 30u + 12u);
    EXPECT_EQ(b[11], 0);
    // A record takes 10 bytes, two single bytes and two longs. Record 1 starts at 10, so its longs
    // lie at 12 and 16, and byte 21 is the second byte of record 2.
    EXPECT_EQ(long_at(b, 12), 0xF0u);
    EXPECT_EQ(long_at(b, 16), 0xA0u);
    EXPECT_EQ(b[21], 0x43);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(word_at(b, 30 + 2 * i), runs[i]) << i;
    const uint16_t* offsets = ctx().output.pattern_condition_offsets;
    EXPECT_EQ(offsets[0], 130);
    EXPECT_EQ(offsets[1], 132);
    EXPECT_EQ(offsets[2], 136);
}

TEST_F(ImageTables, LocalRecordsAndExpressions) {
    TableState& t = ctx().tables;
    t.local_records[1] = {1, 0, 0xFF00};
    t.local_record_count = 2;
    uint16_t runs[] = {0, 1, 0};
    std::copy(std::begin(runs), std::end(runs), t.local_words);
    t.local_word_count = 3;
    write_local_variables(ctx());
    Bytes b = bytes();
    // Two records of 6 bytes come first, each two bytes and a long, so 0xFF00 appears as 0, 0,
    // 0xFF, 0. Run 0 is the word at 112, which puts run 1 at 114.
    EXPECT_EQ(b, (Bytes{0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0, 0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(ctx().output.local_expression_offsets[1], 114);
}

TEST_F(ImageTables, UsageStrings) {
    TableState& t = ctx().tables;
    t.usage_strings[1] = "\x17\x16";
    t.usage_count = 2;
    write_usage_strings(ctx());
    // Slot 0 gives a lone terminator, then comes string 1 with its own. Two more zeros follow, so
    // the section ends at the even offset 106.
    EXPECT_EQ(bytes(), (Bytes{0, 0x17, 0x16, 0, 0, 0}));
}

TEST_F(ImageTables, LookupTablesAndTheirDirectory) {
    declare("first", 0xC0);
    declare("missing", 0xC1);
    declare("empty", 0xC2);
    TableState& t = ctx().tables;
    // START line, table 0 with two lines of equal conditions, the last
    // table (number 2) opened without lines.
    t.lookup_entries[1] = {0, 1, 0, 0};
    // A slot with chain 0 opens a table, and its first field is then the table number. In a line
    // the fields are the slots of the local expression, chain, relational condition and pattern
    // condition.
    t.lookup_entries[2] = {0, 0, 0, 0};
    t.lookup_entries[3] = {1, 2, 1, 0};
    t.lookup_entries[4] = {0, 3, 1, 0};
    t.lookup_entries[5] = {2, 0, 0, 0};
    t.lookup_entry_count = 6;
    t.last_lookup_header_slot = 5;
    OutputState& out = ctx().output;
    out.local_expression_offsets[1] = 0x1111;
    out.chain_offsets[2] = 0x2222;
    out.chain_offsets[3] = 0x3333;
    out.relational_offsets[1] = 0x4444;
    out.pattern_condition_offsets[0] = 0x5555;
    write_lookup_tables(ctx());
    Bytes b = bytes();
    // Each line becomes four words, and four zero words end a table. Table 0 has two lines and its
    // end, 12 words or 24 bytes, so the empty table starts at 124 and the directory at 132. The
    // directory holds one word per declared table, 0 for the undefined one, and closes with
    // 0xFFFF.
    unsigned expected[] = {0x1111, 0x2222, 0x4444, 0x5555, 0, 0x3333, 0x4444, 0x5555, 0, 0, 0, 0,
                           0, 0, 0, 0,  // the empty table's body
                           100, 0, 124, 0xFFFF};
    ASSERT_EQ(b.size(), sizeof expected / sizeof expected[0] * 2);
    for (size_t i = 0; i < b.size() / 2; ++i) EXPECT_EQ(word_at(b, 2 * i), expected[i]) << i;
    EXPECT_EQ(out.lookup_directory_offset, 132);
    // The duplicate conditions and the missing table are the table checks'.
    EXPECT_EQ(console(), "");
}

// Condition-only lines at the very end of the input are dropped, but their
// slots were counted with chain 0: they are neither lines nor headers.
TEST_F(ImageTables, ConditionOnlyLinesDroppedAtTheEndMakeNoTable) {
    declare("first", 0xC0);
    declare("last", 0xC1);
    TableState& t = ctx().tables;
    t.lookup_entries[1] = {0, 1, 0, 0};
    t.lookup_entries[2] = {0, 0, 0, 0};
    t.lookup_entries[3] = {0, 2, 1, 0};
    t.lookup_entries[4] = {1, 0, 0, 0};
    t.lookup_entries[5] = {0, 3, 2, 0};
    t.lookup_entries[6] = {0, 0, 3, 0};  // dropped; its local_expression reads as table 0
    t.lookup_entries[7] = {0, 0, 4, 0};  // dropped
    t.lookup_entry_count = 8;
    // This slot separates the two meanings of chain 0. Slot 4 still opens table 1, but slots 6 and
    // 7 lie behind the last header and are skipped. Taken for headers, both would reopen table 0
    // and spoil its directory entry.
    t.last_lookup_header_slot = 4;
    OutputState& out = ctx().output;
    out.chain_offsets[2] = 0x2222;
    out.chain_offsets[3] = 0x3333;
    out.relational_offsets[1] = 0x1111;
    out.relational_offsets[2] = 0x4444;
    write_lookup_tables(ctx());
    Bytes b = bytes();
    unsigned expected[] = {0, 0x2222, 0x1111, 0, 0, 0, 0, 0,  // first
                           0, 0x3333, 0x4444, 0, 0, 0, 0, 0,  // last, without the dropped lines
                           100, 116, 0xFFFF};
    ASSERT_EQ(b.size(), sizeof expected / sizeof expected[0] * 2);
    for (size_t i = 0; i < b.size() / 2; ++i) EXPECT_EQ(word_at(b, 2 * i), expected[i]) << i;
    EXPECT_EQ(out.lookup_directory_offset, 132);
    EXPECT_EQ(console(), "");
}

TEST_F(ImageTables, NoLookupTablesStillEndTheDirectory) {
    ctx().tables.lookup_entries[1] = {0, 1, 0, 0};
    ctx().tables.lookup_entry_count = 2;
    write_lookup_tables(ctx());
    // The line in slot 1 stands before any table header and is not written. The directory consists
    // of its end word alone.
    EXPECT_EQ(bytes(), (Bytes{0xFF, 0xFF}));
    EXPECT_EQ(ctx().output.lookup_directory_offset, 100);
}

TEST_F(ImageTables, IndexTablesDeclaredButNeverDefined) {
    declare("i0", 0x80);
    declare("i1", 0x81);
    write_index_tables(ctx());
    // Undefined tables get a zero word each. The index directory closes with two 0xFFFF words,
    // where the lookup directory has one.
    EXPECT_EQ(bytes(), (Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(ctx().output.index_directory_offset, 100);
    EXPECT_EQ(console(), "");  // warnings 6 and 5 are the table checks'
}

TEST_F(ImageTables, IndexTablesWithAndWithoutLines) {
    declare("full", 0x80);
    declare("empty", 0x81);
    TableState& t = ctx().tables;
    // Separator at 1, two lines of "full", separator at 4, "empty" opened at 5.
    t.index_entries[2] = {1, 7};
    t.index_entries[3] = {0, 8};
    t.index_table_start[0] = 2;
    // Slot 5 equals index_entry_count, so this table is opened with no line behind it. It still
    // gets a body, its two zero end words.
    t.index_table_start[1] = 5;
    t.index_entry_count = 5;
    ctx().output.chain_offsets[7] = 0x0707;
    ctx().output.chain_offsets[8] = 0x0808;
    ctx().output.local_expression_offsets[1] = 0x0101;
    write_index_tables(ctx());
    Bytes b = bytes();
    // An index line is two words, local expression and chain. Two lines and the end pair make 12
    // bytes, so "empty" starts at 112 and the directory at 116.
    unsigned expected[] = {0x0101, 0x0707, 0, 0x0808, 0, 0, 0, 0, 100, 112, 0xFFFF, 0xFFFF};
    ASSERT_EQ(b.size(), sizeof expected / sizeof expected[0] * 2);
    for (size_t i = 0; i < b.size() / 2; ++i) EXPECT_EQ(word_at(b, 2 * i), expected[i]) << i;
    EXPECT_EQ(ctx().output.index_directory_offset, 116);
    EXPECT_EQ(console(), "");
}

TEST_F(ImageTables, NoIndexTablesAtAll) {
    write_index_tables(ctx());
    EXPECT_TRUE(bytes().empty());
    // With no index table declared not even the end words are written, and offset 0 says that
    // there is no directory.
    EXPECT_EQ(ctx().output.index_directory_offset, 0);
}

TEST_F(ImageTables, ValueTableSkipsLinesWithoutChain) {
    TableState& t = ctx().tables;
    // The first call finds no lines and leaves bytes and image offset alone, so the second call
    // below still starts at 100.
    write_value_table(ctx());
    EXPECT_TRUE(bytes().empty());
    EXPECT_EQ(ctx().output.value_table_offset, 0);

    t.value_lines[1] = {0, 4};
    // A line with chain 0 is left out whatever its local expression. Written, its zero chain word
    // would look like the pair that ends the table.
    t.value_lines[2] = {3, 0};
    t.value_lines[3] = {0, 5};
    t.value_line_count = 4;
    ctx().output.chain_offsets[4] = 0x44;
    ctx().output.chain_offsets[5] = 0x55;
    write_value_table(ctx());
    Bytes b = bytes();
    unsigned expected[] = {0, 0x44, 0, 0x55, 0, 0};
    ASSERT_EQ(b.size(), 12u);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(word_at(b, 2 * i), expected[i]) << i;
    EXPECT_EQ(ctx().output.value_table_offset, 100);
}

}  // namespace
