#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "base/context.h"
#include "base/diagnostics.h"

using namespace dscc;

namespace {

struct Diag : ::testing::Test {
    std::ostringstream out, err;
    Context ctx{out, err};
    void SetUp() override {
        ctx.driver.input_name = "prog.dsc";
        ctx.lex.line_number = 12;
    }
};

TEST_F(Diag, ErrorLinesFollowTheMessageFormat) {
    emit_error(ctx, ERR_SEMANTIC, 99, empty_text);
    emit_error(ctx, ERR_SEMANTIC, 19, "foo");
    emit_error(ctx, ERR_SYNTAX, 101, empty_text);
    // A kind is given at the call: one number may be reported with both.
    emit_error(ctx, ERR_SYNTAX, 28, empty_text);
    emit_error(ctx, ERR_SEMANTIC, 28, empty_text);
    EXPECT_EQ(out.str(),
              "\n\n"
              "prog.dsc(12): error 99: missing identifier\n"
              "prog.dsc(12): error 19: undeclared table name: foo\n"
              "prog.dsc(12): error 101: syntax error: illegal section header\n"
              "prog.dsc(12): error 28: syntax error: illegal operation\n"
              "prog.dsc(12): error 28: illegal operation\n");
    EXPECT_EQ(ctx.diag.error_count, 5u);
}

TEST_F(Diag, FormattedErrorsAndWarnings) {
    emit_warning(ctx, 7);
    emit_error_fmt(ctx, ERR_GENERAL, 1, "x.dsc");
    emit_error(ctx, ERR_SYNTAX, 105, empty_text);
    emit_warning(ctx, 3, 4u);
    emit_error_fmt(ctx, ERR_GENERAL, 4, 103L);
    emit_error_fmt(ctx, ERR_SEMANTIC, 56, "count");
    EXPECT_EQ(out.str(),
              "\n\n"
              "prog.dsc(12): warning 7: missing command chain in value table\n"
              "prog.dsc(12): error 1: cannot find input file: x.dsc\n"
              "prog.dsc(12): error 105: syntax error: missing '\\' \n"
              "prog.dsc(12): warning 3: [$4] is not defined in condition\n"
              "prog.dsc(12): error 4: resulting table too large: 103 %\n"
              "prog.dsc(12): error 56: global variable 'count' multiple declared\n");
    EXPECT_EQ(ctx.diag.warning_count, 2u);
    EXPECT_EQ(ctx.diag.error_count, 4u);
}

// A number the table lacks, or values that do not fit the words, still
// give a counted report, with a text that says what went wrong.
TEST_F(Diag, UnknownNumbersAndMismatchedValuesPrintAFixedText) {
    emit_error(ctx, ERR_SEMANTIC, 999, "item");
    emit_error_fmt(ctx, ERR_SEMANTIC, 999, 5);
    emit_warning(ctx, 99);
    emit_error_fmt(ctx, ERR_SEMANTIC, 56, 5);            // %s given an int
    emit_error_fmt(ctx, ERR_SEMANTIC, 56);               // %s given nothing
    emit_error(ctx, ERR_SEMANTIC, 98, "word");           // words with a %s, but no values
    emit_warning(ctx, 3, 4);                             // %u given an int
    EXPECT_EQ(out.str(),
              "\n\n"
              "prog.dsc(12): error 999: internal error: no words for this message number item\n"
              "prog.dsc(12): error 999: internal error: no words for this message number\n"
              "prog.dsc(12): warning 99: internal error: no words for this message number\n"
              "prog.dsc(12): error 56: internal error: the values do not fit the words of this message\n"
              "prog.dsc(12): error 56: internal error: the values do not fit the words of this message\n"
              "prog.dsc(12): error 98: internal error: the values do not fit the words of this message word\n"
              "prog.dsc(12): warning 3: internal error: the values do not fit the words of this message\n");
    EXPECT_EQ(ctx.diag.error_count, 5u);
    EXPECT_EQ(ctx.diag.warning_count, 2u);
}

TEST_F(Diag, WarningTextFillsTheWordsWithoutReporting) {
    EXPECT_EQ(warning_text(1, 3, 7, "main"), "duplicate conditions in lines 3 and 7 of main");
    EXPECT_EQ(warning_text(1, 3, 7), "internal error: the values do not fit the words of this message");
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(ctx.diag.warning_count, 0u);
}

TEST_F(Diag, LongFormattedMessageIsNotCut) {
    std::string name(400, 'n');
    emit_error_fmt(ctx, ERR_SEMANTIC, 98, name.c_str());
    EXPECT_NE(out.str().find("error 98: number expected: " + name + "\n"), std::string::npos);
}

TEST_F(Diag, FiftyErrorsArePrintedAndTheNextEndsTheRun) {
    for (int i = 0; i < MAX_ERRORS; ++i) emit_error(ctx, ERR_SEMANTIC, 9, "x\n");
    EXPECT_EQ(ctx.diag.error_count, 50u);
    std::string before = out.str();
    ctx.lex.line_number = 77;
    try {
        emit_error(ctx, ERR_SEMANTIC, 99, empty_text);
        FAIL() << "the 51st error must end the run";
    } catch (const RunStopped& stop) {
        EXPECT_EQ(stop.exit_code, 1);
    }
    EXPECT_EQ(out.str().substr(before.size()),
              "prog.dsc(77): fatal error: error count exeeds 50; program terminated\n");
}

}  // namespace
