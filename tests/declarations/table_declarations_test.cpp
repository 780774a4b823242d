/*
 * Feeds small table and label declaration texts to the section parser and checks the state and the
 * messages it leaves behind. The Equ tests call the parser directly on the fixture's context, then
 * read codes, groups and counts from ctx().decl and compare the whole message text, so an extra
 * message fails them too. The EquRuns tests compile complete descriptions and look at the exit
 * code and the printed output, which covers what happens once the section hands control back.
 * Expected line numbers are counted from the start of the text given to the parser.
 */
#include "declarations/table_declarations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lexer/keywords.h"
#include "lexer/lexer_fixture.h"
#include "test_support.h"

using namespace dscc;

namespace {

// Declaration lines "KIND: p0, p1, ..." with ten names a line.
std::string declarations(const char* kind, const char* prefix, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += i % 10 == 0 ? std::string(i ? "\n" : "") + kind + ": " : std::string(", ");
        text += prefix;
        text += std::to_string(i);
    }
    return text + "\n";
}

struct Equ : LexerTest {
    int parse(const std::string& text) {
        set_input_text(ctx(), text);
        return parse_equ_section(ctx()).code;
    }
    int code_of(const char* name) {
        const DeclarationState& decl = ctx().decl;
        // The span is cut to table_name_count, so entries beyond the names in use are not
        // searched. The result -1 cannot be mistaken for a table code, as those are positive.
        const KeywordEntry* e = find_keyword(name, std::span(decl.table_names, decl.table_name_count), false);
        return e ? e->code : -1;
    }
    // Runs the parser where the run may end; returns the exit code or -1.
    int parse_to_stop(const std::string& text) {
        try {
            parse(text);
        } catch (const RunStopped& stop) {
            return stop.exit_code;
        }
        return -1;
    }
};

TEST_F(Equ, TableCodesInDeclarationOrder) {
    // Codes count on per kind and not per line: lookup tables from 0xC0, index tables from 0x80,
    // the value table at 0x40. So c, on the second LT line, is the third lookup table and gets
    // 0xC0 + 2 = 0xC2.
    EXPECT_EQ(parse("LT: a, b\nIT : i1 ,i2\nVT:v\nLT:c\n%%START\n"), LINE_START_HEADER);
    EXPECT_EQ(messages(), "");
    EXPECT_EQ(code_of("a"), 0xC0);
    EXPECT_EQ(code_of("b"), 0xC1);
    EXPECT_EQ(code_of("c"), 0xC2);
    EXPECT_EQ(code_of("i1"), 0x80);
    EXPECT_EQ(code_of("i2"), 0x81);
    EXPECT_EQ(code_of("v"), 0x40);
    EXPECT_EQ(ctx().decl.lookup_table_count, 3);
    EXPECT_EQ(ctx().decl.index_table_count, 2);
}

TEST_F(Equ, WhatIsATableDeclaration) {
    // LTX and lower-case lt start label lines.
    parse("LTX: x1\nlt: x2\nLT\tt1\n");
    // A tab after LT still makes it a table declaration. The t of t1 is then taken in place of the
    // ':' and the 1 dropped with it, which leaves no name to declare: hence error 60 followed by
    // error 99.
    EXPECT_EQ(code_of("t1"), -1);
    EXPECT_TRUE(is_label_identifier(ctx(), "LTX"));
    EXPECT_TRUE(is_label_identifier(ctx(), "x1"));
    EXPECT_TRUE(is_label_identifier(ctx(), "lt"));
    EXPECT_EQ(messages(), syntax_line(3, 60, "missing ':'") + error_line(3, 99, "missing identifier"));
}

TEST_F(Equ, MissingColonSkipsToTheNextBlank) {
    parse("LT x, y\nIT;z\n");
    // The character in place of ':' is consumed and the rest of its word dropped.
    EXPECT_EQ(code_of("x"), -1);
    EXPECT_EQ(code_of("y"), 0xC0);
    EXPECT_TRUE(is_label_identifier(ctx(), "IT"));  // not followed by ':' or a blank
    // A label line gives up just the one character in place of the ':', here the ';', so z
    // survives, unlike x above.
    EXPECT_TRUE(is_label_identifier(ctx(), "z"));
    EXPECT_EQ(messages(), syntax_line(1, 60, "missing ':'") + syntax_line(2, 66, "missing ':' "));
}

TEST_F(Equ, ValueTableOnlyOnce) {
    parse("VT: v1, v2\nVT: v3\n");
    EXPECT_EQ(code_of("v1"), 0x40);
    EXPECT_EQ(code_of("v2"), 0x40);  // reported, declared all the same
    // A second VT line is refused as a whole, whereas a second name on the first line is still
    // entered.
    EXPECT_EQ(code_of("v3"), -1);
    EXPECT_EQ(messages(), error_line(1, 58, "value table 'VT' multiple declared") +
                              error_line(2, 58, "value table 'VT' multiple declared"));
}

