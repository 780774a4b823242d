/*
 * Pins down the helpers that find the entry being filled in the open table, classify a number by
 * size and store condition bytes. The tests set the table code and the counts directly in the
 * context's TableState, call a helper and compare an address, the stored bytes or the reports. A
 * fresh LexerBench per case keeps state from leaking into the next one.
 */
#include "tables/current_entry.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "lexer/lexer_fixture.h"

using namespace dscc;

namespace {

using Bytes = std::vector<uint8_t>;

TEST(CurrentEntry, FieldsOfTheSlotAtTheCountOfTheTableKind) {
    const struct {
        int16_t code;
        bool lookup;
        char kind;  // 'l'ookup, 'i'ndex or 'v'alue entry
    } cases[] = {{START_TABLE_CODE, true, 'l'}, {0xC5, true, 'l'}, {0x80, false, 'i'},
                 {0x87, false, 'i'}, {VALUE_TABLE_CODE, false, 'v'},
                 {0, false, 'l'}};  // end of input: no table is open
    for (const auto& c : cases) {
        LexerBench bench;
        Context& ctx = bench.ctx();
        TableState& t = ctx.tables;
        // Different counts, so that a wrong kind or slot shows.
        t.lookup_entry_count = 3;
        t.index_entry_count = 5;
        t.value_line_count = 7;
        ctx.tables.current_table_code = c.code;
        SCOPED_TRACE(c.code);
        // Code 0 is not of lookup kind, yet the entry search below still falls back to the lookup
        // array.
        EXPECT_EQ(table_is_lookup_kind(ctx), c.lookup);
        const uint16_t* expected = c.kind == 'l'   ? &t.lookup_entries[3].local_expression
                                   : c.kind == 'i' ? &t.index_entries[5].local_expression
                                                   : &t.value_lines[7].local_expression;
        // Addresses are compared, because equal contents in two entries would hide a wrong slot.
        EXPECT_EQ(&current_local_expression(ctx), expected);
    }
}

TEST(CurrentEntry, ValueSizeType) {
    const struct {
        int32_t value;
        int type;
    } cases[] = {{0, 1},     {255, 1},     {256, 2},     {65535, 2},
                 {65536, 3}, {-1, 3},      {INT32_MIN, 3}, {INT32_MAX, 3}};
    for (const auto& c : cases) {
        // The caller names the three types: 255 still gives the first, 256 the second and 65536
        // the third. Negative numbers take the third, as their top byte is not zero.
        EXPECT_EQ(value_size_type(c.value, 1, 2, 3), c.type) << c.value;
        EXPECT_EQ(value_size_type(c.value, 5, 6, 7), c.type + 4) << c.value;
    }
}

TEST(CurrentEntry, ValueBytesMostSignificantFirst) {
    const struct {
        int32_t value;
        int type;
        uint8_t second;
        Bytes bytes;
    } cases[] = {
        {0x12345678, 1, 0x99, {0x78}},
        {0x12345678, 2, 0x99, {0x56, 0x78}},
        {0x12345678, 3, 0x99, {0x12, 0x34, 0x56, 0x78}},
        {-1, 3, 0, {0xFF, 0xFF, 0xFF, 0xFF}},
        {0x12345678, 4, 0xC5, {0xC5}},
        {0x12345678, 5, 0xC5, {}},
        {0x12345678, 0, 0xC5, {}},
    };
    for (const auto& c : cases) {
        LexerBench bench;
        TableState& t = bench.ctx().tables;
        // Starting at 10 shows that bytes go in at the count. Types 1, 2 and 3 store the low 1, 2
        // and 4 bytes, type 4 stores the second argument, and 0 and 5 store nothing.
        t.condition_bytes_used = 10;
        put_value_bytes(bench.ctx(), c.value, c.type, c.second);
        Bytes tail(t.condition_bytes + 10, t.condition_bytes + t.condition_bytes_used);
        EXPECT_EQ(hex(tail), hex(c.bytes)) << "type " << c.type;
    }
}

TEST(CurrentEntry, ByteStoreIsCutBackToItsLimit) {
    LexerBench bench;
    bench.load("\n");
    TableState& t = bench.ctx().tables;
    t.condition_bytes_used = CONDITION_BYTES_LIMIT - 1;
    append_condition_byte(bench.ctx(), 0x11);
    EXPECT_FALSE(cut_condition_bytes_at_limit(bench.ctx()));
    EXPECT_EQ(bench.reports(), "");

    // The append itself accepts this byte one past the limit; the cut then sets the count back, so
    // 0x11 stays the last byte.
    append_condition_byte(bench.ctx(), 0x22);
    EXPECT_TRUE(cut_condition_bytes_at_limit(bench.ctx()));
    EXPECT_EQ(t.condition_bytes_used, CONDITION_BYTES_LIMIT);
    EXPECT_EQ(t.condition_bytes[CONDITION_BYTES_LIMIT - 1], 0x11);
    EXPECT_TRUE(t.condition_bytes_cut);
    EXPECT_EQ(bench.reports(), error_line(1, 43, "maximum number of relational conditions bytes (65272) exceeded"));

    // Without the cut, the array's end still holds.
    t.condition_bytes_used = CONDITION_BYTES_SIZE;
    append_condition_byte(bench.ctx(), 0x33);
    EXPECT_EQ(t.condition_bytes_used, CONDITION_BYTES_SIZE);
}

}  // namespace
