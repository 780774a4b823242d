/*
 * Checks that compile_source, which compiles a description held in memory, reports the same as a
 * run of the program on a file with that text. Most comparisons go through expect_same_as_console:
 * it runs both, turns the library's diagnostics and lint findings back into console lines and
 * compares the two lists in order, then the exit code and the image. Further tests look at what
 * the library result carries beyond the console: columns, the numbering of reads, the table space
 * figure and the declared symbols with their lines and owners. The last test compiles three times
 * in one process to show that nothing is carried over.
 */
#include "library/compile_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

using namespace dscc;
using namespace test_support;

namespace {

// The console's report lines: every line that begins with the file's name.
std::vector<std::string> console_reports(const std::string& out, const std::string& name) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    // The search from position 0 is a test for a prefix, so output that merely mentions the file
    // further along a line, or the line on table space, is left out. getline drops the newline,
    // which is put back because the lines of library_reports end with one.
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name + "(", 0) == 0 || line.rfind(name + ":", 0) == 0) lines.push_back(line + "\n");
    return lines;
}

// Puts the library's results into the console's form. Diagnostics come first and lint findings
// after them; the caller compares whole vectors, so this order must match the order in which the
// console prints them.
std::vector<std::string> library_reports(const CompileResult& r, const std::string& name) {
    std::vector<std::string> lines;
    for (const Report& report : r.diagnostics) lines.push_back(console_line(report));
    for (const LintFinding& f : r.lint) lines.push_back(name + "(" + std::to_string(f.line) + "): lint: " + f.text + "\n");
    return lines;
}

// The line of the first occurrence of text in a description, counted from 1.
int line_of(const std::string& description, const std::string& text) {
    // The line is one more than the newlines before the match: "int COUNT;" in "%%DEF\nint COUNT;"
    // is found at 6 with one newline before it, so the result is 2. Text that does not occur gives
    // -1, which equals no real line.
    size_t at = description.find(text);
    if (at == std::string::npos) return -1;
    return 1 + static_cast<int>(std::count(description.begin(), description.begin() + static_cast<long>(at), '\n'));
}

// One label with count equal symbols, to make the image as large as a test needs. The label's text
// is left open before its closing brace, so each symbol brings its own leading comma and the brace
// is added after the loop.
std::string many_symbols(int count) {
    std::string text = "%%FORMAT\nCLOCK: C1 = { name = \"CLK\", channel = 95, edge = rising }\n"
                       "LABEL: ADDR = { name = \"ADDR\", channels = {7, 6, 5, 4, 3, 2, 1, 0}";
    for (int i = 0; i < count; ++i) text += ",\n  symbol = {\"s\", 1}";
    return text + " }\nCLOCKSEQ: S1 = { C1 }\n%%START\n!NEXT!\n";
}

struct Case {
    const char* name;
    std::string text;
};

// Descriptions with problems of every stage: while reading, at the end of
// the input, in the table checks and in the image.
std::vector<Case> erroneous_cases() {
    std::vector<Case> cases = {
        {"UndeclaredTable", minimal_format + "%%START\n! main !\n"},
        {"BadFormatEntry", minimal_format + "BOGUS: 1\n%%START\n! NEXT !\n"},
        {"UnclosedComment", minimal_format + "%%START\n! NEXT !\n/* never closed\n\n"},
        {"MissingSections", "%%DEF\nint COUNT;\n"},
        {"StartNotFirst", "%%EQU\nLT: main\n" + minimal_format + "%%main\n(S1) ! NEXT !\n"},
        {"TableWarnings", "%%EQU\nLT: main, unused\nIT: never\n" + minimal_format +
                              "%%START\n! main !\n%%main\n(S1) ! NEXT !\n(S1) ! PREV !\n"},
        {"LongLine", minimal_format + "%%START\n! NEXT !\n/*" + std::string(300, 'x') + "*/\n"},
        {"TooManyErrors", [] {
             // The text needs a loop, so a lambda called on the spot builds it. It works on a
             // copy, as minimal_format is shared by the other cases.
             std::string t = minimal_format;
             for (int i = 0; i < 60; ++i) t += "BOGUS: 1\n";
             return t + "%%START\n! NEXT !\n";
         }()},
        {"ImageTooLarge", many_symbols(1600)},
        {"MessagesAndWarningsMixed", minimal_format + "%%START\n! NEXT ! trailing\n%%DEF\nint 9x;\n"},
    };
    return cases;
}

