#include "format/attribute_lists.h"

#include <gtest/gtest.h>

#include <string>

#include "base/diagnostics.h"
#include "lexer/lexer_fixture.h"
#include "lexer/strings_numbers.h"

using namespace dscc;

namespace {

const KeywordEntry test_attributes[] = {{"width", 0}, {"depth", 1}};

// The reader with the LABEL entry's messages, ending or going on after an
// unknown attribute.
AttributeListSyntax syntax(bool read_on_after_unknown) {
    return {test_attributes,
            msg::missing_brace_before_label_attributes,
            msg::missing_comma_between_label_attributes,
            msg::missing_equals_after_label_attribute,
            msg::missing_brace_after_label_attributes,
            msg::illegal_label_attribute,
            read_on_after_unknown};
}

// Writes down what the reader asks of it. Each value is a number; the end
// reports a message of its own, so that its place among the reports shows.
class Recorder final : public AttributeHandler {
public:
    explicit Recorder(Context& ctx) : ctx_(ctx) {}

    void start() override { events += "start "; }
    void value(int attribute) override {
        events += test_attributes[attribute].name;
        events += '=';
        events += std::to_string(read_int(ctx_));
        events += ' ';
    }
    void end() override {
        events += "end";
        report(ctx_, msg::missing_clock_name, "E");
    }

    std::string events;

private:
    Context& ctx_;
};

TEST(AttributeList, ReadsTheListAndCallsTheEntryBack) {
    const std::string end_report = error_line(1, 144, "missing clock name for: E");
    struct Case {
        bool read_on;
        const char* input;
        bool opened;
        const char* events;
        std::string reports;
        const char* rest;
    } cases[] = {
        {false, "{width = 3, depth = 4} x\n", true, "start width=3 depth=4 end", end_report, " x\n"},
        {false, "{ DEPTH=1 ,width= -2 }\n", true, "start depth=1 width=-2 end", end_report, "\n"},
        {false, "{}\n", true, "start end", end_report, "\n"},
        // Attributes and their parts may stand on lines of their own.
        {false, "{width\n =\n 3,\n depth = 4\n}\n", true, "start width=3 depth=4 end",
         error_line(5, 144, "missing clock name for: E"), "\n"},
        {false, "width = 3}\n", false, "", syntax_line(1, 190, "missing '{' "), "idth = 3}\n"},
        // A missing token ends the list; the '}' is looked for behind it,
        // after the entry's own checks.
        {false, "{width = 3 depth = 4}\n", true, "start width=3 end",
         syntax_line(1, 191, "missing ',' ") + end_report + syntax_line(1, 207, "missing '}' "), "pth = 4}\n"},
        {false, "{width = 3; depth = 4}\n", true, "start width=3 end",
         syntax_line(1, 191, "missing ',' ") + end_report + syntax_line(1, 207, "missing '}' "), "epth = 4}\n"},
        // The token read in place of the '=' may be the closing brace.
        {false, "{width 3}\n", true, "start end", syntax_line(1, 193, "missing '=' ") + end_report, "\n"},
        // An unknown attribute, "none" among them, ends the list, or the
        // list goes on behind its '=' without reading the value.
        {false, "{height = 3, depth = 4}\n", true, "start end",
         error_line(1, 192, "illegal label specifier: height") + end_report + syntax_line(1, 207, "missing '}' "),
         " 3, depth = 4}\n"},
        {false, "{none = 3}\n", true, "start end",
         error_line(1, 192, "illegal label specifier: none") + end_report + syntax_line(1, 207, "missing '}' "),
         " 3}\n"},
        {true, "{height =, depth = 4}\n", true, "start depth=4 end",
         error_line(1, 192, "illegal label specifier: height") + end_report, "\n"},
        {true, "{height = 3, depth = 4}\n", true, "start end",
         error_line(1, 192, "illegal label specifier: height") + syntax_line(1, 191, "missing ',' ") + end_report +
             syntax_line(1, 207, "missing '}' "),
         " depth = 4}\n"},
        {true, "{height 3}\n", true, "start end",
         error_line(1, 192, "illegal label specifier: height") + syntax_line(1, 193, "missing '=' ") + end_report,
         "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        LexerBench bench;
        bench.load(c.input);
        Recorder recorder(bench.ctx());
        EXPECT_EQ(read_attribute_list(bench.ctx(), syntax(c.read_on), recorder), c.opened);
        EXPECT_EQ(recorder.events, c.events);
        EXPECT_EQ(bench.reports(), c.reports);
        EXPECT_EQ(bench.rest(), c.rest);
    }
}

}  // namespace
