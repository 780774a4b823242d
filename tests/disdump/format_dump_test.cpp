// disdump reads back the FORMAT section of a compiled description: the
// template fields, the header, thresholds, clocks, qualifiers, labels,
// symbols, parts block, tab positions and clock sequences, checked against
// what the description says.
#include "disdump_fixture.h"

using namespace disdump_test;

namespace {

// The logo spells the image marker, which must not be taken for the image.
const char* const FORMAT_DESCRIPTION = R"(%%FORMAT
HEAD: "Bus view" 20
LOGO: "%<CTID>% logo"
TAB: 10, 20, 30 4
PODS: threshold = { {ttl, ecl}, {var 2.5, -1.3} }
BLOCKSIZE: 2048
SYMBOLIC: no
CLOCK: C1 = { name = "CLK", channel = 95, edge = falling, polarity = +, timing = trigger,
              display = state,
              qualifier = { channels = {90, 89}, levels = {high, low}, delays = {1, -2}, required = no } }
CLOCK: C2 = { name = "STB", channel = 94, edge = any, timing = none, required = no,
              display = none, mergeclock = C1 }
LABEL: ADDR = { name = "ADDR", channels = {7, 6, 5, 4, 3, 2, 1, 0}, clocks = {C1}, radix = oct,
                delays = {0, 0, 0, 0, 0, 0, 1, 1},
                symbolviewsize = UNIQ,
                symbol = { "LOW", 0x0. }, symbol = { "RANGE", 0x10, 0x20 } }
LABEL: DATA = { name = "DATA", channels = {19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8},
                polarity = -, timing = none, display = timing, parts = 2, type = little,
                symbolic = yes, radix = dec }
CLOCKSEQ: S1 = { C1 }
CLOCKSEQ: S2 = { C2, C1 }
%%START
! NEXT !
)";

// The class passes itself to CompiledOnce, which gives it a compile result of its own, apart from
// that of any other suite built on the template.
class FormatDump : public CompiledOnce<FormatDump> {
public:
    // This has to be public: CompiledOnce reads it as Suite::description, and a base class has no
    // access to the protected members of the class derived from it.
    static inline const char* const description = FORMAT_DESCRIPTION;

protected:
    void SetUp() override {
        CompiledOnce::SetUp();
        // A failed ASSERT in the base's SetUp returns from that function only. Without this check
        // the decoding below would go on with the file of a failed compile, which may be empty.
        if (HasFatalFailure()) return;
        j = as_json(compiled->file);
    }
    json j;
};

TEST_F(FormatDump, TemplateFieldsAndTheImageBehindTheRealMarker) {
    const Bytes& f = compiled->file;
    EXPECT_EQ(j["file"]["logo_text"], "%<CTID>% logo");
    EXPECT_EQ(j["file"]["flags"], json({1, 1}));
    EXPECT_EQ(j["file"]["size"], f.size());
    size_t logo_at = j["file"]["logo_text_offset"];
    size_t marker = j["file"]["image_marker"];
    // The logo text is 13 characters long, 8 for the marker it spells and 5 for the rest, so a
    // marker found beyond logo_at + 13 cannot be the logo's copy. The fixture's image_start takes
    // the first marker it finds and would be misled by this file, which is why the offsets come
    // from the dump.
    EXPECT_GT(marker, logo_at + 13) << "the logo's copy of the marker was taken";
    EXPECT_EQ(std::string(f.begin() + static_cast<long>(marker), f.begin() + static_cast<long>(marker) + 8),
              "%<CTID>%");
    size_t start = j["file"]["image_start"];
    // The image begins 10 bytes from the start of the marker: its 8 characters and two bytes more.
    EXPECT_EQ(start, marker + 10);
    EXPECT_EQ(j["file"]["image_size"], f.size() - start);
    EXPECT_EQ(j["file"]["trailing_bytes"], 0);
    EXPECT_EQ(j["table_space"]["percent"], reported_percent(compiled->run.out));
    EXPECT_EQ(j["table_space"]["fits"], true);
}

// A template longer than the image keeps its bytes behind the image.
TEST_F(FormatDump, TemplateBytesBehindTheImageAreLeftAlone) {
    // The bytes are added to a copy, since the compiled file is shared by the suite. The five
    // added bytes, the zero included, must be counted as trailing and change neither the image
    // size nor the tables.
    Bytes f = compiled->file;
    f.insert(f.end(), {'t', 'a', 'i', 'l', 0});
    json k = as_json(f);
    EXPECT_EQ(k["file"]["trailing_bytes"], 5);
    EXPECT_EQ(k["file"]["image_size"], j["file"]["image_size"]);
    EXPECT_EQ(k["lookup_tables"], j["lookup_tables"]);
}

