// Finds, in the compiler's sources, every message number that a report can
// carry, with the kind it is reported with and the number of values given
// for its words. The message table test checks these against the tables,
// and the message reference test takes the kinds from here.
//
// What the scan sees, and what it cannot:
// - Calls of emit_error, emit_error_fmt, emit_warning and warning_text in
//   src/**/*.cpp, after comments and the insides of string and character
//   literals are blanked. Raw string literals and macros are not
//   understood; neither is used in src/.
// - A number is taken when it is written as a decimal literal in the call.
//   A number that is passed in (a helper's parameter, an entry of a table of
//   numbers) must be listed in `forwarded_numbers` below with where its
//   values are written; the scan then takes the literals from there (the
//   helper's calls in any source file, or the table's initialiser in the
//   helper's file). Any other
//   expression, a number computed by arithmetic for instance, is reported as
//   a problem rather than passed over, so a new way of passing numbers fails
//   the test until it is listed here.
// - A name followed by '(' is a declaration rather than a call when the
//   token before it is a type name (an identifier other than return, else
//   or do); those are passed over.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace message_scan {

enum Kind { KIND_ERROR = 1, KIND_SYNTAX = 2, KIND_WARNING = 4 };

struct Use {
    std::string place;  // file:line
    int kind = 0;       // one of Kind
    bool plain = false;  // emit_error: the words are printed without values
    int values = 0;      // values given for the words' conversions
};

struct Result {
    std::map<int, std::vector<Use>> errors;
    std::map<int, std::vector<Use>> warnings;
    std::vector<std::string> problems;
};

// A number passed in rather than written at the report: `expression` (as
// written in the report, blanks removed) in `file` takes its values from the
// argument at `position` of each call of `source` in that file, or, with
// position -1, from the integer literals of the initialiser of the table
// named `source` (0 there stands for "no report").
struct Forward {
    const char* file;
    const char* expression;
    const char* source;
    int position;
};

inline const Forward forwarded_numbers[] = {
    {"lexer/lists.cpp", "missing_brace_error", "open_list", 1},
    {"lexer/lists.cpp", "missing_comma_error", "start_item", 2},
    {"format/labels.cpp", "error", "compare_list_count", 1},
    {"format/labels.cpp", "repeat_errors[code]", "repeat_errors", -1},
    {"format/clocks.cpp", "repeat_errors[attribute]", "repeat_errors", -1},
    {"format/format_parser.cpp", "repeat_errors[entry]", "repeat_errors", -1},
    {"tables/command_chains.cpp", "open_error", "compile_table_operand", 1},
    {"tables/command_chains.cpp", "close_error", "compile_table_operand", 2},
    {"tables/entries.cpp", "number", "report_limit_once", 2},
};

// Comments and the contents of literals become blanks; newlines and the
// quotes stay, so that positions and line numbers are kept.
inline std::string blank_comments_and_literals(const std::string& text) {
    std::string out = text;
    size_t i = 0;
    while (i < out.size()) {
        char c = out[i];
        if (c == '/' && i + 1 < out.size() && out[i + 1] == '/') {
            while (i < out.size() && out[i] != '\n') out[i++] = ' ';
        } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '*') {
            size_t end = out.find("*/", i + 2);
            end = end == std::string::npos ? out.size() : end + 2;
            for (; i < end; ++i)
                if (out[i] != '\n') out[i] = ' ';
        } else if (c == '"' || c == '\'') {
            ++i;
            while (i < out.size() && out[i] != c && out[i] != '\n') {
                if (out[i] == '\\' && i + 1 < out.size()) out[i++] = ' ';
                out[i++] = ' ';
            }
            ++i;
        } else {
            ++i;
        }
    }
    return out;
}

inline bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

inline std::string without_blanks(const std::string& s) {
    std::string out;
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c))) out += c;
    return out;
}

inline bool is_decimal(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct Call {
    size_t position;
    std::vector<std::string> args;  // blanks removed
};

// The calls of `name` in blanked text, declarations passed over.
inline std::vector<Call> find_calls(const std::string& text, const std::string& name) {
    std::vector<Call> calls;
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        if (at > 0 && is_name_char(text[at - 1])) continue;
        size_t open = at + name.size();
        if (open < text.size() && is_name_char(text[open])) continue;
        while (open < text.size() && std::isspace(static_cast<unsigned char>(text[open]))) ++open;
        if (open >= text.size() || text[open] != '(') continue;

        size_t before = at;
        while (before > 0 && std::isspace(static_cast<unsigned char>(text[before - 1]))) --before;
        if (before > 0 && is_name_char(text[before - 1])) {
            size_t word_start = before;
            while (word_start > 0 && is_name_char(text[word_start - 1])) --word_start;
            std::string word = text.substr(word_start, before - word_start);
            if (word != "return" && word != "else" && word != "do") continue;
        }

        Call call{at, {}};
        int depth = 0;
        std::string current;
        for (size_t i = open; i < text.size(); ++i) {
            char c = text[i];
            if (c == '(' || c == '[' || c == '{') {
                if (depth++ == 0) continue;
            } else if (c == ')' || c == ']' || c == '}') {
                if (--depth == 0) {
                    call.args.push_back(without_blanks(current));
                    break;
                }
            } else if (c == ',' && depth == 1) {
                call.args.push_back(without_blanks(current));
                current.clear();
                continue;
            }
            current += c;
        }
        calls.push_back(call);
    }
    return calls;
}

