// disdump --check: table calls past a table's end or to a table without a
// body, and table bodies that nothing reaches, in compiled images and in
// images with changed bytes; what the command line prints for them.
#include <algorithm>

#include "disdump/check.h"
#include "disdump_fixture.h"

using namespace disdump_test;
using namespace test_support;

namespace {

// One finding as the tests compare it. The offset counts from the start of the image, not of the
// file: the JSON test adds image_start to get the file offset. The kind is held as its printed
// name, so a renamed kind fails here as well.
struct Expect {
    std::string kind;
    unsigned offset;
    std::string text;
    bool operator==(const Expect& o) const { return kind == o.kind && offset == o.offset && text == o.text; }
};

// GoogleTest prints both lists through this operator when an EXPECT_EQ on them fails. It has to
// stay in the namespace of Expect, where argument-dependent lookup finds it; otherwise a failure
// shows raw bytes instead of the findings.
std::ostream& operator<<(std::ostream& out, const Expect& e) {
    return out << e.kind << " " << hex4(e.offset) << ": " << e.text;
}

// Leaves the findings in the order check_image gives them. The expected lists are sorted by offset
// and this one is not, so each comparison also tests that the findings come in offset order.
std::vector<Expect> findings_of(const Bytes& file) {
    std::vector<Expect> found;
    // Before C++23 the decoded image, a temporary in the range expression, is destroyed before the
    // loop body runs. A Finding must therefore own whatever the body reads and may not point into
    // the image.
    for (const disdump::Finding& f : disdump::check_image(disdump::decode_file(file)))
        found.push_back({disdump::finding_kind_name(f.kind), f.offset, f.text});
    return found;
}

// Lets a test list its expected findings by topic while the compiler's layout decides their
// offsets. The sort is stable, so findings at one offset keep the order in which they were
// written.
std::vector<Expect> sorted(std::vector<Expect> v) {
    std::stable_sort(v.begin(), v.end(), [](const Expect& a, const Expect& b) { return a.offset < b.offset; });
    return v;
}

// Returns a reference into the caller's document, so that document must outlive it; a line taken
// from a temporary JSON value would leave it dangling. The index counts commands in the chain from
// 0, in the order of the description.
const json& command(const json& line, size_t i) { return line["chain"]["commands"][i]; }
unsigned chain_at(const json& line) { return line["chain"]["offset"]; }
unsigned offset_of(const json& j) { return j["offset"]; }

// Tables by declaration order: LT0 main, LT1 sub, LT2 viaval, LT3 lonely,
// LT4 chained, LT5 never (no body); IT0 idx, IT1 idle (no body), IT2 spare.
const char* const FAULTY_DESCRIPTION = R"(%%EQU
LT: main, sub, viaval, lonely, chained, never
IT: idx, idle, spare
VT: val
%%FORMAT
CLOCK: C1 = { name = "CLK", channel = 95, edge = rising }
LABEL: DATA = { name = "DATA", channels = {7, 6, 5, 4, 3, 2, 1, 0} }
CLOCKSEQ: S1 = { C1 }
%%START
(S1) ! main !
%%main
(DATA = 0x00) ! idx[2] val[2] never idle[0] !
(DATA = 0x01) ! idx[1] val[1] sub !
(DATA = 0x[..]) ! idx[$1] val[$1] !
(DATA = 0x02) ! idx[2] NEXT !
%%sub
(DATA = 0x03) ! idx[2] NEXT !
%%viaval
(DATA = 0x04) ! NEXT !
%%lonely
(DATA = 0x05) ! chained !
%%chained
(DATA = 0x06) ! NEXT !
%%idx
! NEXT !
! MR !
%%spare
! PREV !
%%val
! "a" !
! viaval "b" !
)";