TEST_F(Equ, DuplicateAndReservedNames) {
    parse("LT: t, NEXT, next, W, w, WX, START, start\nIT: t\n");
    EXPECT_EQ(code_of("t"), 0xC0);
    // Refused names use up no code: four reserved names stand between t and WX, yet WX gets the
    // very next code after t.
    EXPECT_EQ(code_of("WX"), 0xC1);
    EXPECT_EQ(code_of("start"), 0xC2);  // section keywords are compared exactly
    // All kinds of table share one set of names, so t as an index table clashes with the lookup
    // table t and is not counted.
    EXPECT_EQ(ctx().decl.index_table_count, 0);
    EXPECT_EQ(messages(), error_line(1, 62, "reserved table name: NEXT") +
                              error_line(1, 62, "reserved table name: next") +
                              error_line(1, 62, "reserved table name: W") +
                              error_line(1, 62, "reserved table name: w") +
                              error_line(1, 62, "reserved table name: START") +
                              error_line(2, 61, "table 't' multiple declared"));
}

TEST_F(Equ, SixtyFourthLookupTableAcceptedSixtyFifthEndsTheRun) {
    EXPECT_EQ(parse_to_stop(declarations("LT", "t", 64) + "LT: extra\n"), 1);
    // The 64th table gets 0xC0 + 63 = 0xFF, the last value that fits in a byte.
    EXPECT_EQ(code_of("t63"), 0xFF);
    EXPECT_EQ(messages(), error_line(8, 64, "maximum number of lookup tables (64) exceeded"));
}

TEST_F(Equ, SixtyFifthIndexTableEndsTheRun) {
    EXPECT_EQ(parse_to_stop(declarations("IT", "t", 65)), 1);
    // 0x80 + 63 = 0xBF is the last index table code; one more would reach 0xC0, where the lookup
    // tables begin.
    EXPECT_EQ(code_of("t63"), 0xBF);
    EXPECT_EQ(messages(), error_line(7, 27, "maximum number of index tables (64) exceeded"));
}

TEST_F(Equ, TableNameListFull) {
    parse(declarations("LT", "l", 64) + declarations("IT", "x", 64) + "VT: v, u\n");
    // 64 lookup and 64 index names plus v make 129 and fill the list. The name u then overwrites
    // the last entry instead of growing the count, so the list stays within its bounds.
    EXPECT_EQ(ctx().decl.table_name_count, MAX_TABLE_NAMES);
    EXPECT_EQ(code_of("v"), -1);  // replaced by the next name
    EXPECT_EQ(code_of("u"), 0x40);
    EXPECT_EQ(messages(), error_line(15, 58, "value table 'VT' multiple declared") +
                              error_line(15, 63, "maximum number of table names (129) exceeded"));
}

TEST_F(Equ, LabelLinesBuildGroups) {
    parse("op: opcode, opc\nop: third\naddr\n");
    const DeclarationState& d = ctx().decl;
    // The second op line adds third to the existing group and no second entry for op, which leaves
    // op, opcode, opc, third and addr.
    ASSERT_EQ(d.label_identifier_count, 5);
    EXPECT_STREQ(d.label_identifiers[0].name, "op");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d.label_identifiers[i].group, 0) << i;
        EXPECT_EQ(d.label_identifiers[i].label_slot, -1) << i;
    }
    // A group is numbered by the index of its head in the identifier table: addr is entry 4 and
    // heads group 4. The slot stays -1 until the label is defined.
    EXPECT_EQ(d.label_identifiers[4].group, 4);
    // The newline in place of the ':' is consumed, so no alias follows.
    std::string head_only = syntax_line(3, 66, "missing ':' ") + error_line(3, 99, "missing identifier");
    EXPECT_EQ(messages(), head_only);
    // The check reports at the current line, not at the declaration, so a line number is set here
    // to recognise it. It gives one message a group, naming the head and none of the aliases.
    ctx().lex.line_number = 9;
    check_label_definitions(ctx());
    EXPECT_EQ(messages(), head_only + error_line(9, 13, "missing definition for label: op") +
                              error_line(9, 13, "missing definition for label: addr"));
}

TEST_F(Equ, AliasOfADefinedLabelTakesItsSlot) {
    // Stands in for a label defined earlier, with slot 3 and group 0. The alias d must take over
    // both, or the check below would report the label as undefined.
    ctx().decl.label_identifiers[0] = {"data", 3, 0};
    ctx().decl.label_identifier_count = 1;
    parse("data: d, data\n");
    EXPECT_EQ(ctx().decl.label_identifiers[1].label_slot, 3);
    EXPECT_EQ(ctx().decl.label_identifiers[1].group, 0);
    EXPECT_EQ(ctx().decl.label_identifier_count, 2);
    EXPECT_EQ(messages(), error_line(1, 67, "label 'data' multiple declared"));
    check_label_definitions(ctx());
    EXPECT_EQ(messages(), error_line(1, 67, "label 'data' multiple declared"));
}

