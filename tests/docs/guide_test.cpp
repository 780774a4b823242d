// Every code block of the user guide marked as a description file
// (info string "dsc") compiles with exit code 0, so the guide cannot show
// an example that the compiler refuses.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

using namespace test_support;

namespace {

struct CodeBlock {
    int line = 0;  // line of the opening fence, counted from 1
    std::string text;
    bool closed = false;
};

// The blocks fenced by a line "```dsc" and the next line "```"; the fences
// may be indented and followed by blanks, as Markdown allows.
std::vector<CodeBlock> description_blocks(const std::string& markdown) {
    auto trimmed = [](const std::string& s) {
        size_t first = s.find_first_not_of(" \t\r");
        if (first == std::string::npos) return std::string();
        return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
    };
    std::vector<CodeBlock> blocks;
    std::istringstream lines(markdown);
    std::string line;
    CodeBlock* open = nullptr;
    bool in_other_block = false;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::string fence = trimmed(line);
        if (open) {
            if (fence == "```") {
                open->closed = true;
                open = nullptr;
            } else {
                open->text += line + "\n";
            }
        } else if (in_other_block) {
            if (fence == "```") in_other_block = false;
        } else if (fence == "```dsc") {
            blocks.push_back({number, "", false});
            open = &blocks.back();
        } else if (fence.rfind("```", 0) == 0) {
            in_other_block = true;
        }
    }
    return blocks;
}

TEST(GuideBlocks, OnlyBlocksMarkedDscAreTaken) {
    const std::string markdown =
        "text\n"
        "```text\n"
        "not taken\n"
        "```\n"
        "  ```dsc  \n"
        "first\n"
        "second\n"
        "```\n"
        "```\n"
        "```dsc\n"
        "inside a plain block\n"
        "```\n"
        "```dsc\n"
        "never closed\n";
    std::vector<CodeBlock> blocks = description_blocks(markdown);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].line, 5);
    EXPECT_EQ(blocks[0].text, "first\nsecond\n");
    EXPECT_TRUE(blocks[0].closed);
    // The plain block opened at line 9 ends at line 12; line 13 opens a dsc block.
    EXPECT_EQ(blocks[1].line, 13);
    EXPECT_EQ(blocks[1].text, "never closed\n");
    EXPECT_FALSE(blocks[1].closed);
}

TEST(Guide, EveryDescriptionBlockCompiles) {
    const std::string path = source_dir + "/docs/guide.md";
    ASSERT_TRUE(file_exists(path)) << path;
    std::vector<CodeBlock> blocks = description_blocks(read_file(path));
    ASSERT_FALSE(blocks.empty()) << "no ```dsc block in " << path;
    for (const CodeBlock& block : blocks) {
        EXPECT_TRUE(block.closed) << "docs/guide.md line " << block.line << ": the block is not closed";
        TempDir dir;
        RunResult run = compile_text(dir, block.text, "guide.dsc");
        EXPECT_EQ(run.code, 0) << "docs/guide.md line " << block.line
                               << ": the description block does not compile:\n"
                               << after_banner(run.out);
        if (run.code == 0) {
            EXPECT_TRUE(file_exists(dir.file("guide.dis"))) << "docs/guide.md line " << block.line;
        }
    }
}

}  // namespace