TEST_F(FormatDump, HeaderSettingsAndThresholds) {
    const json& h = j["header"];
    EXPECT_EQ(h["head_text"], "Bus view");
    EXPECT_EQ(h["head_width"], 20);
    // TAB: 10, 20, 30 4 is stored in two places: the first position, 10, and the step, 4, are
    // header fields, while 20 and 30 are in the list of tab positions checked below.
    EXPECT_EQ(h["first_tab"], 10);
    EXPECT_EQ(h["tab_step"], 4);
    EXPECT_EQ(h["pods_in_use"], 3);                        // channels 0 to 19
    EXPECT_EQ(h["label_rows_in_use"], 2);                  // two required labels
    EXPECT_EQ(h["start_block"], json({0x00FF, 0, 0, 0}));  // START line without a condition group
    EXPECT_EQ(h["index_directory"], 0);
    EXPECT_EQ(h["value_table"], 0);
    EXPECT_EQ(j["tab_positions"]["positions"], json({20, 30}));

    const json& s = j["settings"];
    // The block size is stored as a code and decoded next to it: here 128 * 16 = 2048.
    EXPECT_EQ(s["block_size_code"], 128);
    EXPECT_EQ(s["block_size"], 2048);
    EXPECT_EQ(s["threshold_count"], 4);
    EXPECT_EQ(s["clock_count"], 2);
    EXPECT_EQ(s["qualifier_count"], 2);  // C1's qualifier and C2's empty slot
    EXPECT_EQ(s["label_count"], 2);

    // Levels are in tenths of a volt, so -13 is the -1.3 V of the text view and 2.5 becomes 25. In
    // {var 2.5, -1.3} the second level has no keyword and is still of type var. It has the same
    // level as ecl, so only the type tells the two apart.
    const std::vector<std::pair<std::string, int>> thresholds = {{"ttl", 14}, {"ecl", -13}, {"var", 25}, {"var", -13}};
    ASSERT_EQ(j["thresholds"].size(), thresholds.size());
    for (size_t i = 0; i < thresholds.size(); ++i) {
        EXPECT_EQ(j["thresholds"][i]["type"], thresholds[i].first) << i;
        EXPECT_EQ(j["thresholds"][i]["level"], thresholds[i].second) << i;
    }
}

TEST_F(FormatDump, ClocksAndQualifiers) {
    ASSERT_EQ(j["clocks"].size(), 2u);
    const json& c1 = j["clocks"][0];
    // Clocks go by their display names in the dump: the description's C1 appears as CLK, also
    // where C2 refers to it as its merge clock.
    EXPECT_EQ(c1["name"], "CLK");
    EXPECT_EQ(c1["channel"], 95);
    EXPECT_EQ(c1["edge"], "falling");
    EXPECT_EQ(c1["flags"]["polarity"], "positive");
    EXPECT_EQ(c1["flags"]["timing"], "trigger");
    // C1 does not say whether it is required, so this is the default; C2 turns it off with
    // required = no.
    EXPECT_EQ(c1["flags"]["required"], true);
    EXPECT_EQ(c1["flags"]["display"], "state");
    // The numbers are positions in the list of qualifiers, here the first.
    EXPECT_EQ(c1["qualifiers"], json({0}));
    EXPECT_TRUE(c1["merge_clock"].is_null());

    const json& c2 = j["clocks"][1];
    EXPECT_EQ(c2["name"], "STB");
    EXPECT_EQ(c2["channel"], 94);
    EXPECT_EQ(c2["edge"], "any");
    EXPECT_EQ(c2["flags"]["timing"], "none");
    EXPECT_EQ(c2["flags"]["required"], false);
    EXPECT_EQ(c2["flags"]["display"], "none");
    // C2 has no qualifier and lists none, although an empty slot for it is stored in the qualifier
    // list, as the last checks of this test show.
    EXPECT_EQ(c2["qualifiers"], json::array());
    EXPECT_EQ(c2["merge_clock"]["name"], "CLK");

    ASSERT_EQ(j["qualifiers"].size(), 2u);
    const json& q = j["qualifiers"][0];
    EXPECT_EQ(q["required"], false);
    EXPECT_EQ(q["empty"], false);
    ASSERT_EQ(q["channels"].size(), 2u);
    // Channels, levels and delays are separate lists in the description and belong together by
    // position: 90 with high and 1, 89 with low and -2. The second delay also shows that delays
    // are read back with their sign.
    EXPECT_EQ(q["channels"][0], json({{"channel", 90}, {"delay", 1}, {"level", "high"}, {"level_code", 1}}));
    EXPECT_EQ(q["channels"][1], json({{"channel", 89}, {"delay", -2}, {"level", "low"}, {"level_code", 2}}));
    EXPECT_EQ(j["qualifiers"][1]["empty"], true);
    EXPECT_EQ(j["qualifiers"][1]["channels"], json::array());
}

