// libFuzzer target: the input bytes are a description file, compiled in
// process in a private temporary directory with the real templates (they
// lie beside this program). After every input:
//   exit code 0: the disassembler file exists and its image walks cleanly;
//   exit code 1: no disassembler file is left;
//   any other exit code is a fault.
// The compiler writes its output into the current directory, so each input
// is compiled there and the directory is changed back afterwards (libFuzzer
// itself works with the paths it was given, relative ones included).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "image_check.h"

using namespace dscc;

namespace {

// Discards everything written to it.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

std::string program_path;  // "<directory of this program>/dscc"
std::string work_dir;
std::filesystem::path caller_dir;

[[noreturn]] void finding(const std::string& what) {
    std::fprintf(stderr, "\n==dscc_fuzz== %s\n", what.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    program_path = (self.parent_path() / "dscc").string();
    if (!std::filesystem::exists(self.parent_path() / "template.nop"))
        finding("no templates beside " + self.string());
    std::string pattern = (std::filesystem::temp_directory_path() / "dscc-fuzz-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) finding("mkdtemp failed");
    work_dir = buf.data();
    // Leave no directory behind when the run ends normally.
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(work_dir, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    caller_dir = std::filesystem::current_path();
    std::filesystem::current_path(work_dir);
    {
        std::FILE* f = std::fopen("prog.dsc", "wb");
        if (!f) finding("cannot write prog.dsc");
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    std::remove("prog.dis");
    NullBuffer null_buffer;
    std::ostream out(&null_buffer), err(&null_buffer);
    int code = run_dscc({program_path, "prog.dsc"}, out, err);

    bool written = std::filesystem::exists("prog.dis");
    if (code == 1) {
        if (written) finding("exit code 1, but prog.dis was left behind");
    } else if (code == 0) {
        if (!written) finding("exit code 0, but no prog.dis");
        std::ifstream f("prog.dis", std::ios::binary);
        std::vector<uint8_t> file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        std::string fault = image_check::check_file(file);
        if (!fault.empty()) finding("exit code 0, but the image is malformed: " + fault);
    } else {
        finding("exit code " + std::to_string(code));
    }
    std::remove("prog.dis");
    std::filesystem::current_path(caller_dir);
    return 0;
}
