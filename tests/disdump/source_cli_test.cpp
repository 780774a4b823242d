// disdump --source on the command line: the description on standard
// output or in a file, and for an image that no description gives back
// (a corrupted byte in each of its sections) the message naming the
// section and the offset, exit code 1, and with --force the nearest
// description with what differs listed at its head.
#include <unistd.h>

#include <functional>
#include <optional>

#include "disdump/source_writer.h"
#include "disdump_fixture.h"

using namespace disdump_test;
using namespace test_support;

namespace {

// A small description with something in every section a corruption below
// needs.
const char* const DESCRIPTION = R"(%%DEF
int COUNT;
%%EQU
LT: main
IT: idx
VT: val
%%FORMAT
TAB: 8, 16, 24
PODS: threshold = { {ttl, ecl} }
CLOCK: C1 = { name = "CLK", channel = 95, edge = rising, qualifier = { channels = {90}, levels = {high} } }
LABEL: DATA = { name = "DATA", channels = {7, 6, 5, 4, 3, 2, 1, 0}, symbol = { "ZERO", 0x00 } }
LABEL: ADDR = { name = "ADDR", channels = {15, 14, 13, 12, 11, 10, 9, 8} }
CLOCKSEQ: S1 = { C1 }
%%START
(S1) ! main !
%%main
(COUNT > 300) ! NEXT !
(DATA = 0x[..], ADDR = 0b1......[.]) ! "A" GOTO[3] {COUNT = COUNT + 1} idx[$1] !
%%idx
! NEXT !
%%val
! "v" !
)";

class SourceCli : public CompiledOnce<SourceCli> {
public:
    static inline const char* const description = DESCRIPTION;

protected:

    std::string stored(const TempDir& dir, const Bytes& file) const {
        std::string path = dir.file("x.dis");
        write_file(path, std::string(file.begin(), file.end()));
        return path;
    }
};

TEST_F(SourceCli, WritesTheDescriptionOnStandardOutputOrIntoAFile) {
    TempDir dir;
    std::string path = stored(dir, compiled->file);
    disdump::Source expected = disdump::write_source(compiled->file, path);
    ASSERT_TRUE(expected.differences.empty());
    CliResult r = run_cli({"--source", path});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, expected.text);

    std::string target = dir.file("out.dsc");
    r = run_cli({"--source", path, "-o", target});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(target), expected.text);

    // A name that cannot be written, an empty one too, is told and nothing
    // goes to standard output in its place.
    for (const std::string& bad : {dir.file("missing/out.dsc"), std::string()}) {
        r = run_cli({"--source", path, "-o", bad});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("disdump: " + bad + ": cannot write file: ", 0), 0u) << r.err;
    }
}