TEST_F(FormatDump, LabelsSymbolsAndPartsBlock) {
    ASSERT_EQ(j["labels"].size(), 2u);
    const json& addr = j["labels"][0];
    EXPECT_EQ(addr["name"], "ADDR");
    EXPECT_EQ(addr["channels"], json({7, 6, 5, 4, 3, 2, 1, 0}));
    // The delays are in the order of the channels as written, from 7 down to 0, so the two delays
    // of 1 belong to channels 1 and 0.
    EXPECT_EQ(addr["delays"], json({0, 0, 0, 0, 0, 0, 1, 1}));
    EXPECT_EQ(addr["flags"]["clocks"], json({{{"slot", 0}, {"name", "CLK"}}}));
    EXPECT_EQ(addr["flags"]["required"], true);
    EXPECT_EQ(addr["print_radix"], "oct");
    EXPECT_EQ(addr["parts_label"], false);

    const json& data = j["labels"][1];
    EXPECT_EQ(data["channels"].size(), 12u);
    EXPECT_EQ(data["flags"]["polarity"], "negative");
    EXPECT_EQ(data["flags"]["timing"], "none");
    EXPECT_EQ(data["flags"]["display"], "timing");
    // With symbolic = yes the label prints symbolically, and the radix = dec of the description is
    // found in its symbol table instead, as checked below.
    EXPECT_EQ(data["print_radix"], "symbolic");
    EXPECT_EQ(data["parts_label"], true);

    ASSERT_EQ(j["symbol_tables"].size(), 2u);
    const json& t = j["symbol_tables"][0];
    EXPECT_EQ(t["radix"], "oct");
    EXPECT_EQ(t["view_size"], 128);
    ASSERT_EQ(t["symbols"].size(), 2u);
    const json& low = t["symbols"][0];
    EXPECT_EQ(low["name"], "LOW");
    // 0x0. leaves the low digit open: its four bits are 0 in the value and in the mask, which
    // gives 0x00 and 0xF0.
    EXPECT_EQ(low["value"], 0x00);
    EXPECT_EQ(low["mask"], 0xF0);
    EXPECT_EQ(low["has_second"], false);
    // The second mask is filled in even without a second value, so has_second, not the mask, tells
    // a range from a single value.
    EXPECT_EQ(low["second_mask"], 0xF0);
    const json& range = t["symbols"][1];
    EXPECT_EQ(range["name"], "RANGE");
    EXPECT_EQ(range["value"], 0x10);
    EXPECT_EQ(range["second_value"], 0x20);
    EXPECT_EQ(range["mask"], 0xFF);
    EXPECT_EQ(range["has_second"], true);
    EXPECT_EQ(j["symbol_tables"][1]["radix"], "dec");
    // DATA gives neither symbols nor a symbolviewsize; its table is there all the same, with size
    // 0 and an empty list, so that tables and labels share their index.
    EXPECT_EQ(j["symbol_tables"][1]["view_size"], 0);
    EXPECT_EQ(j["symbol_tables"][1]["symbols"], json::array());

    const json& p = j["parts_block"];
    EXPECT_EQ(p["part_count"], 2);
    EXPECT_EQ(p["byte_order"], 1);
    EXPECT_EQ(p["parts_channels"], 12);
    EXPECT_EQ(p["parts_label"], 1);
    EXPECT_EQ(p["symbolic_display"], 0);
    // The same place reached in two ways: the directory offset kept in the parts block must be
    // that of the first label's directory entry.
    EXPECT_EQ(p["label_directory"], t["directory_entry"]);
    EXPECT_EQ(p["has_parts"], true);
    EXPECT_EQ(p["label"], json({{"slot", 1}, {"name", "DATA"}}));
}

