// disdump reads back the tables of a compiled description: the START line,
// lookup, index and value tables with their relational conditions, pattern
// conditions, local variables and command chains, checked against the
// description's conditions and commands.
#include <map>

#include "disdump_fixture.h"

using namespace disdump_test;

namespace {

// Variables by declaration order: COUNT int 0 (code 0x20), MASK char 1
// (0x41), LIMIT unsigned char 2 (0xC2), BIG long 3 (0x63), FLAG static (0xF0).
// Labels: ADDR number 0 (16 bits), DATA number 1 (8 bits).
const char* const TABLE_DESCRIPTION = R"(%%DEF
int COUNT;
char MASK;
unsigned char LIMIT;
long BIG;
static char FLAG;
#define TEN 10
%%EQU
LT: first, second, never
IT: idx, idle
VT: val
%%FORMAT
CLOCK: C1 = { name = "CLK", channel = 95, edge = rising }
LABEL: ADDR = { name = "ADDR", channels = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0} }
LABEL: DATA = { name = "DATA", channels = {23, 22, 21, 20, 19, 18, 17, 16} }
CLOCKSEQ: S1 = { C1 }
CLOCKSEQ: S2 = { C1 }
%%START
(S1, DATA = 0b1010....) ! first !
%%first
(ADDR > 0x100) ! NEXT !
(ADDR = 0x12.., S2) ! "A%2x" GOTO[3] !
(DATA = 0x[.]., COUNT != LIMIT) ! {COUNT = COUNT + 1; MASK = $1 & 0x0F} second idx[$1] val[TEN] !
(TELL = 3, BIG < -1) ! GOTOPART[COUNT] W[0] PREV ERROR UNPUT UNGET NEXTPART PREVPART PROG UNUSED SKIP MR MW IOR IOW !
(FLAG = 0x8.) ! {COUNT = 300; BIG = BIG - 70000; COUNT = COUNT << 2; MASK = MASK | LIMIT; LIMIT = TELLPART} !
(ADDR > 0x100) ! NEXT !
%%second
(DATA = 0x[..]) ! {$1 = TELL} "%d" !
%%idx
! NEXT !
(DATA = 0x[..]) ! MR "%2x" !
%%val
! "zero" !
! "one" !
)";

// Each test gets its own copy of the decoded JSON in j, while the compiled file comes from the
// base class. The expected numbers in the tests follow from the order of declarations and lines in
// TABLE_DESCRIPTION, so an entry added in the middle there shifts them.
class TableDump : public CompiledOnce<TableDump> {
public:
    static inline const char* const description = TABLE_DESCRIPTION;

protected:
    void SetUp() override {
        CompiledOnce::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function. Without this check
        // the decoding below would go on with a compiled file that may not be there.
        if (HasFatalFailure()) return;
        j = as_json(compiled->file);
        // Three counts the names declared under LT, not the sections: "never" has no section and
        // still takes number 2. A failure here keeps the test body from running, so the tests can
        // index these tables without checking again.
        ASSERT_EQ(j["lookup_tables"].size(), 3u);
        ASSERT_EQ(j["lookup_tables"][0]["lines"].size(), 6u);
    }
    // Lines are counted from 1 as in the description's %%first section, so first(3) reads element
    // 2. Only 1 to 6 are valid, the range SetUp has checked.
    const json& first(size_t line) { return j["lookup_tables"][0]["lines"][line - 1]; }
    // Gathers the bytes of all items into one array, so that a single comparison also checks how
    // many items there are and their order.
    static json item_bytes(const json& items) {
        json all = json::array();
        for (const json& item : items["items"]) all.push_back(item["bytes"]);
        return all;
    }
    json j;
};

