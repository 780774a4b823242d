// Capacity limits in whole runs: for every table that reports "maximum
// number of %s (%d) exceeded", and for the tables with a spare slot, a
// generated description that fills the table exactly and compiles, and
// descriptions that pass the limit by one and by three elements. Past the
// limit the message must come as often as the table's rule says (once per
// run, or for each element too many), the run ends with exit code 1 and no
// disassembler file is left. At the limit the written image must walk
// cleanly. Built into the sanitizer test build as well, where an element
// that lands outside its table stops the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "image_check.h"
#include "test_support.h"

using namespace test_support;

namespace {

struct Outcome {
    int code = -1;
    bool output_left = false;
    std::string out;
    std::string image_fault;                // from the structural walk, when a file was written
    std::map<std::string, int> messages;    // "error 32: ..." -> how often
};

Outcome compile(const std::string& text) {
    TempDir dir;
    RunResult r = compile_text(dir, text);
    Outcome o;
    o.code = r.code;
    o.out = r.out;
    o.output_left = file_exists(dir.file("prog.dis"));
    if (o.output_left) {
        std::string dis = read_file(dir.file("prog.dis"));
        o.image_fault = image_check::check_file(std::vector<uint8_t>(dis.begin(), dis.end()));
    }
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("prog.dsc(", 0) != 0) continue;
        size_t at = line.find("): ");
        if (at != std::string::npos) o.messages[line.substr(at + 3)] += 1;
    }
    return o;
}

std::string limit(int number, const std::string& what, int size) {
    return "error " + std::to_string(number) + ": maximum number of " + what + " (" + std::to_string(size) +
           ") exceeded";
}

std::string dump(const Outcome& o) {
    std::string s = "exit code " + std::to_string(o.code) + (o.output_left ? ", output left" : ", no output") + "\n";
    for (const auto& [m, n] : o.messages) s += "  " + std::to_string(n) + " x " + m + "\n";
    return s;
}

// Errors only; warnings of the generated descriptions (undefined tables)
// are not what these tests are about.
std::map<std::string, int> errors_of(const Outcome& o) {
    std::map<std::string, int> e;
    for (const auto& [m, n] : o.messages)
        if (m.rfind("error ", 0) == 0 || m.rfind("fatal", 0) == 0) e[m] = n;
    return e;
}

void expect_compiles(const std::string& text) {
    Outcome o = compile(text);
    EXPECT_EQ(o.code, 0) << dump(o);
    EXPECT_TRUE(o.output_left);
    EXPECT_TRUE(errors_of(o).empty()) << dump(o);
    EXPECT_EQ(o.image_fault, "");
}

void expect_errors(const std::string& text, const std::map<std::string, int>& expected) {
    Outcome o = compile(text);
    EXPECT_EQ(o.code, 1) << dump(o);
    EXPECT_FALSE(o.output_left);
    EXPECT_EQ(errors_of(o), expected) << dump(o);
}

// A table that fills up, but whose full form cannot fit the image: at the
// limit only the image size is reported.
void expect_only_too_large(const std::string& text) {
    Outcome o = compile(text);
    EXPECT_EQ(o.code, 1) << dump(o);
    EXPECT_FALSE(o.output_left);
    auto e = errors_of(o);
    ASSERT_EQ(e.size(), 1u) << dump(o);
    EXPECT_EQ(e.begin()->first.rfind("error 4: resulting table too large: ", 0), 0u) << dump(o);
    EXPECT_EQ(e.begin()->second, 1);
}

// ---------------------------------------------------------------------------
// Pieces of descriptions.

const std::string clock_c1 = "CLOCK: C1 = { name = \"CLK\", channel = 95, edge = rising }\n";
const std::string label_addr = "LABEL: ADDR = { name = \"ADDR\", channels = {7, 6, 5, 4, 3, 2, 1, 0} }\n";
const std::string seq_s1 = "CLOCKSEQ: S1 = { C1 }\n";
const std::string start = "%%START\n!NEXT!\n";

// A required label of 32 channels, 31 down to 0.
std::string label_w() {
    std::string s = "LABEL: W = { name = \"W\", channels = {";
    for (int c = 31; c >= 0; --c) s += std::to_string(c) + (c ? ", " : "");
    return s + "} }\n";
}

std::string format_with(const std::string& entries) { return "%%FORMAT\n" + entries; }

