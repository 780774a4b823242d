// What the system tells a run beyond its arguments. main() asks the system;
// tests and fuzz targets hand in their own, so a run in process never finds
// templates beside the test program by accident.
//
// What differs between systems is behind the last three functions, which
// host_posix.cpp and host_windows.cpp define (the build takes one of them).
#pragma once

#include <string>

namespace dscc {

struct Host {
    std::string template_env;  // DSCC_TEMPLATES, empty when unset
    std::string executable;    // the running executable's path, empty when unknown
};

// This process's environment and executable.
Host host_of_this_process();

// The running executable's path as the system reports it; empty when unknown.
std::string running_executable();

// Whether c ends a directory in a file name on this system, besides '/':
// the backslash and a drive's colon on Windows; nothing on Linux, where
// both are characters of a name.
bool is_system_separator(char c);

// Makes standard input and output carry bytes untranslated (the language
// server's framing counts them); they already do on Linux.
void use_binary_stdio();

}  // namespace dscc
