/*
 * Checks the readers that turn braced text into channel, delay and identifier codes. Table rows go
 * through one template, which loads the text into a new bench, calls the reader on an array with
 * spare slots, and compares the return value, the slots, the reports and the text still unread.
 * Single values and single list items are read directly instead. Reports are compared whole, so an
 * extra message fails a row just as a lost one does.
 */
#include "lexer/lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lexer/lexer_fixture.h"

using namespace dscc;

namespace {

// The blank at the end belongs to the expected message, as reports are compared character by
// character.
const std::string missing_comma = "missing ',' ";
const std::string missing_brace = "missing '{' ";
const std::string bad_order = "illegal channel number order";
const std::string bad_channel = "illegal channel number (0..95)";
const std::string bad_delay = "illegal delay value (value between -2 and 2)";

// One call of a list reader and what it leaves behind. The result can differ from the count of
// stored values: "{none}" stores -2 in the first slot yet returns 0.
struct ListCase {
    const char* input;
    int max;
    int result;
    // Must name each slot the reader writes, because the slots behind these are expected to be
    // untouched.
    std::vector<int> stored;
    std::string reports;
    const char* rest;
};

// Runs a list reader over an array larger than max whose spare slots must
// stay untouched.
template <typename T, typename Reader>
void check_list(const ListCase& c, Reader reader) {
    SCOPED_TRACE(std::string("list '") + c.input + "', max " + std::to_string(c.max));
    // Fits all three element types used here, and no row stores it, so a stray write can't look
    // like a spare slot.
    constexpr T spare = 77;
    // With max 2 the array has four slots, so a write one or two places too far lands in memory
    // the test owns and can check.
    std::vector<T> out(static_cast<size_t>(c.max) + 2, spare);
    LexerBench bench;
    bench.load(c.input);
    EXPECT_EQ(reader(bench.ctx(), out.data(), c.max), c.result);
    for (size_t i = 0; i < c.stored.size(); ++i) EXPECT_EQ(out[i], c.stored[i]) << "item " << i;
    // Starts behind the stored values, not at max: for "{}" with max 96 all 98 slots are checked.
    for (size_t i = c.stored.size(); i < out.size(); ++i) EXPECT_EQ(out[i], spare) << "slot " << i;
    EXPECT_EQ(bench.reports(), c.reports);
    EXPECT_EQ(bench.rest(), c.rest);
}

// Channels must strictly fall, so the second 5 in "{5, 5, 4}" is reported but still stored.
// Out-of-range values go to the nearer end, 96 to 95 and -1 to 0, while 65537 wraps to 1 in 16
// bits before the range check and passes unreported.
TEST(ChannelList, Cases) {
    const ListCase cases[] = {
        {"{7, 5, 2}\n", 96, 3, {7, 5, 2}, "", "\n"},
        {"  {95,0} x\n", 96, 2, {95, 0}, "", " x\n"},
        {"{}\n", 96, 0, {}, "", "\n"},
        {"{2, 5}\n", 96, 2, {2, 5}, syntax_line(1, 109, bad_order), "\n"},
        {"{5, 5, 4}\n", 96, 3, {5, 5, 4}, syntax_line(1, 109, bad_order), "\n"},
        {"{1 2}\n", 96, 1, {1}, syntax_line(1, 226, missing_comma), "2}\n"},
        {"{ 7,\n6 }\n", 96, 2, {7, 6}, "", "\n"},
        {"{ 7 \\ comment\n , 6 }\n", 96, 2, {7, 6}, "", "\n"},
        {"7, 6}\n", 96, 0, {}, syntax_line(1, 141, missing_brace), ", 6}\n"},
        {"{96, 3}\n", 96, 2, {95, 3}, error_line(1, 110, bad_channel), "\n"},
        // A clamped channel is the one the next is compared with.
        {"{-1, 3}\n", 96, 2, {0, 3}, error_line(1, 110, bad_channel) + syntax_line(1, 109, bad_order), "\n"},
        {"{65537}\n", 96, 1, {1}, "", "\n"},
        // Reading stops at the maximum; what follows is the caller's.
        {"{7, 6}\n", 2, 2, {7, 6}, "", "}\n"},
        {"{7, 6, 5}\n", 2, 2, {7, 6}, "", ", 5}\n"},
    };
    for (const ListCase& c : cases) check_list<uint16_t>(c, read_channel_list);
}

// Unlike channels, delays may repeat and rise, and one out of range becomes 0 rather than the
// nearest limit: 3 and -3 both store 0, with a report each.
TEST(DelayList, Cases) {
    const ListCase cases[] = {
        {"{-2, 2, 0}\n", 96, 3, {-2, 2, 0}, "", "\n"},
        {"{1, 1}\n", 96, 2, {1, 1}, "", "\n"},
        {"{3, -3, 1}\n", 96, 3, {0, 0, 1}, error_line(1, 108, bad_delay) + error_line(1, 108, bad_delay), "\n"},
        {"{1 2}\n", 96, 1, {1}, syntax_line(1, 107, missing_comma), "2}\n"},
        {"(1)\n", 96, 0, {}, syntax_line(1, 106, missing_brace), "1)\n"},
        {"{-1,\n\n -2}\n", 96, 2, {-1, -2}, "", "\n"},
        {"{0, 1, 2}\n", 2, 2, {0, 1}, "", ", 2}\n"},
    };
    for (const ListCase& c : cases) check_list<int8_t>(c, read_delay_list);
}

// The same text is read as a channel and as a delay to set the two rules side by side: 96 gives
// channel 95 but delay 0.
TEST(ChannelAndDelay, SingleValues) {
    struct Case {
        const char* input;
        int channel;
        int delay;
        bool channel_error;
        bool delay_error;
    } cases[] = {
        {"0\n", 0, 0, false, false},   {"95\n", 95, 0, false, true},  {"96\n", 95, 0, true, true},
        {"-1\n", 0, -1, true, false},  {"2\n", 2, 2, false, false},   {"-2\n", 0, -2, true, false},
        {"-3\n", 0, 0, true, true},    {"3\n", 3, 0, false, true},
    };
    for (const Case& c : cases) {
        // Each read moves the cursor and may add reports, so the two readers can't share a bench.
        LexerBench channel_bench, delay_bench;
        channel_bench.load(c.input);
        delay_bench.load(c.input);
        EXPECT_EQ(read_channel(channel_bench.ctx()), c.channel) << c.input;
        EXPECT_EQ(read_delay(delay_bench.ctx()), c.delay) << c.input;
        EXPECT_EQ(channel_bench.reports(), c.channel_error ? error_line(1, 110, bad_channel) : "") << c.input;
        EXPECT_EQ(delay_bench.reports(), c.delay_error ? error_line(1, 108, bad_delay) : "") << c.input;
    }
}

// The last entry differs from the first only in case and has another code, which shows that the
// earlier entry wins when case is ignored.
const KeywordEntry edges[] = {{"rising", 1}, {"falling", 2}, {"both", 3}, {"Rising", 9}};

// The lists know the first three edges only.
int read_edges(Context& ctx, int16_t* out, int max) {
    // Binding the table here gives the reader the three-argument form that check_list calls.
    return read_identifier_list(ctx, out, max, std::span(edges).first(3));
}

// A lone "none" in any case stores -2 and returns 0; beside another stored item the result is -1.
// At the maximum the closing brace is still consumed, even from the next line, whereas the channel
// and delay lists leave it to the caller. One more item brings error 174, with the cursor behind
// the comma.
TEST(IdentifierList, Cases) {
    // Rows append the word as the input spells it, such as "None"; the message below carries no
    // word.
    const std::string none_not_last = "'none' not last item in list: ";
    const std::string none_not_first = "'none' not first item in list:";
    const ListCase cases[] = {
        {"{rising, falling}\n", 4, 2, {1, 2}, "", "\n"},
        {"{ RISING ,Both }\n", 4, 2, {1, 3}, "", "\n"},
        {"{}\n", 4, 0, {}, "", "\n"},
        {"{none}\n", 4, 0, {-2}, "", "\n"},
        {"{NoNe}\n", 4, 0, {-2}, "", "\n"},
        {"{none, none}\n", 4, -1, {-2, -2},
         error_line(1, 112, none_not_last + "none") + error_line(1, 113, none_not_first), "\n"},
        {"{None, rising}\n", 4, -1, {-2, 1}, error_line(1, 112, none_not_last + "None"), "\n"},
        {"{rising, none}\n", 4, -1, {1, -2}, error_line(1, 113, none_not_first), "\n"},
        {"{none rising}\n", 4, 0, {-2},
         error_line(1, 112, none_not_last + "none") + syntax_line(1, 227, missing_comma), "rising}\n"},
        {"{rising, bogus, both}\n", 4, 1, {1}, error_line(1, 114, "illegal identifier: bogus"), ", both}\n"},
        // The unknown word ends the list; the "none" before it is all it stored.
        {"{none, bogus}\n", 4, 0, {-2},
         error_line(1, 112, none_not_last + "none") + error_line(1, 114, "illegal identifier: bogus"), "}\n"},
        {"{1}\n", 4, 0, {}, error_line(1, 99, "missing identifier") + error_line(1, 114, "illegal identifier:"), "1}\n"},
        {"{rising falling}\n", 4, 1, {1}, syntax_line(1, 227, missing_comma), "falling}\n"},
        {"rising}\n", 4, 0, {}, syntax_line(1, 111, missing_brace), "ising}\n"},
        {"{rising,\n  falling\n}\n", 4, 2, {1, 2}, "", "\n"},
        {"{rising, falling}\n", 2, 2, {1, 2}, "", "\n"},
        {"{rising, falling \n }\n", 2, 2, {1, 2}, "", "\n"},
        {"{rising, falling, both}\n", 2, 2, {1, 2},
         error_line(1, 174, "maximum number of elements in list (2) exceeded"), " both}\n"},
        {"{none, both}\n", 1, 0, {-2}, error_line(1, 174, "maximum number of elements in list (1) exceeded"),
         " both}\n"},
    };
    for (const ListCase& c : cases) check_list<int16_t>(c, read_edges);
}

// An unknown word gives -1 and "none" gives -2, both without a report, so complaining is left to
// the caller. The word keeps the spelling of the input.
TEST(ListItem, CodeAndWord) {
    struct Case {
        const char* input;
        int code;
        const char* name;
        const char* rest;
    } cases[] = {
        {"  Falling, x\n", 2, "Falling", ", x\n"},
        {"rising}\n", 1, "rising", "}\n"},   // the first match wins
        {"NONE\n", -2, "NONE", "\n"},
        {"nothing\n", -1, "nothing", "\n"},
        {"\\\n  both_x\n", -1, "both_x", "\n"},
    };
    for (const Case& c : cases) {
        LexerBench bench;
        bench.load(c.input);
        const ListItem item = read_list_item(bench.ctx(), edges);
        EXPECT_EQ(item.code, c.code) << c.input;
        EXPECT_STREQ(item.word, c.name);
        EXPECT_EQ(bench.rest(), c.rest);
        EXPECT_EQ(bench.reports(), "");
    }
}

}  // namespace