// Compiles the same text twice, once from a file in a fresh directory and once from memory. Both
// are given the bare name "prog.dsc", because the name begins each report line and a path on one
// side would make every line differ.
void expect_same_as_console(const std::string& description, bool lint) {
    TempDir dir;
    write_file(dir.file("prog.dsc"), description);
    std::vector<std::string> args = {dscc_path};
    if (lint) args.push_back("--lint");
    args.push_back("prog.dsc");
    // The program runs with the temporary directory as its place of work, so the relative name is
    // found there and prog.dis is read back from there afterwards.
    RunResult console = run_in_process(dir.path(), args);
    CompileOptions options;
    options.lint = lint;
    CompileResult library = compile_source("prog.dsc", description, options);

    // Code and reports are compared for failed compilations too; what follows depends on whether
    // an image was made.
    EXPECT_EQ(library.exit_code, console.code);
    EXPECT_EQ(library_reports(library, "prog.dsc"), console_reports(console.out, "prog.dsc"));
    if (console.code == 0) {
        EXPECT_EQ(library.image, read_file(dir.file("prog.dis"))) << "the image in memory is the file's";
        // The console prints the percentage only as part of a sentence, so the library's number is
        // set into that sentence and looked for in the output.
        EXPECT_NE(console.out.find("Used " + std::to_string(library.table_space_percent) + "% of maximum table space."),
                  std::string::npos);
    } else {
        // A failed compilation must hand back no bytes at all, not a partial image.
        EXPECT_TRUE(library.image.empty());
    }
}

TEST(LibraryDiagnostics, EveryExampleAsOnTheConsole) {
    for (const char* example : {"z80", "6502", "i8086"}) {
        SCOPED_TRACE(example);
        std::string text = read_file(source_dir + "/examples/" + example + ".dsc");
        // Run without and with lint: the first shows that no findings appear unasked, the second
        // that they agree in text, line and order.
        expect_same_as_console(text, false);
        expect_same_as_console(text, true);
    }
}

TEST(LibraryDiagnostics, ErroneousFilesAsOnTheConsole) {
    for (const Case& c : erroneous_cases()) {
        SCOPED_TRACE(c.name);
        expect_same_as_console(c.text, false);
        expect_same_as_console(c.text, true);
    }
}

TEST(LibraryDiagnostics, TableSpaceOfAnImageTooLarge) {
    CompileResult r = compile_source("big.dsc", many_symbols(1600));
    EXPECT_EQ(r.exit_code, 1);
    // An ASSERT, since back() on an empty vector is undefined. The report on the image's size must
    // be the last one.
    ASSERT_FALSE(r.diagnostics.empty());
    EXPECT_EQ(r.diagnostics.back().number, 4);
    // The figure is not capped at 100, so a caller can see by how much the tables are over, even
    // though there is no image.
    EXPECT_GT(r.table_space_percent, 100);
}

// The column is the read position on the reported line, so that an editor
// can mark the word; where the buffer holds another line it is dropped.
TEST(LibraryDiagnostics, ColumnsPointIntoTheReportedLine) {
    std::string text = minimal_format + "%%START\n! NEXT nowhere !\n/* never closed\nmore text\n";
    CompileResult r = compile_source("prog.dsc", text);
    auto undeclared = std::find_if(r.diagnostics.begin(), r.diagnostics.end(), [](const Report& d) { return d.number == 19; });
    ASSERT_NE(undeclared, r.diagnostics.end());
    // This must stop the test: a column of -1 cast to size_t below would become a huge number and
    // hide the real cause.
    ASSERT_GE(undeclared->column, 0);
    const std::string line = "! NEXT nowhere !";
    size_t word = line.find("nowhere");
    // "nowhere" begins at column 7 of the line and is 7 long, so columns 7 to 14 are accepted:
    // from the word's first character to just behind its last.
    EXPECT_GE(static_cast<size_t>(undeclared->column), word);
    EXPECT_LE(static_cast<size_t>(undeclared->column), word + 7);

    // The unclosed comment is noticed only at the end of the input, yet the report must name the
    // line where the comment opens.
    auto opener = std::find_if(r.diagnostics.begin(), r.diagnostics.end(), [](const Report& d) { return d.number == 104; });
    ASSERT_NE(opener, r.diagnostics.end());
    EXPECT_EQ(opener->line, line_of(text, "/* never"));
    EXPECT_EQ(opener->column, -1) << "the buffer holds the last line, not the opener's";
}

