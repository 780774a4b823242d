#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "driver/context.h"
#include "driver/diagnostics.h"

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
    emit_error(ctx, ERR_SEMANTIC, 99, "missing identifier", empty_text);
    emit_error(ctx, ERR_SEMANTIC, 19, "undeclared table name:", "foo");
    emit_error(ctx, ERR_SYNTAX, 101, "illegal section header", empty_text);
    emit_error(ctx, ERR_SYNTAX, 7, "", "item");
    EXPECT_EQ(out.str(),
              "\n\n"
              "prog.dsc(12): error 99: missing identifier\n"
              "prog.dsc(12): error 19: undeclared table name: foo\n"
              "prog.dsc(12): error 101: syntax error: illegal section header\n"
              "prog.dsc(12): error 7: syntax error: item\n");
    EXPECT_EQ(ctx.diag.error_count, 4u);
}

TEST_F(Diag, FormattedErrorsAndWarnings) {
    emit_warning(ctx, 7, "missing command chain in value table");
    emit_error_fmt(ctx, ERR_GENERAL, 1, "cannot find input file: %s", "x.dsc");
    emit_missing(ctx, 105, "\\");
    emit_warning(ctx, 2, "value %d", 3);
    EXPECT_EQ(out.str(),
              "\n\n"
              "prog.dsc(12): warning 7: missing command chain in value table\n"
              "prog.dsc(12): error 1: cannot find input file: x.dsc\n"
              "prog.dsc(12): error 105: syntax error: missing '\\' \n"
              "prog.dsc(12): warning 2: value 3\n");
    EXPECT_EQ(ctx.diag.warning_count, 2u);
    EXPECT_EQ(ctx.diag.error_count, 2u);
}

TEST_F(Diag, LongFormattedMessageIsNotCut) {
    std::string name(400, 'n');
    emit_error_fmt(ctx, ERR_SEMANTIC, 98, "number expected: %s", name.c_str());
    EXPECT_NE(out.str().find("error 98: number expected: " + name + "\n"), std::string::npos);
}

TEST_F(Diag, FiftyErrorsArePrintedAndTheNextEndsTheRun) {
    for (int i = 0; i < MAX_ERRORS; ++i) emit_error(ctx, ERR_SEMANTIC, 9, "unexpected input line:", "x\n");
    EXPECT_EQ(ctx.diag.error_count, 50u);
    std::string before = out.str();
    ctx.lex.line_number = 77;
    try {
        emit_error(ctx, ERR_SEMANTIC, 99, "missing identifier", empty_text);
        FAIL() << "the 51st error must end the run";
    } catch (const RunStopped& stop) {
        EXPECT_EQ(stop.exit_code, 1);
    }
    EXPECT_EQ(out.str().substr(before.size()),
              "prog.dsc(77): fatal error: error count exeeds 50; program terminated\n");
}

}  // namespace
