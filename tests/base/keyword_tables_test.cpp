// The hashed look-up of command keywords finds what a walk through the
// table finds, whatever the case of the word.
#include <gtest/gtest.h>

#include <string>

#include "base/keyword_tables.h"
#include "lexer/keywords.h"

using namespace dscc;

namespace {

// Builds spellings and near misses from each table entry, adds fixed odd words, and requires the
// hashed look-up to return the very entry the linear walk returns, or null where it does.
TEST(CommandKeywords, HashedLookUpAgreesWithTheTable) {
    std::vector<std::string> words;
    for (const KeywordEntry& entry : command_keywords) {
        std::string name = entry.name;
        std::string lower, mixed;
        for (size_t i = 0; i < name.size(); ++i) {
            lower += static_cast<char>(name[i] - 'A' + 'a');
            // Needs the line above first, as lower.back() is the letter just added. Odd positions
            // are lowered: ABCD gives AbCd.
            mixed += i % 2 ? lower.back() : name[i];
        }
        for (const std::string& w : {name, lower, mixed, name + "X", name.substr(0, name.size() - 1), "_" + name})
            words.push_back(w);
    }
    for (const char* other : {"", "W", "it0", "vt", "lt12", "NEXTPARTS", "GOTOPART_", "TELL", "N", "ior2"})
        words.emplace_back(other);
    for (const std::string& w : words) {
        const KeywordEntry* walked = find_keyword(w.c_str(), command_keywords, true);
        EXPECT_EQ(find_command_keyword(w.c_str()), walked) << w;
    }
    // Fixed codes guard against both look-ups agreeing merely because both find nothing.
    EXPECT_EQ(find_command_keyword("gotopart")->code, 45);
    EXPECT_EQ(find_command_keyword("Mw")->code, 50);
}

}  // namespace