// The compiler numbers each read of at most 256 characters: read_starts
// must find the line it reports, at the lengths where a read ends just
// before, at or after a newline, with either line end.
TEST(LibraryDiagnostics, ReadStartsNumberLinesAsTheCompilerDoes) {
    for (const char* end : {"\n", "\r\n"}) {
        // With 800 characters and LF the reads start at 0, 256, 512 and 768, so the next line of
        // the text is number 5, not 2. The lengths around 256 and 512 catch a count that is off by
        // one where a read ends.
        for (size_t length : {254u, 255u, 256u, 257u, 511u, 512u, 513u, 800u}) {
            SCOPED_TRACE(std::to_string(length) + (end[0] == '\r' ? " CR LF" : " LF"));
            // Before the first section, where every read of it is passed over.
            std::string text = std::string(length, 'x') + end + minimal_format + "%%START\n! NEXT nowhere !" + end;
            CompileResult r = compile_source("prog.dsc", text);
            auto undeclared =
                std::find_if(r.diagnostics.begin(), r.diagnostics.end(), [](const Report& d) { return d.number == 19; });
            ASSERT_NE(undeclared, r.diagnostics.end());
            std::vector<size_t> starts = read_starts(text);
            size_t chain = text.find("! NEXT nowhere");
            // Both bounds are checked before the number is used as an index; a wrong number then
            // fails the test instead of reading outside the vector.
            ASSERT_GE(undeclared->line, 1);
            ASSERT_LE(static_cast<size_t>(undeclared->line), starts.size());
            // Line numbers count from 1 and starts from 0, hence the subtraction. The offset found
            // must be that of the chain itself.
            EXPECT_EQ(starts[static_cast<size_t>(undeclared->line) - 1], chain);
            // The buffer holds that read: the column is kept.
            EXPECT_GE(undeclared->column, 7);
            // An over-long line is reported before the read position moves
            // to it: it has no column.
            bool too_long = false;
            for (const Report& d : r.diagnostics) {
                if (d.number != 100) continue;
                too_long = true;
                EXPECT_EQ(d.column, -1);
            }
            // The report is expected from 255 characters on, with either line end, and must be
            // absent at 254.
            EXPECT_EQ(too_long, length >= 255);
        }
    }
    // A last line without a newline takes only the reads its characters fill.
    EXPECT_EQ(read_starts(std::string(256, 'x')), (std::vector<size_t>{0}));
    EXPECT_EQ(read_starts(std::string(257, 'x')), (std::vector<size_t>{0, 256}));
    // The newline does not fit into the first read, so it makes a second one of its own, starting
    // at 256.
    EXPECT_EQ(read_starts(std::string(256, 'x') + "\n"), (std::vector<size_t>{0, 256}));
    EXPECT_EQ(read_starts(""), std::vector<size_t>{});
}

