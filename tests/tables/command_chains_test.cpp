/*
 * Feeds command chains, the lists written between two '!' marks, to the chain compiler and checks
 * the stored words, the reports and the place where reading stops. ChainBench declares the names
 * the chains use, puts the cursor behind the opening '!' and starts the compiler. Its results
 * build up in one context: words in the command array, texts in the print string table, blocks in
 * the condition byte store, and a number for a finished chain. Tests that compile several lines
 * therefore depend on their order, while the table-driven ones build a new bench per case. Later
 * tests preset the counters close to their limits to reach the overflow paths without large
 * inputs.
 */
#include "tables/command_chains.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lexer/lexer_fixture.h"

using namespace dscc;

namespace {

using Words = std::vector<uint16_t>;

// Closes a finished chain in the command array. A chain that broke off has no such word, which is
// how the expected words below tell the two apart.
constexpr uint16_t END = 0xFFFF;

// Variable codes and table codes of the bench.
constexpr uint16_t COUNT = 0x20;  // int variable of index 0
// Variable codes and table codes are separate sets, so MASK as 0x41 does not clash with VAL as
// 0x40. The compiler tells them apart by place: a table name stands in the chain itself, a
// variable inside brackets.
constexpr uint16_t MASK = 0x41;   // char variable of index 1
constexpr uint16_t LOOK = 0xC0;
constexpr uint16_t WRITE = 0xC1;
constexpr uint16_t IDX = 0x82;
constexpr uint16_t VAL = 0x40;


// The blank behind the quotes belongs to the message, and the reports are compared as exact text.
const std::string MISSING_BACKSLASH = "missing '\\' ";

// Declared tables, variables, defines and labels for chains to refer to.
class ChainBench : public LexerBench {
public:
    // The values are picked for the cases below. LIMIT and TOP fit in one byte, while BIG and NEG
    // do not and are reported and stored as 255. The second member of a label is the number that a
    // symbol format takes as its width: ADDR gives 3 and DATA gives 12. UNDEF, with -1, is refused
    // like an unknown name.
    ChainBench() {
        DeclarationState& decl = ctx().decl;
        decl.table_names[0] = {"LOOK", static_cast<int16_t>(LOOK)};
        decl.table_names[1] = {"WRITE", static_cast<int16_t>(WRITE)};
        decl.table_names[2] = {"IDX", static_cast<int16_t>(IDX)};
        decl.table_names[3] = {"VAL", static_cast<int16_t>(VAL)};
        decl.table_name_count = 4;
        decl.global_variables[0] = {"COUNT", COUNT};
        decl.global_variables[1] = {"MASK", MASK};
        decl.global_variable_count = 2;
        decl.constants[0] = {"LIMIT", 200};
        decl.constants[1] = {"BIG", 300};
        decl.constants[2] = {"NEG", -1};
        decl.constants[3] = {"TOP", 255};
        decl.constant_count = 4;
        decl.label_identifiers[0] = {"ADDR", 3, 0};
        decl.label_identifiers[1] = {"DATA", 12, 1};
        decl.label_identifiers[2] = {"UNDEF", -1, 2};
        decl.label_identifier_count = 3;
    }

    // Feeds text and compiles the chain that opens on its first line.
    void chain(const std::string& text) {
        load(text);
        compile_here();
    }

    // Reads the next line and compiles the chain that opens on it.
    void next_chain() {
        // A failed ASSERT leaves only this helper, not the test that called it, so the test's own
        // checks still run afterwards.
        ASSERT_EQ(read_line(ctx()), 0);
        compile_here();
    }

    // Stands in for the caller of the compiler, which expects the opening '!' to be consumed
    // already. The first '!' of the line counts as the opener: in "  ! NEXT" it is at index 2, so
    // the cursor becomes 3. The function must return void because ASSERT_NE returns from it
    // without a value.
    void compile_here() {
        const char* line = ctx().lex.line_buffer;
        const char* bang = std::strchr(line, '!');
        ASSERT_NE(bang, nullptr) << line;
        ctx().lex.cursor = static_cast<int>(bang - line) + 1;
        compile_command_chain(ctx());
    }

