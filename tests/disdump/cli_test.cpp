// disdump's command line: help, version, the JSON and check switches and
// wrong calls.
#include "disdump_fixture.h"

using namespace disdump_test;
using namespace test_support;

namespace {

// Wrong calls print this whole text after their message, and --help begins with it, so a new
// option has to be added here too.
const std::string usage =
    "Usage: disdump [--json] [--check] <disassembler file>\n"
    "       disdump --source [--force] [-o <description file>] <disassembler file>\n"
    "       disdump --diff <disassembler file> <disassembler file>\n";

struct CallCase {
    std::vector<std::string> args;
    int code;
    // Compared as a prefix, so --help need not be spelled out in full. Left empty, it means that
    // nothing at all may be printed.
    std::string out_begin;  // the start of standard output
    std::string err;
};

TEST(DisdumpCommandLine, OptionsAndWrongCalls) {
    // Names such as a.dis need not exist, because a wrong call is reported before any file is
    // read. After "--" even --json is a file name, and an empty name after -o still counts as -o
    // given. An unreadable file gives exit code 1, but 2 under --diff, where only the first of two
    // unreadable files is named.
    const CallCase cases[] = {
        {{"--help"}, 0, usage + "Shows the disassembler image", ""},
        {{"-h"}, 0, usage, ""},
        {{"x.dis", "--help"}, 0, usage, ""},
        {{"--version"}, 0, "disdump 2.0\n", ""},
        {{}, 1, "", "disdump: no disassembler file given\n" + usage},
        {{"--json"}, 1, "", "disdump: no disassembler file given\n" + usage},
        {{"--check"}, 1, "", "disdump: no disassembler file given\n" + usage},
        {{"--check", "a.dis", "b.dis"}, 1, "", "disdump: more than one file given\n" + usage},
        {{"--check", "--json", "/nonexistent/x.dis"},
         1,
         "",
         "disdump: /nonexistent/x.dis: cannot read file: No such file or directory\n"},
        {{"--bogus", "x.dis"}, 1, "", "disdump: unknown option: --bogus\n" + usage},
        {{"-j", "x.dis"}, 1, "", "disdump: unknown option: -j\n" + usage},
        {{"a.dis", "b.dis"}, 1, "", "disdump: more than one file given\n" + usage},
        {{"/nonexistent/x.dis"}, 1, "", "disdump: /nonexistent/x.dis: cannot read file: No such file or directory\n"},
        {{"--", "--json"}, 1, "", "disdump: --json: cannot read file: No such file or directory\n"},
        {{"--source", "a.dis", "b.dis"}, 1, "", "disdump: more than one file given\n" + usage},
        {{"--source", "--json", "a.dis"}, 1, "", "disdump: --source has no JSON view\n" + usage},
        {{"--source", "--check", "a.dis"}, 1, "", "disdump: --source, --diff and --check are ways of their own\n" + usage},
        {{"--force", "a.dis"}, 1, "", "disdump: --force goes with --source\n" + usage},
        {{"-o", "x.dsc", "a.dis"}, 1, "", "disdump: -o goes with --source\n" + usage},
        {{"-o", "", "a.dis"}, 1, "", "disdump: -o goes with --source\n" + usage},
        {{"--source", "a.dis", "-o"}, 1, "", "disdump: -o needs a file name\n" + usage},
        {{"--source", "/nonexistent/x.dis"},
         1,
         "",
         "disdump: /nonexistent/x.dis: cannot read file: No such file or directory\n"},
        {{"--diff", "a.dis"}, 1, "", "disdump: --diff compares two disassembler files\n" + usage},
        {{"--diff", "--json", "a.dis", "b.dis"}, 1, "", "disdump: --diff has no JSON view\n" + usage},
        {{"--diff", "/nonexistent/a.dis", "/nonexistent/b.dis"},
         2,
         "",
         "disdump: /nonexistent/a.dis: cannot read file: No such file or directory\n"},
    };
    for (const CallCase& c : cases) {
        std::string call;
        for (const std::string& a : c.args) call += " " + a;
        SCOPED_TRACE("disdump" + call);
        CliResult r = run_cli(c.args);
        EXPECT_EQ(r.code, c.code);
        // With start position 0, rfind can match only at the beginning, which makes this a prefix
        // test.
        EXPECT_EQ(r.out.rfind(c.out_begin, 0), 0u) << r.out;
        // Every string begins with an empty prefix, so the line above would accept any output for
        // the cases that must print nothing.
        if (c.out_begin.empty()) {
            EXPECT_EQ(r.out, "");
        }
        EXPECT_EQ(r.err, c.err);
    }
    // The leading line break and the padding make sure that each option starts a line of its own
    // in the help; the usage lines alone would not match.
    for (const char* option : {"\n  --check    ", "\n  --source   ", "\n  -o FILE    ", "\n  --force    ", "\n  --diff     "})
        EXPECT_NE(run_cli({"--help"}).out.find(option), std::string::npos) << option;
}

TEST(DisdumpCommandLine, JsonSwitchSelectsTheView) {
    Compiled c = compile_file(minimal_description);
    ASSERT_EQ(c.run.code, 0) << c.run.out;
    TempDir dir;
    std::string path = dir.file("prog.dis");
    write_file(path, std::string(c.file.begin(), c.file.end()));

    CliResult text = run_cli({path});
    EXPECT_EQ(text.code, 0);
    EXPECT_EQ(text.err, "");
    // The path goes to as_text and as_json as well, because the file's name is part of the output.
    EXPECT_EQ(text.out, as_text(c.file, path));

    for (const auto& args : {std::vector<std::string>{"--json", path}, std::vector<std::string>{path, "--json"}}) {
        CliResult r = run_cli(args);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.err, "");
        json j = json::parse(r.out);
        EXPECT_EQ(j, as_json(c.file, path));
        // Written out here so that the name and the chain text are tested against fixed values
        // too, not only against what as_json returns.
        EXPECT_EQ(j["file"]["name"], path);
        EXPECT_EQ(j["start"]["chain"]["text"], "! NEXT !");
    }
}

