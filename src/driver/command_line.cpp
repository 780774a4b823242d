#include "driver/command_line.h"

#include <algorithm>

namespace dscc {

namespace {

// An option sets either a flag or a value taken from the next argument.
struct OptionSpec {
    const char* name;
    const char* value_name;  // shown in the help; nullptr for a flag
    const char* summary;
    bool CommandLine::*flag = nullptr;
    std::optional<std::string> CommandLine::*value = nullptr;
};

// One line per option; the parser and the help text know no others.
constexpr OptionSpec option_specs[] = {
    {"-o", "FILE", "write the disassembler file to FILE, not into the current directory", nullptr,
     &CommandLine::output_path},
    {"-q", nullptr, "leave out the banner", &CommandLine::quiet},
    {"--lint", nullptr, "report mistakes that compile without a message, after the rest", &CommandLine::lint},
    {"--help", nullptr, "show this help and exit", &CommandLine::help},
    {"--version", nullptr, "show the name and version and exit", &CommandLine::version},
};

const OptionSpec* find_option(const std::string& argument) {
    for (const OptionSpec& spec : option_specs)
        if (argument == spec.name) return &spec;
    return nullptr;
}

std::string option_heading(const OptionSpec& spec) {
    return spec.value_name ? std::string(spec.name) + " " + spec.value_name : std::string(spec.name);
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
    CommandLine command;
    if (!args.empty()) command.program_path = args[0];
    size_t next = 1;
    for (; next < args.size(); ++next) {
        const std::string& argument = args[next];
        // An empty argument is a description name, as it has always been.
        if (argument.empty() || argument[0] != '-') break;
        if (argument == "--") {
            ++next;
            break;
        }
        const OptionSpec* spec = find_option(argument);
        if (!spec) return command;
        if (spec->flag) {
            command.*(spec->flag) = true;
        } else {
            if (++next == args.size()) return command;
            command.*(spec->value) = args[next];
        }
        if (command.help || command.version) return command;
    }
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
    for (const OptionSpec& spec : option_specs) width = std::max(width, option_heading(spec).size());
    std::string text = usage_line(program_path) +
                       "Compiles a description file (.dsc) into a disassembler file (.dis).\n"
                       "\n"
                       "Options, given before the description file (\"--\" ends them):\n";
    for (const OptionSpec& spec : option_specs) {
        std::string heading = option_heading(spec);
        text += "  " + heading + std::string(width - heading.size() + 2, ' ') + spec.summary + "\n";
    }
    text += "\n"
            "Exit code 0: the disassembler file was written, or this help or the version\n"
            "was shown; 1: no disassembler file was written.\n";
    return text;
}

}  // namespace dscc
