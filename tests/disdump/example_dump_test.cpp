// The bundled example, dumped in process and by the disdump program itself,
// shows what examples/z80.dsc describes.
#include "disdump_fixture.h"

using namespace disdump_test;
using namespace test_support;

namespace {

// The example is compiled once for the whole suite, and its directory is kept until the last test
// is done: the test of the program itself runs disdump there on z80.dis. CompiledOnce would not
// do, as compile_file works in a directory local to its call and hands back only the bytes.
class ExampleDump : public ::testing::Test {
protected:
    // The steps build on each other: the source has to lie in the directory before dscc runs
    // there, and z80.dis is read only after the run. Nothing is asserted here; the exit code is
    // kept in run and checked by SetUp before each test.
    static void SetUpTestSuite() {
        dir = new TempDir();
        write_file(dir->file("z80.dsc"), read_file(source_dir + "/examples/z80.dsc"));
        run = new RunResult(run_in_process(dir->path(), {dscc_path, "z80"}));
        std::string dis = read_file(dir->file("z80.dis"));
        file = new Bytes(dis.begin(), dis.end());
    }
    static void TearDownTestSuite() {
        delete file;
        delete run;
        delete dir;
    }
    // A failed compile stops here with the compiler's output, before as_json tries to decode the
    // file. Each test gets its own j from the shared bytes, so changing j in one test cannot
    // affect another.
    void SetUp() override {
        ASSERT_EQ(run->code, 0) << run->out;
        j = as_json(*file);
    }
    static TempDir* dir;
    static RunResult* run;
    static Bytes* file;
    json j;
};
// The three members are not declared inline, so they need these definitions. As statics they start
// out null until SetUpTestSuite fills them.
TempDir* ExampleDump::dir;
RunResult* ExampleDump::run;
Bytes* ExampleDump::file;

// Takes the lines of an index table or of the value table and keeps their order, so that one
// comparison checks the number of lines, their order and their texts. Each line must have a chain
// with a text.
std::vector<std::string> chain_texts(const json& lines) {
    std::vector<std::string> texts;
    for (const json& l : lines) texts.push_back(l["chain"]["text"]);
    return texts;
}

TEST_F(ExampleDump, FormatAsDescribed) {
    EXPECT_EQ(j["file"]["logo_text"], "Z80 bus, 8 bit data");
    EXPECT_EQ(j["header"]["head_text"], "Z80 Disassembler");
    EXPECT_EQ(j["header"]["head_width"], 32);
    EXPECT_EQ(j["header"]["first_tab"], 8);
    EXPECT_EQ(j["header"]["tab_step"], 8);
    EXPECT_EQ(j["tab_positions"]["positions"], json({16, 28}));
    EXPECT_EQ(j["settings"]["block_size"], 64);
    EXPECT_EQ(j["thresholds"].size(), 4u);
    EXPECT_EQ(j["parts_block"]["symbolic_display"], 1);
    // No `parts`: one part, whatever label the compiler marked.
    EXPECT_EQ(j["parts_block"]["part_count"], 1);
    EXPECT_EQ(j["parts_block"]["has_parts"], false);
    EXPECT_TRUE(j["parts_block"]["label"].is_null());
    EXPECT_EQ(j["labels"][2]["marker"], 1);
    EXPECT_EQ(j["labels"][2]["parts_label"], false);
    // The percentage decoded from the file is held against the one dscc printed while compiling.
    // reported_percent gives -1 when the console has no such report, which then shows up as a
    // mismatch.
    EXPECT_EQ(j["table_space"]["percent"], reported_percent(run->out));

    ASSERT_EQ(j["clocks"].size(), 2u);
    EXPECT_EQ(j["clocks"][0]["name"], "MREQ");
    EXPECT_EQ(j["clocks"][0]["channel"], 24);
    EXPECT_EQ(j["clocks"][0]["flags"]["polarity"], "negative");
    // The whole array is compared, so a further channel or a further field in the object fails as
    // well as a wrong value.
    EXPECT_EQ(j["qualifiers"][0]["channels"],
              json({{{"channel", 26}, {"delay", 0}, {"level", "high"}, {"level_code", 1}}}));
    EXPECT_EQ(j["clocks"][1]["name"], "IORQ");
    EXPECT_EQ(j["clocks"][1]["channel"], 25);

    ASSERT_EQ(j["labels"].size(), 3u);
    EXPECT_EQ(j["labels"][0]["channels"].size(), 16u);
    EXPECT_EQ(j["labels"][1]["channels"], json({23, 22, 21, 20, 19, 18, 17, 16}));
    EXPECT_EQ(j["labels"][2]["print_radix"], "symbolic");
    // The label prints symbolically, while its symbol table keeps a number radix of its own; the
    // two are stored and checked separately.
    EXPECT_EQ(j["symbol_tables"][2]["radix"], "bin");
    EXPECT_EQ(j["symbol_tables"][2]["view_size"], 8);

    // {name, value, mask} of each symbol, from the LABEL entries.
    const std::vector<std::vector<std::tuple<std::string, unsigned, unsigned>>> symbols = {
        {{"RST00", 0x0000, 0xFFFF}, {"RST38", 0x0038, 0xFFFF}, {"NMI", 0x0066, 0xFFFF}, {"PAGE0", 0x0000, 0xFF00}},
        {},
        {{"FETCH", 0b100, 0b101}, {"READ", 0b010, 0b111}, {"WRITE", 0b001, 0b111}},
    };
    // The outer index is the label's slot: a label without symbols, such as label 1, still has a
    // table, with an empty list. Bits left open are 0 in both mask and value, so PAGE0 with value
    // 0x0000 and mask 0xFF00 is the 0x00.. of the text view.
    for (size_t label = 0; label < symbols.size(); ++label) {
        const json& table = j["symbol_tables"][label]["symbols"];
        // The sizes must agree before the inner loop, which runs over the decoded table and uses
        // the same index in the expected list.
        ASSERT_EQ(table.size(), symbols[label].size()) << label;
        for (size_t i = 0; i < table.size(); ++i) {
            EXPECT_EQ(table[i]["name"], std::get<0>(symbols[label][i]));
            EXPECT_EQ(table[i]["value"], std::get<1>(symbols[label][i])) << std::get<0>(symbols[label][i]);
            EXPECT_EQ(table[i]["mask"], std::get<2>(symbols[label][i])) << std::get<0>(symbols[label][i]);
        }
    }
    ASSERT_EQ(j["clock_sequences"].size(), 2u);
    EXPECT_EQ(j["clock_sequences"][0]["clocks"], json({"MREQ"}));
    EXPECT_EQ(j["clock_sequences"][1]["clocks"], json({"IORQ"}));
}

TEST_F(ExampleDump, TablesAsDescribed) {
    EXPECT_EQ(j["start"]["pattern"]["text"], "L2(STAT) = 0b1.0, seq 1 {MREQ}");
    EXPECT_EQ(j["start"]["chain"]["text"], "! LT0 !");

    ASSERT_EQ(j["lookup_tables"].size(), 3u);
    const json& main = j["lookup_tables"][0]["lines"];
    // This stops the test when lines are missing, since the checks below reach up to main[23].
    ASSERT_EQ(main.size(), 24u);
    EXPECT_EQ(j["lookup_tables"][1]["lines"].size(), 5u);
    EXPECT_EQ(j["lookup_tables"][2]["lines"].size(), 8u);
    EXPECT_EQ(main[0]["pattern"]["text"], "L1(DATA) = 0x00, seq 1 {MREQ}");
    EXPECT_EQ(main[0]["chain"]["text"], "! \"NOP\" {int#0 = int#0 + 1} NEXT !");
    EXPECT_EQ(main[5]["pattern"]["text"], "L1(DATA) = 0b01......, seq 1 {MREQ}");
    // The pattern fixes the top two bits and leaves six open. The locals split these six: 0x38
    // takes bits 5 to 3 and 7 takes bits 2 to 0, eight values each, as many as the value table has
    // lines.
    EXPECT_EQ(main[5]["locals"]["text"], "$1 = L1(DATA) & 0x38, $2 = L1(DATA) & 7");
    EXPECT_EQ(main[5]["chain"]["text"], "! \"LD\\t\" VT[$1] \",\" VT[$2] {uchar#2 = $1} NEXT !");
    // %<ADDR>s names label 0.
    EXPECT_EQ(main[13]["chain"]["text"], "! \"JP\\t%0s\" IT0[2] {int#0 = 0} !");
    EXPECT_EQ(main[18]["chain"]["text"], "! {char#1 = 0xCB} NEXT LT1 !");
    // In hexadecimal a dot stands for four open bits, in binary for one: 0x00.. leaves the low
    // byte of the address open, 0b1.0 above a single bit.
    EXPECT_EQ(main[20]["pattern"]["text"], "L0(ADDR) = 0x00.., seq 1 {MREQ}");
    // A line that tests no label still has a pattern, which then tells only the clock sequence.
    EXPECT_EQ(main[21]["pattern"]["text"], "seq 2 {IORQ}");
    EXPECT_EQ(main[22]["relation"]["text"], "int#0 > 0xC8");
    EXPECT_EQ(main[23]["relation"]["text"], "TELL = 1");
    EXPECT_EQ(main[23]["chain"]["text"], "! ERROR NEXT !");
    // The same bit pattern in two tables is stored once.
    EXPECT_EQ(j["lookup_tables"][1]["lines"][2]["pattern"]["offset"], main[5]["pattern"]["offset"]);

    ASSERT_EQ(j["index_tables"].size(), 1u);
    EXPECT_EQ(chain_texts(j["index_tables"][0]["lines"]),
              (std::vector<std::string>{"! NEXT MR !", "! NEXT MR \"%2x\" PREV !",
                                        "! NEXT MR NEXT MR \"%2x%2x\" PREV PREV !"}));
    // The order matters: it is that of the Z80's three-bit register codes, from 0 for B to 7 for
    // A, with 6 for (HL).
    EXPECT_EQ(chain_texts(j["value_table"]["lines"]),
              (std::vector<std::string>{"! \"B\" !", "! \"C\" !", "! \"D\" !", "! \"E\" !", "! \"H\" !", "! \"L\" !",
                                        "! \"(HL)\" !", "! \"A\" !"}));
}

TEST_F(ExampleDump, ReadableLines) {
    std::string text = as_text(*file);
    EXPECT_TRUE(has_line(text, "  0x0019  head width          32")) << text;
    EXPECT_TRUE(has_line(text, "  0x0017  first tab           8")) << text;
    EXPECT_TRUE(has_line(text, "          channel 26, delay 0, high")) << text;
    EXPECT_TRUE(has_line(text, "START")) << text;
    EXPECT_TRUE(has_line_like(text, "    pattern   0x", ": L2(STAT) = 0b1.0, seq 1 {MREQ}")) << text;
    // Names are stored one behind the other, each with a closing zero byte. RST00, RST38 and NMI
    // take 6 + 6 + 4 = 16 bytes from 0x1624, which puts PAGE0 at 0x1634. An edit of the example's
    // symbols that changes these lengths moves this number.
    EXPECT_TRUE(has_line_like(text, "    0x", "  \"PAGE0\"             0x00.. (name at 0x1634)")) << text;
    EXPECT_TRUE(has_line_like(text, "  table space: used ", "% of maximum table space")) << text;
    EXPECT_TRUE(has_line_like(text, "value table (VT) at 0x", ", 8 lines")) << text;
    EXPECT_TRUE(has_line_like(text, "  0x", "  parts               1 (no parts label)")) << text;
    EXPECT_TRUE(has_line_like(text, "  0x", "  parts label         2 (unused with one part)")) << text;
}

TEST_F(ExampleDump, TheProgramPrintsTheSameAndFailsWithExitCode1) {
    const std::string disdump = shell_quote(binary_dir + "/disdump");
    RunResult as_json_run = run_command(dir->path(), disdump + " --json z80.dis");
    ASSERT_EQ(as_json_run.code, 0) << as_json_run.err;
    EXPECT_EQ(as_json_run.err, "");
    EXPECT_EQ(json::parse(as_json_run.out), as_json(*file, "z80.dis"));

    RunResult as_text_run = run_command(dir->path(), disdump + " z80.dis");
    EXPECT_EQ(as_text_run.code, 0);
    // The file name is part of the output, so the view made in process is given z80.dis in place
    // of the fixture's default name.
    EXPECT_EQ(as_text_run.out, as_text(*file, "z80.dis"));

    // Ten characters and a newline make the 11 bytes told below. What could be decoded goes to the
    // output and the reason to the error stream, with exit code 1, where --diff gives 2 for a file
    // it cannot decode.
    write_file(dir->file("bad.dis"), "plain text\n");
    RunResult bad = run_command(dir->path(), disdump + " bad.dis");
    EXPECT_EQ(bad.code, 1);
    EXPECT_EQ(bad.out, "file bad.dis, 11 bytes\n");  // all that was decoded
    EXPECT_EQ(bad.err, "disdump: bad.dis: not a disassembler file: no \"<%SID%>\" marker\n");
}

}  // namespace