TEST_F(Equ, FullIdentifierTableStopsTheSection) {
    std::string text;
    // The += operators group from the right: the number takes the alias text, "h" takes that, and
    // text takes the result, such as "h0: a0". Each line enters two names, so 32 lines fill the 64
    // entries.
    for (int i = 0; i < 32; ++i) text += std::string("h") += std::to_string(i) += ": a" + std::to_string(i) + "\n";
    text += "one: more\n";
    EXPECT_EQ(parse(text), 0);
    EXPECT_EQ(ctx().decl.label_identifier_count, 64);
    EXPECT_EQ(messages(), error_line(33, 65, "maximum number of labels (64) exceeded"));
}

TEST_F(Equ, AliasBeyondTheLimit) {
    std::string text = "h: a0";
    for (int i = 1; i < 64; ++i) text += (i == 32 ? "\nh: a" : ", a") + std::to_string(i);
    parse(text + "\n");
    EXPECT_EQ(ctx().decl.label_identifier_count, 64);
    EXPECT_EQ(messages(), error_line(2, 65, "maximum number of labels (64) exceeded"));
}

TEST(EquRuns, FullIdentifierTableReportsTheRestAsUnexpected) {
    test_support::TempDir dir;
    std::string text = "%%EQU\n";
    for (int i = 0; i < 32; ++i) text += std::string("h") += std::to_string(i) += ": a" + std::to_string(i) + "\n";
    text += "extra: x\nnext line\n" + test_support::minimal_description;
    auto r = test_support::compile_text(dir, text);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("prog.dsc(34): error 65: maximum number of labels (64) exceeded\n"
                         "prog.dsc(34): error 9: unexpected input line: : x\n\n"
                         "prog.dsc(35): error 9: unexpected input line: next line\n\n"),
              std::string::npos)
        << r.out;
}

TEST(EquRuns, NamedTableBeforeStartEndsTheRun) {
    test_support::TempDir dir;
    auto r = test_support::compile_text(dir, "%%EQU\nLT: ops\n%%ops\n" + test_support::minimal_description);
    EXPECT_EQ(r.code, 1);
    // ops is declared, so its header is recognised; it is refused for its place ahead of START.
    // The comparison covers all the output after the banner, so nothing may follow this error.
    EXPECT_EQ(test_support::after_banner(r.out), "\n\nprog.dsc(3): error 7: START table not first table\n");
}

TEST(EquRuns, UndefinedLabelReportedAtStart) {
    test_support::TempDir dir;
    auto r = test_support::compile_text(dir, "%%EQU\nop: opc\n" + test_support::minimal_format + "%%START\n!NEXT!\n");
    EXPECT_EQ(r.code, 1);
    // The line reported is 7 and not 2, where op is declared: a label may still be defined after
    // its declaration, so the check has to wait.
    EXPECT_NE(r.out.find("prog.dsc(7): error 13: missing definition for label: op\n"), std::string::npos) << r.out;
}

TEST(EquRuns, DeclaredTableHeaderOpensTheTable) {
    test_support::TempDir dir;
    auto r = test_support::compile_text(dir, "%%EQU\nLT: ops\n" + test_support::minimal_description +
                                                 "%%ops\n%%START\n%%undeclared\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("prog.dsc(11): error 19: undeclared table name: undeclared\n"), std::string::npos)
        << r.out;
}

}  // namespace

namespace {

TEST_F(Equ, LabelNamesCompareCutAndTrimmed) {
    FormatRecord& record = ctx().format.format_record;
    std::strcpy(record.labels[0].name, "ADDR");
    std::strcpy(record.labels[1].name, "DATABUS");
    record.label_count = 2;
    EXPECT_TRUE(is_label_name(ctx(), "ADDR"));
    EXPECT_TRUE(is_label_name(ctx(), "ADDR   "));
    EXPECT_TRUE(is_label_name(ctx(), "DATABUS x"));  // cut to 8 characters, then trimmed
    EXPECT_FALSE(is_label_name(ctx(), "addr"));
    // The whole name has to match, not just its beginning.
    EXPECT_FALSE(is_label_name(ctx(), "ADD"));
    record.label_count = 1;
    EXPECT_FALSE(is_label_name(ctx(), "DATABUS"));  // only labels in use count
}

class NameChecks : public LexerTest {};

TEST_F(NameChecks, FreeNames) {
    // Reserved names match in any case, except "none", which is taken only in lower case. The
    // comparison is on whole words, so "tellx" and "nexts" are free although they begin with
    // reserved ones.
    struct Case {
        const char* name;
        bool free;
    } cases[] = {
        {"none", false}, {"NONE", true},      {"None", true},   {"next", false},
        {"NEXT", false}, {"GotoPart", false}, {"mr", false},    {"unget", false},
        {"tell", false}, {"TELLPART", false}, {"tellx", true},  {"nexts", true},
        {"addr", true},
    };
    for (const Case& c : cases) EXPECT_EQ(is_free_name(c.name), c.free) << c.name;
}

}  // namespace