    // Slot 0 of the command array is skipped, since the first chain starts at index 1. The count
    // is one past the last stored word, so it serves directly as the end of the range.
    Words words() {
        const TableState& t = ctx().tables;
        return Words(t.command_array + 1, t.command_array + t.command_count);
    }

    // Takes the slot as it appears behind word 63 in a chain. The first text goes to slot 1.
    std::string print_string(int slot) { return ctx().tables.print_strings[slot]; }
};

// Joins the bench to a gtest fixture so that TEST_F bodies can call its helpers directly, with a
// new context per test.
class ChainTest : public ::testing::Test, public ChainBench {};

// One line of input with everything expected from it. The reports are the complete text in order
// of output, so an extra or swapped message fails the case too.
struct ChainCase {
    const char* input;
    int locals;  // local variables of the line's condition group
    Words words;
    std::string reports;
    const char* rest;  // the line from the read position afterwards
};

// A bracketed operand takes two words behind its command: 0x10 and a number, or 0x40 and a
// variable code. So W[3] gives 46, 0x10, 3 and GOTOPART[COUNT] gives 45, 0x40, 0x20. A local
// variable $n has the code 0xE0 + n, even when it is reported: $10 gives 0xEA. A number above 255
// is reported and stored as 255. Word 63 is followed by a print string slot and 62 by a block
// slot. An operand that cannot be read becomes the number 0, so the word layout stays intact.
const ChainCase chain_cases[] = {
    {"! NEXT !\n", 0, {61, END}, "", ""},
    {"!next Prev ERROR unput UNGET nextpart PrevPart prog unused skip mr mw ior iow!\n", 0,
     {61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, END}, "", ""},
    {"! W[3] GOTO[3] goto[3] !\n", 0, {46, 0x10, 3, 46, 0x10, 3, 46, 0x10, 3, END}, "", ""},
    {"! GOTOPART[COUNT] W[LIMIT] !\n", 0, {45, 0x40, COUNT, 46, 0x10, 200, END}, "", ""},
    // A letter after the W makes a name of it.
    {"! WRITE LOOK !\n", 0, {WRITE, LOOK, END}, "", ""},
    {"! IDX[7] VAL[MASK] IDX[LIMIT ] !\n", 0,
     {IDX, 0x10, 7, VAL, 0x40, MASK, IDX, 0x10, 200, END}, "", ""},
    {"! IDX[255] IDX[300] !\n", 0, {IDX, 0x10, 255, IDX, 0x10, 255, END},
     error_line(1, 70, "number too big"), ""},
    {"! VAL[BIG] VAL[NEG] VAL[TOP] !\n", 0, {VAL, 0x10, 255, VAL, 0x10, 255, VAL, 0x10, 255, END},
     error_line(1, 70, "number too big") + error_line(1, 70, "number too big"), ""},
    {"! IDX[$2] !\n", 1, {IDX, 0x40, 0xE2, END},
     warning_line(1, 3, "[$2] is not defined in condition"), ""},
    {"! IDX[$1] W[$9] !\n", 9, {IDX, 0x40, 0xE1, 46, 0x40, 0xE9, END}, "", ""},
    {"! IDX[$0] W[$10] !\n", 9, {IDX, 0x40, 0xE0, 46, 0x40, 0xEA, END},
     syntax_line(1, 233, "illegal local variable: $0") +
         syntax_line(1, 233, "illegal local variable: $10"),
     ""},
    {"! W[FOO] !\n", 0, {46, 0x10, 0, END}, error_line(1, 21, "undefined variable or number FOO"), ""},
    {"! W[0x10] !\n", 0, {46, 0x10, 0, END}, syntax_line(1, 98, "number expected: x10"), ""},
    // No blank before the bracket of GOTO; the operand then starts at the
    // blank, and the blank in place of the ']' is taken.
    {"! GOTO [3] !\n", 0, {46, 0x10, 0},
     syntax_line(1, 16, "missing '[' in GOTO command") + error_line(1, 99, "missing identifier") +
         error_line(1, 21, "undefined variable or number") +
         syntax_line(1, 18, "missing ']' in GOTO command") + error_line(1, 99, "missing identifier") +
         error_line(1, 19, "undeclared table name:"),
     "[3] !\n"},
    {"! GOTO[3 ] !\n", 0, {46, 0x10, 3},
     syntax_line(1, 18, "missing ']' in GOTO command") + error_line(1, 99, "missing identifier") +
         error_line(1, 19, "undeclared table name:"),
     "] !\n"},
    {"! W !\n", 0, {46, 0x10, 0, END},
     syntax_line(1, 16, "missing '[' in GOTO command") + error_line(1, 99, "missing identifier") +
         error_line(1, 21, "undefined variable or number") +
         syntax_line(1, 18, "missing ']' in GOTO command"),
     ""},
    // A character in place of a table call's ']' is left for the chain.
    {"! IDX[5 NEXT !\n", 0, {IDX, 0x10, 5, 61, END},
     syntax_line(1, 22, "missing ']' after index table name"), ""},
    {"! VAL !\n", 0, {VAL, 0x10, 0, END},
     syntax_line(1, 24, "missing '[' after value table name") + error_line(1, 99, "missing identifier") +
         error_line(1, 21, "undefined variable or number") +
         syntax_line(1, 25, "missing ']' after value table name"),
     ""},
    {"! IDX(5] !\n", 0, {IDX, 0x10, 0},
     syntax_line(1, 20, "missing '[' after index table name") + error_line(1, 99, "missing identifier") +
         error_line(1, 21, "undefined variable or number") +
         syntax_line(1, 22, "missing ']' after index table name") + error_line(1, 99, "missing identifier") +
         error_line(1, 19, "undeclared table name:"),
     "(5] !\n"},
    // Table names are exact; an unknown name leaves the chain unfinished.
    {"! NEXT idx PREV !\n", 0, {61}, error_line(1, 19, "undeclared table name: idx"), " PREV !\n"},
    {"! NEXT\n", 0, {61},
     syntax_line(1, 105, MISSING_BACKSLASH) + syntax_line(1, 15, "missing '!' or '\\' for next line"), ""},
    {"! NEXT ! PREV\n", 0, {61, END}, warning_line(1, 2, "symbol(s) after command chain ignored"),
     "PREV\n"},
    {"! NEXT ! /* done */ \n", 0, {61, END}, "", ""},
    {"! \"A\" NEXT \"B\" \"A\" !\n", 0, {63, 1, 61, 63, 2, 63, 1, END}, "", ""},
    {"!{}NEXT{;;}!\n", 0, {62, 1, 61, 62, 1, END}, "", ""},
};

// A new bench per case keeps chain words and string slots from one input out of the next. The
// local count must be set before compiling, because $n is checked against it while the operand is
// read.
TEST(CommandChain, Elements) {
    for (const ChainCase& c : chain_cases) {
        SCOPED_TRACE(c.input);
        ChainBench bench;
        bench.ctx().tables.group_local_count = c.locals;
        bench.chain(c.input);
        EXPECT_EQ(bench.words(), c.words);
        EXPECT_EQ(bench.reports(), c.reports);
        EXPECT_EQ(bench.rest(), c.rest);
    }
}

TEST_F(ChainTest, EqualChainsShareOneCopyAndNumber) {
    // With a value table as the current one, a finished chain also records its number in
    // value_lines, which the checks at the end read.
    ctx().tables.current_table_code = VAL;
    chain("! NEXT !\n! PREV !\n!NEXT!\n");
    next_chain();
    next_chain();
    EXPECT_EQ(words(), (Words{61, END, 60, END}));
    // The number to be given next: the two different chains took 1 and 2, and the third line took
    // none because its words equal chain 1 and were dropped again.
    EXPECT_EQ(ctx().tables.next_chain_number, 3);
    // Each line's entry gets its chain's number.
    const TableState& t = ctx().tables;
    // The count starts at 1, so three lines bring it to 4 and fill entries 1 to 3. An entry is
    // added even when the chain itself is shared.
    EXPECT_EQ(t.value_line_count, 4);
    EXPECT_EQ(t.value_lines[1].chain, 1);
    EXPECT_EQ(t.value_lines[2].chain, 2);
    EXPECT_EQ(t.value_lines[3].chain, 1);
    EXPECT_EQ(reports(), "");
}

// Sharing works on two levels. The chains differ in their second command and are both kept, yet
// both refer to print string slot 1.
TEST_F(ChainTest, ChainsThatDifferShareTheirPrintString) {
    chain("! \"A\" NEXT !\n! \"A\" PREV !\n");
    int pool_after_first = ctx().lex.text_pool_next;
    next_chain();
    EXPECT_EQ(words(), (Words{63, 1, 61, END, 63, 1, 60, END}));
    // Slot 0 is not used, so a count of 2 means one stored text.
    EXPECT_EQ(ctx().tables.print_string_count, 2);
    EXPECT_EQ(ctx().tables.next_chain_number, 3);
    // The second copy of the text is given back to the pool.
    EXPECT_EQ(ctx().lex.text_pool_next, pool_after_first);
}

TEST_F(ChainTest, UnfinishedChainGetsNoEndNumberOrEntry) {
    ctx().tables.current_table_code = VAL;
    chain("! NEXT FOO !\n! NEXT !\n! NEXT !\n");
    EXPECT_EQ(words(), Words{61});
    // Both counters still have their starting value 1: no number was given out and no entry was
    // made.
    EXPECT_EQ(ctx().tables.next_chain_number, 1);
    EXPECT_EQ(ctx().tables.value_line_count, 1);
    // The leftover word starts the next chain, so the walk sees 61 61 END
    // as chain 1, and a later NEXT chain equals no earlier one.
    next_chain();
    next_chain();
    EXPECT_EQ(words(), (Words{61, 61, END, 61, END}));
    EXPECT_EQ(ctx().tables.value_lines[1].chain, 1);
    EXPECT_EQ(ctx().tables.value_lines[2].chain, 2);
}

TEST_F(ChainTest, BackslashContinuesOnTheNextLine) {
    chain("! NEXT \\\n  PREV !\n");
    EXPECT_EQ(words(), (Words{61, 60, END}));
    EXPECT_EQ(ctx().lex.line_number, 2);
    EXPECT_EQ(ctx().lex.opener_line, 1);
    EXPECT_EQ(reports(), "");
}

TEST_F(ChainTest, EndOfInputInsideAChainNamesItsLine) {
    set_input_text(ctx(), "\n\n  ! NEXT \\\n");
    for (int i = 0; i < 3; ++i) ASSERT_EQ(read_line(ctx()), 0);
    EXPECT_THROW(compile_here(), RunStopped);
    EXPECT_EQ(messages(), syntax_line(4, 103, "unexpected EOF") +
                              syntax_line(3, 104, "last '{', '!', '\"' or '/*' was here"));
}

// These chains store no text, so only the check made after a chain can report here. A position
// exactly at the limit passes. One more is reported, and the position is set back to
// TEXT_POOL_RESCUE so that the run can go on.
TEST_F(ChainTest, TextStoreCheckAfterTheChain) {
    ctx().lex.text_pool_next = TEXT_POOL_LIMIT;
    chain("! NEXT !\n! NEXT !\n");
    EXPECT_EQ(reports(), "");
    ctx().lex.text_pool_next = TEXT_POOL_LIMIT + 1;
    next_chain();
    EXPECT_EQ(reports(),
              error_line(2, 42, "maximum number of text symbols in description file (65248) exceeded"));
    EXPECT_EQ(ctx().lex.text_pool_next, TEXT_POOL_RESCUE);
}

// A chain's number is not stored with it but follows from counting END words from the front. The
// seven stored words hold chains 1 to 3 at indexes 1 to 7, and the candidate is written behind
// them from index 8.
TEST(FindEqualChain, WalksTheStoredChains) {
    const Words stored = {61, END, 60, END, 61, 60, END};
    struct Case {
        Words chain;
        // The position of the first equal chain, counted from 1, or 0 when none is equal.
        int number;
    };
    // The chain 61 60 59 END shares its first two words with chain 3 and must not match on that
    // beginning. A lone END matches nothing because no empty chain is stored.
    const Case cases[] = {
        {{61, END}, 1}, {{60, END}, 2}, {{61, 60, END}, 3}, {{59, END}, 0}, {{61, 60, 59, END}, 0},
        {{END}, 0},
    };
    for (const Case& c : cases) {
        ChainBench bench;
        TableState& t = bench.ctx().tables;
        for (uint16_t w : stored) add_command(bench.ctx(), w);
        int start = t.command_count;
        for (uint16_t w : c.chain) add_command(bench.ctx(), w);
        EXPECT_EQ(find_equal_chain(bench.ctx(), start), c.number) << c.chain.size();
    }
    // With the candidate at index 1 there is nothing in front of it to walk, and it must not be
    // found equal to itself.
    ChainBench first;
    add_command(first.ctx(), 61);
    add_command(first.ctx(), END);
    EXPECT_EQ(find_equal_chain(first.ctx(), 1), 0);
}

TEST_F(ChainTest, FullCommandArrayReportsOnceAndReusesTheLastWord) {
    TableState& t = ctx().tables;
    t.command_count = COMMAND_ARRAY_SIZE - 1;
    add_command(ctx(), 1);
    add_command(ctx(), 2);
    add_command(ctx(), 3);
    EXPECT_EQ(t.command_count, COMMAND_ARRAY_SIZE);
    EXPECT_EQ(t.command_array[COMMAND_ARRAY_SIZE - 1], 3);
    EXPECT_EQ(t.command_array[COMMAND_ARRAY_SIZE - 2], 0);
    EXPECT_EQ(reports(), error_line(0, 31, "maximum number of commands (6143) exceeded"));
}

TEST_F(ChainTest, ChainsAtTheEndOfAFullArray) {
    TableState& t = ctx().tables;
    // Room for two words only. NEXT takes the first slot, then PREV, ERROR and the END share the
    // last one in turn, so the chain is kept as 61 END and is still numbered.
    t.command_count = COMMAND_ARRAY_SIZE - 2;
    chain("! NEXT PREV ERROR !\n! NEXT !\n");
    EXPECT_EQ(t.command_count, COMMAND_ARRAY_SIZE);
    EXPECT_EQ(t.command_array[COMMAND_ARRAY_SIZE - 2], 61);
    EXPECT_EQ(t.command_array[COMMAND_ARRAY_SIZE - 1], END);
    EXPECT_EQ(t.next_chain_number, 2);
    // A chain that starts behind the array's end is empty and equals nothing.
    next_chain();
    EXPECT_EQ(t.command_count, COMMAND_ARRAY_SIZE);
    EXPECT_EQ(t.command_array[COMMAND_ARRAY_SIZE - 1], END);
    // The second chain gets a number of its own although its words only overwrote the last slot.
    // Its overflow is not reported again.
    EXPECT_EQ(t.next_chain_number, 3);
    EXPECT_EQ(reports(), error_line(1, 31, "maximum number of commands (6143) exceeded"));
}

// The stored text differs from the input only where a symbol format was replaced. A refused format
// is kept as written.
struct FormatCase {
    const char* text;  // between the quotes
    const char* stored;
    std::string reports;
};

// Widths 007, 010 and 99 pass, while 100 and 123 are reported. A report quotes from the offending
// '%' to the end of the text, so "%q and %z" gives two reports, the first containing the second.
// In "%%<ADDR>s" the two percent signs form a pair, so no symbol format starts there. In a symbol
// format the label's value takes the place of the bracketed name: "%<DATA>.4s" becomes "%12.4s".
const FormatCase format_cases[] = {
    {"%2x %007d %% %b%c%o %99d %010d", "%2x %007d %% %b%c%o %99d %010d", ""},
    {"%%<ADDR>s", "%%<ADDR>s", ""},
    {"%123d", "%123d", syntax_line(1, 251, "illegal print format: %123d")},
    {"%100d", "%100d", syntax_line(1, 251, "illegal print format: %100d")},
    {"%q", "%q", error_line(1, 251, "illegal print format: %q")},
    {"%5.2d", "%5.2d", error_line(1, 251, "illegal print format: %5.2d")},
    {"%12%d", "%12%d", error_line(1, 251, "illegal print format: %12%d")},
    {"%0%", "%0%", error_line(1, 251, "illegal print format: %0%")},
    {"ab %", "ab %", error_line(1, 251, "illegal print format: %")},
    {"%q and %z", "%q and %z",
     error_line(1, 251, "illegal print format: %q and %z") + error_line(1, 251, "illegal print format: %z")},
    {"x %<ADDR>s y", "x %3s y", ""},
    {"%<DATA>.4s", "%12.4s", ""},
    {"%<ADDR>.12s%<DATA>s", "%3.12s%12s", ""},
    {"%<ADDR>s %q", "%3s %q", error_line(1, 251, "illegal print format: %q")},
    {"%<ADDR>.123s", "%<ADDR>.123s", error_line(1, 250, "illegal symbol print format: %<ADDR>.123s")},
    {"%<ADDR>.s", "%<ADDR>.s", error_line(1, 250, "illegal symbol print format: %<ADDR>.s")},
    {"%<ADDR>d", "%<ADDR>d", error_line(1, 250, "illegal symbol print format: %<ADDR>d")},
    {"%<ADDR s", "%<ADDR s", error_line(1, 250, "illegal symbol print format: %<ADDR s")},
    {"%<NOPE>s", "%<NOPE>s", error_line(1, 250, "illegal symbol print format: %<NOPE>s")},
    {"%<UNDEF>s", "%<UNDEF>s", error_line(1, 250, "illegal symbol print format: %<UNDEF>s")},
    {"%<addr>s", "%<addr>s", error_line(1, 250, "illegal symbol print format: %<addr>s")},
    {"%<>s", "%<>s", error_line(1, 250, "illegal symbol print format: %<>s")},
    // The scan goes on behind the '%' of a failed symbol format.
    {"%<NOPE>s %q", "%<NOPE>s %q",
     error_line(1, 250, "illegal symbol print format: %<NOPE>s %q") +
         error_line(1, 251, "illegal print format: %q")},
};

// The expected words are the same for good and bad formats, because a refused format is only
// reported and its text still gets slot 1.
TEST(PrintFormats, CheckedAndSymbolFormatsRewritten) {
    for (const FormatCase& c : format_cases) {
        SCOPED_TRACE(c.text);
        ChainBench bench;
        bench.chain(std::string("! \"") + c.text + "\" !\n");
        EXPECT_EQ(bench.words(), (Words{63, 1, END}));
        EXPECT_EQ(bench.print_string(1), c.stored);
        EXPECT_EQ(bench.reports(), c.reports);
    }
}

// The function gets the position behind the '%' and changes the text in place, so the test needs
// writable arrays instead of literals. "<DATA>" shrinks to "12" and the rest moves up behind it.
// On failure the text must stay untouched.
TEST_F(ChainTest, ResolveSymbolFormatTellsWhetherItRewrote) {
    char good[] = "%<DATA>.1s tail";
    EXPECT_TRUE(resolve_symbol_format(ctx(), good + 1));
    EXPECT_STREQ(good, "%12.1s tail");
    char bad[] = "%<DATA>.1x";
    EXPECT_FALSE(resolve_symbol_format(ctx(), bad + 1));
    EXPECT_STREQ(bad, "%<DATA>.1x");
    EXPECT_EQ(reports(), error_line(0, 250, "illegal symbol print format: %<DATA>.1x"));
}

TEST_F(ChainTest, TextsAreComparedAfterTheirRewrite) {
    // ADDR stands for 3, so the first text turns into "%3s" and the second is found equal to it in
    // slot 1.
    chain("! \"%<ADDR>s\" \"%3s\" !\n");
    EXPECT_EQ(words(), (Words{63, 1, 63, 1, END}));
    EXPECT_EQ(ctx().tables.print_string_count, 2);
}

// A full table still finds texts it holds: "x" is in every slot and the first one, 1, is taken.
// "A" and "B" are new, so each is reported and written to the last slot, 1022, where "B" remains.
TEST_F(ChainTest, FullPrintStringTableReportsEachNewText) {
    TableState& t = ctx().tables;
    for (int slot = 1; slot < PRINT_STRING_SLOTS; ++slot) t.print_strings[slot] = "x";
    t.print_string_count = PRINT_STRING_SLOTS;
    chain("! \"A\" \"x\" \"B\" !\n");
    EXPECT_EQ(words(), (Words{63, 1022, 63, 1, 63, 1022, END}));
    EXPECT_EQ(print_string(1022), "B");
    EXPECT_EQ(t.print_string_count, PRINT_STRING_SLOTS);
    const std::string full = error_line(1, 33, "maximum number of print strings (1022) exceeded");
    EXPECT_EQ(reports(), full + full);
}

TEST_F(ChainTest, UnclosedStringLeavesTheNextLineToTheCaller) {
    chain("! \"abc\n! NEXT !\n");
    EXPECT_EQ(words(), (Words{63, 1, END}));
    EXPECT_EQ(print_string(1), "abc\n");
    EXPECT_EQ(reports(), error_line(1, 95, "illegal string symbol: '\n'") +
                             syntax_line(1, 94, "missing '\"' ") +
                             warning_line(2, 2, "symbol(s) after command chain ignored"));
    EXPECT_EQ(rest(), "NEXT !\n");
}

// The blank inside the first pair of braces makes no difference to the stored block. The second
// block is found equal to slot 1, and its ending byte is taken back out of the store.
TEST_F(ChainTest, EmptyBlocksShareOneSlot) {
    chain("! { } NEXT !\n! {} !\n");
    next_chain();
    const TableState& t = ctx().tables;
    EXPECT_EQ(words(), (Words{62, 1, 61, END, 62, 1, END}));
    EXPECT_EQ(t.global_command_count, 2);
    // The entry is the offset of the block in condition_bytes, here the very start of the store.
    EXPECT_EQ(t.global_commands[1], 0);
    // Only the one ending byte is stored.
    EXPECT_EQ(t.condition_bytes_used, 1);
    EXPECT_EQ(t.condition_bytes[0], 0);
    EXPECT_EQ(reports(), "");
}

TEST_F(ChainTest, BlockOfOperationsIsStoredOnce) {
    chain("! {COUNT = 300; MASK = $1 & 0x0F} {COUNT = 300; MASK = $1 & 0x0F} !\n");
    const TableState& t = ctx().tables;
    EXPECT_EQ(words(), (Words{62, 1, 62, 1, END}));
    // Two items of four bytes and the ending 0. The number 300 is 0x012C and is stored high byte
    // first as 0x01, 0x2C. In the second item 0xE1 is $1 and 0x0F the mask. The repeated block
    // leaves no bytes behind.
    const std::vector<uint8_t> items = {0x20, COUNT, 0x01, 0x2C, 0x56, MASK, 0xE1, 0x0F, 0};
    EXPECT_EQ(std::vector<uint8_t>(t.condition_bytes, t.condition_bytes + t.condition_bytes_used), items);
    EXPECT_EQ(t.global_command_count, 2);
}

TEST_F(ChainTest, UnclosedBlockTakesTheCharacterInPlaceOfTheBrace) {
    chain("! {COUNT = 300 ] NEXT !\n");
    // The block is kept in spite of the reports, and the chain goes on with NEXT and is closed
    // normally.
    EXPECT_EQ(words(), (Words{62, 1, 61, END}));
    // The operation's own report comes first; the ']' is then consumed.
    EXPECT_EQ(reports(), error_line(1, 29, "unexpected operation: ]") + syntax_line(1, 14, "missing '}' "));
}

TEST_F(ChainTest, BlockAtTheEndOfTheLine) {
    chain("! {\n");
    // The block is ended and numbered where the line ends; the chain stays
    // unfinished.
    EXPECT_EQ(words(), (Words{62, 1}));
    EXPECT_EQ(ctx().tables.global_command_count, 2);
    // The missing backslash is reported twice, since the block meets the end of the line first and
    // the chain meets it again once the block has been closed.
    EXPECT_EQ(reports(), syntax_line(1, 105, MISSING_BACKSLASH) + error_line(1, 99, "missing identifier") +
                             syntax_line(1, 47, "undefined or missing operand") +
                             syntax_line(1, 14, "missing '}' ") + syntax_line(1, 105, MISSING_BACKSLASH) +
                             syntax_line(1, 15, "missing '!' or '\\' for next line"));
}

TEST_F(ChainTest, FullBlockTableReportsOnceAndReusesTheLastSlot) {
    TableState& t = ctx().tables;
    // Every stored block holds one item, so an empty block equals none of them.
    const uint8_t item[] = {0x11, COUNT, 0x05, 0};
    std::memcpy(t.condition_bytes, item, sizeof item);
    t.condition_bytes_used = sizeof item;
    for (int slot = 1; slot < GLOBAL_COMMAND_SLOTS; ++slot) t.global_commands[slot] = 0;
    t.global_command_count = GLOBAL_COMMAND_SLOTS;
    chain("! {} NEXT {} !\n");
    EXPECT_EQ(words(), (Words{62, 1023, 61, 62, 1023, END}));
    // Offset 4 lies right behind the prepared item string, where the first empty block was
    // written. The second one is found equal to it in slot 1023, so the offset does not change and
    // no further report is made.
    EXPECT_EQ(t.global_commands[1023], 4);
    EXPECT_EQ(t.global_command_count, GLOBAL_COMMAND_SLOTS);
    EXPECT_EQ(reports(), error_line(1, 34, "maximum number of global variable commands (1023) exceeded"));
}

TEST_F(ChainTest, OverfullConditionStoreIsCutBackInABlock) {
    TableState& t = ctx().tables;
    // The operation needs four bytes and only two are left below the limit. The block's offset is
    // this starting position, as the last check shows.
    t.condition_bytes_used = CONDITION_BYTES_LIMIT - 2;
    chain("! {COUNT = 300} !\n");
    EXPECT_EQ(reports(),
              error_line(1, 43, "maximum number of relational conditions bytes (65272) exceeded"));
    // Cut back to the limit, then the ending byte.
    EXPECT_EQ(t.condition_bytes_used, CONDITION_BYTES_LIMIT + 1);
    EXPECT_EQ(t.condition_bytes[CONDITION_BYTES_LIMIT], 0);
    EXPECT_EQ(words(), (Words{62, 1, END}));
    EXPECT_EQ(t.global_commands[1], CONDITION_BYTES_LIMIT - 2);
}

}  // namespace
