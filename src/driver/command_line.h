// The command line: options first, then the one description file. Every
// option is a line of the table in command_line.cpp, which both the parser
// and the help text read.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dscc {

struct CommandLine {
    std::string program_path;  // as the program was started; names it in the usage line
    std::string description;   // the description-file argument, before the .dsc rule
    std::optional<std::string> output_path;  // -o FILE, used as given
    bool quiet = false;    // -q: no banner
    bool lint = false;     // --lint: the extra checks after the run
    bool help = false;
    bool version = false;
    // Only known options, each with its value, and then exactly one argument.
    bool well_formed = false;
};

// Reads the options from left to right up to the first argument that does
// not begin with '-' (or up to "--"); what follows is the description file.
// An unknown option, an option without its value or a wrong count stops the
// reading there, so that only the options before it take effect; --help and
// --version stop it as well.
CommandLine parse_command_line(const std::vector<std::string>& args);

// "Usage: <program> <description file>", the line a wrong command line prints.
std::string usage_line(const std::string& program_path);
// The usage line and a summary of every option.
std::string help_text(const std::string& program_path);

}  // namespace dscc
