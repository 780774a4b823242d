// Malformed disassembler files: each kind ends with a message naming the
// offset and exit code 1; no truncation or corrupted byte crashes or hangs.
#include <functional>

#include "disdump_fixture.h"

using namespace disdump_test;
using namespace test_support;

namespace {

// Small, but with every section a corruption below needs: a qualifier, a
// symbol, a START pattern, a relational condition, a chain with a print
// string, a GOTO and a block, local variables, an index and a value table.
const char* const BASE_DESCRIPTION = R"(%%DEF
int COUNT;
%%EQU
LT: main
IT: idx
VT: val
%%FORMAT
CLOCK: C1 = { name = "CLK", channel = 95, edge = rising, qualifier = { channels = {90}, levels = {high} } }
LABEL: DATA = { name = "DATA", channels = {7, 6, 5, 4, 3, 2, 1, 0}, symbol = { "ZERO", 0x00 } }
CLOCKSEQ: S1 = { C1 }
%%START
(S1) ! main !
%%main
(COUNT > 5) ! NEXT !
(DATA = 0x[..]) ! "A" GOTO[3] {COUNT = COUNT + 1} idx[$1] !
%%idx
! NEXT !
%%val
! "v" !
)";

class BadInput : public ::testing::Test {
protected:
    static void SetUpTestSuite() { compiled = new Compiled(compile_file(BASE_DESCRIPTION)); }
    static void TearDownTestSuite() { delete compiled; }
    void SetUp() override {
        ASSERT_EQ(compiled->run.code, 0) << compiled->run.out;
        ASSERT_NO_THROW(disdump::decode_file(compiled->file));
    }
    static Compiled* compiled;
};
Compiled* BadInput::compiled;

// Image offsets of the base image, read by its layout.
unsigned size_of(const Bytes& f) { return image_word(f, 0) + 1; }
unsigned line_of_main(const Bytes& f, unsigned line) { return image_word(f, image_word(f, 2)) + 8 * (line - 1); }
unsigned start_chain(const Bytes& f) { return image_word(f, 18); }
unsigned second_chain(const Bytes& f) { return image_word(f, line_of_main(f, 2) + 2); }  // "A" GOTO[3] {...} idx[$1]

void fill(Bytes& f, unsigned from, uint8_t value) {
    for (size_t at = image_start(f) + from; at < image_start(f) + size_of(f); ++at) f[at] = value;
}

void put_image_long(Bytes& f, unsigned offset, uint32_t value) {
    put_image_word(f, offset, value >> 16);
    put_image_word(f, offset + 2, value & 0xFFFF);
}

struct BadCase {
    const char* name;
    // Corrupts the file and returns what the message must say.
    std::function<std::string(Bytes&)> corrupt;
};

