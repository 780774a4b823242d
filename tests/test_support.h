// Shared helpers for the tests: temporary directories, whole runs of the
// compiler (in process and as its own program) and file access.
#pragma once

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "driver/driver.h"

using namespace dscc;

namespace test_support {

inline const std::string binary_dir = DSCC_BINARY_DIR;
inline const std::string source_dir = DSCC_SOURCE_DIR;
#ifdef _WIN32
constexpr bool on_windows = true;
#else
constexpr bool on_windows = false;
#endif
inline const std::string exe_suffix = DSCC_EXE_SUFFIX;
// The separator that the compiler adds to a directory of its own making.
inline const std::string separator(1, static_cast<char>(std::filesystem::path::preferred_separator));
inline const std::string dscc_path = binary_dir + "/dscc" + exe_suffix;

class TempDir {
public:
    // A new directory of a random name: create_directory fails on one that
    // is already there, which the next name then avoids.
    TempDir() {
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::filesystem::path path =
                std::filesystem::temp_directory_path() / ("dscc-test-" + std::to_string(random() % 1000000000));
            std::error_code ec;
            if (std::filesystem::create_directory(path, ec)) {
                path_ = path.string();
                return;
            }
        }
        throw std::runtime_error("cannot create a temporary directory");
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

// The command line of run_command: sh's on Linux, cmd's on Windows, where
// std::system hands back the exit code itself and the console's text ends
// its lines with CR LF.
#ifdef _WIN32
inline std::string shell_quote(const std::string& s) { return '"' + s + '"'; }
inline const char* const change_directory = "cd /d ";
// cmd takes a '/' in a program's name for the start of an option.
inline std::string program_in_shell(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}
inline std::string with_variable(const std::string& name, const std::string& value, const std::string& command) {
    return "set \"" + name + "=" + value + "\" && " + command;
}
inline std::string with_search_path_first(const std::string& dir, const std::string& command) {
    return "set \"PATH=" + program_in_shell(dir) + ";%PATH%\" && " + command;
}
inline int exit_code_of(int status) { return status; }
inline std::string console_text(std::string text) {
    size_t to = 0;
    for (size_t from = 0; from < text.size(); ++from)
        if (!(text[from] == '\r' && from + 1 < text.size() && text[from + 1] == '\n')) text[to++] = text[from];
    text.resize(to);
    return text;
}
#else
inline std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}
inline const char* const change_directory = "cd ";
inline std::string program_in_shell(const std::string& path) { return path; }
inline std::string with_variable(const std::string& name, const std::string& value, const std::string& command) {
    return name + "=" + shell_quote(value) + " " + command;
}
inline std::string with_search_path_first(const std::string& dir, const std::string& command) {
    return "PATH=" + shell_quote(dir) + ":\"$PATH\" " + command;
}
inline int exit_code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
inline std::string console_text(std::string text) { return text; }
#endif

// Runs a program as its own process in dir; `command` is a shell command line.
inline RunResult run_command(const std::string& dir, const std::string& command) {
    std::string out_path = dir + "/.stdout", err_path = dir + "/.stderr";
    std::string line = change_directory + shell_quote(dir) + " && " + command + " >" + shell_quote(out_path) +
                       " 2>" + shell_quote(err_path);
    RunResult r;
    r.code = exit_code_of(std::system(line.c_str()));
    r.out = console_text(read_file(out_path));
    r.err = console_text(read_file(err_path));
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
