/*
 * Checks where the program looks for its template files and in which order. The first test calls
 * template_places directly with made-up paths. The others run the real executable in scratch
 * directories, place templates in chosen spots and compare the resulting image with a reference
 * run. The directory named by DSCC_TEMPLATES comes first, then the directory the program was
 * called by, then that of the executable, then share/dscc beside the executable's directory.
 */
#include "output/template_lookup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

using namespace dscc;

using namespace test_support;

namespace {

// One call of template_places and the list it must return, compared in full and in order. An empty
// env stands for no variable and an empty exe for an unknown executable path. The text in what is
// printed when the case fails.
struct PlacesCase {
    const char* what;
    const char* program;
    const char* env;
    const char* exe;
    std::vector<std::string> places;
};

// Places end in a separator, so a file name can be appended directly. The share place replaces the
// executable's own directory: /usr/bin/dscc leads to /usr/share/dscc/. A directory that would come
// up twice is listed once, at its first position.
TEST(TemplatePlaces, OrderAndRepeats) {
    const std::vector<PlacesCase> posix_cases = {
        {"program dir, exe dir, share", "/opt/x/dscc", "", "/usr/bin/dscc",
         {"/opt/x/", "/usr/bin/", "/usr/share/dscc/"}},
        {"the variable comes first, with a separator added", "/opt/x/dscc", "/home/u/tpl", "/usr/bin/dscc",
         {"/home/u/tpl/", "/opt/x/", "/usr/bin/", "/usr/share/dscc/"}},
        {"a variable that ends in its separator keeps it", "dscc", "/t/", "/usr/bin/dscc",
         {"/t/", "/usr/bin/", "/usr/share/dscc/"}},
        {"started through the search path: the exe dir once", "dscc", "", "/usr/local/bin/dscc",
         {"/usr/local/bin/", "/usr/local/share/dscc/"}},
        {"started by the exe's own path", "/usr/bin/dscc", "", "/usr/bin/dscc", {"/usr/bin/", "/usr/share/dscc/"}},
    };
    // The same order with the paths that Windows reports.
    const std::vector<PlacesCase> windows_cases = {
        {"program dir, exe dir, share", "D:/x/dscc", "", "C:\\dscc\\bin\\dscc.exe",
         {"D:/x/", "C:\\dscc\\bin\\", "C:\\dscc\\share\\dscc\\"}},
        {"the variable comes first, with a separator added", "D:\\x\\dscc", "C:\\tpl", "C:\\bin\\dscc.exe",
         {"C:\\tpl\\", "D:\\x\\", "C:\\bin\\", "C:\\share\\dscc\\"}},
        {"a variable that ends in its separator keeps it", "dscc", "C:/t/", "C:\\bin\\dscc.exe",
         {"C:/t/", "C:\\bin\\", "C:\\share\\dscc\\"}},
        {"started through the search path: the exe dir once", "dscc", "", "C:\\Program Files\\dscc\\dscc.exe",
         {"C:\\Program Files\\dscc\\", "C:\\Program Files\\share\\dscc\\"}},
        {"started by the exe's own path", "Z:\\bin\\dscc.exe", "", "Z:\\bin\\dscc.exe",
         {"Z:\\bin\\", "Z:\\share\\dscc\\"}},
    };
    std::vector<PlacesCase> cases = on_windows ? windows_cases : posix_cases;
    // These cases hold on either system, as drive letters and backslashes are split on POSIX too.
    // Without an executable path there is neither an executable directory nor a share place. If
    // the program name has no directory either, one empty place remains, the current directory.
    cases.insert(cases.end(), {
        {"exe unknown and no directory: the current one", "dscc", "", "", {""}},
        {"exe unknown: the program dir alone", "c:\\tools\\dscc.exe", "", "", {"c:\\tools\\"}},
        {"a drive without a directory", "a:dscc", "", "", {"a:"}},
    });
    for (const PlacesCase& c : cases)
        EXPECT_EQ(template_places(c.program, c.env, c.exe), c.places) << c.what;
}

// The real program, copied or linked into scratch directories, so that the
// system reports an executable of the test's choosing.
struct TemplateLookup : ::testing::Test {
    TempDir dir;
    const std::string bin_dscc = program_in_shell("bin/dscc");
    void SetUp() override {
        write_file(dir.file("prog.dsc"), minimal_description);
        std::filesystem::create_directories(dir.file("bin"));
        std::filesystem::create_directories(dir.file("tpl"));
        // A copy, not a link, makes the system report bin as the executable's directory. No
        // templates are put beside it here, so a test decides which places hold them.
        std::filesystem::copy_file(dscc_path, dir.file("bin/dscc" + exe_suffix));
        std::filesystem::permissions(dir.file("bin/dscc" + exe_suffix), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add);
    }
    // The target directory must exist and hold none of these files yet, because copy_file throws
    // when its destination is already there.
    void put_templates(const std::string& into) {
        for (const char* ext : {"nop", "l2p", "b2p", "l4p", "b4p"})
            std::filesystem::copy_file(binary_dir + "/template." + ext, dir.file(into + "/template." + ext));
    }
    // Returns the image that the program writes when run from its usual place, in a scratch
    // directory of its own so that the test's files stay untouched. The check is an EXPECT because
    // ASSERT macros cannot be used in a function that returns a value.
    std::string reference() {
        TempDir ref;
        write_file(ref.file("prog.dsc"), minimal_description);
        RunResult r = run_command(ref.path(), shell_quote(dscc_path) + " prog.dsc");
        EXPECT_EQ(r.code, 0) << r.out;
        return read_file(ref.file("prog.dis"));
    }
};

TEST_F(TemplateLookup, TheVariableNamesTheDirectory) {
    // Only tpl holds templates, so the run can succeed only through the variable.
    put_templates("tpl");
    RunResult r = run_command(dir.path(), with_variable("DSCC_TEMPLATES", dir.file("tpl"), bin_dscc + " prog.dsc"));
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(read_file(dir.file("prog.dis")), reference());
}

TEST_F(TemplateLookup, TheVariableWinsOverTheProgramDirectory) {
    put_templates("bin");
    put_templates("tpl");
    // The template of the variable's directory begins with bytes of its own,
    // which the copy keeps, so the file shows which one was used.
    std::string own = "OWN" + read_file(dir.file("tpl/template.nop")).substr(3);
    // Three bytes replace three, so everything behind them, the markers included, keeps its
    // position. Since bin holds templates as well, success alone would not tell which directory
    // won.
    write_file(dir.file("tpl/template.nop"), own);
    RunResult r = run_command(dir.path(), with_variable("DSCC_TEMPLATES", dir.file("tpl"), bin_dscc + " prog.dsc"));
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    std::string dis = read_file(dir.file("prog.dis"));
    EXPECT_EQ(dis.substr(0, 3), "OWN");
}

TEST_F(TemplateLookup, ASymlinkCalledByItsPathFindsTheTemplatesOfItsTarget) {
    if (on_windows) GTEST_SKIP() << "symbolic links need a privilege on Windows, and Wine makes none";
    std::filesystem::create_directories(dir.file("links"));
    std::filesystem::create_symlink(dscc_path, dir.file("links/dscc"));
    // The called path leads to links, which has no templates. They are found only if the link is
    // followed to the directory of the real program.
    RunResult r = run_command(dir.path(), "links/dscc prog.dsc");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(read_file(dir.file("prog.dis")), reference());
}

TEST_F(TemplateLookup, AnInstalledTreeLooksInShare) {
    std::filesystem::create_directories(dir.file("share/dscc"));
    // The executable lies in bin, so its share place is share/dscc under the same root. Both bin
    // and tpl stay empty, which leaves that as the only place that can serve.
    put_templates("share/dscc");
    RunResult r = run_command(dir.path(), bin_dscc + " prog.dsc");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(read_file(dir.file("prog.dis")), reference());
}

TEST_F(TemplateLookup, NoPlaceHoldsItNamesTheFirstAndListsThemAll) {
    std::string env = dir.file("tpl");
    RunResult r = run_command(dir.path(), with_variable("DSCC_TEMPLATES", env, bin_dscc + " prog.dsc"));
    EXPECT_EQ(r.code, 1);
    // The error names only the first place, here the variable's directory, while the full list
    // goes to the error stream.
    EXPECT_NE(r.out.find("prog.dsc(7): error 2: cannot read file: " + env + separator + "template.nop\n"),
              std::string::npos)
        << r.out;
    // The executable's directory as the system reports it, in its own spelling.
    auto system_path = [](const std::string& path) { return std::filesystem::path(path).make_preferred().string(); };
    // The directory bin appears twice, once as typed in the command and once as the system reports
    // it. Repeats are dropped by spelling, and these two differ.
    EXPECT_EQ(r.err, "template.nop was looked for in: " + env + separator + " " + program_in_shell("bin/") + " " +
                         system_path(dir.file("bin/")) + " " + system_path(dir.file("share/dscc/")) + "\n");
    EXPECT_FALSE(file_exists(dir.file("prog.dis")));
}

TEST_F(TemplateLookup, AnEmptyVariableIsNotAPlace) {
    if (on_windows) GTEST_SKIP() << "cmd removes a variable that it is to set empty";
    put_templates("bin");
    // The variable is set for this one command, but to an empty value. The search must pass over
    // it and go on to bin.
    RunResult r = run_command(dir.path(), "DSCC_TEMPLATES= " + bin_dscc + " prog.dsc");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(read_file(dir.file("prog.dis")), reference());
}

}  // namespace