TEST(Check, FindsEachKindInACompiledImage) {
    // The tables never and idle are declared without a body, yet the compiler has to accept the
    // description. A failed compilation ends the test here and shows the compiler's output.
    Compiled c = compile_file(FAULTY_DESCRIPTION);
    ASSERT_EQ(c.run.code, 0) << c.run.out;
    json j = as_json(c.file);
    const json& main = j["lookup_tables"][0]["lines"];
    // The indexes follow declaration order, as main is LT0 and sub is LT1. Both names refer into
    // j, which has to stay alive and unchanged to the end of the test.
    const json& sub = j["lookup_tables"][1]["lines"];
    // The same chain in two tables is stored once and found once.
    ASSERT_EQ(chain_at(main[3]), chain_at(sub[0]));

    // The expected texts take chain offsets from the JSON view, so a change of the compiler's
    // layout does not break them. The chain of main's fourth line also stands for sub's line, and
    // its idx[2] is therefore expected once, not twice.
    const unsigned first = chain_at(main[0]), shared = chain_at(main[3]);
    const std::string in_first = " in the chain at " + hex4(first) + " calls ";
    const std::vector<Expect> expected = sorted({
        {"call_past_end", offset_of(command(main[0], 0)),
         "IT0[2]" + in_first + "line 3 of index table 0, which has 2 lines"},
        {"call_past_end", offset_of(command(main[0], 1)),
         "VT[2]" + in_first + "line 3 of the value table, which has 2 lines"},
        {"call_without_body", offset_of(command(main[0], 2)),
         "LT5" + in_first + "lookup table 5, which is declared but not defined"},
        {"call_without_body", offset_of(command(main[0], 3)),
         "IT1[0]" + in_first + "index table 1, which is declared but not defined"},
        {"call_past_end", offset_of(command(main[3], 0)),
         "IT0[2] in the chain at " + hex4(shared) + " calls line 3 of index table 0, which has 2 lines"},
        {"unreached_table", j["lookup_tables"][3]["body"],
         "the body of lookup table 3 (LT3) is not reached: no chain calls it"},
        {"unreached_table", j["lookup_tables"][4]["body"],
         "the body of lookup table 4 (LT4) is not reached: only tables that are not reached call it"},
        {"unreached_table", j["index_tables"][2]["body"],
         "the body of index table 2 (IT2) is not reached: no chain calls it"},
    });
    EXPECT_EQ(findings_of(c.file), expected);
}

// Every call in range, every body reached (LT2 only through the value
// table): nothing to find.
const char* const CLEAN_DESCRIPTION = R"(%%EQU
LT: main, sub, viaval
IT: idx
VT: val
%%FORMAT
CLOCK: C1 = { name = "CLK", channel = 95, edge = rising }
LABEL: DATA = { name = "DATA", channels = {7, 6, 5, 4, 3, 2, 1, 0} }
CLOCKSEQ: S1 = { C1 }
%%START
(S1) ! main !
%%main
(DATA = 0x00) ! idx[1] val[1] sub !
%%sub
(DATA = 0x01) ! NEXT !
%%viaval
(DATA = 0x02) ! NEXT !
%%idx
! NEXT !
! MR !
%%val
! "a" !
! viaval !
)";

class CheckDamage : public CompiledOnce<CheckDamage> {
public:
    // Every damage case counts on this description: sub is called from main only, viaval from the
    // value table only, and idx and val have two lines each. A change here means going through
    // damage_cases again.
    static inline const char* const description = CLEAN_DESCRIPTION;
};

// The damage tests rest on this result, since any finding they see must then come from the changed
// bytes. It also tests the upper limit: operand 1 is the last valid one for the two-line tables
// idx and val, so a check that is off by one would report it.
TEST_F(CheckDamage, ACleanImageHasNoFindings) { EXPECT_EQ(findings_of(compiled->file), std::vector<Expect>()); }

// Takes an image offset and adds the start of the image within the file. The at() call throws when
// the sum lies past the end of the file, so a wrong offset fails the test instead of writing
// outside the buffer.
void put_image_byte(Bytes& f, unsigned offset, uint8_t value) { f.at(image_start(f) + offset) = value; }

// Main's line calls IT0[1] VT[1] LT1: commands 0, 1 and 2 of its chain.
const json& main_line(const json& j) { return j["lookup_tables"][0]["lines"][0]; }

// One changed byte or word of the clean image.
struct Change {
    // Selects which of the other members count. HEADER_WORD uses `at` as the image offset of the
    // word and ignores `command`; LT1_ENTRY and START_CALL use `value` alone. The cases fill the
    // members by position, so their order must not change.
    enum Where { CALL_BYTE, HEADER_WORD, LT1_ENTRY, START_CALL } where;
    unsigned command = 0, at = 0;  // CALL_BYTE: byte `at` of main's command (0 its code, 2 its operand)
    unsigned value = 0;
};

// The finding of main's changed command, `call` as it now reads; none when
// `call` is null.
struct CallFinding {
    // Index of the command that the finding is about, which need not be the one in Change:
    // clearing header word 6 touches no command, yet the finding is at command 1, the value table
    // call.
    unsigned command;
    const char* kind;
    const char* call;
    const char* what;
};

// A table body expected to be reported as not reached. `lookup` picks both the JSON array and the
// LT or IT name, and `number` is the index in that array as well as the number in the text.
struct Unreached {
    bool lookup;
    int number;
    const char* why;
};

// Used when nothing left in the image calls the table. The other reason is for a table that still
// has a caller which is itself not reached: with START calling sub, main has no caller, while
// main's line still calls idx.
const char* const NOT_CALLED = "no chain calls it";
const char* const CALLED_FROM_UNREACHED = "only tables that are not reached call it";

