#include "disdump/cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "disdump/dump.h"
#include "disdump/printers.h"

#ifndef DISDUMP_VERSION
#error "DISDUMP_VERSION must be defined by the build"
#endif

namespace disdump {

namespace {

const char* const USAGE = "Usage: disdump [--json] <disassembler file>\n";

// A disassembler file is a small template plus an image of at most 64 KiB;
// anything much larger is refused before it is read whole (a device such
// as /dev/zero would otherwise never end).
constexpr size_t MAX_FILE_SIZE = 16u << 20;

bool read_whole_file(const std::string& name, std::vector<uint8_t>& data, std::string& problem) {
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) {
        problem = std::string("cannot read file: ") + std::strerror(errno);
        return false;
    }
    uint8_t block[4096];
    bool ok = true;
    for (;;) {
        size_t n = std::fread(block, 1, sizeof block, f);
        data.insert(data.end(), block, block + n);
        if (data.size() > MAX_FILE_SIZE) {
            problem = "not a disassembler file: larger than " + std::to_string(MAX_FILE_SIZE >> 20) + " MiB";
            ok = false;
            break;
        }
        if (n < sizeof block) {
            if (std::ferror(f)) {
                problem = std::string("cannot read file: ") + std::strerror(errno);
                ok = false;
            }
            break;
        }
    }
    std::fclose(f);
    return ok;
}

}  // namespace

int run_disdump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    bool json = false;
    bool options_done = false;
    std::vector<std::string> files;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!options_done && a.size() > 1 && a[0] == '-') {
            if (a == "--json") {
                json = true;
            } else if (a == "--help" || a == "-h") {
                out << USAGE
                    << "Shows the disassembler image of a disassembler file written by dscc: the\n"
                       "template fields, the header, the acquisition format and every table, each\n"
                       "with its image offset.\n\n"
                       "  --json     print the same content as one JSON document\n"
                       "  --help     show this help and exit\n"
                       "  --version  show the version and exit\n\n"
                       "Exit code 0 when the file was shown, 1 for a wrong command line or a file\n"
                       "that cannot be read or is not a well-formed disassembler file.\n";
                return 0;
            } else if (a == "--version") {
                out << "disdump " << DISDUMP_VERSION << "\n";
                return 0;
            } else if (a == "--") {
                options_done = true;
            } else {
                err << "disdump: unknown option: " << a << "\n" << USAGE;
                return 1;
            }
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 1) {
        err << (files.empty() ? "disdump: no disassembler file given\n" : "disdump: more than one file given\n")
            << USAGE;
        return 1;
    }

    const std::string& name = files[0];
    std::vector<uint8_t> data;
    std::string problem;
    if (!read_whole_file(name, data, problem)) {
        err << "disdump: " << name << ": " << problem << "\n";
        return 1;
    }
    try {
        Dump d = decode_file(data);
        if (json)
            out << to_json(d, name).dump(2) << "\n";
        else
            print_text(d, name, out);
    } catch (const DumpError& e) {
        err << "disdump: " << name << ": " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        // Not expected from any input; reported rather than left to abort.
        err << "disdump: " << name << ": internal error: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace disdump