// Joins items into logical lines of `per_line` items, continued by backslashes.
std::string continued(const std::vector<std::string>& items, size_t per_line, const std::string& sep = " ") {
    std::string s;
    for (size_t i = 0; i < items.size(); ++i) {
        s += items[i];
        if (i + 1 == items.size()) break;
        s += sep;
        if ((i + 1) % per_line == 0) s += "\\\n";
    }
    return s;
}

std::string pad(const std::string& prefix, size_t length) {
    std::string s = prefix;
    if (s.size() < length) s += std::string(length - s.size(), 'x');
    return s;
}

// ---------------------------------------------------------------------------
// Tables checked the same way: `describe(n)` holds n elements; the limit
// compiles; one and three too many give the message once, or for each
// element too many; some limits bring a second message with each element.

struct LimitCase {
    const char* name;
    std::function<std::string(int)> describe;
    int max;               // elements that fit
    std::string message;   // the limit's message line, without file and line
    bool each_time;        // reported for each element past the limit
    std::string companion; // a message that comes with each element past it
};

std::string clocks(int n) {
    // Clocks from the fourth on are not required, so that no clock sequence
    // must name the ones that replace the last slot.
    std::string s;
    for (int i = 1; i <= n; ++i)
        s += "CLOCK: K" + std::to_string(i) + " = { name = \"K" + std::to_string(i) + "\", channel = " +
             std::to_string(96 - i) + ", edge = rising" + (i > 3 ? ", required = no" : "") + " }\n";
    return format_with(s + label_addr + "CLOCKSEQ: S1 = { K1, K2, K3 }\n") + start;
}

std::string qualifiers(int n) {
    std::string s = "CLOCK: C1 = { name = \"CLK\", channel = 95, edge = rising";
    for (int i = 0; i < n; ++i) s += ",\n    qualifier = { channels = {" + std::to_string(80 - i) + "}, levels = {high} }";
    return format_with(s + " }\n" + label_addr + seq_s1) + start;
}

std::string labels(int n) {
    std::string s = clock_c1;
    for (int i = 1; i <= n; ++i)
        s += "LABEL: L" + std::to_string(i) + " = { name = \"L" + std::to_string(i) + "\", channels = {" +
             std::to_string(i - 1) + "}" + (i > 16 ? ", required = no" : "") + " }\n";
    return format_with(s + seq_s1) + start;
}

std::string channels_in_label(int n) {
    std::string s = "LABEL: W = { name = \"W\", channels = {";
    for (int c = n - 1; c >= 0; --c) s += std::to_string(c) + (c ? ", " : "");
    return format_with(clock_c1 + s + "} }\n" + seq_s1) + start;
}

std::string required_labels(int n) {
    std::string s = clock_c1;
    for (int i = 1; i <= n; ++i)
        s += "LABEL: L" + std::to_string(i) + " = { name = \"L" + std::to_string(i) + "\", channels = {" +
             std::to_string(i - 1) + "} }\n";
    return format_with(s + seq_s1) + start;
}

std::string clock_sequences(int n) {
    std::string s = clock_c1 + label_addr;
    for (int i = 1; i <= n; ++i) s += "CLOCKSEQ: S" + std::to_string(i) + " = { C1 }\n";
    return format_with(s) + start;
}

std::string list_elements(int n) {
    std::string s;
    for (int i = 1; i <= 4; ++i)
        s += "CLOCK: K" + std::to_string(i) + " = { name = \"K" + std::to_string(i) + "\", channel = " +
             std::to_string(96 - i) + ", edge = rising }\n";
    std::vector<std::string> names;
    for (int i = 1; i <= n; ++i) names.push_back("K" + std::to_string(i > 4 ? 4 : i));
    return format_with(s + label_addr + "CLOCKSEQ: S1 = { " + continued(names, 100, ", ") + " }\n") + start;
}

std::string global_variables(int n) {
    std::string s = "%%DEF\n";
    for (int i = 0; i < n; ++i) s += "int v" + std::to_string(i) + ";\n";
    return s + format_with(clock_c1 + label_addr + seq_s1) + start;
}

std::string constants(int n) {
    std::string s = "%%DEF\n";
    for (int i = 0; i < n; ++i) s += "#define k" + std::to_string(i) + " " + std::to_string(i) + "\n";
    return s + format_with(clock_c1 + label_addr + seq_s1) + start;
}