TEST_F(FormatDump, ClockSequencesNameTheirClocks) {
    ASSERT_EQ(j["clock_sequences"].size(), 2u);
    EXPECT_EQ(j["clock_sequences"][0]["number"], 1);
    EXPECT_EQ(j["clock_sequences"][0]["clocks"], json({"CLK"}));
    EXPECT_EQ(j["clock_sequences"][1]["number"], 2);
    EXPECT_EQ(j["clock_sequences"][1]["clocks"], json({"STB", "CLK"}));
    // The stored words count clocks from 1, while the slots elsewhere count from 0: STB in slot 1
    // is stored as 2 and CLK in slot 0 as 1. The rest of the five words is filled with 0xFFFF.
    EXPECT_EQ(j["clock_sequences"][1]["clock_words"], json({2, 1, 0xFFFF, 0xFFFF, 0xFFFF}));
    EXPECT_EQ(j["start"]["condition_group"], false);
    EXPECT_EQ(j["start"]["chain"]["text"], "! NEXT !");
    // Without index tables the view has an empty list, without a value table a null, as there can
    // be several of the former but just one of the latter.
    EXPECT_EQ(j["index_tables"], json::array());
    EXPECT_TRUE(j["value_table"].is_null());
}

TEST_F(FormatDump, ReadableLines) {
    std::string text = as_text(compiled->file);
    // These lines are compared whole, offsets included, as the fields lie at fixed places in this
    // image. DATA names no clocks and is shown with all four slots; only two clocks are declared,
    // so the other two have no name and appear as clock 2 and clock 3.
    for (const char* line : {
             "  0x0017  first tab           10",
             "  0x001A  head text           \"Bus view\"",
             "  0x005A  START block         0x00FF 0x0000 0x0000 0x0000",
             "  0x006E  block size code     128 (2048)",
             "  0x0078  threshold 1         ecl, -1.3 V",
             "  0x00A4  clock 0 \"CLK\"       channel 95, edge falling, qualifiers {0}, merge clock none",
             "          flags 0x57: polarity positive, timing trigger, required yes, display state",
             "          channel 89, delay -2, low",
             "          flags 0x09F1: polarity negative, timing none, clocks {CLK, STB, clock 2, clock 3}, "
             "display timing, required yes",
             "    no condition group",
             "value table: none",
         })
        EXPECT_TRUE(has_line(text, line)) << line << "\n" << text;
    // LOW is the first name, at 0x1624; with its closing zero byte it takes 4 bytes, so RANGE is
    // at 0x1628.
    EXPECT_TRUE(has_line_like(text, "    0x", "  \"RANGE\"             0x10, 0x20 (name at 0x1628)")) << text;
    EXPECT_TRUE(has_line_like(text, "    0x", "  \"LOW\"               0x0. (name at 0x1624)")) << text;
    EXPECT_TRUE(has_line_like(text, "  0x", "  seq 2               {STB, CLK}  (0x0002 0x0001 0xFFFF 0xFFFF 0xFFFF)"))
        << text;
    EXPECT_TRUE(has_line_like(text, "  logo text at file offset ", ": \"%<CTID>% logo\"")) << text;
    EXPECT_TRUE(has_line_like(text, "  0x", "  parts               2")) << text;
    EXPECT_TRUE(has_line_like(text, "  0x", "  parts label         L1(DATA)")) << text;
    EXPECT_TRUE(has_line_like(text, "  0x", "  label 1 \"DATA\"      12 channels, print radix symbolic, parts label"))
        << text;
}

// Without `parts` (or with `parts = 1`) the compiler still fills the parts
// block and marks a label, but with one part there is no parts label: the
// raw bytes are kept and said to be unused.
const char* const PARTS_DESCRIPTION = R"(%%FORMAT
CLOCK: C1 = { name = "CLK", channel = 95, edge = rising }
LABEL: DATA = { name = "DATA", channels = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}@ }
LABEL: BIT = { name = "BIT", channels = {20} }
LABEL: SPARE = { name = "SPARE", channels = {22, 21}, required = no }
CLOCKSEQ: S1 = { C1 }
%%START
! NEXT !
)";

// One value for the attributes of DATA and what the file must then hold. The byte fields are the
// raw contents, expected also where a single part leaves them unused.
struct PartsCase {
    const char* attributes;  // of DATA
    int part_count, byte_order, channels_byte, label_byte;
    // Null when there is one part, whatever label_byte says.
    json label;  // the parts label in effect
    // Each is matched against the end of a line, since the offset at its start varies. As nothing
    // may follow, a line that ends in its print radix also shows that no marker is told for that
    // label.
    std::vector<std::string> line_ends;
};