TEST_F(TableDump, StartLineHasItsPatternAndCallsTheFirstLookupTable) {
    const json& s = j["start"];
    EXPECT_EQ(s["condition_group"], true);
    const json& records = s["pattern"]["records"];
    ASSERT_EQ(records.size(), 2u);
    // The description writes S1 before DATA, yet the label record is expected first and the clock
    // sequence after it.
    EXPECT_EQ(records[0]["kind"], "label");
    EXPECT_EQ(records[0]["label"], 1);
    // In 0b1010.... the four written bits set the mask, 1111 0000 = 0xF0, and the dots leave zeros
    // in the value, 1010 0000 = 0xA0.
    EXPECT_EQ(records[0]["mask"], 0xF0);
    EXPECT_EQ(records[0]["value"], 0xA0);
    EXPECT_EQ(records[1]["kind"], "clock_sequence");
    // Clock sequences count from 1 in the order declared, so S1 is 1 and S2 is 2, while labels and
    // tables count from 0.
    EXPECT_EQ(records[1]["sequence"], 1);
    EXPECT_EQ(s["pattern"]["text"], "L1(DATA) = 0xA., seq 1 {CLK}");
    EXPECT_EQ(s["chain"]["offset"], j["header"]["command_chains"]);
    EXPECT_EQ(s["chain"]["commands"][0]["kind"], "lookup_call");
    EXPECT_EQ(s["chain"]["commands"][0]["table"], 0);
    EXPECT_EQ(s["chain"]["text"], "! LT0 !");
}

TEST_F(TableDump, RelationalConditionsByLabelNumberAndVariableCode) {
    const json& r1 = first(1)["relation"];
    // The second byte is the label number, 0 for ADDR. The constant follows with its high byte
    // first: 0x01, 0x00 is 1 * 256 + 0 = 0x100.
    EXPECT_EQ(item_bytes(r1), json({{0x2C, 0, 0x01, 0x00}}));
    EXPECT_EQ(r1["items"][0]["kind"], "comparison");
    EXPECT_EQ(r1["items"][0]["operator"], ">");
    EXPECT_EQ(r1["items"][0]["left"]["number"], 0);
    EXPECT_EQ(r1["items"][0]["value"], 0x100);
    EXPECT_EQ(r1["text"], "L0(ADDR) > 0x100");
    // A lookup line without a pattern still has a pattern object, with no records in it, whereas
    // missing locals are null.
    EXPECT_EQ(first(1)["pattern"]["records"], json::array());
    EXPECT_TRUE(first(1)["locals"].is_null());

    // 0x20 and 0xC2 are the codes of COUNT and LIMIT. The variables' names do not come back, so
    // the text builds one from type and declaration number: int#0 and uchar#2.
    EXPECT_EQ(item_bytes(first(3)["relation"]), json({{0x4B, 0x20, 0xC2}}));
    EXPECT_EQ(first(3)["relation"]["text"], "int#0 != uchar#2");
    EXPECT_EQ(first(3)["relation"]["items"][0]["right"]["type"], "uchar");

    const json& r4 = first(4)["relation"];
    // Two conditions on one line become two items in the order written. The constant compared with
    // TELL takes one byte, the one compared with the long BIG takes four, where -1 is FF FF FF FF
    // in two's complement.
    EXPECT_EQ(item_bytes(r4), json({{0x1A, 0xF9, 3}, {0x3D, 0x63, 0xFF, 0xFF, 0xFF, 0xFF}}));
    EXPECT_EQ(r4["items"][1]["value"], -1);
    EXPECT_EQ(r4["text"], "TELL = 3, long#3 < -1");

    // The repeated line shares the stored condition and chain; the lines
    // without a pattern share the empty pattern condition.
    EXPECT_EQ(first(6)["relation"]["offset"], first(1)["relation"]["offset"]);
    EXPECT_EQ(first(6)["chain"]["offset"], first(1)["chain"]["offset"]);
    EXPECT_EQ(first(4)["pattern"]["offset"], first(1)["pattern"]["offset"]);
}

TEST_F(TableDump, PatternConditionsAndLocalVariables) {
    const json& p2 = first(2)["pattern"]["records"];
    ASSERT_EQ(p2.size(), 2u);
    EXPECT_EQ(p2[0]["label"], 0);
    // Each hex digit covers four bits: 0x12.. fixes the upper eight of ADDR's 16, which gives mask
    // 0xFF00 and value 0x1200.
    EXPECT_EQ(p2[0]["mask"], 0xFF00);
    EXPECT_EQ(p2[0]["value"], 0x1200);
    EXPECT_EQ(p2[1]["sequence"], 2);
    EXPECT_EQ(first(2)["pattern"]["text"], "L0(ADDR) = 0x12.., seq 2 {CLK}");

    const json& locals = first(3)["locals"]["variables"];
    ASSERT_EQ(locals.size(), 1u);
    EXPECT_EQ(locals[0]["name"], "$1");
    EXPECT_EQ(locals[0]["label"], 1);
    // The brackets in 0x[.]. enclose the upper digit, so $1 takes the bits 0xF0 of DATA. Nothing
    // is compared, since both digits are dots.
    EXPECT_EQ(locals[0]["mask"], 0xF0);
    EXPECT_EQ(first(3)["locals"]["text"], "$1 = L1(DATA) & 0xF0");

    const json& p5 = first(5)["pattern"]["records"];
    ASSERT_EQ(p5.size(), 1u);
    // A condition on the static char FLAG is expected among the pattern records, not in the
    // relation as those on the other variables are.
    EXPECT_EQ(p5[0]["kind"], "static_char");
    EXPECT_EQ(p5[0]["mask"], 0xF0);
    EXPECT_EQ(p5[0]["value"], 0x80);
}