// n label identifiers: the head ADDR and n - 1 aliases, ten to a line.
std::string label_identifiers(int n) {
    std::string s = "%%EQU\n";
    for (int i = 1; i < n; i += 10) {
        s += "ADDR: ";
        for (int j = i; j < i + 10 && j < n; ++j) s += (j > i ? ", a" : "a") + std::to_string(j);
        s += "\n";
    }
    return s + format_with(clock_c1 + label_addr + seq_s1) + start;
}

std::string lookup_table(const std::string& declarations, const std::string& format, const std::string& lines) {
    return declarations + "%%EQU\nLT: ops\n" + format_with(format) + start + "%%ops\n" + lines;
}

std::string relational_conditions(int n) {
    std::vector<std::string> groups;
    for (int k = 1; k <= n; ++k) groups.push_back("(ADDR > " + std::to_string(k) + ")");
    return lookup_table("", clock_c1 + label_addr + seq_s1, continued(groups, 10) + " ! NEXT !\n");
}

std::string lookup_entries(int lines) {
    std::string s;
    // Distinct conditions, so that no pair of lines is reported as equal;
    // the lines past the limit may repeat one.
    for (int k = 1; k <= lines; ++k) s += "(ADDR > " + std::to_string(k <= 1021 ? k : 1) + ") ! NEXT !\n";
    return lookup_table("", clock_c1 + label_addr + seq_s1, s);
}

std::string pattern_records(int n) {
    std::vector<std::string> groups;
    char value[16];
    for (int k = 1; k <= n; ++k) {
        std::snprintf(value, sizeof value, "0x%08X", k);
        groups.push_back("(W = " + std::string(value) + ")");
    }
    return lookup_table("", clock_c1 + label_w() + seq_s1, continued(groups, 8) + " ! NEXT !\n");
}

// Words of command_array in use: the START chain takes two, the table line's
// chain the rest (NEXTs and its end).
std::string commands(int words) {
    std::vector<std::string> nexts(static_cast<size_t>(words - 3), "NEXT");
    return lookup_table("", clock_c1 + label_addr + seq_s1, "(ADDR > 1) ! " + continued(nexts, 40) + " !\n");
}

std::string print_strings(int n) {
    std::vector<std::string> texts;
    for (int k = 1; k <= n; ++k) texts.push_back("\"p" + std::to_string(k) + "\"");
    return lookup_table("", clock_c1 + label_addr + seq_s1, "(ADDR > 1) ! " + continued(texts, 10) + " !\n");
}

std::string global_command_blocks(int n) {
    std::vector<std::string> blocks;
    for (int k = 1; k <= n; ++k) blocks.push_back("{COUNT = " + std::to_string(k) + "}");
    return lookup_table("%%DEF\nint COUNT;\n", clock_c1 + label_addr + seq_s1,
                        "(ADDR > 1) ! " + continued(blocks, 10) + " !\n");
}

std::string index_table(const std::string& format, const std::string& lines) {
    return "%%EQU\nIT: idx\n" + format_with(format) + start + "%%idx\n" + lines;
}

// A bit pattern of the 32-bit label W whose bits first..last are a local variable.
std::string local_over(int first, int last) {
    return "0b" + std::string(static_cast<size_t>(first), '.') + "[" +
           std::string(static_cast<size_t>(last - first + 1), '.') + "]" + std::string(static_cast<size_t>(31 - last), '.');
}

std::string usage_strings(int n) {
    std::string s;
    int made = 0;
    for (int first = 0; first < 32 && made < n; ++first)
        for (int last = first; last < 32 && made < n; ++last, ++made)
            s += "(W = " + local_over(first, last) + ") ! NEXT !\n";
    return index_table(clock_c1 + label_w() + seq_s1, s);
}

std::string locals_in_group(int n) {
    std::string pattern = "0b";
    for (int i = 0; i < n; ++i) pattern += "[.]";
    pattern += std::string(static_cast<size_t>(32 - n), '.');
    return index_table(clock_c1 + label_w() + seq_s1, "(W = " + pattern + ") ! NEXT !\n");
}

