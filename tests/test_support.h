// Shared helpers for the tests: temporary directories, whole runs of the
// compiler (in process and as its own program) and file access.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "driver/driver.h"

using namespace dscc;

namespace test_support {

inline const std::string binary_dir = DSCC_BINARY_DIR;
inline const std::string source_dir = DSCC_SOURCE_DIR;
inline const std::string dscc_path = binary_dir + "/dscc";

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "dscc-test-XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        char* made = mkdtemp(buf.data());
        if (!made) throw std::runtime_error("mkdtemp failed");
        path_ = made;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void write_file(const std::string& path, const std::string& content) {
    std::ofstream f(path, std::ios::binary);
    f << content;
}

inline std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline bool file_exists(const std::string& path) { return std::filesystem::exists(path); }

struct RunResult {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs the compiler in this process with the given working directory.
// With DSCC_SAVE_INPUTS set to a directory, every description compiled in
// process is copied there, named by its text's hash, so that
// scripts/compare-outputs can run two builds of the compiler on the inputs
// of the whole test suite.
inline void save_input(const std::string& dir, const std::vector<std::string>& args) {
    const char* save = std::getenv("DSCC_SAVE_INPUTS");
    if (!save || !*save || args.size() != 2) return;
    std::string path = derive_input_name(args[1]);
    if (path.empty() || path[0] != '/') path = dir + "/" + path;
    if (!std::filesystem::is_regular_file(path)) return;
    std::string text = read_file(path);
    std::filesystem::create_directories(save);
    write_file(std::string(save) + "/" + std::to_string(std::hash<std::string>{}(text)) + ".dsc", text);
}

inline RunResult run_in_process(const std::string& dir, const std::vector<std::string>& args) {
    save_input(dir, args);
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    std::ostringstream out, err;
    RunResult r;
    r.code = run_dscc(args, out, err);
    std::filesystem::current_path(old);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// Compiles one description text named `name` in dir, in process.
inline RunResult compile_text(const TempDir& dir, const std::string& text,
                              const std::string& name = "prog.dsc") {
    write_file(dir.file(name), text);
    return run_in_process(dir.path(), {dscc_path, name});
}

inline std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

// Runs a program as its own process in dir; `command` is a shell command line.
inline RunResult run_command(const std::string& dir, const std::string& command) {
    std::string out_path = dir + "/.stdout", err_path = dir + "/.stderr";
    std::string line = "cd " + shell_quote(dir) + " && " + command + " >" + shell_quote(out_path) +
                       " 2>" + shell_quote(err_path);
    int status = std::system(line.c_str());
    RunResult r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read_file(out_path);
    r.err = read_file(err_path);
    std::filesystem::remove(out_path);
    std::filesystem::remove(err_path);
    return r;
}

// The text printed after the banner: everything behind the banner's last line.
inline std::string after_banner(const std::string& out) {
    const std::string last = "This program comes without any warranty.\n\n";
    size_t at = out.find(last);
    return at == std::string::npos ? out : out.substr(at + last.size());
}

// A FORMAT section with one clock, one label and one clock sequence.
inline const std::string minimal_format =
    "%%FORMAT\n"
    "CLOCK: C1 = { name = \"CLK\", channel = 95, edge = rising }\n"
    "LABEL: ADDR = { name = \"ADDR\", channels = {7, 6, 5, 4, 3, 2, 1, 0} }\n"
    "CLOCKSEQ: S1 = { C1 }\n";

// The smallest description that compiles.
inline const std::string minimal_description = minimal_format + "%%START\n!NEXT!\n";

}  // namespace test_support