TEST_F(TableDump, ChainsDecodedBackToTheirCommands) {
    const json& c2 = first(2)["chain"]["commands"];
    ASSERT_EQ(c2.size(), 2u);
    EXPECT_EQ(c2[0]["kind"], "print");
    EXPECT_EQ(c2[0]["string"], "A%2x");
    EXPECT_EQ(c2[1]["kind"], "goto");
    EXPECT_EQ(c2[1]["operand"]["kind"], "constant");
    EXPECT_EQ(c2[1]["operand"]["value"], 3);

    const json& c3 = first(3)["chain"]["commands"];
    ASSERT_EQ(c3.size(), 4u);
    // After the first byte come the target, the left operand and the right one: COUNT = COUNT + 1
    // gives 0x20, 0x20, 1, and MASK = $1 & 0x0F gives 0x41, 0xE1, 0x0F, where 0xE1 stands for $1.
    EXPECT_EQ(item_bytes(c3[0]["operations"]), json({{0x51, 0x20, 0x20, 0x01}, {0x56, 0x41, 0xE1, 0x0F}}));
    EXPECT_EQ(c3[1]["kind"], "lookup_call");
    EXPECT_EQ(c3[1]["table"], 1);
    // Each kind of table has its own numbering, so idx is index table 0 although second is already
    // lookup table 1.
    EXPECT_EQ(c3[2]["kind"], "index_call");
    EXPECT_EQ(c3[2]["table"], 0);
    EXPECT_EQ(c3[2]["operand"]["kind"], "local");
    EXPECT_EQ(c3[2]["operand"]["type_code"], 0x40);
    EXPECT_EQ(c3[2]["operand"]["value"], 0xE1);
    EXPECT_EQ(c3[3]["kind"], "value_call");
    EXPECT_EQ(c3[3]["operand"]["kind"], "constant");
    EXPECT_EQ(c3[3]["operand"]["type_code"], 0x10);
    // The macro TEN is replaced before the chain is stored, so only its value 10 can be read back.
    EXPECT_EQ(c3[3]["operand"]["value"], 10);
    EXPECT_EQ(first(3)["chain"]["text"], "! {int#0 = int#0 + 1; char#1 = $1 & 0xF} LT1 IT0[$1] VT[10] !");

    // A GOTO operand of 0 is a value byte, not the chain's end.
    const json& c4 = first(4)["chain"]["commands"];
    // GOTOPART, W[0] and the 13 plain keywords make 15. W[0] is expected back as a goto with
    // operand 0.
    ASSERT_EQ(c4.size(), 15u);
    EXPECT_EQ(c4[0]["kind"], "gotopart");
    EXPECT_EQ(c4[0]["operand"]["type_code"], 0x40);
    EXPECT_EQ(c4[0]["operand"]["type"], "int");
    EXPECT_EQ(c4[0]["operand"]["kind"], "variable");
    EXPECT_EQ(c4[0]["operand"]["index"], 0);
    EXPECT_EQ(c4[1]["kind"], "goto");
    EXPECT_EQ(c4[1]["operand"]["value"], 0);
    const char* keywords[] = {"PREV",   "ERROR", "UNPUT", "UNGET", "NEXTPART", "PREVPART", "PROG",
                              "UNUSED", "SKIP",  "MR",    "MW",    "IOR",      "IOW"};
    // Paired with keywords by position and in the order of the description's line. The codes fall
    // by one from 60 to 48, and i + 2 steps over GOTOPART and the goto.
    const int codes[] = {60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48};
    for (size_t i = 0; i < 13; ++i) {
        EXPECT_EQ(c4[i + 2]["keyword"], keywords[i]) << i;
        EXPECT_EQ(c4[i + 2]["code"], codes[i]) << i;
    }

    const json& ops = first(5)["chain"]["commands"][0]["operations"];
    // Constants here differ in width: 300 takes two bytes, 0x01 0x2C = 256 + 44; 70000 takes four,
    // 0x00011170 = 65536 + 4464; the shift count 2 takes one. A plain assignment has no left
    // operand, so its value follows the target directly.
    EXPECT_EQ(item_bytes(ops), json({{0x20, 0x20, 0x01, 0x2C},
                                     {0x72, 0x63, 0x63, 0x00, 0x01, 0x11, 0x70},
                                     {0x58, 0x20, 0x20, 0x02},
                                     {0x87, 0x41, 0x41, 0xC2},
                                     {0x40, 0xC2, 0xFA}}));
    EXPECT_EQ(ops["items"][1]["operator"], "-");
    EXPECT_EQ(ops["items"][1]["value"], 70000);
    EXPECT_EQ(ops["items"][3]["operand"]["type"], "uchar");
    EXPECT_EQ(ops["text"],
              "int#0 = 0x12C; long#3 = long#3 - 0x11170; int#0 = int#0 << 2; char#1 = char#1 | uchar#2; "
              "uchar#2 = TELLPART");

    const json& second = j["lookup_tables"][1]["lines"];
    ASSERT_EQ(second.size(), 1u);
    // Here $1 is the target, with the same code 0xE1 it has as an operand.
    EXPECT_EQ(item_bytes(second[0]["chain"]["commands"][0]["operations"]), json({{0x40, 0xE1, 0xF9}}));
    EXPECT_EQ(second[0]["chain"]["text"], "! {$1 = TELL} \"%d\" !");
}

