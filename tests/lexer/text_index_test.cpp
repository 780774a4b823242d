// Text lookups through an index agree with comparing every entry, and give
// the index up where it no longer describes the table.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

#include "base/context.h"
#include "lexer/text_index.h"

using namespace dscc;

namespace {

struct TextTable {
    std::ostringstream out, err;
    std::unique_ptr<Context> ctx = std::make_unique<Context>(out, err);
    std::vector<const char*> texts;  // entry 0 unused, as in the tables
    TextIndex index;

    explicit TextTable(const std::vector<const char*>& filed) : texts{""} {
        for (const char* t : filed) {
            texts.push_back(t);
            file_text(index, t, static_cast<int>(texts.size()) - 1);
        }
    }
    int count() const { return static_cast<int>(texts.size()); }
    int find(const char* text, int count) const {
        return find_text(*ctx, index, text, 1, count, [this](int i) { return texts[i]; });
    }
};

TEST(TextIndex, FindsWhatAScanFinds) {
    // "b" and "b " differ; "ab"/"ba" share characters; two equal texts give the first.
    TextTable t({"a", "b", "ab", "ba", "b ", "", "a"});
    ASSERT_TRUE(text_index_holds(*t.ctx, t.index, 1, t.count()));
    const struct {
        const char* text;
        int entry;
    } cases[] = {{"a", 1}, {"b", 2}, {"ab", 3}, {"ba", 4}, {"b ", 5}, {"", 6}, {"c", -1}, {"A", -1}};
    for (const auto& c : cases) EXPECT_EQ(t.find(c.text, t.count()), c.entry) << c.text;
}

TEST(TextIndex, GivenUpWhereTheTableChangedBehindIt) {
    TextTable replaced({"a", "b"});
    file_text(replaced.index, "c", 2);  // the last entry replaced, as at a table's limit
    replaced.texts[2] = "c";
    EXPECT_FALSE(text_index_holds(*replaced.ctx, replaced.index, 1, replaced.count()));
    EXPECT_EQ(replaced.find("c", replaced.count()), 2);
    EXPECT_EQ(replaced.find("b", replaced.count()), -1);

    TextTable unfiled({"a"});
    unfiled.texts.push_back("b");  // an entry the index was not told of
    EXPECT_FALSE(text_index_holds(*unfiled.ctx, unfiled.index, 1, unfiled.count()));
    EXPECT_EQ(unfiled.find("b", unfiled.count()), 2);
    EXPECT_EQ(unfiled.find("a", 1), -1);  // no entry below count 1

    TextTable rescued({"a", "b"});
    rescued.ctx->lex.text_pool_rescued = true;  // the pool's last bytes are written again
    EXPECT_FALSE(text_index_holds(*rescued.ctx, rescued.index, 1, rescued.count()));
    rescued.texts[2] = "x";
    EXPECT_EQ(rescued.find("x", rescued.count()), 2);

    TextTable empty({});
    EXPECT_TRUE(text_index_holds(*empty.ctx, empty.index, 1, 1));
    EXPECT_EQ(empty.find("", 1), -1);
}

}  // namespace
