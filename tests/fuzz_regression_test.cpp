// The fuzz corpora replayed by the ordinary tests: every input that ever
// found a fault (fuzz/regression/) and the seeds (fuzz/seeds/) go through
// the in-process entry points with the fuzz targets' checks. A compiled
// input must leave a disassembler file whose image walks cleanly exactly
// when the exit code is 0; a disassembler file given to disdump must be
// shown or refused, never end the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "disdump/cli.h"
#include "image_check.h"
#include "lsp/framing.h"
#include "lsp/server.h"
#include "test_support.h"

using namespace test_support;

namespace {

std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(source_dir + "/" + dir, ec))
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> bytes_of(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

void replay_description(const std::string& path) {
    SCOPED_TRACE(path);
    TempDir dir;
    write_file(dir.file("prog.dsc"), read_file(path));
    RunResult r = run_in_process(dir.path(), {dscc_path, "prog.dsc"});
    bool written = file_exists(dir.file("prog.dis"));
    ASSERT_TRUE(r.code == 0 || r.code == 1) << r.code;
    EXPECT_EQ(written, r.code == 0) << r.out;
    if (!written) return;
    EXPECT_EQ(image_check::check_file(bytes_of(read_file(dir.file("prog.dis")))), "");
    // What the compiler writes, disdump shows.
    std::ostringstream out, err;
    EXPECT_EQ(disdump::run_disdump({"disdump", "--json", dir.file("prog.dis")}, out, err), 0) << err.str();
}

TEST(FuzzRegression, DescriptionCorporaCompileOrFailCleanly) {
    std::vector<std::string> files = files_in("fuzz/seeds/dscc");
    ASSERT_FALSE(files.empty());
    for (const std::string& f : files_in("fuzz/regression/dscc")) files.push_back(f);
    for (const std::string& f : files) replay_description(f);
}

TEST(FuzzRegression, DisassemblerFilesAreShownOrRefused) {
    for (const std::string& path : files_in("fuzz/regression/disdump")) {
        SCOPED_TRACE(path);
        for (const char* view : {"--json", "--"}) {
            std::ostringstream out, err;
            int code = disdump::run_disdump({"disdump", view, path}, out, err);
            EXPECT_TRUE(code == 0 || code == 1) << code;
            EXPECT_EQ(code == 1, !err.str().empty()) << err.str();
        }
    }
}

// The server's corpora: whatever the byte stream, every answer is a frame
// holding a JSON-RPC object, and the run ends with exit code 0 or 1.
TEST(FuzzRegression, ServerStreamsAreAnsweredInFrames) {
    std::vector<std::string> files = files_in("fuzz/seeds/lsp");
    ASSERT_FALSE(files.empty());
    for (const std::string& f : files_in("fuzz/regression/lsp")) files.push_back(f);
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::istringstream in(read_file(path));
        std::ostringstream out;
        dscc::lsp::Server server(out);
        int code = server.run(in);
        EXPECT_TRUE(code == 0 || code == 1) << code;
        std::istringstream answers(out.str());
        dscc::lsp::FrameReader reader(answers);
        int frames = 0;
        for (dscc::lsp::Frame f = reader.next(); f.kind != dscc::lsp::Frame::end; f = reader.next(), ++frames) {
            ASSERT_EQ(f.kind, dscc::lsp::Frame::message);
            nlohmann::json j = nlohmann::json::parse(f.body);
            EXPECT_EQ(j.value("jsonrpc", ""), "2.0");
        }
        EXPECT_GT(frames, 0) << "every seed asks for an answer";
    }
}

// The walk the corpora rely on finds broken images: each corruption of a
// correct file is caught.
TEST(FuzzRegression, ImageWalkFindsBrokenImages) {
    TempDir dir;
    RunResult r = compile_text(dir, minimal_description);
    ASSERT_EQ(r.code, 0) << r.out;
    const std::vector<uint8_t> good = bytes_of(read_file(dir.file("prog.dis")));
    ASSERT_EQ(image_check::check_file(good), "");
    size_t image = std::string(good.begin(), good.end()).find("%<CTID>%") + 10;
    auto word = [&](const std::vector<uint8_t>& f, size_t at) { return unsigned(f[image + at] << 8 | f[image + at + 1]); };
    auto set_word = [&](std::vector<uint8_t>& f, size_t at, unsigned v) {
        f[image + at] = static_cast<uint8_t>(v >> 8);
        f[image + at + 1] = static_cast<uint8_t>(v);
    };
    unsigned size = word(good, 0) + 1;
    struct Corruption {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> apply;
    };
    const Corruption corruptions[] = {
        {"file cut inside the image", [&](std::vector<uint8_t>& f) { f.resize(image + size - 1); }},
        {"size beyond the table space", [&](std::vector<uint8_t>& f) { set_word(f, 0, 32769); }},
        {"chain offset behind the image", [&](std::vector<uint8_t>& f) { set_word(f, 18, size); }},
        {"lookup directory without its end",
         [&](std::vector<uint8_t>& f) {
             for (size_t at = word(f, 2); at + 1 < size; at += 2) set_word(f, at, 0);
         }},
        {"unknown command code", [&](std::vector<uint8_t>& f) { f[image + word(f, 18)] = 47; }},
        {"chain without its end",
         [&](std::vector<uint8_t>& f) {
             for (size_t at = word(f, 18); at < size; ++at) f[image + at] = 61;
         }},
        {"no image marker", [&](std::vector<uint8_t>& f) { f[image - 10] = 'X'; }},
    };
    for (const Corruption& c : corruptions) {
        std::vector<uint8_t> bad = good;
        c.apply(bad);
        EXPECT_NE(image_check::check_file(bad), "") << c.what;
    }
}

}  // namespace
