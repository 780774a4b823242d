/*
 * Checks the lexer's readers for numbers, single characters and quoted strings, and the helper
 * that copies text without trailing blanks. Most tests load text into a bench, call one reader,
 * then compare the value, the reports and the unread rest, since callers go on from where a reader
 * stops. The string tests also follow the text pool: they move its next free position close to the
 * end and check where the text lands, how it is cut and where the next text will go.
 */
#include "lexer/strings_numbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "base/diagnostics.h"
#include "lexer/lexer_fixture.h"

using namespace dscc;

namespace {

// Selects the function a row calls, so that one table can serve four readers.
enum class Reader { unsigned_decimal, signed_decimal, number, int16 };

struct NumberCase {
    Reader reader;
    const char* input;
    // Wide enough to tell 4294967295 from -1, which the unsigned and the radix reader return for
    // the same 32 bits.
    int64_t value;
    std::string reports;
    const char* rest;  // the line from the read position after the read
};

// Gives the function's name for the trace, since the rows of all four readers fail at the same
// lines.
const char* reader_name(Reader r) {
    switch (r) {
        case Reader::unsigned_decimal: return "read_unsigned";
        case Reader::signed_decimal: return "read_signed";
        case Reader::number: return "read_number";
        case Reader::int16: return "read_int";
    }
    // An enum variable can hold a value that no case names, so the function needs a return behind
    // the switch.
    return "";
}

// Decimal overflow differs by reader: unsigned keeps the value before the digit that no longer
// fits, so 4294967296 gives 429496729, while signed reads stop at INT32_MIN or INT32_MAX. Prefixed
// numbers fill 32 bits, making 0xFFFFFFFF -1. An illegal digit counts as zero but keeps its place:
// 0b102 is 4 and 0o78 is 7 * 8 = 56. One minus followed by one plus is accepted; a further sign is
// reported and ignored, so "+-3" is 3. The character 0xE9 reads as signed, 233 - 256 = -23.
const NumberCase number_cases[] = {
    {Reader::unsigned_decimal, "4294967295\n", 4294967295LL, "", "\n"},
    {Reader::unsigned_decimal, "4294967296,1\n", 429496729, error_line(1, 231, "number too big"), ",1\n"},
    {Reader::unsigned_decimal, "99999999999)\n", 999999999, error_line(1, 231, "number too big"), ")\n"},
    {Reader::unsigned_decimal, "12abc)\n", 0, syntax_line(1, 98, "number expected: abc"), ")\n"},
    {Reader::unsigned_decimal, "-5\n", 5, syntax_line(1, 232, "signed number not allowed"), "\n"},
    {Reader::unsigned_decimal, "+5\n", 5, syntax_line(1, 232, "signed number not allowed"), "\n"},
    {Reader::unsigned_decimal, "42_x\n", 42, "", "_x\n"},
    {Reader::unsigned_decimal, ")\n", 0,
     error_line(1, 99, "missing identifier") + syntax_line(1, 98, "number expected: "), ")\n"},

    {Reader::signed_decimal, "-2147483648\n", INT32_MIN, "", "\n"},
    {Reader::signed_decimal, "-2147483649\n", INT32_MIN, error_line(1, 231, "number too big"), "\n"},
    {Reader::signed_decimal, "2147483648\n", INT32_MAX, error_line(1, 231, "number too big"), "\n"},
    {Reader::signed_decimal, "2147483647 \n", INT32_MAX, "", " \n"},
    {Reader::signed_decimal, "-+12;\n", -12, "", ";\n"},
    {Reader::signed_decimal, "+-3\n", 3, syntax_line(1, 232, "signed number not allowed"), "\n"},
    {Reader::signed_decimal, "--3\n", -3, syntax_line(1, 232, "signed number not allowed"), "\n"},

    {Reader::number, ")\n", 0,
     error_line(1, 99, "missing identifier") + syntax_line(1, 98, "number expected: ") +
         syntax_line(1, 71, "missing number"),
     ")\n"},
    {Reader::number, "0x,\n", 0, syntax_line(1, 71, "missing number"), ",\n"},
    {Reader::number, "-0x ab]\n", 0, syntax_line(1, 71, "missing number"), "]\n"},
    {Reader::number, "0b", 0, syntax_line(1, 71, "missing number"), ""},
    {Reader::number, "abc)\n", 0, syntax_line(1, 98, "number expected: abc"), ")\n"},
    {Reader::number, "-2147483648\n", INT32_MIN, "", "\n"},
    {Reader::number, "-2147483649\n", INT32_MIN, error_line(1, 231, "number too big"), "\n"},
    {Reader::number, "2147483648\n", INT32_MAX, error_line(1, 231, "number too big"), "\n"},
    {Reader::number, "0xFFFFFFFF\n", -1, "", "\n"},
    {Reader::number, "0X1f,\n", 31, "", ",\n"},
    {Reader::number, "-0x10\n", -16, "", "\n"},
    {Reader::number, "-+0x10\n", -16, "", "\n"},
    {Reader::number, "0o17\n", 15, "", "\n"},
    {Reader::number, "0O17\n", 15, "", "\n"},
    {Reader::number, "0B101\n", 5, "", "\n"},
    {Reader::number, "07\n", 7, "", "\n"},
    {Reader::number, "0\n", 0, "", "\n"},
    {Reader::number, "0", 0, "", ""},
    {Reader::number, "0b102\n", 4, error_line(1, 83, "illegal binary digit: 2"), "\n"},
    {Reader::number, "0o78\n", 56, error_line(1, 84, "illegal octal digit: 8"), "\n"},
    {Reader::number, "0x1G_\n", 16, error_line(1, 85, "illegal hexadecimal digit: G"), "_\n"},
    {Reader::number, "0x100000000)\n", 0x10000000, error_line(1, 231, "number too big"), ")\n"},
    // After an overflow the rest of the word is still checked digit by digit.
    {Reader::number, "0x1000000000z\n", 0x10000000,
     error_line(1, 231, "number too big") + error_line(1, 85, "illegal hexadecimal digit: z"), "\n"},
    {Reader::number, "'A'\n", 65, "", "\n"},
    {Reader::number, "'\\n'\n", 10, "", "\n"},
    {Reader::number, "'\\t'\n", 9, "", "\n"},
    {Reader::number, "'\\''\n", 39, "", "\n"},
    {Reader::number, "'\\\"'\n", 34, "", "\n"},
    {Reader::number, "'\\\\'\n", 92, "", "\n"},
    {Reader::number, "'\\q'\n", 113, "", "\n"},
    {Reader::number, "'\xE9'\n", -23, "", "\n"},
    {Reader::number, "'ab'\n", 97, syntax_line(1, 30, "missing ''' "), "'\n"},
    {Reader::number, "'", 0, syntax_line(1, 30, "missing ''' "), ""},
    {Reader::number, "'\\", 0, syntax_line(1, 30, "missing ''' "), ""},
    {Reader::number, "'x", 'x', syntax_line(1, 30, "missing ''' "), ""},

    {Reader::int16, "65537\n", 1, "", "\n"},
    {Reader::int16, "32768\n", -32768, "", "\n"},
    {Reader::int16, "  -7 \n", -7, "", " \n"},
    {Reader::int16, "\\ dropped\n  12\n", 12, "", "\n"},
};

// The fixture brings a bench of its own for single-input tests; table tests make a new one for
// each row.
class NumberReaders : public LexerTest {};

TEST_F(NumberReaders, ValueReportsAndReadPosition) {
    for (const NumberCase& c : number_cases) {
        LexerBench fresh;
        fresh.load(c.input);
        int64_t value = 0;
        switch (c.reader) {
            case Reader::unsigned_decimal: value = read_unsigned(fresh.ctx()); break;
            case Reader::signed_decimal: value = read_signed(fresh.ctx()); break;
            case Reader::number: value = read_number(fresh.ctx()); break;
            // The result is cut to 16 bits without a report: 65537 gives 1 and 32768 gives -32768.
            case Reader::int16: value = read_int(fresh.ctx()); break;
        }
        // Set after the read but before the checks, so each failed check names the reader and its
        // input.
        SCOPED_TRACE(std::string(reader_name(c.reader)) + " on '" + c.input + "'");
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(fresh.reports(), c.reports);
        EXPECT_EQ(fresh.rest(), c.rest);
    }
}

TEST_F(NumberReaders, ReadIntGoesOnAtTheNextLine) {
    load("\n  /* x */\n  -3)\n");
    EXPECT_EQ(read_int(ctx()), -3);
    EXPECT_EQ(ctx().lex.line_number, 3);
    EXPECT_EQ(rest(), ")\n");
    EXPECT_EQ(reports(), "");
}

// An illegal digit returns 0 along with its report, which lets a number go on after it. Radix 10
// has no digits here: '7' gives 0 and no report at all.
TEST_F(NumberReaders, DigitValues) {
    struct Case {
        char ch;
        int radix;
        int value;
        std::string reports;
    } cases[] = {
        {'0', 2, 0, ""},
        {'1', 2, 1, ""},
        {'2', 2, 0, error_line(1, 83, "illegal binary digit: 2")},
        {'7', 8, 7, ""},
        {'8', 8, 0, error_line(1, 84, "illegal octal digit: 8")},
        {'9', 16, 9, ""},
        {'a', 16, 10, ""},
        {'F', 16, 15, ""},
        {'g', 16, 0, error_line(1, 85, "illegal hexadecimal digit: g")},
        {'.', 16, 0, error_line(1, 85, "illegal hexadecimal digit: .")},
        {'7', 10, 0, ""},
    };
    for (const Case& c : cases) {
        LexerBench fresh;
        // The digit comes in as an argument; the loaded line only gives the report its line
        // number.
        fresh.load("\n");
        SCOPED_TRACE(std::string("digit ") + c.ch + " radix " + std::to_string(c.radix));
        EXPECT_EQ(digit_value(fresh.ctx(), c.ch, c.radix), c.value);
        EXPECT_EQ(fresh.reports(), c.reports);
    }
}

// Zero means that the letter names no radix. As '0' is not one either, "07" stays decimal.
TEST_F(NumberReaders, RadixLetters) {
    const struct {
        char ch;
        int radix;
    } cases[] = {{'b', 2}, {'B', 2}, {'o', 8}, {'O', 8}, {'x', 16}, {'X', 16},
                 {'d', 0}, {'0', 0}, {'h', 0}, {'\0', 0}};
    // The cast prints the character's code, as the zero character would be invisible in a failure
    // message.
    for (const auto& c : cases) EXPECT_EQ(radix_of_letter(c.ch), c.radix) << int(c.ch);
}

class CharacterReaders : public LexerTest {};

// A mismatch returns false but still consumes the character, here the 'x'. It makes no report, so
// the caller must write one and can't read that character again.
TEST_F(CharacterReaders, ExpectCharStepsOverWhateverComes) {
    load("  ;x\n");
    EXPECT_TRUE(expect_char(ctx(), ';'));
    EXPECT_EQ(rest(), "x\n");
    EXPECT_FALSE(expect_char(ctx(), ';'));
    EXPECT_EQ(rest(), "\n");
    EXPECT_EQ(reports(), "");
}

TEST_F(CharacterReaders, ExpectCharLooksOnTheNextLines) {
    load("  \\\n\n  =1\n");
    EXPECT_TRUE(expect_char(ctx(), '='));
    EXPECT_EQ(ctx().lex.line_number, 3);
    EXPECT_EQ(rest(), "1\n");
}

// The cursor stops on the character found, not behind it, and stays where it was if the line has
// none. The search does not go on to another line.
TEST_F(CharacterReaders, SkipToChar) {
    struct Case {
        char ch;
        const char* line;
        int start;
        int stop;
    } cases[] = {
        {')', "a, b)\n", 0, 1},   // ',' also stops a search for ')'
        {')', "ab)c,\n", 0, 2},
        {'}', "ab;c}\n", 0, 2},   // and ';' one for '}'
        {'}', "a}b\n", 1, 1},     // already on it
        {']', "a,;]\n", 0, 3},
        {',', "a;)b\n", 0, 0},    // ',' has no stand-in
        {')', "abc\n", 1, 1},     // none on the line
        {'}', "abc", 0, 0},
    };
    for (const Case& c : cases) {
        LexerBench fresh;
        fresh.load(c.line);
        fresh.ctx().lex.cursor = c.start;
        skip_to_char(fresh.ctx(), c.ch);
        EXPECT_EQ(fresh.cursor(), c.stop) << c.ch << " in '" << c.line << "'";
    }
}

// Returns a copy as std::string, so that comparisons look at the text and not at its address in
// the pool.
std::string read_quoted(LexerBench& bench, int min_len, int max_len, const CharSet& charset = TEXT_CHARS) {
    return read_string(bench.ctx(), min_len, max_len, charset);
}

class StringReader : public LexerTest {
protected:
    // The same read on the fixture's own bench, for tests that need just one input.
    std::string read(int min_len, int max_len, const CharSet& charset = TEXT_CHARS) {
        return read_quoted(*this, min_len, max_len, charset);
    }
};

// The string goes to the pool's next free place and takes its four characters and a zero, five
// bytes. The cursor is left on the closing quote, which the caller has to step over.
TEST_F(StringReader, PlainString) {
    load("  \"ab c\" rest\n");
    int start = ctx().lex.text_pool_next;
    const char* s = read_string(ctx(), 1, 8, NAME_CHARS);
    EXPECT_STREQ(s, "ab c");
    EXPECT_EQ(s, ctx().lex.text_pool + start);
    EXPECT_EQ(ctx().lex.text_pool_next, start + 5);
    EXPECT_EQ(rest(), "\" rest\n");
    EXPECT_EQ(reports(), "");
}

TEST_F(StringReader, MissingOpeningQuote) {
    load("  abc\"\n");
    int before = ctx().lex.text_pool_next;
    // Compares addresses: the shared empty text itself comes back, and nothing is taken from the
    // pool. The 'a' found in place of the quote is consumed.
    EXPECT_EQ(read_string(ctx(), 0, 0, TEXT_CHARS), empty_text);
    EXPECT_EQ(reports(), syntax_line(1, 94, "missing '\"' "));
    EXPECT_EQ(rest(), "bc\"\n");
    EXPECT_EQ(ctx().lex.text_pool_next, before);
}

// An illegal symbol is reported but not dropped, so the text and its length stay as written.
TEST_F(StringReader, SymbolOutsideTheCharacterSetIsKept) {
    load("\"a;b\"\n");
    EXPECT_EQ(read(1, 8, NAME_CHARS), "a;b");
    EXPECT_EQ(reports(), error_line(1, 95, "illegal string symbol: ';'"));
    EXPECT_EQ(rest(), "\"\n");
}

// Each extra symbol is read alone with the name set and must give exactly one report. Then all of
// them are read together with the text set and must give none.
TEST_F(StringReader, CharacterSets) {
    // The characters that texts may hold beyond names; quote and backslash
    // are left out, as they end or escape a string.
    const std::string extra = "*,;:#<>{}()[]+-=\t`'!?%$@&~^|";
    for (char c : extra) {
        const std::string symbol(1, c);
        LexerBench fresh;
        fresh.load(std::string("\"").append(symbol).append("\"\n"));
        EXPECT_EQ(read_quoted(fresh, 0, 0, NAME_CHARS), symbol);
        EXPECT_EQ(fresh.reports(),
                  error_line(1, 95, std::string("illegal string symbol: '") + c + "'"))
            << "'" << c << "' in a name";
    }
    load("\" azAZ09./_" + extra + "\"\n");
    // A maximum of 0 means no upper limit, so this long text draws no length report.
    EXPECT_EQ(read(0, 0), " azAZ09./_" + extra);
    EXPECT_EQ(reports(), "");
    // The loop can't test these two by plain reading, so their place in the set is looked up
    // directly.
    EXPECT_NE(std::strchr(TEXT_CHARSET, '"'), nullptr);
    EXPECT_NE(std::strchr(TEXT_CHARSET, '\\'), nullptr);
}

// Such a byte is negative where char is signed, so a set lookup that used it directly as an index
// would reach in front of its table.
TEST_F(StringReader, SymbolAbove127IsIllegal) {
    load("\"a\xB0\"\n");
    EXPECT_EQ(read(0, 0), "a\xB0");
    EXPECT_EQ(reports(), error_line(1, 95, "illegal string symbol: '\xB0'"));
}

// The backslash and the character behind it are stored as a pair: an escaped quote does not end
// the string, and the pair passes the name set without a report. The result is six characters,
// exactly the maximum.
TEST_F(StringReader, EscapesAreStoredAsWritten) {
    load("\"a\\\"b\\n\"\n");
    EXPECT_EQ(read(0, 6, NAME_CHARS), "a\\\"b\\n");
    EXPECT_EQ(reports(), "");
    EXPECT_EQ(rest(), "\"\n");
}

// The text a, b, backslash, c has length 4, one above the limit. It is reported and still kept
// whole.
TEST_F(StringReader, EscapeCountsTwoAgainstTheLimits) {
    load("\"ab\\c\"\n");
    EXPECT_EQ(read(0, 3), "ab\\c");
    EXPECT_EQ(reports(), error_line(1, 96, "string too large (maximum 3 characters)"));
}

// Both limits are inclusive, and breaking one only makes a report; the stored text is neither cut
// nor padded.
TEST_F(StringReader, LengthLimits) {
    struct Case {
        const char* input;
        int min_len, max_len;
        std::string reports;
    } cases[] = {
        {"\"\"\n", 1, 8, error_line(1, 97, "string too small (minimum 1 characters)")},
        {"\"\"\n", 0, 8, ""},
        {"\"abcdefgh\"\n", 1, 8, ""},
        {"\"abcdefghi\"\n", 1, 8, error_line(1, 96, "string too large (maximum 8 characters)")},
        {"\"abcdefghi\"\n", 10, 0, error_line(1, 97, "string too small (minimum 10 characters)")},
    };
    for (const Case& c : cases) {
        LexerBench fresh;
        fresh.load(c.input);
        // Drops the opening quote, the closing quote and the newline: of the 11 characters in the
        // eight-letter case, 8 remain.
        std::string expected(c.input + 1, std::strlen(c.input) - 3);
        EXPECT_EQ(read_quoted(fresh, c.min_len, c.max_len), expected) << c.input;
        EXPECT_EQ(fresh.reports(), c.reports) << c.input;
    }
}

TEST_F(StringReader, UnclosedStringGoesOnAtTheNextLine) {
    load("\"ab\n   cd\" e\n");
    EXPECT_EQ(read(0, 0), "ab\ncd");
    EXPECT_EQ(reports(), error_line(1, 95, "illegal string symbol: '\n'"));
    EXPECT_EQ(ctx().lex.opener_line, 1);
    EXPECT_EQ(ctx().lex.line_number, 2);
    EXPECT_EQ(rest(), "\" e\n");
}

// Here the newline is the second half of an escape pair, so it is stored without the report that a
// bare newline gets.
TEST_F(StringReader, BackslashBeforeTheNewlineStoresBoth) {
    load("\"ab\\\ncd\"\n");
    EXPECT_EQ(read(0, 0), "ab\\\ncd");
    EXPECT_EQ(reports(), "");
}

TEST_F(StringReader, QuoteStartingTheContinuationIsStored) {
    load("\"ab\n  \"c\"\n");
    EXPECT_EQ(read(0, 0, NAME_CHARS), "ab\n\"c");
    EXPECT_EQ(reports(), error_line(1, 95, "illegal string symbol: '\n'") +
                             error_line(2, 95, "illegal string symbol: '\"'"));
    EXPECT_EQ(rest(), "\"\n");
    EXPECT_EQ(ctx().lex.line_number, 2);
}

TEST_F(StringReader, BlankContinuationLineIsPassed) {
    load("\"ab\n  /* c */ \n\ncd\"\n");
    EXPECT_EQ(read(0, 0), "ab\ncd");
    EXPECT_EQ(reports(), error_line(1, 95, "illegal string symbol: '\n'"));
    EXPECT_EQ(ctx().lex.line_number, 4);
}

// A '(' or '!' in the first column marks a table line, so the string is given up there instead of
// swallowing the table.
TEST_F(StringReader, TableLineEndsAnUnclosedString) {
    for (const char* next : {"(a)\n", "!NEXT!\n"}) {
        LexerBench fresh;
        fresh.load(std::string("\"ab\n") + next);
        int start = fresh.ctx().lex.text_pool_next;
        EXPECT_EQ(read_quoted(fresh, 0, 0), "ab\n");
        EXPECT_EQ(fresh.reports(), error_line(1, 95, "illegal string symbol: '\n'") +
                                       syntax_line(1, 94, "missing '\"' "));
        EXPECT_EQ(fresh.ctx().lex.line_number, 2);
        // The table line must stay unread from its first character, so that the next reader can
        // recognise it.
        EXPECT_EQ(fresh.cursor(), 0);
        // Three characters, the newline among them, and the zero: the text is closed properly
        // although its quote is missing.
        EXPECT_EQ(fresh.ctx().lex.text_pool_next, start + 4);
    }
}

// Only the first column counts. With a blank before it, the '(' is ordinary text.
TEST_F(StringReader, TableLineCharacterBehindBlanksDoesNotEndIt) {
    load("\"ab\n (c\"\n");
    EXPECT_EQ(read(0, 0), "ab\n(c");
    EXPECT_EQ(reports(), error_line(1, 95, "illegal string symbol: '\n'"));
}

TEST_F(StringReader, BackslashAtACutLineIsDropped) {
    // 256 characters are read at most; the backslash is the last of them.
    std::string line = "\"" + std::string(254, 'a') + "\\";
    load(line + "bc\"\n");
    EXPECT_EQ(read(0, 0), std::string(254, 'a') + "bc");
    EXPECT_EQ(reports(), error_line(1, 100, "input line too long"));
    EXPECT_EQ(ctx().lex.line_number, 2);
    EXPECT_EQ(rest(), "\"\n");
}

TEST_F(StringReader, EndOfInputInsideTheString) {
    load("\n  \"ab\n");
    ASSERT_EQ(read_line(ctx()), 0);
    try {
        read(0, 0);
        // Reached only if the read returns, as the end of input has to stop the run by an
        // exception.
        FAIL() << "the run goes on";
    } catch (const RunStopped& stop) {
        EXPECT_EQ(stop.exit_code, 1);
    }
    EXPECT_EQ(reports(), error_line(2, 95, "illegal string symbol: '\n'") +
                             syntax_line(3, 103, "unexpected EOF") +
                             syntax_line(2, 104, "last '{', '!', '\"' or '/*' was here"));
}

const std::string pool_full =
    error_line(1, 42, "maximum number of text symbols in description file (65248) exceeded");

// The check before reading asks whether start plus maximum passes the pool's end. Here it comes
// out exactly at the end, and seven letters with their zero fill the last eight bytes.
TEST_F(StringReader, PoolCheckAllowsRoomForTheMaximum) {
    load("\"abcdefg\"\n");
    ctx().lex.text_pool_next = TEXT_POOL_SIZE - 8;
    const char* s = read_string(ctx(), 0, 8, TEXT_CHARS);
    EXPECT_EQ(reports(), "");
    EXPECT_EQ(s, ctx().lex.text_pool + TEXT_POOL_SIZE - 8);
    EXPECT_STREQ(s, "abcdefg");
    // The next position may equal the pool's size, which means full; the next text must not be
    // stored there.
    EXPECT_EQ(ctx().lex.text_pool_next, TEXT_POOL_SIZE);
}

TEST_F(StringReader, MaximumLengthStringAtTheLastAllowedPlaceIsCut) {
    // The check lets the string start where its zero would lie past the pool.
    load("\"abcdefgh\"\n");
    ctx().lex.text_pool_next = TEXT_POOL_SIZE - 8;
    const char* s = read_string(ctx(), 0, 8, TEXT_CHARS);
    // Eight letters and a zero need nine bytes where eight are left, so the last letter is given
    // up for the zero.
    EXPECT_EQ(reports(), pool_full);
    EXPECT_EQ(s, ctx().lex.text_pool + TEXT_POOL_SIZE - 8);
    EXPECT_STREQ(s, "abcdefg");
    // Reading goes on to the closing quote after the cut, so the caller finds the cursor where a
    // stored string would leave it.
    EXPECT_EQ(rest(), "\"\n");
}

// One byte less room and the check fails, as 7 is below the maximum of 8. The string moves to the
// rescue area although "abc" and its zero would have fitted in the old place.
TEST_F(StringReader, PoolCheckMovesToTheRescueArea) {
    load("\"abc\"\n");
    ctx().lex.text_pool_next = TEXT_POOL_SIZE - 7;
    const char* s = read_string(ctx(), 0, 8, TEXT_CHARS);
    EXPECT_EQ(reports(), pool_full);
    EXPECT_EQ(s, ctx().lex.text_pool + TEXT_POOL_RESCUE);
    EXPECT_STREQ(s, "abc");
    EXPECT_EQ(ctx().lex.text_pool_next, TEXT_POOL_RESCUE + 4);
}

// Without a maximum there is no length to check beforehand, so the string starts in its place and
// the end is noticed while storing. Ten bytes hold nine letters and the zero.
TEST_F(StringReader, StringPastThePoolEndIsCut) {
    load("\"" + std::string(20, 'x') + "\"\n");
    ctx().lex.text_pool_next = TEXT_POOL_SIZE - 10;
    const char* s = read_string(ctx(), 0, 0, TEXT_CHARS);
    EXPECT_EQ(s, ctx().lex.text_pool + TEXT_POOL_SIZE - 10);
    EXPECT_EQ(std::string(s), std::string(9, 'x'));
    EXPECT_EQ(reports(), pool_full);
    EXPECT_EQ(rest(), "\"\n");
    // Later texts go to the rescue area, since the pool has no room behind the cut string.
    EXPECT_EQ(ctx().lex.text_pool_next, TEXT_POOL_RESCUE);
}

// With no byte left, not even for the zero, the move comes before the first character is stored,
// so the text stays whole even though no maximum was given.
TEST_F(StringReader, FullPoolWithoutMaximum) {
    load("\"ab\"\n");
    ctx().lex.text_pool_next = TEXT_POOL_SIZE;
    const char* s = read_string(ctx(), 0, 0, TEXT_CHARS);
    EXPECT_EQ(reports(), pool_full);
    EXPECT_EQ(s, ctx().lex.text_pool + TEXT_POOL_RESCUE);
    EXPECT_STREQ(s, "ab");
}

// The cut comes first and the trimming second: "abcdefg  x" cut at 8 ends in a blank, which is
// then dropped. Only trailing spaces go; a tab and leading blanks stay.
TEST(CopyTrimmed, CutsAndDropsTrailingBlanks) {
    struct Case {
        const char* src;
        int n;
        const char* result;
    } cases[] = {
        {"abc  ", 8, "abc"},         {"abcdefghij", 8, "abcdefgh"}, {"abcdefg  x", 8, "abcdefg"},
        {"    ", 8, ""},             {"", 8, ""},                   {"a b ", 3, "a b"},
        {"ab\t ", 8, "ab\t"},        {" ab", 8, " ab"},             {"abc", 0, ""},
    };
    for (const Case& c : cases) {
        char dst[16];
        // Filling the buffer first makes a missing or misplaced zero show up as '#' characters
        // behind the text.
        std::memset(dst, '#', sizeof dst);
        EXPECT_EQ(copy_trimmed(dst, c.src, c.n), dst);
        EXPECT_STREQ(dst, c.result) << "'" << c.src << "' cut at " << c.n;
    }
}

// Source and target may be the same buffer: the first eight characters are "name" and four blanks,
// and the zero overwrites the first blank.
TEST(CopyTrimmed, InPlace) {
    char text[] = "name    more";
    copy_trimmed(text, text, 8);
    EXPECT_STREQ(text, "name");
}

TEST(NoneKeyword, HoldsNone) {
    // Asserted first, so entry 0 is looked at only in a table of the expected size.
    ASSERT_EQ(std::size(none_keyword), 1u);
    EXPECT_STREQ(none_keyword[0].name, "none");
    EXPECT_EQ(none_keyword[0].code, 1);
}

}  // namespace
