// The bundled example compiles, its image walks cleanly, and its sections
// lie in the order and with the contents the description asks for.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "image_check.h"
#include "image_fixture.h"
#include "test_support.h"

using namespace test_support;

namespace {

using Bytes = std::vector<uint8_t>;

struct Example : ::testing::Test {
    static void SetUpTestSuite() {
        TempDir dir;
        write_file(dir.file("z80.dsc"), read_file(source_dir + "/examples/z80.dsc"));
        run = new RunResult(run_in_process(dir.path(), {dscc_path, "z80"}));
        std::string dis = read_file(dir.file("z80.dis"));
        file = new Bytes(dis.begin(), dis.end());
        walk = new image_check::Walk(image_check::walk_file(*file));
        image = new Bytes(file->begin() + static_cast<long>(walk->image_start), file->end());
    }
    static void TearDownTestSuite() {
        delete run;
        delete file;
        delete walk;
        delete image;
    }
    void SetUp() override {
        ASSERT_EQ(run->code, 0) << run->out;
        ASSERT_EQ(walk->fault, "");
    }
    static RunResult* run;
    static Bytes* file;
    static image_check::Walk* walk;
    static Bytes* image;
    const Bytes& b() { return *image; }
};
RunResult* Example::run;
Bytes* Example::file;
image_check::Walk* Example::walk;
Bytes* Example::image;

TEST_F(Example, CompilesWithoutMessages) {
    std::string report = after_banner(run->out);
    EXPECT_EQ(report.find("error"), std::string::npos) << report;
    EXPECT_EQ(report.find("warning"), std::string::npos) << report;
    EXPECT_EQ(walk->image_start + walk->size, file->size()) << "the image ends the file";
}

TEST_F(Example, SectionsInImageOrder) {
    const unsigned chains = word_at(b(), 18), records = word_at(b(), 10), locals = word_at(b(), 12);
    EXPECT_EQ(chains, word_at(b(), 14) + 12 * 3u);  // behind the two sequences and the end record

    // The chains lie back to back from the section's start.
    unsigned next = chains;
    for (auto [begin, end] : walk->chains) {
        EXPECT_EQ(begin, next) << "the chain at " << begin << " does not follow the one before";
        next = end;
    }
    // Then the relational strings, the pattern records and the pattern
    // conditions that refer to them, the local records and the local
    // expressions.
    for (auto [begin, end] : walk->relations) {
        EXPECT_GT(begin, chains) << begin;
        EXPECT_LE(end, records) << begin;
    }
    for (auto [begin, end] : walk->pattern_conditions) {
        EXPECT_GT(begin, records) << begin;
        EXPECT_LE(end, locals) << begin;
    }
    ASSERT_FALSE(walk->pattern_records.empty());
    EXPECT_LE(walk->pattern_records.rbegin()->second, walk->pattern_conditions.begin()->first);
    for (auto [begin, end] : walk->local_expressions) EXPECT_GT(begin, locals) << begin;
    ASSERT_FALSE(walk->local_records.empty());
    EXPECT_LE(walk->local_records.rbegin()->second, walk->local_expressions.begin()->first);
}

TEST_F(Example, TablesHoldTheirLines) {
    ASSERT_EQ(walk->lookup_lines.size(), 3u);
    for (size_t lines : walk->lookup_lines) EXPECT_GT(lines, 0u);
    EXPECT_EQ(walk->index_lines.size(), 1u);
    EXPECT_EQ(walk->value_lines, 8u);
}

TEST_F(Example, StartLineSynchronisesOnAnOpcodeFetch) {
    // A START condition group: the START block points at its pattern run.
    EXPECT_EQ(word_at(b(), 90), 0u);
    unsigned run_offset = word_at(b(), 96);
    unsigned records = word_at(b(), 10);
    std::set<unsigned> operands;
    for (size_t at = run_offset; word_at(b(), at) != 0; at += 2) operands.insert(b()[records + 10 * word_at(b(), at) + 1]);
    EXPECT_EQ(operands, (std::set<unsigned>{2, 0x41}));  // the STAT label and the MEM sequence
}

}  // namespace
