// The large arrays live in a zeroed block of each context's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "base/context.h"

using namespace dscc;

namespace {

TEST(ContextArrays, EachContextHasItsOwnZeroedArrays) {
    std::ostringstream out, err;
    Context a(out, err), b(out, err);
    auto all_zero = [](const auto* p, int n) { return std::all_of(p, p + n, [](auto v) { return v == 0; }); };
    for (Context* c : {&a, &b}) {
        EXPECT_TRUE(all_zero(c->lex.text_pool, TEXT_POOL_SIZE));
        EXPECT_TRUE(all_zero(c->tables.condition_bytes, CONDITION_BYTES_SIZE));
        EXPECT_TRUE(all_zero(c->format.symbol_names, SYMBOL_NAMES_SIZE));
        EXPECT_TRUE(all_zero(c->tables.chain_starts.at, COMMAND_ARRAY_SIZE));
        EXPECT_TRUE(all_zero(c->tables.chain_starts.hash, COMMAND_ARRAY_SIZE));
    }
    a.lex.text_pool[TEXT_POOL_SIZE - 1] = 'x';
    a.tables.condition_bytes[0] = 7;
    a.tables.chain_starts.hash[COMMAND_ARRAY_SIZE - 1] = 9;
    EXPECT_EQ(b.lex.text_pool[TEXT_POOL_SIZE - 1], 0);
    EXPECT_EQ(b.tables.condition_bytes[0], 0);
    EXPECT_EQ(b.tables.chain_starts.hash[COMMAND_ARRAY_SIZE - 1], 0u);
    // The arrays do not overlap one another.
    EXPECT_EQ(a.tables.condition_bytes[CONDITION_BYTES_SIZE - 1], 0);
    EXPECT_EQ(a.format.symbol_names[0], 0);
    EXPECT_EQ(a.tables.chain_starts.at[0], 0);
}

}  // namespace