// n local variables, nine to a line: each is a record of its own, while
// the nine usage strings are shared.
std::string local_records(int n) {
    std::string s;
    for (int made = 0; made < n;) {
        int here = std::min(9, n - made);
        std::string pattern = "0b";
        for (int i = 0; i < here; ++i) pattern += "[...]";
        pattern += std::string(static_cast<size_t>(32 - 3 * here), '.');
        s += "(W = " + pattern + ") ! NEXT !\n";
        made += here;
    }
    return index_table(clock_c1 + label_w() + seq_s1, s);
}

std::string pattern_bits(int n) {
    return lookup_table("", clock_c1 + label_w() + seq_s1, "(W = 0b<1>" + std::to_string(n) + ") ! NEXT !\n");
}

std::string value_lines(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "! NEXT !\n";
    return "%%EQU\nVT: vals\n" + format_with(clock_c1 + label_addr + seq_s1) + start + "%%vals\n" + s;
}

std::string index_entries(int lines) {
    std::string s;
    for (int i = 0; i < lines; ++i) s += "! NEXT !\n";
    return index_table(clock_c1 + label_addr + seq_s1, s);
}

const std::vector<LimitCase> limit_cases = {
    // FORMAT section.
    {"Clocks", clocks, 4, limit(124, "clocks", 4), true,
     // Each clock past the fourth also takes a qualifier slot.
     limit(157, "clock qualifiers", 4)},
    {"ClockQualifiers", qualifiers, 4, limit(157, "clock qualifiers", 4), true, ""},
    {"Labels", labels, 32, limit(183, "defined labels", 32), true, ""},
    {"ChannelsInLabel", channels_in_label, 32, limit(219, "channels in label", 32), false, ""},
    {"RequiredLabels", required_labels, 16, limit(225, "required labels", 16), true, ""},
    {"ClockSequences", clock_sequences, 15, limit(175, "clock sequences", 15), true, ""},
    {"IdentifierListElements", list_elements, 4, limit(174, "elements in list", 4), false, ""},
    // DEF and EQU sections.
    {"GlobalVariables", global_variables, 32, limit(32, "global variables", 32), true, ""},
    {"Constants", constants, 129, limit(41, "number of constants", 129), true, ""},
    {"LabelIdentifiers", label_identifiers, 64, limit(65, "labels", 64), true, ""},
    // Tables.
    {"RelationalConditions", relational_conditions, 1023, limit(38, "relational conditions", 1023), false, ""},
    {"LookupEntries", lookup_entries, 1021, limit(35, "entries in lookup tables", 1023), false, ""},
    {"IndexEntries", index_entries, 2044, limit(37, "entries in index tables", 2046), false, ""},
    {"ValueLines", value_lines, 63, limit(36, "value table lines", 63), false, ""},
    {"PatternRecords", pattern_records, 399, limit(222, "pattern conditions", 399), false, ""},
    {"PatternBits", pattern_bits, 32, limit(86, "channels", 32), false, ""},
    {"LocalVariablesInGroup", locals_in_group, 9, limit(77, "local variables", 9), true, ""},
    {"LocalRecords", local_records, 399, limit(224, "local variables", 399), false, ""},
    {"UsageStrings", usage_strings, 255, limit(40, "local variable usage", 255), false, ""},
    {"Commands", commands, 6143, limit(31, "commands", 6143), false, ""},
    {"PrintStrings", print_strings, 1022, limit(33, "print strings", 1022), true, ""},
    {"GlobalCommandBlocks", global_command_blocks, 1023, limit(34, "global variable commands", 1023), false, ""},
};

// A case names itself in ctest's list and in a failure, not as a dump of
// its bytes.
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name << " (at most " << c.max << ")"; }

class Limit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(Limit, FullTableCompiles) {
    const LimitCase& c = GetParam();
    expect_compiles(c.describe(c.max));
}

TEST_P(Limit, OneTooManyIsReported) {
    const LimitCase& c = GetParam();
    std::map<std::string, int> expected = {{c.message, 1}};
    if (!c.companion.empty()) expected[c.companion] = 1;
    expect_errors(c.describe(c.max + 1), expected);
}

TEST_P(Limit, ThreeTooManyAreReportedByTheTablesRule) {
    const LimitCase& c = GetParam();
    std::map<std::string, int> expected = {{c.message, c.each_time ? 3 : 1}};
    if (!c.companion.empty()) expected[c.companion] = 3;
    expect_errors(c.describe(c.max + 3), expected);
}

