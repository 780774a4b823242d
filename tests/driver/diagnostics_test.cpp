/*
 * Checks how reports become printed lines, counters and data. The fixture tests hand messages to a
 * Context that writes into string streams, then compare text and counts. The assertions between
 * them fix at compile time which value types a message's words accept. The last test compiles one
 * faulty description twice, into a collecting sink and into streams, and renders the collected
 * data to show that both give the same text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/diagnostics.h"
#include "driver/driver.h"
#include "test_support.h"

using namespace dscc;

namespace {

// The streams stand before ctx because members are constructed in order and ctx is built from
// both. GoogleTest makes a new fixture for each test, so counters and once-only records start
// afresh.
struct Diag : ::testing::Test {
    std::ostringstream out, err;
    Context ctx{out, err};
    void SetUp() override {
        ctx.driver.input_name = "prog.dsc";
        ctx.lex.line_number = 12;
    }
};

TEST_F(Diag, ErrorLinesFollowTheMessageFormat) {
    report(ctx, msg::missing_identifier);
    report(ctx, msg::undeclared_table_name, "foo");
    report(ctx, msg::illegal_section_header);
    // One number, two kinds: each kind is an entry of its own.
    report(ctx, msg::illegal_operation_unknown_operator);
    report(ctx, msg::illegal_operation_assignment_or_shift);
    // An item message given no item prints its words alone.
    report(ctx, msg::undeclared_table_name);
    // The two newlines come once, before the first report; later reports follow without a gap.
    EXPECT_EQ(out.str(),
              "\n\n"
              "prog.dsc(12): error 99: missing identifier\n"
              "prog.dsc(12): error 19: undeclared table name: foo\n"
              "prog.dsc(12): error 101: syntax error: illegal section header\n"
              "prog.dsc(12): error 28: syntax error: illegal operation\n"
              "prog.dsc(12): error 28: illegal operation\n"
              "prog.dsc(12): error 19: undeclared table name:\n");
    EXPECT_EQ(ctx.diag.error_count, 6u);
}

TEST_F(Diag, FormattedErrorsAndWarnings) {
    report(ctx, msg::missing_command_chain_in_value_table);
    report(ctx, msg::cannot_find_input_file, "x.dsc");
    report(ctx, msg::missing_continuation_backslash);
    // The suffixes pick the argument types, which must agree with the conversions in the words;
    // plain %d, for one, does not take an unsigned value.
    report(ctx, msg::local_variable_not_defined_in_condition, 4u);
    report(ctx, msg::resulting_table_too_large, 103L);
    report(ctx, msg::global_variable_declared_twice, "count");
    EXPECT_EQ(out.str(),
              "\n\n"
              "prog.dsc(12): warning 7: missing command chain in value table\n"
              "prog.dsc(12): error 1: cannot find input file: x.dsc\n"
              "prog.dsc(12): error 105: syntax error: missing '\\' \n"
              "prog.dsc(12): warning 3: [$4] is not defined in condition\n"
              "prog.dsc(12): error 4: resulting table too large: 103 %\n"
              "prog.dsc(12): error 56: global variable 'count' multiple declared\n");
    // Numbers 7 and 3 are warnings, and 1, 105, 4 and 56 are errors, so the six lines split into 2
    // and 4.
    EXPECT_EQ(ctx.diag.warning_count, 2u);
    EXPECT_EQ(ctx.diag.error_count, 4u);
}

// The values of a message are checked against its words when the code is
// compiled; these are the cases that must and must not compile.
static_assert(message_detail::words_fit<>("plain words"));
static_assert(message_detail::words_fit<>("a percent sign: 100 %%"));
// An Item needs no conversion in the words, since it is printed after them.
static_assert(message_detail::words_fit<Item>("undeclared table name:"));
static_assert(message_detail::words_fit<int, int, const char*>("lines %d and %d of %s"));
static_assert(message_detail::words_fit<long>("too large: %ld %%"));
static_assert(!message_detail::words_fit<int>("name '%s'"));
static_assert(!message_detail::words_fit<>("name '%s'"));
static_assert(!message_detail::words_fit<const char*, int>("name '%s'"));
// A conversion with a width is refused even when the type agrees.
static_assert(!message_detail::words_fit<int>("width %5d"));
static_assert(!message_detail::words_fit<unsigned>("%d"));

TEST_F(Diag, ReportOnceReportsAMessageTheFirstTimeOnly) {
    EXPECT_FALSE(was_reported(ctx, msg::too_many_commands));
    EXPECT_TRUE(report_once(ctx, msg::too_many_commands));
    // The repeat neither prints nor counts, which is why two lines and a count of 2 are expected
    // below.
    EXPECT_FALSE(report_once(ctx, msg::too_many_commands));
    EXPECT_TRUE(was_reported(ctx, msg::too_many_commands));
    // Another message has a record of its own.
    EXPECT_TRUE(report_once(ctx, msg::too_many_symbols));
    // Asking leaves no record: the first question above did not stop report_once from printing.
    EXPECT_FALSE(was_reported(ctx, msg::too_many_relational_conditions));
    EXPECT_EQ(out.str(),
              "\n\n"
              "prog.dsc(12): error 31: maximum number of commands (6143) exceeded\n"
              "prog.dsc(12): error 269: maximum number of symbols (1638) exceeded\n");
    EXPECT_EQ(ctx.diag.error_count, 2u);
}

TEST_F(Diag, MessageTextFillsTheWordsWithoutReporting) {
    EXPECT_EQ(message_text(msg::duplicate_conditions_in_lookup_table, 3, 7, "main"), "duplicate conditions in lines 3 and 7 of main");
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(ctx.diag.warning_count, 0u);
}

TEST_F(Diag, LongFormattedMessageIsNotCut) {
    std::string name(400, 'n');
    report(ctx, msg::number_expected, name.c_str());
    // The match runs from the number to the closing newline, so a name cut short anywhere would
    // fail it.
    EXPECT_NE(out.str().find("error 98: syntax error: number expected: " + name + "\n"), std::string::npos);
}

TEST_F(Diag, FiftyErrorsArePrintedAndTheNextEndsTheRun) {
    for (int i = 0; i < MAX_ERRORS; ++i) report(ctx, msg::unexpected_input_line, "x\n");
    EXPECT_EQ(ctx.diag.error_count, 50u);
    std::string before = out.str();
    // A new line number shows that the fatal line takes the current position, not that of the
    // earlier errors.
    ctx.lex.line_number = 77;
    try {
        report(ctx, msg::missing_identifier);
        FAIL() << "the 51st error must end the run";
    } catch (const RunStopped& stop) {
        EXPECT_EQ(stop.exit_code, 1);
    }
    // Only the text added by the last call is compared: the fatal line stands in place of the
    // missing identifier message.
    EXPECT_EQ(out.str().substr(before.size()),
              "prog.dsc(77): fatal error: error count exeeds 50; program terminated\n");
}

}  // namespace

namespace {

// A sink that keeps what it is given, as an editor's server would.
struct Collecting : Sink {
    // Reports and texts are kept apart, so their order relative to each other is lost; replaying
    // them works only when all text came before the first report.
    std::vector<Report> reports;
    std::string texts, error_texts;
    void report(const Report& r) override { reports.push_back(r); }
    void text(std::string_view t) override { texts += t; }
    void error_text(std::string_view t) override { error_texts += t; }
    void flush() override {}
};

// All console text of a run leaves through the sink: with a sink of the
// caller's, the reports arrive as data and the rest as text, and the same
// run on the console prints exactly what a console sink makes of them.
TEST(Sink, AWholeRunReachesTheCallersSinkAsData) {
    test_support::TempDir dir;
    test_support::write_file(dir.file("prog.dsc"), test_support::minimal_format +
                                                       "%%START\n(ADDR = 0x00)\n!NEXT!\n%%DEF\nint 9x;\n"
                                                       "%%FORMAT\nBOGUS: 1\n");
    Collecting sink;
    // The description is named without a directory, so the run depends on the working directory.
    // It is set back before the checks because a failing ASSERT leaves the test at once.
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    int code = run_dscc({test_support::dscc_path, "prog.dsc"}, sink);
    std::ostringstream out, err;
    int console_code = run_dscc({test_support::dscc_path, "prog.dsc"}, out, err);
    std::filesystem::current_path(old);

    EXPECT_EQ(code, 1);
    EXPECT_EQ(console_code, 1);
    ASSERT_GE(sink.reports.size(), 2u);
    for (const Report& r : sink.reports) {
        EXPECT_EQ(r.file, "prog.dsc");
        EXPECT_GT(r.line, 0);
        EXPECT_FALSE(r.fatal);
    }
    auto bogus = std::find_if(sink.reports.begin(), sink.reports.end(), [](const Report& r) { return r.number == 49; });
    ASSERT_NE(bogus, sink.reports.end());
    EXPECT_EQ(bogus->kind, MessageKind::syntax);
    EXPECT_EQ(bogus->text, "illegal FORMAT definition: BOGUS");
    // minimal_format takes four lines and BOGUS is the seventh line after it, which gives 11.
    EXPECT_EQ(bogus->line, 11);
    EXPECT_NE(sink.texts.find("Tavisk"), std::string::npos) << "the banner is text too";

    std::ostringstream rendered, rendered_err;
    StreamConsoleSink console(rendered, rendered_err);
    // The banner and the dots come before the first report in this run.
    console.text(sink.texts);
    for (const Report& r : sink.reports) console.report(r);
    EXPECT_EQ(rendered.str(), out.str());
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(sink.error_texts, "");
}

}  // namespace
