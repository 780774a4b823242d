// The message tables against the sources that report from them: every
// number a report can carry has words, every entry is reported somewhere,
// and the values given fit the words' conversions.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "declarations/declaration_state.h"
#include "base/messages.h"
#include "driver/message_scan.h"
#include "format/format_state.h"
#include "lexer/lexer_state.h"
#include "tables/table_state.h"
#include "test_support.h"

using namespace dscc;

namespace {

using message_scan::Use;

// The conversions of words, "%%" left out; anything but %s, %d, %u and %ld
// is returned as '?'.
std::string conversions(const std::string& words) {
    std::string letters;
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] != '%') continue;
        std::string rest = words.substr(i + 1, 2);
        if (rest.rfind("%", 0) == 0) {
            ++i;
        } else if (rest.rfind("ld", 0) == 0) {
            letters += 'l';
            i += 2;
        } else if (!rest.empty() && (rest[0] == 's' || rest[0] == 'd' || rest[0] == 'u')) {
            letters += rest[0];
            ++i;
        } else {
            letters += '?';
        }
    }
    return letters;
}

const message_scan::Result& scanned() {
    static const message_scan::Result result = message_scan::scan_sources(test_support::source_dir + "/src");
    return result;
}

struct Table {
    const char* name;
    std::span<const MessageText> messages;
    const char* (*find)(int);
    const std::map<int, std::vector<Use>>& uses;
};

std::vector<Table> tables() {
    return {{"error", error_messages(), find_error_words, scanned().errors},
            {"warning", warning_messages(), find_warning_words, scanned().warnings}};
}

TEST(MessageTable, IsSortedAndEveryEntryHasUsableWords) {
    for (const Table& table : tables()) {
        SCOPED_TRACE(table.name);
        int previous = 0;
        for (const MessageText& m : table.messages) {
            EXPECT_GT(m.number, previous) << "not sorted, or twice: " << m.number;
            previous = m.number;
            ASSERT_NE(m.words, nullptr);
            EXPECT_NE(std::string(m.words), "") << m.number;
            EXPECT_EQ(conversions(m.words).find('?'), std::string::npos) << m.number << ": " << m.words;
            EXPECT_EQ(table.find(m.number), m.words) << m.number;
        }
    }
}

TEST(MessageTable, NumbersWithoutEntryAreNotFound) {
    for (int number : {-1, 0, 11, 17, 242, 276, 1000}) EXPECT_EQ(find_error_words(number), nullptr) << number;
    for (int number : {0, 9}) EXPECT_EQ(find_warning_words(number), nullptr) << number;
}

TEST(MessageTable, TheSourceScanFindsNoProblem) {
    for (const std::string& problem : scanned().problems) ADD_FAILURE() << problem;
    // The scan must actually see the reports; a broken scan finds nothing.
    EXPECT_GT(scanned().errors.size(), 200u);
}

TEST(MessageTable, EveryReportedNumberHasWordsAndEveryEntryIsReported) {
    for (const Table& table : tables()) {
        SCOPED_TRACE(table.name);
        for (const auto& [number, uses] : table.uses)
            EXPECT_NE(table.find(number), nullptr) << table.name << " " << number << " at " << uses.front().place;
        for (const MessageText& m : table.messages)
            EXPECT_TRUE(table.uses.count(m.number)) << table.name << " " << m.number << " is never reported";
    }
}

TEST(MessageTable, ValuesGivenFitTheConversionsOfTheWords) {
    for (const Table& table : tables()) {
        for (const auto& [number, uses] : table.uses) {
            const char* words = table.find(number);
            if (!words) continue;  // reported by the test above
            for (const Use& use : uses) {
                SCOPED_TRACE(use.place);
                int wanted = static_cast<int>(conversions(words).size());
                if (use.plain)
                    EXPECT_EQ(wanted, 0) << table.name << " " << number << " has values in its words: " << words;
                else
                    EXPECT_EQ(use.values, wanted) << table.name << " " << number << ": " << words;
            }
        }
    }
}

