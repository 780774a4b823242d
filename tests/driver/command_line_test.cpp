// The command line: options before the description file, what each run
// prints and writes, the real program's streams and exit codes, and the
// documentation of the options.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "test_support.h"

using namespace test_support;

namespace {

namespace fs = std::filesystem;

// The complete output of --version with its newline. The case table of the whole runs keeps a
// pointer into it, which stays valid because the string lives as long as the program.
const std::string version_output = "dscc " DSCC_VERSION "\n";

// The banner alone: what a run without an argument prints on standard output.
std::string banner() {
    // The program path is made up, while the tests compare this text with runs of dscc_path; that
    // works only as long as the banner does not contain the path. Only the out member is taken,
    // since the usage line of a refused command line goes to standard error.
    TempDir dir;
    return run_in_process(dir.path(), {"/x/dscc"}).out;
}

// Every regular file under root, as paths relative to it.
std::set<std::string> files_under(const std::string& root) {
    // Directories are left out, so the empty "out" that tests create does not show up.
    // generic_string writes forward slashes on Windows too, which makes names such as
    // "out/cpu.dis" comparable.
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) found.insert(fs::relative(entry.path(), root).generic_string());
    return found;
}

// Pins what the parser leaves behind when it stops: switches read before the problem keep their
// values, and the description stays empty. So "-q -x cpu" gives quiet true and "-x -q cpu" gives
// quiet false. --help and --version also stop the parsing and leave well_formed false, so that
// flag alone does not tell a usage error.
TEST(ParseCommandLine, OptionsComeFirstAndStopAtTheFirstProblem) {
    struct Case {
        std::vector<std::string> args;  // behind the program path
        bool well_formed;
        const char* description;
        const char* output;  // nullptr: no -o
        bool quiet;
        bool help;
        bool version;
    } cases[] = {
        {{"cpu"}, true, "cpu", nullptr, false, false, false},
        {{""}, true, "", nullptr, false, false, false},
        {{"-q", "-o", "out/cpu.dis", "cpu"}, true, "cpu", "out/cpu.dis", true, false, false},
        {{"-o", "a.dis", "-o", "b.dis", "cpu"}, true, "cpu", "b.dis", false, false, false},
        {{"-o", "-q", "cpu"}, true, "cpu", "-q", false, false, false},  // -o takes the next argument whatever it is
        {{"-o", "", "cpu"}, true, "cpu", "", false, false, false},
        {{"--", "-cpu"}, true, "-cpu", nullptr, false, false, false},
        {{"-q", "--", "--"}, true, "--", nullptr, true, false, false},
        {{"cpu", "-q"}, false, "", nullptr, false, false, false},  // behind the file, -q is a second file
        {{}, false, "", nullptr, false, false, false},
        {{"a", "b"}, false, "", nullptr, false, false, false},
        {{"-q"}, false, "", nullptr, true, false, false},
        {{"-q", "a", "b"}, false, "", nullptr, true, false, false},
        {{"-o"}, false, "", nullptr, false, false, false},
        {{"-o", "x.dis"}, false, "", "x.dis", false, false, false},
        {{"-"}, false, "", nullptr, false, false, false},
        {{"-x", "-q", "cpu"}, false, "", nullptr, false, false, false},
        {{"-q", "-x", "cpu"}, false, "", nullptr, true, false, false},
        {{"-Q", "cpu"}, false, "", nullptr, false, false, false},
        {{"--quiet", "cpu"}, false, "", nullptr, false, false, false},
        {{"--help", "-x"}, false, "", nullptr, false, true, false},
        {{"-x", "--help"}, false, "", nullptr, false, false, false},
        {{"-q", "--version", "a", "b"}, false, "", nullptr, true, false, true},
        {{"--", "--help"}, true, "--help", nullptr, false, false, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"dscc"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CommandLine command = parse_command_line(args);
        std::string shown;
        // Brackets make an empty argument visible in a failure message: {""} is shown as " []".
        for (const std::string& a : c.args) shown += " [" + a + "]";
        EXPECT_EQ(command.program_path, "dscc") << shown;
        EXPECT_EQ(command.well_formed, c.well_formed) << shown;
        EXPECT_EQ(command.description, c.description) << shown;
        // Presence is checked apart from the value, because an empty path given with -o differs
        // from no -o at all.
        EXPECT_EQ(command.output_path.has_value(), c.output != nullptr) << shown;
        if (c.output && command.output_path) {
            EXPECT_EQ(*command.output_path, c.output) << shown;
        }
        EXPECT_EQ(command.quiet, c.quiet) << shown;
        EXPECT_EQ(command.help, c.help) << shown;
        EXPECT_EQ(command.version, c.version) << shown;
    }
    EXPECT_FALSE(parse_command_line({}).well_formed);
}

// Whole runs in process. A run that compiles prints what a plain run of the
// same description prints (less the banner with -q) and writes the same
// bytes, to the file the command line names.
TEST(CommandLine, EveryRunPrintsAndWritesWhatItsCommandLineSays) {
    const char* const plain = nullptr;  // as a plain run of prog.dsc prints after its banner
    struct Case {
        std::vector<std::string> args;  // behind the program path
        int code;
        bool banner;
        const char* out;  // after the banner, or all of it without one; plain: see above
        bool usage;       // the usage line on standard error, else nothing there
        std::set<std::string> written;
    } cases[] = {
        {{"-q", "prog.dsc"}, 0, false, plain, false, {"prog.dis"}},
        {{"-o", "out/cpu.dis", "prog.dsc"}, 0, true, plain, false, {"out/cpu.dis"}},
        {{"-q", "-o", "cpu.bin", "prog"}, 0, false, plain, false, {"cpu.bin"}},
        {{"-o", "a.dis", "-o", "b.dis", "prog"}, 0, true, plain, false, {"b.dis"}},
        {{"--", "-odd"}, 0, true, plain, false, {"-odd.dis"}},
        {{"-q", "--", "prog.dsc"}, 0, false, plain, false, {"prog.dis"}},

        {{"-o", "out", "prog.dsc"}, 1, true,
         "\nCreating disassembler file\n\n\nprog.dsc(7): error 3: cannot create output file: out\n", false, {}},
        {{"-q", "-o", "none/cpu.dis", "prog.dsc"}, 1, false,
         "\nCreating disassembler file\n\n\nprog.dsc(7): error 3: cannot create output file: none/cpu.dis\n",
         false, {}},
        {{"-o", "", "prog.dsc"}, 1, true,
         "\nCreating disassembler file\n\n\nprog.dsc(7): error 3: cannot create output file:\n", false, {}},

        {{"-x", "prog.dsc"}, 1, true, "", true, {}},
        {{"-q", "-x", "prog.dsc"}, 1, false, "", true, {}},
        {{"-x", "-q", "prog.dsc"}, 1, true, "", true, {}},
        {{"-odd"}, 1, true, "", true, {}},
        {{"-"}, 1, true, "", true, {}},
        {{"-q"}, 1, false, "", true, {}},
        {{"-q", "prog.dsc", "b"}, 1, false, "", true, {}},
        {{"prog.dsc", "-q"}, 1, true, "", true, {}},
        {{"-o"}, 1, true, "", true, {}},
        {{"-o", "x.dis"}, 1, true, "", true, {}},
        {{"-x", "--help"}, 1, true, "", true, {}},

        {{"--version"}, 0, false, version_output.c_str(), false, {}},
        {{"-q", "--version", "prog.dsc"}, 0, false, version_output.c_str(), false, {}},
    };
    // The run without options that the others are measured against: its text gives the expected
    // tail and its prog.dis the expected bytes. If it fails the test stops, since no comparison
    // would mean anything.
    TempDir reference_dir;
    RunResult reference = compile_text(reference_dir, minimal_description);
    ASSERT_EQ(reference.code, 0) << reference.out;
    const std::string reference_dis = read_file(reference_dir.file("prog.dis"));
    const std::string banner_text = banner();
    ASSERT_EQ(reference.out.rfind(banner_text, 0), 0u);

    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir.file("prog.dsc"), minimal_description);
        // Exists in all cases to show that the leading minus decides: "-odd" is refused as an
        // option although the file is there, and "-- -odd" compiles it.
        write_file(dir.file("-odd.dsc"), minimal_description);
        // Serves two purposes: "out/cpu.dis" needs the directory to exist, and "-o out" fails
        // because a directory already has that name. "none" is not created, so "none/cpu.dis"
        // fails for want of its directory.
        fs::create_directory(dir.file("out"));
        std::vector<std::string> args = {dscc_path};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string shown;
        for (const std::string& a : c.args) shown += " [" + a + "]";

        RunResult r = run_in_process(dir.path(), args);
        EXPECT_EQ(r.code, c.code) << shown;
        // The tail is the same whatever -o or the description is called, so a successful run must
        // not mention the name of the file it writes.
        std::string tail = c.out ? std::string(c.out) : after_banner(reference.out);
        EXPECT_EQ(r.out, (c.banner ? banner_text : std::string()) + tail) << shown;
        EXPECT_EQ(r.err, c.usage ? "Usage: " + dscc_path + " <description file>\n" : std::string()) << shown;
        // The inputs are taken out and the rest must match exactly, which catches a prog.dis
        // written in addition to the -o file and an earlier -o path that was written too: with "-o
        // a.dis -o b.dis" only b.dis may exist.
        std::set<std::string> written = files_under(dir.path());
        written.erase("prog.dsc");
        written.erase("-odd.dsc");
        EXPECT_EQ(written, c.written) << shown;
        for (const std::string& name : c.written)
            EXPECT_EQ(read_file(dir.file(name)), reference_dis) << shown << ": " << name;
    }
}