TEST(PartsBlock, OnePartHasNoPartsLabel) {
    const std::string one_part_bit =
        "  label 1 \"BIT\"       1 channel, print radix hex, marker 1 (unused with one part)";
    // With no parts attribute the marker goes to BIT in slot 1, because SPARE behind it is not
    // required, and the channel byte is 32 although DATA has 16 channels. With parts = 1 the
    // marker goes to DATA in slot 0, but there is still no parts label; only from two parts on
    // does the label take effect.
    const PartsCase cases[] = {
        {"",
         1,
         0,
         32,
         1,  // the last required label
         nullptr,
         {"  parts               1 (no parts label)", "  parts channels      32 (unused with one part)",
          "  parts label         1 (unused with one part)", one_part_bit,
          "  label 0 \"DATA\"      16 channels, print radix hex"}},
        {", parts = 1",
         1,
         0,
         32,
         0,
         nullptr,
         {"  parts               1 (no parts label)", "  parts label         0 (unused with one part)",
          "  label 0 \"DATA\"      16 channels, print radix hex, marker 1 (unused with one part)",
          "  label 1 \"BIT\"       1 channel, print radix hex"}},
        {", parts = 4",
         4,
         0,
         16,
         0,
         {{"slot", 0}, {"name", "DATA"}},
         {"  parts               4", "  parts channels      16", "  parts label         L0(DATA)",
          "  label 0 \"DATA\"      16 channels, print radix hex, parts label",
          "  label 1 \"BIT\"       1 channel, print radix hex"}},
        {", parts = 2, type = little",
         2,
         1,
         16,
         0,
         {{"slot", 0}, {"name", "DATA"}},
         {"  parts               2", "  byte order          1 (little-endian)", "  parts label         L0(DATA)"}},
    };
    for (const PartsCase& c : cases) {
        SCOPED_TRACE(c.attributes);
        std::string description = PARTS_DESCRIPTION;
        // The @ behind the channel list marks where the attributes go; for the empty case it is
        // just removed. The description must keep exactly one, since only the first is replaced
        // and replace throws when there is none.
        description.replace(description.find('@'), 1, c.attributes);
        Compiled compiled = compile_file(description);
        // A compile that fails ends the whole test, not only this case; the trace above tells
        // which attributes were in use.
        ASSERT_EQ(compiled.run.code, 0) << compiled.run.out;
        json j = as_json(compiled.file);
        const json& p = j["parts_block"];
        EXPECT_EQ(p["part_count"], c.part_count);
        EXPECT_EQ(p["byte_order"], c.byte_order);
        EXPECT_EQ(p["parts_channels"], c.channels_byte);
        EXPECT_EQ(p["parts_label"], c.label_byte);
        EXPECT_EQ(p["has_parts"], c.part_count > 1);
        EXPECT_EQ(p["label"], c.label);
        // The marker stays as stored; it names the parts label only with parts.
        for (const json& l : j["labels"]) {
            // The label byte is a slot number, so exactly the label in that slot is expected to be
            // marked.
            bool marked = l["slot"] == c.label_byte;
            EXPECT_EQ(l["marker"], marked ? 1 : 0) << l["name"];
            EXPECT_EQ(l["parts_label"], marked && c.part_count > 1) << l["name"];
        }
        std::string text = as_text(compiled.file);
        for (const std::string& end : c.line_ends) EXPECT_TRUE(has_line_like(text, "  0x", end)) << end << "\n" << text;
    }
}

// A field as wide as its column or wider is still set off from its value.
TEST(ReadableView, ALongSymbolNameIsSetOffFromItsValue) {
    // The two names lie on either side of the column's limit of 20 characters. With its quotes the
    // one of 17 letters takes 19 and the usual padding leaves one blank; the one of 18 letters
    // fills all 20, so the blank before its value has to be added.
    Compiled c = compile_file(
        "%%FORMAT\nCLOCK: C1 = { name = \"CLK\", channel = 95, edge = rising }\n"
        "LABEL: DATA = { name = \"DATA\", channels = {7, 6, 5, 4, 3, 2, 1, 0},\n"
        "                symbol = { \"ABCDEFGHIJKLMNOPQ\", 0x12 }, symbol = { \"ABCDEFGHIJKLMNOPQR\", 0x13 } }\n"
        "CLOCKSEQ: S1 = { C1 }\n%%START\n! NEXT !\n");
    ASSERT_EQ(c.run.code, 0) << c.run.out;
    std::string text = as_text(c.file);
    EXPECT_TRUE(has_line_like(text, "    0x", "  \"ABCDEFGHIJKLMNOPQ\" 0x12 (name at 0x1624)")) << text;
    // The first name takes 17 letters and a zero byte, 18 bytes or 0x12, so the second is stored
    // at 0x1624 + 0x12 = 0x1636.
    EXPECT_TRUE(has_line_like(text, "    0x", "  \"ABCDEFGHIJKLMNOPQR\" 0x13 (name at 0x1636)")) << text;
}

}  // namespace