const BadCase bad_cases[] = {
    {"empty file",
     [](Bytes& f) {
         f.clear();
         return std::string("not a disassembler file: no \"<%SID%>\" marker");
     }},
    {"plain text",
     [](Bytes& f) {
         std::string text = "%%FORMAT\nCLOCK: C1\n";
         f.assign(text.begin(), text.end());
         return std::string("not a disassembler file: no \"<%SID%>\" marker");
     }},
    {"cut inside the logo field",
     [](Bytes& f) {
         size_t field = std::string(f.begin(), f.end()).find("<%SID%>") + 8 + 39;
         f.resize(field + 10);
         return "truncated: the logo field at file offset " + std::to_string(field) +
                " runs past the end of the file (" + std::to_string(field + 10) + " bytes)";
     }},
    {"logo text without ending zero",
     [](Bytes& f) {
         size_t field = std::string(f.begin(), f.end()).find("<%SID%>") + 8 + 39;
         for (size_t i = 0; i < 38; ++i) f[field + i] = 'x';
         return "file offset " + std::to_string(field) + ": the logo text has no ending zero byte within its field";
     }},
    {"cut inside the image marker",
     [](Bytes& f) {
         f.resize(image_start(f) - 6);
         return std::string("not a disassembler file: no \"%<CTID>%\" marker");
     }},
    {"cut before the size word",
     [](Bytes& f) {
         size_t start = image_start(f);
         f.resize(start + 1);
         return "truncated: the image at file offset " + std::to_string(start) + " lacks its size word";
     }},
    {"cut inside the image",
     [](Bytes& f) {
         size_t start = image_start(f);
         std::string size = std::to_string(size_of(f));
         f.resize(start + 3000);
         return "truncated: the image at file offset " + std::to_string(start) + " holds " + size +
                " bytes, but the file ends 3000 bytes into it";
     }},
    {"cut one byte short",
     [](Bytes& f) {
         unsigned size = size_of(f);
         f.pop_back();
         return " holds " + std::to_string(size) + " bytes, but the file ends " + std::to_string(size - 1) +
                " bytes into it";
     }},
    {"image size below the format record",
     [](Bytes& f) {
         put_image_word(f, 0, 99);
         return place(f, 0) + ": image size 100 is smaller than its header and format record (5668 bytes)";
     }},
    {"lookup directory offset behind the image",
     [](Bytes& f) {
         put_image_word(f, 2, 0xFFF0);
         return place(f, 2) + ": lookup directory offset 0xFFF0 points outside the table space (0x1624 to " +
                hex4(size_of(f) - 1) + ")";
     }},
    {"clock sequences offset into the header",
     [](Bytes& f) {
         put_image_word(f, 14, 0x0010);
         return place(f, 14) + ": clock sequences offset 0x0010 points outside the table space";
     }},
    {"command chains offset 0",
     [](Bytes& f) {
         put_image_word(f, 18, 0);
         return place(f, 18) + ": command chain offset 0x0000 points outside the table space";
     }},
    {"label count above the label slots",
     [](Bytes& f) {
         f[image_start(f) + 115] = 33;
         return place(f, 115) + ": label count 33 exceeds the 32 label slots";
     }},
    {"qualifier channel count above 96",
     [](Bytes& f) {
         put_image_word(f, 276 + 2, 97);
         return place(f, 278) + ": channel count 97 of qualifier 0 exceeds 96";
     }},
    {"symbol table offset that is no 16-bit offset",
     [](Bytes& f) {
         unsigned directory = image_word(f, image_word(f, 98) + 4);
         put_image_long(f, directory, 0x00012000);
         return place(f, directory) + ": symbol table 0x00012000 is not a 16-bit offset";
     }},
    {"symbol name behind the image",
     [](Bytes& f) {
         unsigned directory = image_word(f, image_word(f, 98) + 4);
         unsigned table = image_word(f, directory + 2);
         put_image_long(f, table + 18, 0x7FFF);
         return place(f, table + 18) + ": symbol name offset 0x7FFF points outside the table space";
     }},
    {"unknown command byte",
     [](Bytes& f) {
         unsigned chain = start_chain(f);
         f[image_start(f) + chain] = 0x2F;
         return place(f, chain) + ": unknown command byte 0x2F in the command chain at " + hex4(chain);
     }},
    {"chain without end",
     [](Bytes& f) {
         unsigned chain = start_chain(f);
         fill(f, chain, 61);  // NEXT up to the image's end
         return place(f, chain) + ": command chain has no ending zero byte before the image ends";
     }},
    {"print string without end",
     [](Bytes& f) {
         unsigned chain = start_chain(f);
         fill(f, chain, 'x');
         f[image_start(f) + chain] = 63;
         return place(f, chain) + ": command chain has no ending zero byte before the image ends";
     }},
    {"unknown item nibble in a relational condition",
     [](Bytes& f) {
         unsigned relation = image_word(f, line_of_main(f, 1) + 4);
         f[image_start(f) + relation] = 0x9C;
         return place(f, relation) + ": item byte 0x9C has no known length (type 9) in the relational condition";
     }},
    {"unknown item nibble in a block",
     [](Bytes& f) {
         unsigned chain = second_chain(f);  // 63 'A' 0, 46 0x10 3, 62 items...
         EXPECT_EQ(f[image_start(f) + chain + 6], 62);
         f[image_start(f) + chain + 7] = 0xA1;
         return place(f, chain + 7) + ": item byte 0xA1 has no known length (type 10) in the block of operations";
     }},
    {"unknown call operand type",
     [](Bytes& f) {
         unsigned chain = second_chain(f);
         EXPECT_EQ(f[image_start(f) + chain + 3], 46);
         f[image_start(f) + chain + 4] = 0x20;
         return place(f, chain + 4) + ": unknown call operand type 0x20";
     }},
    {"pattern record behind the image",
     [](Bytes& f) {
         unsigned run = image_word(f, 96);
         put_image_word(f, run, 0x7FFF);
         return place(f, run) + ": pattern record 32767 at ";
     }},
    {"local variable record behind the image",
     [](Bytes& f) {
         unsigned locals = image_word(f, line_of_main(f, 2));
         put_image_word(f, locals, 0x7FFF);
         return place(f, locals) + ": local variable record 32767 at ";
     }},
    {"lookup line without chain",
     [](Bytes& f) {
         unsigned line = line_of_main(f, 1);
         put_image_word(f, line + 2, 0);
         return place(f, line + 2) + ": lookup table line without a command chain";
     }},
    {"lookup directory without end",
     [](Bytes& f) {
         unsigned directory = image_word(f, 2);
         fill(f, directory, 0);
         return place(f, directory) + ": lookup directory has no ending 0xFFFF word before the image ends";
     }},
    {"index directory with one end word",
     [](Bytes& f) {
         unsigned directory = image_word(f, 4);
         EXPECT_EQ(image_word(f, directory + 4), 0xFFFFu);
         put_image_word(f, directory + 4, 0);
         return place(f, directory + 4) + ": index directory does not end with two 0xFFFF words";
     }},
};

