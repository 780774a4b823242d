// Helpers for the disdump tests: compile a description in process, decode
// the disassembler file with disdump's library, and run its command line.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "disdump/cli.h"
#include "disdump/dump.h"
#include "disdump/printers.h"
#include "test_support.h"

namespace disdump_test {

using Bytes = std::vector<uint8_t>;
using nlohmann::json;

struct Compiled {
    test_support::RunResult run;
    Bytes file;  // empty when no disassembler file was written
};

inline Compiled compile_file(const std::string& text) {
    test_support::TempDir dir;
    Compiled c;
    c.run = test_support::compile_text(dir, text);
    std::string dis = test_support::read_file(dir.file("prog.dis"));
    c.file.assign(dis.begin(), dis.end());
    return c;
}

// A suite whose tests share one compile of Suite::description, made once
// for the suite; each test begins by checking that it compiled cleanly.
template <class Suite>
class CompiledOnce : public ::testing::Test {
protected:
    static void SetUpTestSuite() { compiled = new Compiled(compile_file(Suite::description)); }
    static void TearDownTestSuite() {
        delete compiled;
        compiled = nullptr;
    }
    void SetUp() override { ASSERT_EQ(compiled->run.code, 0) << compiled->run.out; }
    static inline Compiled* compiled = nullptr;
};

// The percentage of "Used %d% of maximum table space." in the compiler's report.
inline int reported_percent(const std::string& console) {
    const std::string words = "Used ";
    size_t at = console.find(words);
    return at == std::string::npos ? -1 : std::stoi(console.substr(at + words.size()));
}

// The JSON view, parsed back with the library, as a script would read it.
// It is written a piece at a time, laid out as the library lays out the
// whole document.
inline json json_of(const disdump::Decoded& r, const std::string& name) {
    std::ostringstream out;
    disdump::print_json(r.dump, name, r.error ? &*r.error : nullptr, out);
    EXPECT_EQ(out.str(), nlohmann::ordered_json::parse(out.str()).dump(2) + "\n");
    return json::parse(out.str());
}

inline json as_json(const Bytes& file, const std::string& name = "prog.dis") {
    return json_of({disdump::decode_file(file), std::nullopt}, name);
}

inline std::string as_text(const Bytes& file, const std::string& name = "prog.dis") {
    std::ostringstream out;
    disdump::print_text(disdump::decode_file(file), name, out);
    return out.str();
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline bool has_line(const std::string& text, const std::string& line) {
    for (const std::string& l : lines_of(text))
        if (l == line) return true;
    return false;
}

// A line that begins and ends as given; the offset between them varies.
inline bool has_line_like(const std::string& text, const std::string& begin, const std::string& end) {
    for (const std::string& l : lines_of(text))
        if (l.size() >= begin.size() + end.size() && l.compare(0, begin.size(), begin) == 0 &&
            l.compare(l.size() - end.size(), end.size(), end) == 0)
            return true;
    return false;
}

struct CliResult {
    int code = -1;
    std::string out, err;
};

inline CliResult run_cli(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"disdump"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::ostringstream out, err;
    CliResult r;
    r.code = disdump::run_disdump(argv, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// Where the image begins in a file whose logo does not spell the marker.
inline size_t image_start(const Bytes& file) {
    std::string s(file.begin(), file.end());
    size_t at = s.find(disdump::IMAGE_MARKER);
    return at == std::string::npos ? 0 : at + 10;
}

// Big-endian words of the image, by image offset.
inline unsigned image_word(const Bytes& file, size_t offset) {
    size_t at = image_start(file) + offset;
    return at + 1 < file.size() ? static_cast<unsigned>(file[at] << 8 | file[at + 1]) : 0xDEADu;
}

inline void put_image_word(Bytes& file, size_t offset, unsigned value) {
    size_t at = image_start(file) + offset;
    file.at(at) = static_cast<uint8_t>(value >> 8);
    file.at(at + 1) = static_cast<uint8_t>(value);
}

// Words put behind the image's end, the image grown to hold them; returns
// the image offset of the first.
inline unsigned append_image_words(Bytes& file, const std::vector<unsigned>& words) {
    const unsigned end = image_word(file, 0) + 1;
    std::vector<uint8_t> bytes;
    for (unsigned w : words) bytes.insert(bytes.end(), {static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w)});
    file.insert(file.begin() + static_cast<long>(image_start(file) + end), bytes.begin(), bytes.end());
    put_image_word(file, 0, end + static_cast<unsigned>(bytes.size()) - 1);
    return end;
}

inline std::string hex4(unsigned v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", v);
    return buf;
}

// "image offset 0x1A12 (file offset 6804)", as disdump names a place.
inline std::string place(const Bytes& file, unsigned offset) {
    return "image offset " + hex4(offset) + " (file offset " + std::to_string(image_start(file) + offset) + ")";
}

}  // namespace disdump_test
