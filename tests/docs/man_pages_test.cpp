// The man pages render without a warning, have the sections a man page is
// expected to have, and carry the project's version.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

using namespace test_support;

namespace {

const char* const pages[] = {"dscc", "disdump", "dscc-lsp"};

bool groff_installed() { return std::system("command -v groff >/dev/null 2>&1") == 0; }

TEST(ManPages, RenderWithoutWarnings) {
    if (!groff_installed()) GTEST_SKIP() << "groff is not installed";
    TempDir dir;
    for (const char* page : pages) {
        std::string path = binary_dir + "/man/" + page + ".1";
        ASSERT_TRUE(file_exists(path)) << path;
        RunResult r = run_command(dir.path(), "groff -man -ww -z " + shell_quote(path));
        EXPECT_EQ(r.code, 0) << page;
        EXPECT_EQ(r.err, "") << page;
        // Rendered as text, the page is more than its headings.
        r = run_command(dir.path(), "groff -man -Tascii " + shell_quote(path));
        EXPECT_GT(r.out.size(), 2000u) << page;
    }
}

TEST(ManPages, HaveEverySectionAndTheVersion) {
    for (const char* page : pages) {
        std::string text = read_file(binary_dir + "/man/" + page + ".1");
        for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "\"EXIT STATUS\"", "ENVIRONMENT",
                                    "FILES", "EXAMPLES", "\"SEE ALSO\""})
            EXPECT_NE(text.find(std::string("\n.SH ") + section + "\n"), std::string::npos) << page << ": " << section;
        EXPECT_EQ(text.find("@PROJECT_VERSION@"), std::string::npos) << page;
        EXPECT_NE(text.find("\"dscc " DSCC_VERSION "\""), std::string::npos) << page;
    }
}

// The order of the template places is described as the program follows it.
TEST(ManPages, DsccNamesTheTemplatePlacesInOrder) {
    std::string text = read_file(binary_dir + "/man/dscc.1");
    size_t env = text.find("the directory named by\n.BR DSCC_TEMPLATES");
    size_t program = text.find("the directory part of the program path");
    size_t exe = text.find("the directory of the running executable");
    size_t share = text.find("../share/dscc/");
    ASSERT_NE(env, std::string::npos);
    EXPECT_LT(env, program);
    EXPECT_LT(program, exe);
    EXPECT_LT(exe, share);
}

}  // namespace