// A description that cannot be written whole is not left behind, but what
// -o names may be a link to a device: the link and the device stay.
TEST_F(SourceCli, AFailedWriteRemovesOnlyAFile) {
    if (on_windows) GTEST_SKIP() << "Windows has no device that is always full, as /dev/full";
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
    TempDir dir;
    std::string path = stored(dir, compiled->file);
    std::filesystem::create_symlink("/dev/full", dir.file("full.dsc"));
    CliResult r = run_cli({"--source", path, "-o", dir.file("full.dsc")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "disdump: " + dir.file("full.dsc") + ": cannot write file: No space left on device\n");
    EXPECT_EQ(std::filesystem::read_symlink(dir.file("full.dsc")), "/dev/full");
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

// -o naming the file read, directly or through a link, would replace the
// image with its description: refused, and the file stays as it was.
TEST_F(SourceCli, RefusesToWriteOverTheFileRead) {
    TempDir dir;
    std::string path = stored(dir, compiled->file);
    std::vector<std::string> targets = {path, dir.file("./x.dis")};
#ifndef _WIN32
    std::filesystem::create_symlink("x.dis", dir.file("link.dsc"));
    targets.push_back(dir.file("link.dsc"));
#endif
    for (const std::string& target : targets) {
        CliResult r = run_cli({"--source", path, "-o", target});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "disdump: " + target + ": cannot write file: it is the disassembler file read\n");
        EXPECT_EQ(read_file(path), std::string(compiled->file.begin(), compiled->file.end())) << target;
    }
}

struct Corruption {
    const char* what;
    const char* section;  // as the message names it
    // Corrupts the file; the image offset the message must name, if any.
    std::function<std::optional<unsigned>(Bytes&, const disdump::Dump&)> corrupt;
};

void set_byte(Bytes& f, unsigned offset, uint8_t value) { f.at(image_start(f) + offset) = value; }
uint8_t byte_at(const Bytes& f, unsigned offset) { return f.at(image_start(f) + offset); }

TEST_F(SourceCli, ACorruptedByteInEachSectionIsToldWithItsPlace) {
    using D = disdump::Dump;
    const Corruption cases[] = {
        {"the header's fixed byte", "header", [](Bytes& f, const D&) { set_byte(f, 20, 3); return 20u; }},
        {"the format record's fixed byte", "settings", [](Bytes& f, const D&) { set_byte(f, 114, 31); return 114u; }},
        {"a threshold of no type", "thresholds",
         [](Bytes& f, const D& d) { set_byte(f, d.thresholds[0].offset + 1, 7); return d.thresholds[0].offset; }},
        {"a clock flag no attribute sets", "clocks",
         [](Bytes& f, const D& d) {
             set_byte(f, d.clocks[0].offset + 9, byte_at(f, d.clocks[0].offset + 9) | 0x80);
             return d.clocks[0].offset + 9;
         }},
        {"a qualifier level", "qualifiers",
         [](Bytes& f, const D& d) { set_byte(f, d.qualifiers[0].offset + 7, 3); return d.qualifiers[0].offset; }},
        {"a label flag no attribute sets", "labels",
         [](Bytes& f, const D& d) {
             set_byte(f, d.labels[1].offset + 10, 0x80);
             return d.labels[1].offset + 10;
         }},
        {"a symbol marked with a second value it has not", "symbols",
         [](Bytes& f, const D& d) {
             unsigned at = d.symbol_tables[0].symbols[0].offset;
             set_byte(f, at + 16, 2);
             return at + 8;
         }},
        {"a part count", "parts block", [](Bytes& f, const D& d) { set_byte(f, d.parts.offset, 3); return unsigned(d.parts.offset); }},
        {"the byte that evens the tab positions", "tab positions",
         [](Bytes& f, const D& d) {
             set_byte(f, d.tabs.offset + 3u, 9);
             return d.tabs.offset + 3u;
         }},
        {"a clock sequence naming no clock", "clock sequences",
         [](Bytes& f, const D& d) {
             put_image_word(f, d.clock_sequences[0].offset + 2, 0x0010);
             return d.clock_sequences[0].offset + 2;
         }},
        {"a chain's command byte", "lookup tables",
         [](Bytes& f, const D& d) {
             set_byte(f, d.lookup_tables[0].lines[0].chain->offset, 47);
             return d.lookup_tables[0].lines[0].chain->offset;
         }},
        {"a value stored in more bytes than it needs", "relational conditions",
         [](Bytes& f, const D& d) {
             unsigned at = d.lookup_tables[0].lines[0].relation->items[0].offset;
             set_byte(f, at + 2, 0);
             return at;
         }},
        {"a pattern record's first byte", "pattern conditions",
         [](Bytes& f, const D& d) {
             unsigned at = d.lookup_tables[0].lines[1].pattern->records[0].offset;
             set_byte(f, at, 1);
             return at;
         }},
        {"a local variable of no run of bits", "lookup table 0",
         [](Bytes& f, const D& d) {
             unsigned at = d.lookup_tables[0].lines[1].locals->records[0].offset;
             set_byte(f, at + 5, 0x81);
             return at;
         }},
        {"a usage string", "usage strings",
         [](Bytes& f, const D& d) {
             // The usage strings lie between the local variable words and the
             // first lookup table body; the first string's first byte.
             unsigned at = d.lookup_tables[0].body - 2;
             while (byte_at(f, at - 1) == 0) --at;
             while (byte_at(f, at - 1) != 0) --at;
             set_byte(f, at, byte_at(f, at) ^ 0x80);
             return at;
         }},
        {"the end of a lookup table body", "lookup tables",
         [](Bytes& f, const D& d) {
             unsigned at = d.lookup_tables[0].body + 8 * 2;
             set_byte(f, at, 0x12);
             return std::nullopt;
         }},
        {"an index table line's chain", "index table 0",
         [](Bytes& f, const D& d) {
             put_image_word(f, d.index_tables[0].body + 2, d.index_tables[0].lines[0].chain->offset + 1);
             return std::nullopt;
         }},
        {"a value table line's chain", "value table",
         [](Bytes& f, const D& d) {
             put_image_word(f, d.value_table->offset + 2, 0x7FF0);
             return std::nullopt;
         }},
    };
    const disdump::Dump good = disdump::decode_file(compiled->file);
    for (const Corruption& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes f = compiled->file;
        std::optional<unsigned> offset = c.corrupt(f, good);
        TempDir dir;
        std::string path = stored(dir, f);
        CliResult r = run_cli({"--source", path});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("disdump: " + path + ": no description gives this image back exactly:\n", 0), 0u) << r.err;
        std::string where = std::string(c.section) + (offset ? ", " + place(f, *offset) : "");
        EXPECT_NE(r.err.find(where), std::string::npos) << "wanted " << where << " in\n" << r.err;

        // With --force the nearest description, the differences at its head.
        CliResult forced = run_cli({"--source", "--force", path});
        EXPECT_EQ(forced.code, 1);
        EXPECT_EQ(forced.err, r.err);
        EXPECT_NE(forced.out.find("It does NOT give the image back exactly; what differs:\n   - "), std::string::npos)
            << forced.out;
        EXPECT_NE(forced.out.find(where), std::string::npos) << forced.out;
        EXPECT_NE(forced.out.find("%%START\n"), std::string::npos) << forced.out;
    }
}