// The limits written into the words are the usable sizes of the tables the
// compiler keeps; a table that grows must take its message along.
TEST(MessageTable, LimitsInTheWordsAreTheSizesOfTheTables) {
    struct Limit {
        int number;
        int size;
    };
    const Limit limits[] = {
        {27, MAX_TABLES_PER_KIND},
        {31, COMMAND_ARRAY_SIZE - 1},
        {32, MAX_GLOBAL_VARIABLES},
        {33, PRINT_STRING_SLOTS - 1},
        {34, GLOBAL_COMMAND_SLOTS - 1},
        {35, LOOKUP_SPARE_SLOT - 1},
        {36, VALUE_SPARE_SLOT - 1},
        {37, INDEX_ENTRY_LIMIT - 1},
        {38, RELATIONAL_SLOTS - 1},
        {40, USAGE_SLOTS - 1},
        {41, MAX_CONSTANTS},
        {42, TEXT_POOL_LIMIT},
        {43, CONDITION_BYTES_LIMIT},
        {63, MAX_TABLE_NAMES},
        {64, MAX_TABLES_PER_KIND},
        {65, MAX_LABEL_IDENTIFIERS},
        {77, MAX_GROUP_LOCALS},
        {86, CHANNEL_MAP_COLUMNS},
        {124, MAX_CLOCKS},
        {157, MAX_QUALIFIERS},
        {175, MAX_CLOCK_SEQUENCES},
        {183, MAX_LABELS},
        {219, MAX_LABEL_CHANNELS},
        {221, PATTERN_WORD_SLOTS - 2},
        {222, PATTERN_RECORD_SLOTS - 1},
        {223, LOCAL_WORD_SLOTS - 2},
        {224, LOCAL_RECORD_SLOTS - 1},
        {225, MAX_REQUIRED_LABELS},
        {269, MAX_SYMBOLS},
        {270, SYMBOL_NAMES_LIMIT},
    };
    std::set<int> listed;
    for (const Limit& limit : limits) {
        listed.insert(limit.number);
        const char* words = find_error_words(limit.number);
        ASSERT_NE(words, nullptr) << limit.number;
        std::string expected = "(";
        expected += std::to_string(limit.size);
        expected += ") exceeded";
        EXPECT_NE(std::string(words).find(expected), std::string::npos) << limit.number << ": " << words;
    }
    // Every fixed limit is in the list above; "%d" limits vary per call.
    for (const MessageText& m : error_messages()) {
        std::string words = m.words;
        if (words.rfind("maximum number of ", 0) == 0 && words.find("(%d)") == std::string::npos) {
            EXPECT_TRUE(listed.count(m.number)) << m.number << " is not checked against its table: " << words;
        }
    }
    std::string channels = "(0..";
    channels += std::to_string(CHANNEL_COUNT - 1);
    channels += ")";
    EXPECT_NE(std::string(find_error_words(110)).find(channels), std::string::npos);
}

// The scan itself, on text made up for it: literals and comments hide
// what looks like a call, declarations are passed over, forwarded numbers
// are taken from the helper's calls.
TEST(MessageScan, SeesCallsNotCommentsLiteralsOrDeclarations) {
    std::string text = message_scan::blank_comments_and_literals(
        "void emit_error(Context& ctx, int kind, int number, const char* item);\n"
        "// emit_error(ctx, ERR_SYNTAX, 1, x);\n"
        "const char* s = \"emit_error(ctx, ERR_SYNTAX, 2, x)\"; char q = '\\'';\n"
        "if (a) emit_error(ctx, ERR_SYNTAX, 3, f(a, b)); else emit_error(ctx_, ERR_SEMANTIC, 4, \"(,\");\n");
    std::vector<message_scan::Call> calls = message_scan::find_calls(text, "emit_error");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"ctx", "ERR_SYNTAX", "3", "f(a,b)"}));
    EXPECT_EQ(calls[1].args, (std::vector<std::string>{"ctx_", "ERR_SEMANTIC", "4", "\"\""}));
    EXPECT_EQ(message_scan::line_of(text, calls[1].position), 4);

    bool found = false;
    std::string table = message_scan::blank_comments_and_literals(
        "const int repeat_errors[3] = {\n  134, 0,  // 99 in a comment\n  139,\n};\nif (repeat_errors[i] == 0) {}");
    EXPECT_EQ(message_scan::table_literals(table, "repeat_errors", found), (std::vector<int>{134, 139}));
    EXPECT_TRUE(found);
}

}  // namespace

namespace {

// A local variable number is read as an unsigned number; both places that
// report a wrong one show it as written, however large.
TEST(MessageValues, LocalVariableNumbersShowAsWrittenInCallsAndOperations) {
    test_support::TempDir dir;
    test_support::RunResult r = test_support::compile_text(
        dir, "%%EQU\nIT: it\n" + test_support::minimal_format +
                 "%%START\n! it[$3000000000] {$4294967295 = 1} it[$0] !\n%%it\n! !\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(test_support::after_banner(r.out),
              "\n\n"
              "prog.dsc(8): error 233: syntax error: illegal local variable: $3000000000\n"
              "prog.dsc(8): error 233: syntax error: illegal local variable: $4294967295\n"
              "prog.dsc(8): error 233: syntax error: illegal local variable: $0\n");
}

}  // namespace
