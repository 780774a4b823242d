#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "output/output_file.h"
#include "test_support.h"

using namespace dscc;

using namespace test_support;

namespace {

TEST(TemplatePath, ExtensionAndDirectory) {
    struct Case {
        int parts;
        int order;
        const char* extension;
    } cases[] = {{1, 0, ".nop"}, {1, 1, ".nop"}, {2, 1, ".l2p"}, {2, 0, ".b2p"},
                 {4, 1, ".l4p"}, {4, 0, ".b4p"}, {3, 1, ".nop"}};
    for (const Case& c : cases) EXPECT_STREQ(template_extension(c.parts, c.order), c.extension);
    EXPECT_EQ(template_path_for("dscc", 1, 0), "template.nop");
    EXPECT_EQ(template_path_for("/usr/bin/dscc", 2, 1), "/usr/bin/template.l2p");
    EXPECT_EQ(template_path_for("c:\\tools\\dscc.exe", 4, 0), "c:\\tools\\template.b4p");
    EXPECT_EQ(template_path_for("a:dscc", 2, 0), "a:template.b2p");
}

TEST(Markers, FirstOccurrenceEvenWhenAPartialMatchOverlaps) {
    EXPECT_EQ(find_marker("ab%<%<CTID>%xx", "%<CTID>%"), 4);
    EXPECT_EQ(find_marker("%<CTID>%%<CTID>%", "%<CTID>%"), 0);
    EXPECT_EQ(find_marker("%<CTID>", "%<CTID>%"), -1);
}

// A template area: the flag bytes at 0 and 1, the logo field at 39, the run behind it.
std::string logo_area(const std::string& run, size_t trailer = 4) {
    std::string t(39 + 38, 'F');
    t += run;
    t += std::string(trailer, 'T');
    return t;
}

TEST(Logo, EmptyLogoMovesTheRunToTheFront) {
    std::string run = std::string("run") + '\0' + '\0';
    std::string t = logo_area(run);
    patch_logo(t, 0, "");
    EXPECT_EQ(t[0], 1);
    EXPECT_EQ(t[1], 1);
    EXPECT_EQ(t[39], '\0');
    EXPECT_EQ(t.substr(40, 5), run);
    EXPECT_EQ(t.substr(45, 37), std::string(37, '\0'));
    EXPECT_EQ(t.substr(82), "TTTT");  // nothing behind the patched area moves
    EXPECT_EQ(t.size(), logo_area(run).size());
}

TEST(Logo, FullLogoRewritesTheRunInPlace) {
    std::string run = std::string("ab") + '\0' + 'c' + '\0' + '\0';
    std::string t = logo_area(run);
    std::string logo(37, 'L');
    patch_logo(t, 0, logo.c_str());
    EXPECT_EQ(t.substr(39, 37), logo);
    EXPECT_EQ(t[76], '\0');
    EXPECT_EQ(t.substr(77), run + "TTTT");
}

TEST(Logo, RunStartingWithTwoZerosMovesOnlyThose) {
    std::string run = std::string(2, '\0') + "xyz";
    std::string t = logo_area(run);
    patch_logo(t, 0, "HELLO");
    EXPECT_EQ(t.substr(39, 6), std::string("HELLO") + '\0');
    EXPECT_EQ(t.substr(45, 2), std::string(2, '\0'));
    EXPECT_EQ(t.substr(47, 32), std::string(32, '\0'));
    EXPECT_EQ(t.substr(79), "xyzTTTT");
}

TEST(Logo, RunWithoutEndStopsAtTheEndOfTheFile) {
    std::string t = logo_area("abcdef", 0);
    size_t size = t.size();
    patch_logo(t, 0, "");
    EXPECT_EQ(t.size(), size);
    EXPECT_EQ(t.substr(40, 6), "abcdef");
    EXPECT_EQ(t.substr(46), std::string(size - 46, '\0'));
}

// A run in a scratch directory with templates of the test's own beside a
// program path that points there.
struct Output : ::testing::Test {
    TempDir dir;
    RunResult run(const std::string& description = minimal_description) { return run_with({}, description); }
    // A run with options before the description file.
    RunResult run_with(const std::vector<std::string>& options,
                       const std::string& description = minimal_description) {
        write_file(dir.file("prog.dsc"), description);
        std::vector<std::string> args = {dir.file("dscc")};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back("prog.dsc");
        return run_in_process(dir.path(), args);
    }
    void put_template(const std::string& content, const char* name = "template.nop") {
        write_file(dir.file(name), content);
    }
};

TEST_F(Output, ImageFollowsTheMarkerAndTemplateBytesBehindItStay) {
    std::string t = std::string("HEAD<%SID%>p") + std::string(39, 'g') + std::string(38, 'f');
    t += std::string("R") + '\0' + '\0';
    t += "pad%<CTID>%ZZ" + std::string(10000, 'Q');
    put_template(t);
    RunResult r = run();
    ASSERT_EQ(r.code, 0) << r.out;
    std::string dis = read_file(dir.file("prog.dis"));
    ASSERT_EQ(dis.size(), t.size());
    size_t logo_base = 4 + 8;
    EXPECT_EQ(dis.substr(0, logo_base), t.substr(0, logo_base));
    EXPECT_EQ(dis[logo_base], 1);
    EXPECT_EQ(dis[logo_base + 1], 1);
    EXPECT_EQ(dis.substr(logo_base + 2, 37), t.substr(logo_base + 2, 37));
    EXPECT_EQ(dis[logo_base + 39], '\0');
    EXPECT_EQ(dis.substr(logo_base + 40, 3), std::string("R") + '\0' + '\0');
    size_t marker = t.find("%<CTID>%");
    EXPECT_EQ(dis.substr(marker, 10), "%<CTID>%ZZ");
    size_t image_start = marker + 10;
    // The image's first word is its size minus one, most significant byte first.
    unsigned size = (static_cast<unsigned char>(dis[image_start]) << 8) |
                    static_cast<unsigned char>(dis[image_start + 1]);
    ASSERT_LT(image_start + size + 1, dis.size());
    EXPECT_EQ(dis.substr(image_start + size + 1), std::string(10000 - size - 1, 'Q'));
}

TEST_F(Output, ImageExtendsAShortTemplate) {
    put_template(std::string("<%SID%>") + std::string(60, '\0') + "%<CTID>%");
    RunResult r = run();
    ASSERT_EQ(r.code, 0) << r.out;
    std::string dis = read_file(dir.file("prog.dis"));
    size_t image_start = 7 + 60 + 10;
    ASSERT_GT(dis.size(), image_start + 2);
    unsigned size = (static_cast<unsigned char>(dis[image_start]) << 8) |
                    static_cast<unsigned char>(dis[image_start + 1]);
    EXPECT_EQ(dis.size(), image_start + size + 1);
}

TEST_F(Output, MissingTemplate) {
    RunResult r = run();
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("prog.dsc(7): error 2: cannot read file: " + dir.file("template.nop") + "\n"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(file_exists(dir.file("prog.dis")));
}

TEST_F(Output, TemplateWithoutMarkerLeavesNoFile) {
    for (std::string t : {std::string("<%SID%>") + std::string(80, '\0'),
                          std::string(80, '\0') + "%<CTID>%"}) {
        put_template(t);
        RunResult r = run();
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.out.find("error 274: missing marker in template file: " + dir.file("template.nop")),
                  std::string::npos)
            << r.out;
        EXPECT_FALSE(file_exists(dir.file("prog.dis")));
    }
}

// The tables are checked only once the template is read: a run that ends
// at the template reports no table warnings, and a run that writes reports
// them before the table space.
TEST_F(Output, TableWarningsOnlyOnceTheTemplateIsRead) {
    const std::string undefined_table = "%%EQU\nLT: ops\n" + minimal_description;
    const std::string warning = "prog.dsc(9): warning 4: lookup table declared but not defined: ops\n";

    RunResult missing = run(undefined_table);
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.out.find("): error 2: "), std::string::npos) << missing.out;
    EXPECT_EQ(missing.out.find("): warning"), std::string::npos) << missing.out;

