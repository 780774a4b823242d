// docs/messages.md lists exactly the errors and warnings of the message
// table, with their words as printed and the kinds of their entries, and
// exactly the texts of the lint findings, so that the reference cannot
// drift from the compiler.
//
// The reference is read in a strict form: under "## Errors" and
// "## Warnings", one heading per message,
//     ### error 42: `words`
// with the words exactly as in the table, then for an error the paragraph
// "Kind: error", "Kind: syntax error" or "Kind: error or syntax error",
// and for every message a paragraph beginning "Cause: " and one beginning
// "Fix: ". Under "## Lint findings", one heading per text,
//     ### lint: `words`
// with a "Cause: " and a "Fix: " paragraph and no kind. Every other "###"
// heading is refused.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "base/messages.h"
#include "driver/message_lookup.h"
#include "lint/lint_texts.h"
#include "test_support.h"

using namespace dscc;

namespace {

// What a heading of the reference and the paragraphs under it supplied. parse_reference overwrites
// the whole entry when it takes a heading, so a flag that is still false at the end means the
// paragraph was not there.
struct Entry {
    int line = 0;
    std::string words;
    std::string kind;  // the Kind paragraph without "Kind: ", errors only
    bool has_cause = false;
    bool has_fix = false;
};

struct Reference {
    std::map<int, Entry> errors;
    std::map<int, Entry> warnings;
    std::map<std::string, Entry> lints;  // by their words
    // In the order of discovery, which is not line order: a missing paragraph is noticed only when
    // its entry ends, yet is reported with the line of the heading.
    std::vector<std::string> problems;
};

// Reads the text line by line and goes on after a problem, so one pass collects the problems of
// the whole text. The entry being filled is reached by a pointer into one of the maps, which stays
// valid because a std::map does not move its elements on insertion.
Reference parse_reference(const std::string& markdown) {
    // regex_match below must cover the whole line, so a trailing blank refuses the heading, while
    // blanks inside the backticks are kept as part of the words: error 14 in the test has the
    // words "missing '}' " with the blank at the end.
    static const std::regex heading(R"(### (error|warning) ([1-9][0-9]*): `([^`]*)`)");
    static const std::regex lint_heading(R"(### lint: `([^`]*)`)");
    Reference ref;
    std::istringstream lines(markdown);
    std::string line;
    std::string section;
    Entry* entry = nullptr;
    bool entry_is_error = false;
    int paragraph = 0;    // paragraphs of the current entry so far
    bool fresh = true;    // the next non-blank line starts a paragraph
    int last_number = 0;
    auto problem = [&](int number, const std::string& text) {
        ref.problems.push_back("line " + std::to_string(number) + ": " + text);
    };
    // Checks the current entry and lets go of it. It reads entry_is_error, so it has to run before
    // that flag is set for the next heading; a second call without a new entry does nothing.
    auto finish = [&]() {
        if (!entry) return;
        if (!entry->has_cause) problem(entry->line, "no \"Cause: \" paragraph");
        if (!entry->has_fix) problem(entry->line, "no \"Fix: \" paragraph");
        if (entry_is_error && entry->kind.empty()) problem(entry->line, "no \"Kind: \" paragraph");
        entry = nullptr;
    };

    for (int number = 1; std::getline(lines, line); ++number) {
        if (line.rfind("## ", 0) == 0) {
            finish();
            section = line;
            // Numbers rise within a section only, so the warnings may start again below the last
            // error.
            last_number = 0;
            continue;
        }
        if (line.rfind("### ", 0) == 0) {
            finish();
            std::smatch m;
            if (std::regex_match(line, m, lint_heading)) {
                entry_is_error = false;
                // The entry is null after finish, so the paragraphs below a misplaced heading are
                // skipped and cause no further problems.
                if (section != "## Lint findings") {
                    problem(number, "heading outside its section: " + line);
                    continue;
                }
                // Has to come before the [] below, which inserts the key. A second entry is
                // reported and then replaces the first.
                if (ref.lints.count(m[1])) problem(number, "listed twice: " + line);
                entry = &ref.lints[m[1]];
                *entry = Entry{number, m[1], "", false, false};
                paragraph = 0;
                fresh = true;
                continue;
            }
            if (!std::regex_match(line, m, heading)) {
                problem(number, "heading not of the form ### error N: `words`: " + line);
                continue;
            }
            entry_is_error = m[1] == "error";
            if (section != (entry_is_error ? "## Errors" : "## Warnings")) {
                problem(number, "heading outside its section: " + line);
                continue;
            }
            int message = std::stoi(m[2]);
            // An equal number counts as out of order too, so a repeat directly after the first
            // gives both this problem and the one below. After 14, a 9 is reported and becomes the
            // new mark, so a 10 behind it would be accepted.
            if (message <= last_number) problem(number, "numbers not in rising order: " + line);
            last_number = message;
            auto& entries = entry_is_error ? ref.errors : ref.warnings;
            if (entries.count(message)) problem(number, "listed twice: " + line);
            entry = &entries[message];
            *entry = Entry{number, m[3], "", false, false};
            paragraph = 0;
            fresh = true;
            continue;
        }
        if (!entry) continue;
        if (line.empty()) {
            fresh = true;
            continue;
        }
        // Further lines of a paragraph are passed over, so a "Fix: " at the start of such a line
        // does not count.
        if (!fresh) continue;
        fresh = false;
        ++paragraph;
        if (line.rfind("Kind: ", 0) == 0) {
            // When the kind is refused, entry->kind stays empty, so an error with "Kind: fatal"
            // gets two problems: the unknown kind here and the missing paragraph from finish.
            std::string kind = line.substr(6);
            if (!entry_is_error)
                problem(number, "a warning or a lint finding has no kind");
            else if (paragraph != 1)
                problem(number, "the Kind paragraph is not the first");
            else if (kind != "error" && kind != "syntax error" && kind != "error or syntax error")
                problem(number, "unknown kind: " + kind);
            else
                entry->kind = kind;
        } else if (line.rfind("Cause: ", 0) == 0 && line.size() > 7) {
            // "Cause: " has 7 characters, so the size test above asks for at least one more; a
            // cause without text leaves the flag false and is reported as missing.
            entry->has_cause = true;
        } else if (line.rfind("Fix: ", 0) == 0 && line.size() > 5) {
            entry->has_fix = true;
        }
    }
    finish();
    return ref;
}

// Turns the kind bits of a table entry into the words parse_reference accepts. Any other
// combination gives "?", which the parser refuses as a kind, so the comparison in the last test
// fails instead of passing unnoticed.
std::string kind_name(int kinds) {
    switch (kinds) {
        case message_lookup::KIND_ERROR: return "error";
        case message_lookup::KIND_SYNTAX: return "syntax error";
        case message_lookup::KIND_ERROR | message_lookup::KIND_SYNTAX: return "error or syntax error";
        default: return "?";
    }
}

TEST(MessageReferenceFormat, TakesWellFormedEntriesAndRefusesTheRest) {
    const std::string markdown =
        "# Messages\n"
        "### error 3: `before any section`\n"
        "## Errors\n"
        "### error 14: `missing '}' `\n"
        "\n"
        "Kind: syntax error\n"
        "\n"
        "Cause: A block\n"
        "is not closed. Fix: this line does not start a paragraph.\n"
        "\n"
        "Fix: Close it.\n"
        "### error 9: `out of order`\n"
        "\n"
        "Cause: c\n"
        "\n"
        "Fix: f\n"
        "### error 12: words without backticks\n"
        "### warning 2: `in the wrong section`\n"
        "## Warnings\n"
        "### warning 8: `'=' after '!' assumed`\n"
        "\n"
        "Kind: error\n"
        "\n"
        "Cause: c\n"
        "### lint: `a lint text`\n"
        "### lint: `early`\n"
        "\n"
        "Cause: c\n"
        "\n"
        "Fix: f\n"
        "## Lint findings\n"
        "### lint: `table declared but never called: %s`\n"
        "\n"
        "Cause: c\n"
        "\n"
        "Fix: f\n"
        "### warning 9: `not here`\n"
        "### lint: `no fix`\n"
        "\n"
        "Kind: error\n"
        "\n"
        "Cause: c\n";
    Reference ref = parse_reference(markdown);
    ASSERT_EQ(ref.errors.count(14), 1u);
    EXPECT_EQ(ref.errors[14].words, "missing '}' ");
    EXPECT_EQ(ref.errors[14].kind, "syntax error");
    EXPECT_TRUE(ref.errors[14].has_cause);
    EXPECT_TRUE(ref.errors[14].has_fix);
    EXPECT_EQ(ref.warnings.count(8), 1u);
    EXPECT_EQ(ref.errors.count(3) + ref.errors.count(12) + ref.warnings.count(2) + ref.warnings.count(9), 0u);
    ASSERT_EQ(ref.lints.count("table declared but never called: %s"), 1u);
    EXPECT_TRUE(ref.lints["table declared but never called: %s"].has_cause);
    EXPECT_TRUE(ref.lints["table declared but never called: %s"].has_fix);
    EXPECT_EQ(ref.lints.count("a lint text") + ref.lints.count("early"), 0u);
    EXPECT_EQ(ref.lints.count("no fix"), 1u);

    const std::vector<std::string> expected = {
        "line 2: heading outside its section: ### error 3: `before any section`",
        "line 12: numbers not in rising order: ### error 9: `out of order`",
        "line 12: no \"Kind: \" paragraph",
        "line 17: heading not of the form ### error N: `words`: ### error 12: words without backticks",
        "line 18: heading outside its section: ### warning 2: `in the wrong section`",
        "line 22: a warning or a lint finding has no kind",
        "line 20: no \"Fix: \" paragraph",
        "line 25: heading outside its section: ### lint: `a lint text`",
        "line 26: heading outside its section: ### lint: `early`",
        "line 37: heading outside its section: ### warning 9: `not here`",
        "line 40: a warning or a lint finding has no kind",
        "line 38: no \"Fix: \" paragraph",
    };
    EXPECT_EQ(ref.problems, expected);
}

// Parsed at the first call and shared by the tests below; the static lives to the end of the
// program, so references into it remain valid.
const Reference& reference() {
    static const Reference ref = parse_reference(test_support::read_file(test_support::source_dir + "/docs/messages.md"));
    return ref;
}

TEST(MessageReference, IsWellFormed) {
    for (const std::string& problem : reference().problems) ADD_FAILURE() << "docs/messages.md " << problem;
}

TEST(MessageReference, ListsExactlyTheNumbersAndWordsOfTheTables) {
    struct Side {
        const char* name;
        const std::map<int, message_lookup::Numbered>& table;
        const std::map<int, Entry>& listed;
    };
    for (const Side& side : {Side{"error", message_lookup::errors(), reference().errors},
                             Side{"warning", message_lookup::warnings(), reference().warnings}}) {
        for (const auto& [number, m] : side.table) {
            auto it = side.listed.find(number);
            if (it == side.listed.end())
                ADD_FAILURE() << side.name << " " << number << " is not listed: `" << m.words << "`";
            else
                EXPECT_EQ(it->second.words, m.words) << side.name << " " << number << " at line " << it->second.line;
        }
        for (const auto& [number, entry] : side.listed)
            EXPECT_TRUE(side.table.count(number)) << side.name << " " << number << " at line " << entry.line
                                                  << " is listed but has no words in the code";
    }
}

TEST(MessageReference, ListsExactlyTheLintTexts) {
    std::map<std::string, std::string> texts;  // words -> name
    // Two names with the same words share a key, so one heading covers both and the later name is
    // shown in a failure.
    for (const LintTextEntry& t : lint_text_table()) texts[t.words] = t.name;
    for (const auto& [words, name] : texts)
        EXPECT_TRUE(reference().lints.count(words)) << "lint text " << name << " is not listed: `" << words << "`";
    // The words are the key, so a changed text fails twice: the new words are not listed above and
    // the old ones are not in the code here.
    for (const auto& [words, entry] : reference().lints)
        EXPECT_TRUE(texts.count(words)) << "lint text at line " << entry.line << " is not in the code: `" << words
                                        << "`";
}

TEST(MessageReference, GivesEachErrorTheKindsOfItsEntries) {
    for (const auto& [number, m] : message_lookup::errors()) {
        auto it = reference().errors.find(number);
        if (it == reference().errors.end()) continue;  // reported by the test above
        EXPECT_EQ(it->second.kind, kind_name(m.kinds)) << "error " << number << " at line " << it->second.line;
    }
}

}  // namespace