// Standard output on a full disk: every write fails, as std::cout's does.
class FailingBuffer : public std::streambuf {
protected:
    // No put area is ever set, so single characters arrive here. Returning eof reports the
    // failure, and the stream then sets its badbit.
    int_type overflow(int_type) override { return traits_type::eof(); }
    // Zero characters taken is fewer than asked for, which makes a formatted string output set
    // badbit as well.
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(DisdumpCommandLine, OutputThatCannotBeWrittenIsAFailure) {
    Compiled c = compile_file(minimal_description);
    ASSERT_EQ(c.run.code, 0) << c.run.out;
    TempDir dir;
    std::string path = dir.file("prog.dis");
    write_file(path, std::string(c.file.begin(), c.file.end()));
    // Differs from the first image in its START chain, PREV instead of NEXT, so that --diff has
    // something to print.
    Compiled d = compile_file(minimal_format + "%%START\n!PREV!\n");
    ASSERT_EQ(d.run.code, 0) << d.run.out;
    std::string other = dir.file("other.dis");
    write_file(other, std::string(d.file.begin(), d.file.end()));

    // Runs that print something; a clean --check or an equal --diff prints
    // nothing and so loses nothing.
    const std::pair<std::vector<std::string>, int> cases[] = {
        {{path}, 1},
        {{"--json", path}, 1},
        {{"--source", path}, 1},
        {{"--diff", path, other}, 2},
        {{"--help"}, 1},
    };
    for (const auto& [args, code] : cases) {
        SCOPED_TRACE(args.front());
        CliResult working = run_cli(args);
        // The same call first runs with working output, to show that the failure below comes from
        // the stream alone. Here --diff gives 1 because the files differ, so a failed write needs
        // the separate code 2.
        ASSERT_EQ(working.code, args.front() == "--diff" ? 1 : 0) << working.err;
        // A run without output could not fail to write, and the case would then test nothing.
        ASSERT_NE(working.out, "");
        // run_disdump takes the program name as its first argument, while run_cli is given the
        // arguments alone.
        std::vector<std::string> argv{"disdump"};
        argv.insert(argv.end(), args.begin(), args.end());
        // Declared before the stream that points to it, so it is destroyed after that stream.
        FailingBuffer full;
        std::ostream out(&full);
        std::ostringstream err;
        EXPECT_EQ(disdump::run_disdump(argv, out, err), code);
        // Only the message is expected, without the usage text, as the call itself was correct.
        EXPECT_EQ(err.str(), "disdump: cannot write standard output\n");
    }
}

}  // namespace
