// The message table: in number order, every entry reported somewhere, and
// the limits in its words the sizes of the tables they name. That the
// values given fit the words is checked when the code is compiled.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "declarations/declaration_state.h"
#include "base/messages.h"
#include "driver/message_lookup.h"
#include "format/format_state.h"
#include "lexer/lexer_state.h"
#include "tables/table_state.h"
#include "test_support.h"

using namespace dscc;

namespace {

// Errors by number, then warnings by number; a number stands twice only for
// two kinds, with the same words.
TEST(MessageTable, IsInNumberOrderAndEveryEntryHasUsableWords) {
    std::span<const MessageEntry> table = message_table();
    ASSERT_GT(table.size(), 200u);
    for (size_t i = 0; i < table.size(); ++i) {
        const MessageEntry& m = table[i];
        ASSERT_NE(m.words, nullptr);
        EXPECT_NE(std::string(m.words), "") << m.number;
        EXPECT_EQ(&entry_of(static_cast<MessageId>(i)), &m) << m.name;
        if (i == 0) continue;
        const MessageEntry& before = table[i - 1];
        bool warning = m.kind == MessageKind::warning, warning_before = before.kind == MessageKind::warning;
        EXPECT_FALSE(warning_before && !warning) << m.name << ": an error after the warnings";
        if (warning != warning_before) continue;
        if (m.number == before.number) {
            EXPECT_NE(m.kind, before.kind) << m.name << " repeats " << before.name;
            EXPECT_STREQ(m.words, before.words) << m.name;
        } else {
            EXPECT_GT(m.number, before.number) << m.name << " is out of order";
        }
    }
}

// Every entry is reported somewhere: its name stands in a source of the
// compiler (outside the message list itself).
TEST(MessageTable, EveryEntryIsUsed) {
    std::string sources;
    for (const auto& file : std::filesystem::recursive_directory_iterator(test_support::source_dir + "/src")) {
        std::string path = file.path().string();
        if (path.find("/disdump/") != std::string::npos || path.ends_with("messages.def")) continue;
        if (path.ends_with(".cpp") || path.ends_with(".h")) sources += test_support::read_file(path);
    }
    ASSERT_GT(sources.size(), 100000u);
    for (const MessageEntry& m : message_table()) {
        std::regex use("msg::" + std::string(m.name) + "\\b");
        EXPECT_TRUE(std::regex_search(sources, use)) << m.name << " (" << m.number << ") is never reported";
    }
}

const char* error_words(int number) {
    auto it = message_lookup::errors().find(number);
    return it == message_lookup::errors().end() ? nullptr : it->second.words.c_str();
}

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
        const char* words = error_words(limit.number);
        ASSERT_NE(words, nullptr) << limit.number;
        std::string expected = "(";
        expected += std::to_string(limit.size);
        expected += ") exceeded";
        EXPECT_NE(std::string(words).find(expected), std::string::npos) << limit.number << ": " << words;
    }
    // Every fixed limit is in the list above; "%d" limits vary per call.
    for (const auto& [number, m] : message_lookup::errors()) {
        if (m.words.rfind("maximum number of ", 0) == 0 && m.words.find("(%d)") == std::string::npos) {
            EXPECT_TRUE(listed.count(number)) << number << " is not checked against its table: " << m.words;
        }
    }
    std::string channels = "(0..";
    channels += std::to_string(CHANNEL_COUNT - 1);
    channels += ")";
    EXPECT_NE(std::string(error_words(110)).find(channels), std::string::npos);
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