// The second command line shows that -q does not suppress the help and that the unknown -x behind
// --help is not reported.
TEST(CommandLine, HelpGoesToStandardOutputWithTheUsageLineFirst) {
    TempDir dir;
    for (auto args : {std::vector<std::string>{"/x/dscc", "--help"},
                      std::vector<std::string>{"/x/dscc", "-q", "--help", "-x"}}) {
        RunResult r = run_in_process(dir.path(), args);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, help_text("/x/dscc"));
        EXPECT_EQ(r.out.rfind("Usage: /x/dscc <description file>\n", 0), 0u) << r.out;
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// A directory is a description file that cannot be read, whatever it is
// named; the .dsc rule decides which name is looked at.
TEST(CommandLine, DirectoryAsDescriptionFile) {
    struct Case {
        const char* argument;
        std::function<void(const TempDir&)> setup;
        int code;
        const char* out;  // after the banner
    } cases[] = {
        {".", [](const TempDir&) {}, 1, "\n\n.(0): error 1: cannot find input file: .\n"},
        {"sub/..", [](const TempDir& d) { fs::create_directory(d.file("sub")); }, 1,
         "\n\nsub/..(0): error 1: cannot find input file: sub/..\n"},
        // "cpu" means cpu.dsc: a directory named cpu is not looked at.
        {"cpu", [](const TempDir& d) { fs::create_directory(d.file("cpu")); }, 1,
         "\n\ncpu.dsc(0): error 1: cannot find input file: cpu.dsc\n"},
        {"cpu", [](const TempDir& d) { fs::create_directory(d.file("cpu.dsc")); }, 1,
         "\n\ncpu.dsc(0): error 1: cannot find input file: cpu.dsc\n"},
        {"cpu.dsc", [](const TempDir& d) { fs::create_directory(d.file("cpu.dsc")); }, 1,
         "\n\ncpu.dsc(0): error 1: cannot find input file: cpu.dsc\n"},
        {"cpu",
         [](const TempDir& d) {
             // The directory cpu does not hinder this run, because the name is completed to
             // cpu.dsc first, and that is a regular file here.
             fs::create_directory(d.file("cpu"));
             write_file(d.file("cpu.dsc"), minimal_description);
         },
         0, nullptr},
    };
    for (const Case& c : cases) {
        TempDir dir;
        c.setup(dir);
        std::set<std::string> before = files_under(dir.path());
        RunResult r = run_in_process(dir.path(), {dscc_path, c.argument});
        EXPECT_EQ(r.code, c.code) << c.argument;
        if (c.out) {
            EXPECT_EQ(after_banner(r.out), c.out) << c.argument;
            EXPECT_EQ(files_under(dir.path()), before) << c.argument;
        } else {
            EXPECT_TRUE(file_exists(dir.file("cpu.dis"))) << r.out;
        }
        // A directory is a compile error, not a misuse of the command line: its message goes to
        // standard output and no usage line appears.
        EXPECT_EQ(r.err, "") << c.argument;
    }
}

TEST(CommandLine, LinkToADirectoryAsDescriptionFile) {
    if (on_windows) GTEST_SKIP() << "symbolic links need a privilege on Windows, and Wine makes none";
    TempDir dir;
    fs::create_directory(dir.file("sub"));
    fs::create_directory_symlink("sub", dir.file("link.dsc"));
    RunResult r = run_in_process(dir.path(), {dscc_path, "link.dsc"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(after_banner(r.out), "\n\nlink.dsc(0): error 1: cannot find input file: link.dsc\n");
    EXPECT_EQ(r.err, "");
    // Neither the link nor sub shows up, since the iterator does not follow directory links by
    // default and only regular files are listed.
    EXPECT_EQ(files_under(dir.path()), std::set<std::string>{});
}

// The program itself: its two streams and its exit code.
TEST(CommandLine, TheProgramsStreamsAndExitCodes) {
    // Fewer rows than the in-process table, run as a separate process. Apart from --help and
    // --version, standard output is checked only for the banner; its full text is left to the
    // in-process tests.
    struct Case {
        const char* arguments;  // a shell command line behind the program
        int code;
        bool banner;
        bool usage;
        const char* written;  // nullptr: no file at all
    } cases[] = {
        {"--help", 0, false, false, nullptr},
        {"--version", 0, false, false, nullptr},
        {"-q -o out/cpu.dis prog.dsc", 0, false, false, "out/cpu.dis"},
        {"-o out/cpu.dis prog", 0, true, false, "out/cpu.dis"},
        {"-x prog.dsc", 1, true, true, nullptr},
        {"-q -x prog.dsc", 1, false, true, nullptr},
        {"out", 1, true, false, nullptr},
        {"out/..", 1, true, false, nullptr},
        {".", 1, true, false, nullptr},
    };
    const std::string banner_text = banner();
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir.file("prog.dsc"), minimal_description);
        fs::create_directory(dir.file("out"));
        // The program path is quoted because it may hold blanks; the arguments are not, so that
        // the shell splits them at blanks.
        RunResult r = run_command(dir.path(), shell_quote(dscc_path) + " " + c.arguments);
        EXPECT_EQ(r.code, c.code) << c.arguments << "\n" << r.out << r.err;
        EXPECT_EQ(r.out.rfind(banner_text, 0) == 0, c.banner) << c.arguments;
        EXPECT_EQ(r.err, c.usage ? "Usage: " + dscc_path + " <description file>\n" : std::string()) << c.arguments;
        std::set<std::string> written = files_under(dir.path());
        written.erase("prog.dsc");
        EXPECT_EQ(written, c.written ? std::set<std::string>{c.written} : std::set<std::string>{}) << c.arguments;
        if (std::string(c.arguments) == "--help") {
            EXPECT_EQ(r.out, help_text(dscc_path));
        } else if (std::string(c.arguments) == "--version") {
            EXPECT_EQ(r.out, version_output);
        }
    }
}

// The options the help lists: each line "  -x ..." of the help text.
std::vector<std::string> options_in_help() {
    std::vector<std::string> options;
    std::istringstream lines(help_text("dscc"));
    std::string line;
    // The first blank behind the option ends it: in "  -o x" it is at index 4, so 4 - 2 = 2
    // characters, "-o", are taken. Without a blank, npos - 2 is larger than the line and substr
    // takes the rest.
    while (std::getline(lines, line))
        if (line.rfind("  -", 0) == 0) options.push_back(line.substr(2, line.find(' ', 2) - 2));
    return options;
}

// The text from `from` up to the next `next`, without the backslashes of
// the man page's escapes ("\-" for a minus).
std::string section_of(const std::string& text, const std::string& from, const std::string& next) {
    // The result includes `from` itself, so a section with a heading but no text is not empty; an
    // empty result means the heading was not found.
    size_t start = text.find(from);
    if (start == std::string::npos) return "";
    // Starting behind `from` keeps the section's own heading, which also begins with "\n.SH ",
    // from being taken as its end.
    size_t end = text.find(next, start + from.size());
    std::string section = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    section.erase(std::remove(section.begin(), section.end(), '\\'), section.end());
    return section;
}

TEST(CommandLineDocs, ManPageAndReadmeDescribeEveryOptionOfTheHelp) {
    // The list is read from the help text itself, so an option added there has to be documented in
    // the man page and the README before this test passes.
    std::vector<std::string> options = options_in_help();
    // Guards against an empty list, with which the loop below would check nothing and pass.
    ASSERT_GE(options.size(), 4u);
    for (const char* expected : {"-o", "-q", "--help", "--version"})
        EXPECT_NE(std::find(options.begin(), options.end(), expected), options.end()) << expected;

    std::string man = read_file(binary_dir + "/man/dscc.1");
    // The page's option items are .B or .BI lines.
    std::string man_options = section_of(man, "\n.SH OPTIONS\n", "\n.SH ");
    std::string synopsis = section_of(man, "\n.SH SYNOPSIS\n", "\n.SH ");
    // "### " headings do not match "\n## ", so subsections still belong to the section.
    std::string readme = section_of(read_file(source_dir + "/README.md"), "\n## Calling it\n", "\n## ");
    ASSERT_FALSE(man_options.empty());
    ASSERT_FALSE(readme.empty());
    for (const std::string& option : options) {
        // The character behind the option matters: a newline or blank keeps an option from
        // matching the beginning of a longer one.
        bool item = man_options.find("\n.B " + option + "\n") != std::string::npos ||
                    man_options.find("\n.BI " + option + " ") != std::string::npos;
        EXPECT_TRUE(item) << option << " has no item in the man page's OPTIONS:\n" << man_options;
        EXPECT_NE(synopsis.find(option), std::string::npos) << option << " is not in the SYNOPSIS";
        // Only the opening backtick is part of the search, so "`-o file`" counts as well as
        // "`-o`".
        EXPECT_NE(readme.find("`" + option), std::string::npos) << option << " is not in README's Calling it";
    }
}

TEST(CommandLineDocs, VersionIsTheOneTheManPageCarries) {
    std::string man = read_file(binary_dir + "/man/dscc.1");
    std::string version = version_output.substr(0, version_output.size() - 1);
    EXPECT_NE(man.find("\"" + version + "\""), std::string::npos) << version;
    // Ties the banner to the same macro, so that --version, the man page and the banner cannot
    // name different versions.
    EXPECT_NE(banner().find("Software Version " DSCC_VERSION "\n"), std::string::npos);
}

}  // namespace
