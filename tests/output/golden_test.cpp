// Every byte the compiler prints and writes for the pinned descriptions (the
// examples and the benchmark's generated capacity and large descriptions)
// is the same as the files in tests/golden/, which scripts/update-golden
// writes when an output is meant to change. Restructuring and speeding up
// the compiler must leave them alone.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

using namespace test_support;

namespace {

struct Pinned {
    const char* name;
    const char* generate;  // the generator's kind, or null for an example
    const char* size = "";  // the generator's size argument
};

void PrintTo(const Pinned& p, std::ostream* os) { *os << p.name; }

class Golden : public ::testing::TestWithParam<Pinned> {};

TEST_P(Golden, ConsoleTextAndDisassemblerFileAreAsPinned) {
    const Pinned& p = GetParam();
    TempDir dir;
    std::string name = std::string(p.name) + ".dsc";
    if (p.generate) {
        RunResult g = run_command(dir.path(), shell_quote(binary_dir + "/bench_generate") + " " + p.generate + " " + name + " " + p.size);
        ASSERT_EQ(g.code, 0) << g.err;
    } else {
        write_file(dir.file(name), read_file(source_dir + "/examples/" + name));
    }
    RunResult r = run_in_process(dir.path(), {dscc_path, name});
    std::string golden = source_dir + "/tests/golden/" + p.name;
    ASSERT_TRUE(file_exists(golden + ".dis")) << golden;
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, read_file(golden + ".out"));
    EXPECT_EQ(r.err, "");
    std::string dis = read_file(dir.file(std::string(p.name) + ".dis"));
    std::string pinned = read_file(golden + ".dis");
    ASSERT_EQ(dis.size(), pinned.size());
    // The first differing byte, rather than two binary dumps.
    size_t at = 0;
    while (at < dis.size() && dis[at] == pinned[at]) ++at;
    EXPECT_EQ(at, dis.size()) << "the disassembler file differs first at byte " << at;
}

INSTANTIATE_TEST_SUITE_P(Pinned, Golden,
                         ::testing::Values(Pinned{"z80", nullptr}, Pinned{"i8086", nullptr},
                                           Pinned{"6502", nullptr}, Pinned{"capacity", "capacity"},
                                           Pinned{"large", "large", "1"}),
                         [](const ::testing::TestParamInfo<Pinned>& info) { return std::string(info.param.name); });

}  // namespace
