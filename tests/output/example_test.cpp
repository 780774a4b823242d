// The bundled example compiles, and every offset of its image points at a
// section that walks cleanly.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "image_fixture.h"
#include "test_support.h"

using namespace test_support;

namespace {

using Bytes = std::vector<uint8_t>;

int item_length(uint8_t first) {
    static const int lengths[16] = {0, 3, 4, 6, 3, 4, 5, 7, 4, 0, 0, 0, 0, 0, 0, 0};
    return lengths[first >> 4];
}

class ImageWalker {
public:
    explicit ImageWalker(const Bytes& image) : b(image) {}

    // Walks one item string; the offset behind its ending zero, or 0.
    size_t items(size_t at, size_t limit) {
        while (at < limit && b[at] != 0) {
            int n = item_length(b[at]);
            if (n == 0) return 0;
            at += static_cast<size_t>(n);
        }
        return at < limit ? at + 1 : 0;
    }

    // Walks one command chain; the offset behind its ending zero, or 0.
    size_t chain(size_t at, size_t limit) {
        while (at < limit) {
            uint8_t c = b[at++];
            if (c == 0) return at;
            if (c == 63) {
                while (at < limit && b[at] != 0) ++at;
                if (at++ >= limit) return 0;
            } else if (c == 62) {
                at = items(at, limit);
                if (at == 0) return 0;
            } else if (c == 45 || c == 46 || c == 0x40 || (c >= 0x80 && c < 0xC0)) {
                if (b[at] != 0x10 && b[at] != 0x40) return 0;
                at += 2;
            } else if (!(c >= 48 && c <= 61) && c < 0xC0) {
                return 0;
            }
        }
        return 0;
    }

    const Bytes& b;
};

struct Example : ::testing::Test {
    static void SetUpTestSuite() {
        TempDir dir;
        write_file(dir.file("z80.dsc"), read_file(source_dir + "/examples/z80.dsc"));
        run = new RunResult(run_in_process(dir.path(), {dscc_path, "z80"}));
        std::string dis = read_file(dir.file("z80.dis"));
        size_t marker = dis.find("%<CTID>%");
        image = new Bytes();
        if (marker != std::string::npos) image->assign(dis.begin() + static_cast<long>(marker) + 10, dis.end());
    }
    static void TearDownTestSuite() {
        delete run;
        delete image;
    }
    static RunResult* run;
    static Bytes* image;
    const Bytes& b() { return *image; }
};
RunResult* Example::run;
Bytes* Example::image;

TEST_F(Example, CompilesWithoutMessages) {
    EXPECT_EQ(run->code, 0) << run->out;
    std::string report = after_banner(run->out);
    EXPECT_EQ(report.find("error"), std::string::npos) << report;
    EXPECT_EQ(report.find("warning"), std::string::npos) << report;
    ASSERT_GT(b().size(), 5668u);
    EXPECT_EQ(word_at(b(), 0) + 1, b().size());
}

TEST_F(Example, EveryOffsetAndEveryLineWalksCleanly) {
    ASSERT_EQ(run->code, 0);
    const size_t size = b().size();
    ImageWalker walk(b());
    for (size_t at : {2, 4, 6, 10, 12, 14, 18, 98, 100}) {
        unsigned offset = word_at(b(), at);
        EXPECT_GE(offset, 5668u) << "header offset " << at;
        EXPECT_LT(offset, size) << "header offset " << at;
    }
    const size_t chains = word_at(b(), 18), records = word_at(b(), 10), locals = word_at(b(), 12);
    EXPECT_EQ(chains, word_at(b(), 14) + 12 * 3u);  // behind the two sequences and the end record

    // The chains lie back to back from the section's start; each ends.
    std::set<size_t> chain_starts;
    std::set<size_t> referenced;
    referenced.insert(chains);  // the START line's chain
    auto check_line = [&](unsigned local, unsigned chain, unsigned relation, unsigned pattern, bool lookup) {
        referenced.insert(chain);
        if (local != 0) {
            EXPECT_GT(local, locals);
            EXPECT_LT(local, size);
            for (size_t at = local; word_at(b(), at) != 0; at += 2) {
                ASSERT_LT(at, size);
                EXPECT_LT(locals + 6 * word_at(b(), at), local);  // a local record
            }
        }
        if (!lookup) return;
        if (relation != 0) {
            EXPECT_GT(relation, chains);
            EXPECT_LT(relation, records);
            EXPECT_NE(walk.items(relation, records), 0u) << relation;
        }
        EXPECT_GT(pattern, records);
        EXPECT_LT(pattern, locals);
        for (size_t at = pattern; word_at(b(), at) != 0; at += 2) {
            ASSERT_LT(at, locals);
            EXPECT_LT(records + 10 * word_at(b(), at), pattern);  // a pattern record
        }
    };

    unsigned lookup_directory = word_at(b(), 2);
    int lookup_tables = 0;
    for (size_t d = lookup_directory; word_at(b(), d) != 0xFFFF; d += 2, ++lookup_tables) {
        ASSERT_LT(d, size);
        unsigned body = word_at(b(), d);
        ASSERT_NE(body, 0u);
        int lines = 0;
        for (size_t at = body; word_at(b(), at + 2) != 0; at += 8, ++lines) {
            ASSERT_LT(at + 8, size);
            check_line(word_at(b(), at), word_at(b(), at + 2), word_at(b(), at + 4), word_at(b(), at + 6), true);
        }
        EXPECT_GT(lines, 0);
    }
    EXPECT_EQ(lookup_tables, 3);

    unsigned index_directory = word_at(b(), 4);
    int index_tables = 0;
    for (size_t d = index_directory; word_at(b(), d) != 0xFFFF; d += 2, ++index_tables) {
        unsigned body = word_at(b(), d);
        for (size_t at = body; word_at(b(), at + 2) != 0; at += 4) {
            ASSERT_LT(at + 4, size);
            check_line(word_at(b(), at), word_at(b(), at + 2), 0, 0, false);
        }
    }
    EXPECT_EQ(index_tables, 1);
    EXPECT_EQ(word_at(b(), index_directory + 2 * index_tables + 2), 0xFFFFu);

    int value_lines = 0;
    for (size_t at = word_at(b(), 6); word_at(b(), at + 2) != 0; at += 4, ++value_lines)
        check_line(word_at(b(), at), word_at(b(), at + 2), 0, 0, false);
    EXPECT_EQ(value_lines, 8);

    size_t at = chains;
    while (at < records && chain_starts.size() < referenced.size() + 64) {
        chain_starts.insert(at);
        size_t next = walk.chain(at, records);
        ASSERT_NE(next, 0u) << "chain at " << at << " does not end";
        if (next > *referenced.rbegin()) break;
        at = next;
    }
    for (size_t start : referenced) EXPECT_TRUE(chain_starts.count(start)) << "no chain starts at " << start;
}

TEST_F(Example, StartLineSynchronisesOnAnOpcodeFetch) {
    ASSERT_EQ(run->code, 0);
    // A START condition group: the START block points at its pattern run.
    EXPECT_EQ(word_at(b(), 90), 0u);
    unsigned run_offset = word_at(b(), 96);
    unsigned records = word_at(b(), 10);
    std::set<unsigned> operands;
    for (size_t at = run_offset; word_at(b(), at) != 0; at += 2) operands.insert(b()[records + 10 * word_at(b(), at) + 1]);
    EXPECT_EQ(operands, (std::set<unsigned>{2, 0x41}));  // the STAT label and the MEM sequence
}

}  // namespace