    put_template(std::string("<%SID%>") + std::string(80, '\0'));
    RunResult unmarked = run(undefined_table);
    EXPECT_EQ(unmarked.code, 1);
    EXPECT_NE(unmarked.out.find("): error 274: "), std::string::npos) << unmarked.out;
    EXPECT_EQ(unmarked.out.find("): warning"), std::string::npos) << unmarked.out;

    put_template(read_file(binary_dir + "/template.nop"));
    RunResult written = run(undefined_table);
    EXPECT_EQ(written.code, 0);
    size_t at = written.out.find(warning);
    ASSERT_NE(at, std::string::npos) << written.out;
    EXPECT_LT(written.out.find("Creating disassembler file"), at) << written.out;
    EXPECT_GT(written.out.find("Used "), at) << written.out;
}

TEST_F(Output, OutputThatCannotBeCreated) {
    put_template(read_file(binary_dir + "/template.nop"));
    std::filesystem::create_directory(dir.file("prog.dis"));
    RunResult r = run();
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("error 3: cannot create output file: prog.dis\n"), std::string::npos) << r.out;
}

TEST_F(Output, FullDiskIsNeverReportedAsWritten) {
    if (on_windows) GTEST_SKIP() << "Windows has no device that is always full, as /dev/full";
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
    // The first write that does not reach the disk ends the run, with a
    // small template or a large one. Nothing but
    // the failure follows the closing line: the table space is reported only
    // for a file that was written.
    std::filesystem::create_directory(dir.file("out"));
    struct Case {
        std::vector<std::string> options;
        std::string output;
    } cases[] = {{{}, "prog.dis"}, {{"-o", "out/cpu.dis"}, "out/cpu.dis"}};
    for (const Case& c : cases) {
        for (const std::string& extra : {std::string(), std::string(20000, 'x')}) {
            put_template(read_file(binary_dir + "/template.nop") + extra);
            if (!std::filesystem::is_symlink(dir.file(c.output)))
                std::filesystem::create_symlink("/dev/full", dir.file(c.output));
            RunResult r = run_with(c.options);
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(after_banner(r.out), "\nCreating disassembler file\n" + dir.file("dscc") +
                                               ": no space on device for output file: " + c.output + "\n")
                << r.out;
            // The link leads to a device, which stays; so does the link.
            EXPECT_EQ(std::filesystem::read_symlink(dir.file(c.output)), "/dev/full") << c.output;
        }
    }
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

// Through a link, the file that a failed run deletes is the one it wrote
// through the link; the link itself is the user's and stays.
TEST_F(Output, FailedRunThroughALinkDeletesTheFileItLeadsTo) {
    if (on_windows) GTEST_SKIP() << "symbolic links need rights that a Windows test run may lack";
    write_file(dir.file("kept.dis"), "an earlier image");
    std::filesystem::create_symlink("kept.dis", dir.file("link.dis"));
    put_template(std::string("<%SID%>") + std::string(80, '\0'));
    RunResult r = run_with({"-o", "link.dis"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("error 274: missing marker in template file: "), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("kept.dis")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.dis")));
}

// A failed run deletes what it wrote, but -o can name something that is not
// a file of its own; a FIFO stands in for a device such as /dev/null here.
TEST_F(Output, FailedRunLeavesWhatIsNotAFileInPlace) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no FIFOs";
#else
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    // A reader that does not wait, so that opening the pipe for writing does not block.
    int reader = open(dir.file("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    put_template(std::string("<%SID%>") + std::string(80, '\0'));
    RunResult r = run_with({"-o", "pipe"});
    close(reader);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("error 274: missing marker in template file: "), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::is_fifo(dir.file("pipe")));
#endif
}

// A pipe is opened for writing only, so the run waits for its reader: opened
// for reading as well, the pipe would have dscc as its reader, and the image
// would vanish with it at the end of a run reported as written.
TEST_F(Output, APipeGetsTheImageWhenItsReaderComesLate) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no FIFOs";
#else
    put_template(read_file(binary_dir + "/template.nop"));
    ASSERT_EQ(run().code, 0);
    const std::string image = read_file(dir.file("prog.dis"));
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    ASSERT_LT(image.size(), 65536u);  // the whole image fits into the pipe
    RunResult r;
    std::thread compile([&] { r = run_with({"-o", "pipe"}); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // A reader that does not wait for a writer: if the run did not wait for
    // it, the pipe is empty and without a writer, and the read ends at once.
    int reader = open(dir.file("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    compile.join();
    std::string received;
    char block[4096];
    for (ssize_t n; (n = read(reader, block, sizeof block)) > 0;) received.append(block, static_cast<size_t>(n));
    close(reader);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(received.size(), image.size());
    EXPECT_TRUE(received == image);
#endif
}

// A file that is there already is written over in place: whatever it held
// before, longer or shorter, the run leaves exactly the bytes of a fresh one.
TEST_F(Output, AnExistingFileIsWrittenOverAndCutToSize) {
    put_template(read_file(binary_dir + "/template.nop"));
    ASSERT_EQ(run().code, 0);
    const std::string fresh = read_file(dir.file("prog.dis"));
    for (const std::string& before : {std::string(100000, 'x'), std::string("short"), std::string(), fresh}) {
        write_file(dir.file("prog.dis"), before);
        RunResult r = run();
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(read_file(dir.file("prog.dis")), fresh) << "a file of " << before.size() << " bytes before";
    }
}

// A name with a byte above 0x7F, which Windows reads in its ANSI code page
// (0x96 is a dash there): the same-file check and the cut to size read it
// as fopen does.
TEST_F(Output, NamesOutsideAsciiAreTheFilesThatAreOpened) {
    put_template(read_file(binary_dir + "/template.nop"));
    ASSERT_EQ(run().code, 0);
    const std::string fresh = read_file(dir.file("prog.dis"));
    const std::string name = "cpu\x96v2";
    write_file(dir.file(name + ".dsc"), minimal_description);

    RunResult same = run_in_process(dir.path(), {dir.file("dscc"), "-o", name + ".dsc", name + ".dsc"});
    EXPECT_EQ(same.code, 1);
    EXPECT_NE(same.out.find("error 276: output file is the input file: " + name + ".dsc\n"), std::string::npos)
        << same.out;
    EXPECT_EQ(read_file(dir.file(name + ".dsc")), minimal_description);

    write_file(dir.file(name + ".dis"), std::string(100000, 'x'));
    RunResult longer = run_in_process(dir.path(), {dir.file("dscc"), name + ".dsc"});
    EXPECT_EQ(longer.code, 0) << longer.out;
    EXPECT_EQ(read_file(dir.file(name + ".dis")).size(), fresh.size());
}

// An output name that leads back to the description ends the run before
// anything is written: the source stays as it was.
TEST_F(Output, OutputThatIsTheDescriptionIsRefused) {
    put_template(read_file(binary_dir + "/template.nop"));
    std::vector<std::vector<std::string>> option_sets = {{"-o", "prog.dsc"}, {"-o", "./prog.dsc"}};
#ifndef _WIN32
    std::filesystem::create_symlink("prog.dsc", dir.file("alias.dis"));
    option_sets.push_back({"-o", "alias.dis"});
#endif
    for (const std::vector<std::string>& options : option_sets) {
        RunResult r = run_with(options);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.out.find("): error 276: output file is the input file: " + options[1] + "\n"), std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("Used "), std::string::npos) << r.out;
        EXPECT_EQ(read_file(dir.file("prog.dsc")), minimal_description) << options[1];
    }

    // Without -o, a description called .dis is its own output file.
    write_file(dir.file("cpu.dis"), minimal_description);
    RunResult r = run_in_process(dir.path(), {dir.file("dscc"), "cpu.dis"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("cpu.dis(7): error 276: output file is the input file: cpu.dis\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(read_file(dir.file("cpu.dis")), minimal_description);
}

// With -o the messages name the output file as it was given.
TEST_F(Output, MessagesNameTheOutputFileAsGiven) {
    put_template(read_file(binary_dir + "/template.nop"));
    std::filesystem::create_directories(dir.file("out/cpu.dis"));
    RunResult r = run_with({"-o", "./out//cpu.dis"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("prog.dsc(7): error 3: cannot create output file: ./out//cpu.dis\n"), std::string::npos)
        << r.out;
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("out/cpu.dis")));
}

TEST(GeneratedTemplates, EveryVariantHasBothMarkersAndTheRun) {
    for (const char* ext : {"nop", "l2p", "b2p", "l4p", "b4p"}) {
        std::string t = read_file(binary_dir + "/template." + ext);
        long logo = find_marker(t, "<%SID%>");
        long image = find_marker(t, "%<CTID>%");
        ASSERT_GE(logo, 0) << ext;
        ASSERT_GE(image, 0) << ext;
        size_t field = static_cast<size_t>(logo) + 8 + 39;
        ASSERT_LT(field + 38, static_cast<size_t>(image));
        size_t end = t.find(std::string(2, '\0'), field + 38);
        EXPECT_LT(end, static_cast<size_t>(image)) << ext;
    }
}

}  // namespace
