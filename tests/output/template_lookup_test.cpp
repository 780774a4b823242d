#include "output/template_lookup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "test_support.h"

using namespace dscc;

using namespace test_support;

namespace {

struct PlacesCase {
    const char* what;
    const char* program;
    const char* env;
    const char* exe;
    std::vector<std::string> places;
};

TEST(TemplatePlaces, OrderAndRepeats) {
    const PlacesCase cases[] = {
        {"program dir, exe dir, share", "/opt/x/dscc", "", "/usr/bin/dscc",
         {"/opt/x/", "/usr/bin/", "/usr/share/dscc/"}},
        {"the variable comes first, with a separator added", "/opt/x/dscc", "/home/u/tpl", "/usr/bin/dscc",
         {"/home/u/tpl/", "/opt/x/", "/usr/bin/", "/usr/share/dscc/"}},
        {"a variable that ends in its separator keeps it", "dscc", "/t/", "/usr/bin/dscc",
         {"/t/", "/usr/bin/", "/usr/share/dscc/"}},
        {"started through the search path: the exe dir once", "dscc", "", "/usr/local/bin/dscc",
         {"/usr/local/bin/", "/usr/local/share/dscc/"}},
        {"started by the exe's own path", "/usr/bin/dscc", "", "/usr/bin/dscc", {"/usr/bin/", "/usr/share/dscc/"}},
        {"exe unknown and no directory: the current one", "dscc", "", "", {""}},
        {"exe unknown: the program dir alone", "c:\\tools\\dscc.exe", "", "", {"c:\\tools\\"}},
        {"a drive without a directory", "a:dscc", "", "", {"a:"}},
    };
    for (const PlacesCase& c : cases)
        EXPECT_EQ(template_places(c.program, c.env, c.exe), c.places) << c.what;
}

// The real program, copied or linked into scratch directories, so that the
// system reports an executable of the test's choosing.
struct TemplateLookup : ::testing::Test {
    TempDir dir;
    void SetUp() override {
        write_file(dir.file("prog.dsc"), minimal_description);
        std::filesystem::create_directories(dir.file("bin"));
        std::filesystem::create_directories(dir.file("tpl"));
        std::filesystem::copy_file(dscc_path, dir.file("bin/dscc"));
        ::chmod(dir.file("bin/dscc").c_str(), 0755);
    }
    void put_templates(const std::string& into) {
        for (const char* ext : {"nop", "l2p", "b2p", "l4p", "b4p"})
            std::filesystem::copy_file(binary_dir + "/template." + ext, dir.file(into + "/template." + ext));
    }
    std::string reference() {
        TempDir ref;
        write_file(ref.file("prog.dsc"), minimal_description);
        RunResult r = run_command(ref.path(), shell_quote(dscc_path) + " prog.dsc");
        EXPECT_EQ(r.code, 0) << r.out;
        return read_file(ref.file("prog.dis"));
    }
};

TEST_F(TemplateLookup, TheVariableNamesTheDirectory) {
    put_templates("tpl");
    RunResult r = run_command(dir.path(), "DSCC_TEMPLATES=" + shell_quote(dir.file("tpl")) + " bin/dscc prog.dsc");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(read_file(dir.file("prog.dis")), reference());
}

TEST_F(TemplateLookup, TheVariableWinsOverTheProgramDirectory) {
    put_templates("bin");
    put_templates("tpl");
    // The template of the variable's directory begins with bytes of its own,
    // which the copy keeps, so the file shows which one was used.
    std::string own = "OWN" + read_file(dir.file("tpl/template.nop")).substr(3);
    write_file(dir.file("tpl/template.nop"), own);
    RunResult r = run_command(dir.path(), "DSCC_TEMPLATES=" + shell_quote(dir.file("tpl")) + " bin/dscc prog.dsc");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    std::string dis = read_file(dir.file("prog.dis"));
    EXPECT_EQ(dis.substr(0, 3), "OWN");
}

TEST_F(TemplateLookup, ASymlinkCalledByItsPathFindsTheTemplatesOfItsTarget) {
    std::filesystem::create_directories(dir.file("links"));
    std::filesystem::create_symlink(dscc_path, dir.file("links/dscc"));
    RunResult r = run_command(dir.path(), "links/dscc prog.dsc");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(read_file(dir.file("prog.dis")), reference());
}

TEST_F(TemplateLookup, AnInstalledTreeLooksInShare) {
    std::filesystem::create_directories(dir.file("share/dscc"));
    put_templates("share/dscc");
    RunResult r = run_command(dir.path(), "bin/dscc prog.dsc");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(read_file(dir.file("prog.dis")), reference());
}

TEST_F(TemplateLookup, NoPlaceHoldsItNamesTheFirstAndListsThemAll) {
    std::string env = dir.file("tpl");
    RunResult r = run_command(dir.path(), "DSCC_TEMPLATES=" + shell_quote(env) + " bin/dscc prog.dsc");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("prog.dsc(7): error 2: cannot read file: " + env + "/template.nop\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.err, "template.nop was looked for in: " + env + "/ bin/ " + dir.file("bin/") + " " +
                         dir.file("share/dscc/") + "\n");
    EXPECT_FALSE(file_exists(dir.file("prog.dis")));
}

TEST_F(TemplateLookup, AnEmptyVariableIsNotAPlace) {
    put_templates("bin");
    RunResult r = run_command(dir.path(), "DSCC_TEMPLATES= bin/dscc prog.dsc");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(read_file(dir.file("prog.dis")), reference());
}

}  // namespace