// dscc stores an equal chain or condition once for all lines that have it;
// the decoded lines share one copy of it, so that many lines naming one long
// chain do not each hold a copy.
TEST_F(TableDump, LinesNamingOneOffsetShareWhatIsDecodedThere) {
    // Decodes to the C++ structures because the JSON can show equal offsets but not whether two
    // lines hold the same object.
    const disdump::Dump d = disdump::decode_file(compiled->file);
    // One map for each kind, so an offset is compared only with items of its own kind. The plain
    // pointers stay valid because d outlives the maps' use.
    std::map<uint32_t, const void*> seen[4];
    int shared = 0;
    auto add = [&](int kind, uint32_t offset, const void* item) {
        // emplace leaves an existing entry alone, so at->second is the first item seen at this
        // offset. A new offset is compared with itself and passes; a repeated one must give the
        // same pointer.
        auto [at, added] = seen[kind].emplace(offset, item);
        EXPECT_EQ(at->second, item) << "kind " << kind << " at " << offset;
        shared += !added;
    };
    auto lines = [&](const std::vector<disdump::TableLine>& ls) {
        for (const disdump::TableLine& l : ls) {
            // Every line in this description's tables has commands, so the chain is read
            // unchecked. The other three are tested first because index and value lines can lack
            // them.
            add(0, l.chain->offset, l.chain.get());
            if (l.relation) add(1, l.relation->offset, l.relation.get());
            if (l.pattern) add(2, l.pattern->offset, l.pattern.get());
            if (l.locals) add(3, l.locals->offset, l.locals.get());
        }
    };
    for (const disdump::Table& t : d.lookup_tables) lines(t.lines);
    for (const disdump::Table& t : d.index_tables) lines(t.lines);
    lines(d.value_table->lines);
    // ! NEXT ! three times and (ADDR > 0x100) twice, at least.
    EXPECT_GE(shared, 3);
}