INSTANTIATE_TEST_SUITE_P(Capacity, Limit, ::testing::ValuesIn(limit_cases),
                         [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Table declarations: 64 lookup, 64 index and one value table fill the 129
// table names; only a further value-table name can pass them.

std::string declared_tables(int lookup, int index, const std::string& value_line) {
    std::string s = "%%EQU\n";
    for (int i = 0; i < lookup; ++i) s += "LT: l" + std::to_string(i) + "\n";
    for (int i = 0; i < index; ++i) s += "IT: i" + std::to_string(i) + "\n";
    s += value_line;
    return s + format_with(clock_c1 + label_addr + seq_s1) + start;
}

TEST(CapacityTables, AllTableNamesDeclaredCompiles) {
    // Undeclared-but-not-defined tables are warnings only.
    expect_compiles(declared_tables(64, 64, "VT: v\n"));
}

TEST(CapacityTables, ValueTableNamePastTheTableNamesIsReported) {
    expect_errors(declared_tables(64, 64, "VT: v, y, z\n"),
                  {{"error 58: value table 'VT' multiple declared", 2}, {limit(63, "table names", 129), 2}});
}

// The 65th lookup or index table ends the run at once: its message is the
// last line printed.
void expect_run_ends_with(const std::string& text, const std::string& message) {
    Outcome o = compile(text);
    EXPECT_EQ(o.code, 1) << dump(o);
    EXPECT_FALSE(o.output_left);
    EXPECT_EQ(errors_of(o), (std::map<std::string, int>{{message, 1}})) << dump(o);
    std::string tail = o.out.substr(o.out.rfind('\n', o.out.size() - 2) + 1);
    EXPECT_NE(tail.find(message), std::string::npos) << o.out;
}

TEST(CapacityTables, SixtyFourLookupAndIndexTablesCompile) { expect_compiles(declared_tables(64, 64, "")); }

TEST(CapacityTables, SixtyFifthLookupTableEndsTheRun) {
    expect_run_ends_with(declared_tables(64, 0, "LT: extra1, extra2\n"), limit(64, "lookup tables", 64));
}

TEST(CapacityTables, SixtyFifthIndexTableEndsTheRun) {
    expect_run_ends_with(declared_tables(0, 64, "IT: extra1, extra2\n"), limit(27, "index tables", 64));
}

// A new head identifier on a full table stops the EQU section: its line and
// the lines up to the next header are unexpected input lines.
TEST(CapacityTables, HeadIdentifierPastTheLimitStopsTheSection) {
    std::string text = label_identifiers(64);
    text.replace(text.find("%%FORMAT"), 0, "EXTRA: e1\nMORE: m1\n");
    Outcome o = compile(text);
    EXPECT_EQ(o.code, 1) << dump(o);
    EXPECT_FALSE(o.output_left);
    EXPECT_EQ(errors_of(o), (std::map<std::string, int>{{limit(65, "labels", 64), 1},
                                                        {"error 9: unexpected input line: : e1", 1},
                                                        {"error 9: unexpected input line: MORE: m1", 1}}))
        << dump(o);
}

// ---------------------------------------------------------------------------
// Stores whose full form cannot fit the image: at the limit only the image
// size is reported; past it, the store's message once and nothing else (no
// image is written after an error).

std::string symbols(int n, size_t name_length) {
    std::string s = "LABEL: ADDR = { name = \"ADDR\", channels = {7, 6, 5, 4, 3, 2, 1, 0}";
    for (int i = 0; i < n; ++i) s += ",\n    symbol = { \"" + pad("s" + std::to_string(i), name_length) + "\", 1 }";
    return format_with(clock_c1 + s + " }\n" + seq_s1) + start;
}

TEST(CapacityStores, SymbolsAtTheLimitOnlyOverfillTheImage) { expect_only_too_large(symbols(1638, 1)); }

TEST(CapacityStores, SymbolsPastTheLimitAreReportedOnce) {
    expect_errors(symbols(1639, 1), {{limit(269, "symbols", 1638), 1}});
    expect_errors(symbols(1641, 1), {{limit(269, "symbols", 1638), 1}});
}

// Names of 32 characters take 33 bytes: 992 of them fill the store to
// 32736, where the next one is refused.
TEST(CapacityStores, SymbolNamesAtTheLimitOnlyOverfillTheImage) { expect_only_too_large(symbols(992, 32)); }

TEST(CapacityStores, SymbolNamesPastTheLimitAreReportedOnce) {
    expect_errors(symbols(993, 32), {{limit(270, "symbol name bytes", 32736), 1}});
    expect_errors(symbols(996, 32), {{limit(270, "symbol name bytes", 32736), 1}});
}

// One block in the START chain of operations of seven bytes each
// (COUNT = COUNT + 100000), completed by one operation of `last` bytes.
std::string condition_bytes(int sevens, const std::string& last, int extra_sevens = 0) {
    std::vector<std::string> ops(static_cast<size_t>(sevens), "COUNT = COUNT + 100000");
    ops.push_back(last);
    for (int i = 0; i < extra_sevens; ++i) ops.push_back("COUNT = COUNT + 100000");
    return "%%DEF\nint COUNT;\n" + format_with(clock_c1 + label_addr + seq_s1) + "%%START\n! {" +
           continued(ops, 8, "; ") + "} NEXT !\n";
}

TEST(CapacityStores, ConditionBytesAtTheLimitOnlyOverfillTheImage) {
    // 9324 x 7 + 4 (COUNT = COUNT + 1) = 65272.
    expect_only_too_large(condition_bytes(9324, "COUNT = COUNT + 1"));
}

TEST(CapacityStores, ConditionBytesPastTheLimitAreReportedEachTime) {
    // 9324 x 7 + 5 (COUNT = COUNT + 300) = 65273.
    expect_errors(condition_bytes(9324, "COUNT = COUNT + 300"), {{limit(43, "relational conditions bytes", 65272), 1}});
    expect_errors(condition_bytes(9324, "COUNT = COUNT + 300", 2),
                  {{limit(43, "relational conditions bytes", 65272), 3}});
}

// The text pool: names of table declarations, defines and variables, sized
// to leave it holding `total` bytes after the START chain. The FORMAT
// section's five texts take 20 bytes.
std::string text_pool(int total) {
    std::string lookup, index, defines, variables;
    int left = total - 20;
    auto take = [&](std::string& where, const std::string& before, const std::string& prefix, const std::string& after,
                    int count) {
        for (int i = 0; i < count && left > 0; ++i) {
            // The last name takes what is left; it must not come out shorter
            // than its prefix, so the one before it may be shorter.
            int length = left - 1 <= 240 ? left - 1 : left - 241 < 16 ? 180 : 240;
            where += before + pad(prefix + std::to_string(i) + "_", static_cast<size_t>(length)) + after;
            left -= length + 1;
        }
    };
    take(lookup, "LT: ", "l", "\n", 64);
    take(index, "IT: ", "i", "\n", 64);
    take(defines, "#define ", "k", " 1\n", 129);
    take(variables, "int ", "v", ";\n", 32);
    EXPECT_EQ(left, 0) << "the generator has too few names for " << total;
    return format_with(clock_c1 + label_addr + seq_s1) + "%%DEF\n" + defines + variables + "%%EQU\n" + lookup + index +
           start;
}

TEST(CapacityStores, TextPoolAtTheLimitCompiles) { expect_compiles(text_pool(65248)); }

TEST(CapacityStores, TextPoolPastTheLimitIsReported) {
    expect_errors(text_pool(65249), {{limit(42, "text symbols in description file", 65248), 1}});
}

// Names beyond the pool's end are written without a check before the
// chain; they must still stay inside the pool. Once it is full, every
// further text reuses its last bytes (the run fails anyway), so names that
// were stored there read as whatever came last: the errors that follow
// from that are not checked, only that the pool's message comes and that
// nothing is written.
TEST(CapacityStores, NamesPastThePoolsEndStayInside) {
    std::string text = text_pool(65248);
    std::string more;
    for (int i = 0; i < 3; ++i) more += "int z" + std::to_string(i) + pad("_", 200) + ";\n";
    text.replace(text.find("%%EQU"), 0, more);
    Outcome o = compile(text);
    EXPECT_EQ(o.code, 1) << dump(o);
    EXPECT_FALSE(o.output_left);
    EXPECT_GE(o.messages[limit(42, "text symbols in description file", 65248)], 1) << dump(o);
}

// ---------------------------------------------------------------------------
// The word stores of pattern conditions and local variables cannot fill
// before their record tables: every word but a run's end names a new
// record. They are reached after the records overflowed.

TEST(CapacityStores, PatternWordsOverflowAfterTheRecords) {
    // Runs of falling length are never equal, so each stays: 16 one-bit
    // labels, 31 char variables, the static char and 15 clock sequences
    // give runs of up to 63 records.
    std::string def = "%%DEF\n";
    for (int i = 0; i < 31; ++i) def += "char v" + std::to_string(i) + ";\n";
    def += "static char s;\n";
    std::string format = clock_c1;
    for (int i = 0; i < 16; ++i)
        format += "LABEL: L" + std::to_string(i) + " = { name = \"L" + std::to_string(i) + "\", channels = {" +
                  std::to_string(i) + "} }\n";
    for (int i = 1; i <= 15; ++i) format += "CLOCKSEQ: S" + std::to_string(i) + " = { C1 }\n";
    std::vector<std::string> operands;
    for (int i = 0; i < 16; ++i) operands.push_back(std::string("L").append(std::to_string(i)).append(" = 0b1"));
    for (int i = 0; i < 31; ++i) operands.push_back("v" + std::to_string(i) + " = 0x00");
    operands.push_back("s = 0x00");
    for (int i = 1; i <= 15; ++i) operands.push_back("S" + std::to_string(i));
    std::string lines;
    for (size_t length = 63; length >= 39; --length) {
        std::vector<std::string> group(operands.begin(), operands.begin() + static_cast<long>(length));
        lines += std::string("(").append(continued(group, 8, ", ")).append(") ! NEXT !\n");
    }
    expect_errors(lookup_table(def, format, lines), {{limit(222, "pattern conditions", 399), 1},
                                                     {limit(221, "pattern condition expression bytes", 998), 1}});
}

TEST(CapacityStores, LocalWordsOverflowAfTheRecords) {
    expect_errors(local_records(9 * 110), {{limit(224, "local variables", 399), 1},
                                           {limit(223, "local variable expression bytes", 998), 1}});
}

// ---------------------------------------------------------------------------
// Tables whose overflow is left to the implementation: thresholds beyond the
// twelfth and tab positions beyond 256 are read and dropped without a
// message; they must not reach the records behind them.

TEST(CapacityDropped, ThresholdsBeyondTheTwelfth) {
    std::vector<std::string> pairs(12, "{ttl, ecl}");
    std::string text = format_with("PODS: threshold = { " + continued(pairs, 4, ", ") + " }\n" + clock_c1 + label_addr +
                                   seq_s1) +
                       start;
    TempDir dir;
    RunResult r = compile_text(dir, text);
    ASSERT_EQ(r.code, 0) << r.out;
    std::string dis = read_file(dir.file("prog.dis"));
    size_t image = dis.find("%<CTID>%") + 10;
    EXPECT_EQ(static_cast<uint8_t>(dis[image + 109]), 12);  // threshold count
    EXPECT_EQ(static_cast<uint8_t>(dis[image + 111]), 1);   // the clock count behind the thresholds
    EXPECT_EQ(image_check::check_file(std::vector<uint8_t>(dis.begin(), dis.end())), "");
}

TEST(CapacityDropped, TabPositionsBeyondTheTable) {
    std::vector<std::string> positions;
    for (int p = 2; p < 302; ++p) positions.push_back(std::to_string(p));
    std::string text = format_with("TAB: 1, " + continued(positions, 20, ", ") + " 4\n" + clock_c1 + label_addr +
                                   seq_s1) +
                       start;
    TempDir dir;
    RunResult r = compile_text(dir, text);
    ASSERT_EQ(r.code, 0) << r.out;
    std::string dis = read_file(dir.file("prog.dis"));
    size_t image = dis.find("%<CTID>%") + 10;
    EXPECT_EQ(static_cast<uint8_t>(dis[image + 24]), 4);  // the step after the positions is still read
    size_t tabs = image + (static_cast<uint8_t>(dis[image + 100]) << 8 | static_cast<uint8_t>(dis[image + 101]));
    // 256 positions kept, each as its low byte (2, 3, ... 255, 0, 1, ... 1),
    // then the list's end.
    EXPECT_EQ(static_cast<uint8_t>(dis[tabs]), 2);
    EXPECT_EQ(static_cast<uint8_t>(dis[tabs + 255]), 257 & 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(dis[tabs + 256]), 0);
}

}  // namespace