TEST_F(BadInput, EachKindNamesItsOffsetAndExitsWith1) {
    for (const BadCase& c : bad_cases) {
        SCOPED_TRACE(c.name);
        Bytes f = compiled->file;
        std::string expected = c.corrupt(f);
        TempDir dir;
        std::string path = dir.file("bad.dis");
        write_file(path, std::string(f.begin(), f.end()));
        CliResult r = run_cli({path});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("disdump: " + path + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(expected), std::string::npos) << "expected: " << expected << "\ngot: " << r.err;
        EXPECT_EQ(run_cli({"--json", path}).err, r.err);
    }
}

// Names are ASCII in a sound file; a damaged byte shows as its Latin-1
// character instead of breaking the JSON document.
TEST_F(BadInput, HighBytesInTextsStayValidJson) {
    Bytes f = compiled->file;
    f[image_start(f) + 1828] = 0xE9;  // the first character of label 0's name
    TempDir dir;
    write_file(dir.file("high.dis"), std::string(f.begin(), f.end()));
    CliResult r = run_cli({"--json", dir.file("high.dis")});
    ASSERT_EQ(r.code, 0) << r.err;
    json j = json::parse(r.out);
    EXPECT_EQ(j["labels"][0]["name"], "\u00e9ATA");
    EXPECT_EQ(j["lookup_tables"][0]["lines"][1]["pattern"]["text"], "L0(\u00e9ATA) = 0x..");
}

TEST_F(BadInput, EveryTruncationIsReported) {
    const Bytes& full = compiled->file;
    for (size_t length = 0; length < full.size(); ++length) {
        Bytes f(full.begin(), full.begin() + static_cast<long>(length));
        try {
            disdump::decode_file(f);
            ADD_FAILURE() << "a file cut to " << length << " bytes was decoded";
        } catch (const disdump::DumpError& e) {
            std::string m = e.what();
            bool named = m.rfind("truncated: ", 0) == 0 || m.rfind("not a disassembler file: ", 0) == 0;
            EXPECT_TRUE(named) << length << ": " << m;
        }
    }
}

// Every byte of the header, the format record's counts and the table space
// set to a few telling values: the file decodes and prints, or its message
// names an image offset.
TEST_F(BadInput, CorruptedBytesDecodeOrFailCleanly) {
    const Bytes& full = compiled->file;
    const size_t start = image_start(full);
    const unsigned size = size_of(full);
    std::vector<unsigned> offsets;
    for (unsigned at = 0; at < 116; ++at) offsets.push_back(at);
    for (unsigned at = disdump::TABLE_SPACE_START; at < size; ++at) offsets.push_back(at);
    int failures = 0;
    for (unsigned at : offsets) {
        for (uint8_t value : {0x00, 0xFF, 0x9C, 0x3F}) {
            Bytes f = full;
            if (f[start + at] == value) continue;
            f[start + at] = value;
            try {
                disdump::Dump d = disdump::decode_file(f);
                std::ostringstream text;
                disdump::print_text(d, "bad.dis", text);
                disdump::to_json(d, "bad.dis").dump();
            } catch (const disdump::DumpError& e) {
                ++failures;
                std::string m = e.what();
                EXPECT_TRUE(m.rfind("image offset 0x", 0) == 0 || m.rfind("truncated: ", 0) == 0)
                    << "byte " << at << " = " << int(value) << ": " << m;
            }
        }
    }
    EXPECT_GT(failures, 0);
}

}  // namespace