TEST(LibrarySymbols, TheDeclarationsOfAnExampleWithTheirLines) {
    std::string text = read_file(source_dir + "/examples/z80.dsc");
    CompileResult r = compile_source("z80.dsc", text);
    ASSERT_EQ(r.exit_code, 0);
    // Kind and name are both needed, as one name can stand for several declarations: "main" is a
    // table in the EQU section and a table header further down. The pointer leads into r.symbols
    // and holds only while r is left unchanged.
    auto find = [&r](SymbolKind kind, const std::string& name) -> const DeclaredSymbol* {
        for (const DeclaredSymbol& s : r.symbols)
            if (s.kind == kind && s.name == name) return &s;
        return nullptr;
    };
    struct Expected {
        SymbolKind kind;
        const char* name;
        const char* declared_by;  // the text that begins the declaration's line
        const char* detail;       // a part of the detail
    };
    const Expected expected[] = {
        {SymbolKind::section, "DEF", "%%DEF", "DEF section"},
        {SymbolKind::section, "FORMAT", "%%FORMAT", "FORMAT"},
        {SymbolKind::variable, "COUNT", "int COUNT;", "int (16 bits)"},
        {SymbolKind::variable, "LAST", "unsigned char LAST;", "unsigned char (8 bits)"},
        {SymbolKind::define, "CB", "#define CB", "value 203"},
        {SymbolKind::table, "main", "LT: main", "lookup table"},
        {SymbolKind::table, "immediate", "IT: immediate", "index table"},
        {SymbolKind::table, "reg8", "VT: reg8", "value table"},
        {SymbolKind::table_header, "main", "%%main", "lookup table"},
        {SymbolKind::label_identifier, "address", "ADDR: address", "label ADDR"},
        {SymbolKind::clock, "MREQ", "CLOCK: MREQ", "channel 24, rising edge"},
        {SymbolKind::label, "DATA", "LABEL: DATA", "8 channels: 23, 22, 21, 20, 19, 18, 17, 16"},
        {SymbolKind::label, "STAT", "LABEL: STAT", "radix symbolic"},
        {SymbolKind::symbol, "PAGE0", "symbol = { \"PAGE0\"", "value 0b00000000........"},
        {SymbolKind::symbol, "RST38", "symbol = { \"RST38\"", "value 0x0038"},
        {SymbolKind::clock_sequence, "MEM", "CLOCKSEQ: MEM", "clock sequence of MREQ"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        const DeclaredSymbol* s = find(e.kind, e.name);
        ASSERT_NE(s, nullptr);
        // line_of takes the first occurrence, so declared_by must be long enough not to match
        // earlier in the example.
        EXPECT_EQ(s->line, line_of(text, e.declared_by));
        EXPECT_NE(s->detail.find(e.detail), std::string::npos) << s->detail;
    }
    const DeclaredSymbol* alias = find(SymbolKind::label_identifier, "A");
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(alias->head, "ADDR");
    // The owner is an index into r.symbols, negative where there is none, so it is checked before
    // the cast.
    ASSERT_GE(alias->owner, 0);
    EXPECT_EQ(r.symbols[static_cast<size_t>(alias->owner)].name, "ADDR");
    const DeclaredSymbol* header = find(SymbolKind::table_header, "bits");
    ASSERT_NE(header, nullptr);
    ASSERT_GE(header->owner, 0);
    EXPECT_EQ(r.symbols[static_cast<size_t>(header->owner)].kind, SymbolKind::table);
    // No null check is needed here: the loop above has already found PAGE0, and its ASSERT would
    // have ended the test otherwise.
    const DeclaredSymbol* page0 = find(SymbolKind::symbol, "PAGE0");
    ASSERT_GE(page0->owner, 0);
    EXPECT_EQ(r.symbols[static_cast<size_t>(page0->owner)].name, "ADDR");
}

// Two compilations in one process know nothing of each other.
TEST(LibrarySymbols, EachCompilationStartsAfresh) {
    CompileResult first = compile_source("a.dsc", minimal_description);
    // The faulty description stands between two compilations of the same good one, so that errors
    // or declarations left behind by it would show in the third result.
    CompileResult broken = compile_source("b.dsc", "%%FORMAT\nBOGUS: 1\n");
    CompileResult again = compile_source("a.dsc", minimal_description);
    EXPECT_EQ(first.exit_code, 0);
    EXPECT_EQ(broken.exit_code, 1);
    EXPECT_EQ(again.exit_code, 0);
    EXPECT_EQ(first.image, again.image);
    EXPECT_TRUE(again.diagnostics.empty());
    ASSERT_EQ(first.symbols.size(), again.symbols.size());
}

}  // namespace