// Without --force nothing is written, with it the file is.
TEST_F(SourceCli, OnlyForceWritesTheNearestDescription) {
    Bytes f = compiled->file;
    set_byte(f, 20, 3);
    TempDir dir;
    std::string path = stored(dir, f), target = dir.file("out.dsc");
    EXPECT_EQ(run_cli({"--source", "-o", target, path}).code, 1);
    EXPECT_FALSE(file_exists(target));
    EXPECT_EQ(run_cli({"--source", "--force", "-o", target, path}).code, 1);
    EXPECT_NE(read_file(target).find("It does NOT give the image back exactly"), std::string::npos);
}

// Truncated or garbled files are told as disdump tells them, never a crash.
TEST_F(SourceCli, FilesThatDoNotDecodeAreToldAsTheDecoderTellsThem) {
    TempDir dir;
    const Bytes& good = compiled->file;
    for (size_t keep : {size_t{0}, size_t{10}, size_t{130}, good.size() / 2, good.size() - 1}) {
        SCOPED_TRACE(keep);
        Bytes cut(good.begin(), good.begin() + static_cast<long>(keep));
        std::string path = stored(dir, cut);
        CliResult decoded = run_cli({path});
        CliResult r = run_cli({"--source", path});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        // The decoder's message, after the place of the section it lies in.
        std::string message = decoded.err.substr(decoded.err.find(": ", 9) + 2);
        EXPECT_NE(r.err.find(message.substr(0, message.size() - 1)), std::string::npos) << r.err << "\nwanted " << message;
        CliResult forced = run_cli({"--source", "--force", path});
        EXPECT_EQ(forced.code, 1);
        EXPECT_NE(forced.out.find("It does NOT give the image back exactly"), std::string::npos);
    }
}

}  // namespace