TEST_F(TableDump, UndefinedTablesIndexAndValueTables) {
    EXPECT_EQ(j["lookup_tables"][2]["defined"], false);
    EXPECT_TRUE(j["lookup_tables"][2]["body"].is_null());

    ASSERT_EQ(j["index_tables"].size(), 2u);
    const json& idx = j["index_tables"][0]["lines"];
    ASSERT_EQ(idx.size(), 2u);
    // An unconditional index line has null for all three, unlike a lookup line, whose empty
    // pattern is an object.
    EXPECT_TRUE(idx[0]["locals"].is_null());
    EXPECT_TRUE(idx[0]["relation"].is_null());
    EXPECT_TRUE(idx[0]["pattern"].is_null());
    EXPECT_EQ(idx[0]["chain"]["offset"], first(1)["chain"]["offset"]);  // ! NEXT ! once
    // Both digits are in brackets in 0x[..], so $1 covers all eight bits of DATA.
    EXPECT_EQ(idx[1]["locals"]["variables"][0]["mask"], 0xFF);
    EXPECT_EQ(idx[1]["chain"]["text"], "! MR \"%2x\" !");
    EXPECT_EQ(j["index_tables"][1]["defined"], false);

    const json& val = j["value_table"]["lines"];
    ASSERT_EQ(val.size(), 2u);
    EXPECT_EQ(val[0]["chain"]["text"], "! \"zero\" !");
    EXPECT_EQ(val[1]["chain"]["text"], "! \"one\" !");
    EXPECT_EQ(j["value_table"]["offset"], j["header"]["value_table"]);
}

TEST_F(TableDump, ReadableLines) {
    std::string text = as_text(compiled->file);
    // Each pair is the beginning and the end of a line. The offset between them is left open, as
    // it depends on where the compiler places the data.
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"    pattern   0x", ": L1(DATA) = 0xA., seq 1 {CLK}"},
        {"    chain     0x", ": ! LT0 !"},
        {"lookup table 0 (LT0): directory entry 0x", ", 6 lines"},
        {"    relation  0x", ": L0(ADDR) > 0x100"},
        {"    pattern   0x", ": none"},
        {"    locals    0x", ": $1 = L1(DATA) & 0xF0"},
        {"    chain     0x", ": ! {int#0 = int#0 + 1; char#1 = $1 & 0xF} LT1 IT0[$1] VT[10] !"},
        {"    relation  0x", ": TELL = 3, long#3 < -1"},
        {"    chain     0x",
         ": ! GOTOPART[int#0] GOTO[0] PREV ERROR UNPUT UNGET NEXTPART PREVPART PROG UNUSED "
         "SKIP MR MW IOR IOW !"},
        {"    pattern   0x", ": static_char = 0x8."},
        {"lookup table 2 (LT2): directory entry 0x", ", declared but not defined"},
        {"index table 1 (IT1): directory entry 0x", ", declared but not defined"},
        {"value table (VT) at 0x", ", 2 lines"},
        {"    chain     0x", ": ! \"zero\" !"},
    };
    for (const auto& [begin, end] : lines)
        EXPECT_TRUE(has_line_like(text, begin, end)) << begin << "…" << end << "\n" << text;
}

}  // namespace

// Where no line has a chain the image stores none: the START line's chain
// is not read from the bytes of the section that follows, which are
// pattern records or relational conditions.
TEST(StartWithoutChain, IsShownAsNoneAndDecodes) {
    const std::string format =
        "%%FORMAT\nCLOCK: C1 = { name = \"CLK\", channel = 95, edge = rising }\n"
        "LABEL: DATA = { name = \"DATA\", channels = {7, 6, 5, 4, 3, 2, 1, 0} }\nCLOCKSEQ: S1 = { C1 }\n";
    // The first case has no tables at all. In the second the START section is empty and the only
    // table line has a pattern and a relation but no commands.
    const struct {
        const char* what;
        std::string description;
    } cases[] = {
        {"a START line of conditions only", format + "%%START\n(S1, DATA = 0x1.)\n"},
        {"relational conditions where the chain would be",
         "%%DEF\nint COUNT;\n%%EQU\nLT: main\n" + format + "%%START\n%%main\n(DATA = 0x2., COUNT > 3)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Compiled compiled = compile_file(c.description);
        ASSERT_EQ(compiled.run.code, 0) << compiled.run.out;
        json j = as_json(compiled.file);
        EXPECT_TRUE(j["start"]["chain"].is_null()) << j["start"];
        std::string text = as_text(compiled.file);
        EXPECT_TRUE(has_line(text, "    no chain stored")) << text;
        // The empty ending leaves just the beginning to match, so a chain shown at any offset
        // fails the test.
        EXPECT_FALSE(has_line_like(text, "    chain     0x", "")) << text;
    }
}
