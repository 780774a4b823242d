// The large arrays live in a zeroed block of each context's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "base/context.h"

using namespace dscc;

namespace {

// Checks that two contexts alive together start with zeroed arrays and share no storage. The loop
// has to run before anything is written; after it, marks are set in a only, then b is read for
// leaks between contexts and a itself for leaks between its arrays.
TEST(ContextArrays, EachContextHasItsOwnZeroedArrays) {
    std::ostringstream out, err;
    Context a(out, err), b(out, err);
    // The element type is deduced, so one lambda serves byte, offset and index arrays. The caller
    // gives the length, which must match the array, as nothing here bounds the walk.
    auto all_zero = [](const auto* p, int n) { return std::all_of(p, p + n, [](auto v) { return v == 0; }); };
    for (Context* c : {&a, &b}) {
        EXPECT_TRUE(all_zero(c->lex.text_pool, TEXT_POOL_SIZE));
        EXPECT_TRUE(all_zero(c->tables.condition_bytes, CONDITION_BYTES_SIZE));
        EXPECT_TRUE(all_zero(c->format.symbol_names, SYMBOL_NAMES_SIZE));
        EXPECT_TRUE(all_zero(c->tables.chain_starts.at, COMMAND_ARRAY_SIZE));
        EXPECT_TRUE(all_zero(c->tables.chain_starts.hash, COMMAND_ARRAY_SIZE));
        EXPECT_TRUE(all_zero(*c->tables.chain_starts.bucket, ChainStarts::BUCKETS));
        EXPECT_TRUE(all_zero(c->tables.command_array, COMMAND_ARRAY_SIZE));
        EXPECT_TRUE(all_zero(*c->tables.pattern_runs.bucket, PatternRuns::BUCKETS));
        EXPECT_TRUE(all_zero(c->tables.print_strings, PRINT_STRING_SLOTS));
        EXPECT_TRUE(all_zero(c->output.chain_offsets, COMMAND_ARRAY_SIZE + 1));
        EXPECT_TRUE(all_zero(c->decl.constant_index->bucket, TextIndex::BUCKETS));
        EXPECT_FALSE(c->decl.constant_index->stale);
        EXPECT_EQ(c->decl.constant_index->end, 0);
        EXPECT_TRUE(all_zero(c->tables.global_command_index->hash, ITEM_INDEX_SLOTS));
        // Of the symbol records only the last is sampled, the one a block zeroed too short would
        // miss.
        EXPECT_EQ(c->format.symbols[MAX_SYMBOLS - 1].label_slot, 0);
    }
    // Marks go to the first or last element, where an overlap with a neighbour would show first.
    a.lex.text_pool[TEXT_POOL_SIZE - 1] = 'x';
    a.tables.condition_bytes[0] = 7;
    a.tables.chain_starts.hash[COMMAND_ARRAY_SIZE - 1] = 9;
    EXPECT_EQ(b.lex.text_pool[TEXT_POOL_SIZE - 1], 0);
    EXPECT_EQ(b.tables.condition_bytes[0], 0);
    EXPECT_EQ(b.tables.chain_starts.hash[COMMAND_ARRAY_SIZE - 1], 0u);
    a.decl.table_name_index->stale = true;
    // Index LOCAL_WORD_SLOTS is itself a valid element: the array holds at least one more offset
    // than there are slots.
    a.output.local_expression_offsets[LOCAL_WORD_SLOTS] = 5;
    EXPECT_FALSE(b.decl.table_name_index->stale);
    EXPECT_EQ(b.output.local_expression_offsets[LOCAL_WORD_SLOTS], 0);
    // The arrays do not overlap one another.
    EXPECT_EQ(a.tables.condition_bytes[CONDITION_BYTES_SIZE - 1], 0);
    EXPECT_EQ(a.format.symbol_names[0], 0);
    EXPECT_EQ(a.tables.chain_starts.at[0], 0);
    // The stale flag was set on another index of the same context, so each index must keep its
    // own.
    EXPECT_FALSE(a.decl.label_identifier_index->stale);
    EXPECT_EQ(a.output.pattern_condition_offsets[0], 0);
}

}  // namespace
