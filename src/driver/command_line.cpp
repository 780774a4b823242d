/*
 * Turns the argument list into a CommandLine and builds the usage and help texts. One table of
 * options serves both: the parser looks an argument up there and stores through the entry's member
 * pointer, and the help prints the entry's heading and summary. well_formed is set only at the
 * very end of the parse, so every early return leaves it false; help and version return early too,
 * and a caller has to look at them before it looks at well_formed.
 */
#include "driver/command_line.h"

#include <algorithm>

namespace dscc {

namespace {

// An option sets either a flag or a value taken from the next argument.
struct Option {
    const char* name;
    const char* value_name;  // shown in the help; nullptr for a flag
    const char* summary;
    bool CommandLine::*flag = nullptr;
    std::optional<std::string> CommandLine::*value = nullptr;
};

// One line per option; the parser and the help text know no others.
constexpr Option options[] = {
    {"-o", "FILE", "write the disassembler file to FILE, not into the current directory", nullptr,
     &CommandLine::output_path},
    {"-q", nullptr, "leave out the banner", &CommandLine::quiet},
    {"--lint", nullptr, "report mistakes that compile without a message, after the rest", &CommandLine::lint},
    {"--help", nullptr, "show this help and exit", &CommandLine::help},
    {"--version", nullptr, "show the name and version and exit", &CommandLine::version},
};

// The whole argument must match, so "-oout.dis" and "--lin" are unknown and give nullptr.
const Option* find_option(const std::string& argument) {
    for (const Option& option : options)
        if (argument == option.name) return &option;
    return nullptr;
}

std::string option_heading(const Option& option) {
    return option.value_name ? std::string(option.name) + " " + option.value_name : std::string(option.name);
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
    CommandLine command;
    if (!args.empty()) command.program_path = args[0];
    // Starts behind the program name. With an empty list neither the loop nor the test at the end
    // holds, and the command stays not well formed.
    size_t next = 1;
    for (; next < args.size(); ++next) {
        const std::string& argument = args[next];
        // An empty argument is a description name, as it has always been.
        if (argument.empty() || argument[0] != '-') break;
        if (argument == "--") {
            ++next;
            break;
        }
        const Option* option = find_option(argument);
        if (!option) return command;
        if (option->flag) {
            command.*(option->flag) = true;
        } else {
            // The next argument is the value whatever it looks like: in "-o -q x" the output file
            // is named "-q".
            if (++next == args.size()) return command;
            command.*(option->value) = args[next];
        }
        if (command.help || command.version) return command;
    }
    // Holds only if exactly one argument is left: with "dscc a b" `next` is 1 and the size 3, so
    // it fails.
    if (next + 1 == args.size()) {
        command.description = args[next];
        command.well_formed = true;
    }
    return command;
}

std::string usage_line(const std::string& program_path) {
    return "Usage: " + program_path + " <description file>\n";
}

std::string help_text(const std::string& program_path) {
    size_t width = 0;
    // The widest heading sets the column: "--version" has 9 characters, so the summaries begin 11
    // behind the margin.
    for (const Option& option : options) width = std::max(width, option_heading(option).size());
    std::string text = usage_line(program_path) +
                       "Compiles a description file (.dsc) into a disassembler file (.dis).\n"
                       "\n"
                       "Options, given before the description file (\"--\" ends them):\n";
    for (const Option& option : options) {
        std::string heading = option_heading(option);
        text += "  " + heading + std::string(width - heading.size() + 2, ' ') + option.summary + "\n";
    }
    text += "\n"
            "Exit code 0: the disassembler file was written, or this help or the version\n"
            "was shown; 1: no disassembler file was written.\n";
    return text;
}

}  // namespace dscc