struct DamageCase {
    const char* name;
    Change change;
    CallFinding call;
    // Lists lookup and index tables only. With START calling sub the value table loses its caller
    // too, but no finding is expected for it.
    std::vector<Unreached> unreached;
};

// In the CALL_BYTE and START_CALL cases a command's first byte holds the table number: 0xC7 reads
// as LT7, 0xC1 as LT1 and 0x83 as IT3. Changing only that byte leaves the operand alone, so idx[1]
// becomes IT3[1]. A call that is redirected can also leave its former target without a caller,
// which adds a second finding.
const DamageCase damage_cases[] = {
    {"index operand past the end",
     {Change::CALL_BYTE, 0, 2, 5},
     {0, "call_past_end", "IT0[5]", "line 6 of index table 0, which has 2 lines"},
     {}},
    {"value operand past the end",
     {Change::CALL_BYTE, 1, 2, 2},
     {1, "call_past_end", "VT[2]", "line 3 of the value table, which has 2 lines"},
     {}},
    {"lookup call beyond the directory (sub was called from there only)",
     {Change::CALL_BYTE, 2, 0, 0xC7},
     {2, "call_without_body", "LT7", "lookup table 7, which the lookup directory does not hold (3 tables)"},
     {{true, 1, NOT_CALLED}}},
    {"index call beyond the directory",
     {Change::CALL_BYTE, 0, 0, 0x83},
     {0, "call_without_body", "IT3[1]", "index table 3, which the index directory does not hold (1 table)"},
     {{false, 0, NOT_CALLED}}},
    {"lookup table body taken out of the directory",
     {Change::LT1_ENTRY, 0, 0, 0},
     {2, "call_without_body", "LT1", "lookup table 1, which is declared but not defined"},
     {}},
    {"no index directory",
     {Change::HEADER_WORD, 0, 4, 0},
     {0, "call_without_body", "IT0[1]", "index table 0, but the image has no index tables"},
     {}},
    {"no value table (viaval was reached through it only)",
     {Change::HEADER_WORD, 0, 6, 0},
     {1, "call_without_body", "VT[1]", "the value table, but the image has none"},
     {{true, 2, NOT_CALLED}}},
    {"START calling sub instead of main: what main calls is no longer reached",
     {Change::START_CALL, 0, 0, 0xC1},
     {0, nullptr, nullptr, nullptr},
     {{true, 0, NOT_CALLED}, {true, 2, CALLED_FROM_UNREACHED}, {false, 0, CALLED_FROM_UNREACHED}}},
};

// Overwrites bytes in place and moves nothing, so the offsets in j, read from the unchanged image,
// still hold afterwards. That is why j must be made before the change.
void apply(const Change& c, Bytes& f, const json& j) {
    switch (c.where) {
        case Change::CALL_BYTE:
            put_image_byte(f, offset_of(command(main_line(j), c.command)) + c.at, static_cast<uint8_t>(c.value));
            break;
        case Change::HEADER_WORD: put_image_word(f, c.at, c.value); break;
        case Change::LT1_ENTRY: put_image_word(f, j["lookup_tables"][1]["directory_entry"], c.value); break;
        case Change::START_CALL: put_image_byte(f, j["start"]["chain"]["offset"], static_cast<uint8_t>(c.value)); break;
    }
}

std::vector<Expect> expected_findings(const DamageCase& c, const json& j) {
    std::vector<Expect> expected;
    // A null `call` means that the change damages no call of main, as when START is redirected;
    // the other three members are then not read.
    if (c.call.call)
        expected.push_back(
            {c.call.kind, offset_of(command(main_line(j), c.call.command)),
             std::string(c.call.call) + " in the chain at " + hex4(chain_at(main_line(j))) + " calls " + c.call.what});
    for (const Unreached& u : c.unreached) {
        std::string table = u.lookup ? "lookup table " : "index table ", id = u.lookup ? "LT" : "IT";
        // The body offset comes from the undamaged image's JSON, as the body stays where it was
        // when only the call to it is changed.
        expected.push_back({"unreached_table", j[u.lookup ? "lookup_tables" : "index_tables"][u.number]["body"],
                            "the body of " + table + std::to_string(u.number) + " (" + id + std::to_string(u.number) +
                                ") is not reached: " + u.why});
    }
    return sorted(expected);
}

