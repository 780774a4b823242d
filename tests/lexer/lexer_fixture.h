// A compilation context fed from memory, for tests of the lexical readers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/context.h"
#include "lexer/line_reader.h"

using namespace dscc;

// One context with its console captured. Table-driven tests make one per
// case, so that each case's first report is the first of its run.
class LexerBench {
public:
    LexerBench() : ctx_(std::make_unique<Context>(out_, err_)) { ctx_->driver.input_name = "t.dsc"; }

    Context& ctx() { return *ctx_; }

    // Feeds text as the description and loads its first line.
    void load(const std::string& text) {
        set_input_text(ctx(), text);
        ASSERT_EQ(read_line(ctx()), 0);
    }

    // What was reported, without the empty line before the first report.
    std::string reports() const {
        std::string text = out_.str();
        if (text.rfind("\n\n", 0) == 0) text.erase(0, 2);
        return text;
    }

    // Only the message lines, without progress dots and the closing line.
    std::string messages() const {
        std::istringstream lines(out_.str());
        std::string line, kept;
        while (std::getline(lines, line))
            if (line.rfind("t.dsc(", 0) == 0) kept += line + "\n";
        return kept;
    }

    // The rest of the current line from the read position.
    std::string rest() { return std::string(ctx().lex.line_buffer + ctx().lex.cursor); }

    int cursor() { return ctx().lex.cursor; }

private:
    std::ostringstream out_;
    std::ostringstream err_;
    std::unique_ptr<Context> ctx_;
};

class LexerTest : public ::testing::Test, public LexerBench {};

// One report line as the diagnostics print it for the test input.
inline std::string error_line(int line, int number, const std::string& text) {
    return "t.dsc(" + std::to_string(line) + "): error " + std::to_string(number) + ": " + text + "\n";
}
inline std::string syntax_line(int line, int number, const std::string& text) {
    return error_line(line, number, "syntax error: " + text);
}

inline std::string warning_line(int line, int number, const std::string& text) {
    return "t.dsc(" + std::to_string(line) + "): warning " + std::to_string(number) + ": " + text + "\n";
}

// Bytes as "0A 1B " text, so that a failing comparison shows them readably.
inline std::string hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char one[8];
    for (uint8_t b : bytes) {
        std::snprintf(one, sizeof one, "%02X ", b);
        text += one;
    }
    return text;
}