// The integer literals of the initialiser of `table` in blanked text.
inline std::vector<int> table_literals(const std::string& text, const std::string& table, bool& found) {
    std::vector<int> numbers;
    found = false;
    for (size_t at = text.find(table); at != std::string::npos; at = text.find(table, at + 1)) {
        if (at > 0 && is_name_char(text[at - 1])) continue;
        if (at + table.size() >= text.size() || text[at + table.size()] != '[') continue;
        size_t close_bracket = text.find(']', at);
        if (close_bracket == std::string::npos) break;
        size_t equals = text.find_first_not_of(" \t\n", close_bracket + 1);
        // The definition, not a comparison with an entry.
        if (equals == std::string::npos || text[equals] != '=' || text.compare(equals, 2, "==") == 0) continue;
        size_t open = text.find('{', equals);
        size_t close = text.find('}', open);
        if (open == std::string::npos || close == std::string::npos) return numbers;
        found = true;
        std::string body = text.substr(open + 1, close - open - 1);
        for (size_t i = 0; i < body.size();) {
            if (std::isdigit(static_cast<unsigned char>(body[i])) && (i == 0 || !is_name_char(body[i - 1]))) {
                size_t end = i;
                while (end < body.size() && is_name_char(body[end])) ++end;
                std::string literal = body.substr(i, end - i);
                if (is_decimal(literal) && literal != "0") numbers.push_back(std::stoi(literal));
                i = end;
            } else {
                ++i;
            }
        }
        return numbers;
    }
    return numbers;
}

inline int line_of(const std::string& text, size_t position) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(position), '\n'));
}

inline Result scan_sources(const std::string& src_dir) {
    namespace fs = std::filesystem;
    Result result;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(src_dir))
        if (entry.is_regular_file() && entry.path().extension() == ".cpp") files.push_back(entry.path());
    std::sort(files.begin(), files.end());

    // A helper that forwards a number may be called from any file.
    std::vector<std::pair<std::string, std::string>> sources;  // file, blanked text
    for (const fs::path& path : files) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        sources.emplace_back(fs::relative(path, src_dir).generic_string(), blank_comments_and_literals(buffer.str()));
    }

    std::set<std::string> forwards_used;
    for (const auto& [file, text] : sources) {
        struct Reporter {
            const char* name;
            int number_arg;  // position of the number
            int kind_arg;    // position of the kind, or -1 for warnings
            bool plain;
        };
        const Reporter reporters[] = {
            {"emit_error", 2, 1, true},
            {"emit_error_fmt", 2, 1, false},
            {"emit_warning", 1, -1, false},
            {"warning_text", 0, -1, false},
        };
        for (const Reporter& reporter : reporters) {
            for (const Call& call : find_calls(text, reporter.name)) {
                const std::string place = file + ":" + std::to_string(line_of(text, call.position));
                if (static_cast<int>(call.args.size()) <= reporter.number_arg) {
                    result.problems.push_back(place + ": " + reporter.name + " without a number");
                    continue;
                }
                Use use;
                use.place = place;
                use.plain = reporter.plain;
                use.values = static_cast<int>(call.args.size()) - reporter.number_arg - 1;
                if (reporter.plain) use.values = 0;  // the one argument left is the item
                if (reporter.kind_arg < 0) {
                    use.kind = KIND_WARNING;
                } else {
                    const std::string& kind = call.args[static_cast<size_t>(reporter.kind_arg)];
                    if (kind == "ERR_SYNTAX")
                        use.kind = KIND_SYNTAX;
                    else if (kind == "ERR_SEMANTIC" || kind == "ERR_GENERAL")
                        use.kind = KIND_ERROR;
                    else
                        result.problems.push_back(place + ": kind is not a kind constant: " + kind);
                }
                auto& numbers = use.kind == KIND_WARNING ? result.warnings : result.errors;

                const std::string& number = call.args[static_cast<size_t>(reporter.number_arg)];
                if (is_decimal(number)) {
                    numbers[std::stoi(number)].push_back(use);
                    continue;
                }
                const Forward* forward = nullptr;
                for (const Forward& f : forwarded_numbers)
                    if (file == f.file && number == f.expression) forward = &f;
                if (!forward) {
                    result.problems.push_back(place + ": the number '" + number +
                                              "' is neither a literal nor listed in forwarded_numbers");
                    continue;
                }
                forwards_used.insert(std::string(forward->file) + " " + forward->expression);
                std::vector<int> values;
                if (forward->position < 0) {
                    bool found = false;
                    values = table_literals(text, forward->source, found);
                    if (!found) result.problems.push_back(place + ": no table " + forward->source);
                } else {
                    for (const auto& [caller, caller_text] : sources) {
                        for (const Call& source : find_calls(caller_text, forward->source)) {
                            const std::string source_place =
                                caller + ":" + std::to_string(line_of(caller_text, source.position));
                            size_t at = static_cast<size_t>(forward->position);
                            if (source.args.size() > at && is_decimal(source.args[at]))
                                values.push_back(std::stoi(source.args[at]));
                            else
                                result.problems.push_back(source_place + ": " + forward->source +
                                                          " is called without a literal number");
                        }
                    }
                }
                if (values.empty())
                    result.problems.push_back(place + ": no numbers found for '" + number + "'");
                for (int n : values) {
                    Use forwarded = use;
                    forwarded.place = place + " via " + forward->source;
                    numbers[n].push_back(forwarded);
                }
            }
        }
    }
    for (const Forward& f : forwarded_numbers)
        if (!forwards_used.count(std::string(f.file) + " " + f.expression))
            result.problems.push_back(std::string("forwarded_numbers lists ") + f.file + " " + f.expression +
                                      ", which no report uses");
    return result;
}

// The kinds a number is reported with, as one mask.
inline int kinds_of(const std::vector<Use>& uses) {
    int kinds = 0;
    for (const Use& use : uses) kinds |= use.kind;
    return kinds;
}

}  // namespace message_scan