TEST_F(CheckDamage, ChangedBytesGiveTheirFindings) {
    const json j = as_json(compiled->file);
    for (const DamageCase& c : damage_cases) {
        SCOPED_TRACE(c.name);
        Bytes f = compiled->file;
        apply(c.change, f, j);
        // Catches a change that writes the value already there, which would test the clean image
        // again. As an ASSERT it ends the whole test, so the cases after it do not run.
        ASSERT_NE(f, compiled->file);
        EXPECT_EQ(findings_of(f), expected_findings(c, j));
    }
}

TEST_F(CheckDamage, CommandLinePrintsOneLineEachAndExitsWith1) {
    TempDir dir;
    const std::string clean = dir.file("clean.dis"), faulty = dir.file("faulty.dis");
    // Built from an iterator pair, the string keeps zero bytes, where a C string would end at the
    // first one.
    write_file(clean, std::string(compiled->file.begin(), compiled->file.end()));
    Bytes f = compiled->file;
    const json j = as_json(f);
    // Chosen by position, so a case inserted before it changes what is tested here. The size check
    // below notices this only if the other case does not have two findings as well.
    const DamageCase& two = damage_cases[2];  // a call and a body it no longer reaches
    apply(two.change, f, j);
    std::vector<Expect> expected = expected_findings(two, j);
    ASSERT_EQ(expected.size(), 2u);
    write_file(faulty, std::string(f.begin(), f.end()));

    // Nothing found: nothing printed.
    CliResult r = run_cli({"--check", clean});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    r = run_cli({"--check", "--json", clean});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    // Comparing whole documents also rules out extra members. The array is spelled out because an
    // empty brace list would not make a JSON array.
    EXPECT_EQ(json::parse(r.out), json({{"file", {{"name", clean}}}, {"findings", json::array()}}));

    std::string lines;
    json findings = json::array();
    for (const Expect& e : expected) {
        // The text and JSON expectations are built in one loop from the same sorted list, so both
        // views must print the findings in the same order.
        lines += place(f, e.offset) + ": " + e.text + "\n";
        findings.push_back(
            {{"offset", e.offset}, {"file_offset", image_start(f) + e.offset}, {"kind", e.kind}, {"text", e.text}});
    }
    // The switches are tried before and after the file name, as options may stand on either side
    // of it.
    for (const auto& args :
         {std::vector<std::string>{"--check", faulty}, std::vector<std::string>{faulty, "--check"}}) {
        r = run_cli(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, lines);
        EXPECT_EQ(r.err, "");
    }
    for (const auto& args : {std::vector<std::string>{"--check", "--json", faulty},
                             std::vector<std::string>{"--json", faulty, "--check"}}) {
        r = run_cli(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(json::parse(r.out), json({{"file", {{"name", faulty}}}, {"findings", findings}}));
    }
}

// A file that does not decode has no findings to look for: the fault is
// reported as without --check, and the JSON document holds it instead.
TEST_F(CheckDamage, AMalformedFileIsReportedInsteadOfFindings) {
    Bytes f = compiled->file;
    // The header word at 18 holds the offset of the START chain, which is why the expected error
    // names the section "start". Overwriting the chain's first byte makes decoding fail before
    // there is anything to check.
    const unsigned chain = image_word(f, 18);
    put_image_byte(f, chain, 0x2F);
    TempDir dir;
    const std::string path = dir.file("bad.dis");
    write_file(path, std::string(f.begin(), f.end()));
    const std::string message = place(f, chain) + ": unknown command byte 0x2F in the command chain at " + hex4(chain);

    CliResult r = run_cli({"--check", path});
    // The exit code is 1 here just as it is for findings; what tells the two apart is standard
    // error, which stays empty when there are findings. With --json the message goes both to
    // standard error and into the document.
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "disdump: " + path + ": " + message + "\n");
    r = run_cli({"--check", "--json", path});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "disdump: " + path + ": " + message + "\n");
    EXPECT_EQ(json::parse(r.out), json({{"file", {{"name", path}}},
                                        {"error",
                                         {{"message", message},
                                          {"section", "start"},
                                          {"image_offset", chain},
                                          {"file_offset", image_start(f) + chain}}}}));
}

// The bundled examples are sound throughout.
TEST(Check, TheExamplesHaveNoFindings) {
    for (const char* name : {"z80", "i8086", "6502"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        write_file(dir.file(std::string(name) + ".dsc"), read_file(source_dir + "/examples/" + name + ".dsc"));
        // The compiler gets the bare name and runs in the temporary directory, where it finds
        // name.dsc and leaves name.dis. A new directory for each example keeps their files apart.
        RunResult run = run_in_process(dir.path(), {dscc_path, name});
        ASSERT_EQ(run.code, 0) << run.out;
        CliResult r = run_cli({"--check", dir.file(std::string(name) + ".dis")});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
    }
}

}  // namespace
