#include "disdump/cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "disdump/check.h"
#include "disdump/dump.h"
#include "disdump/printers.h"

#ifndef DISDUMP_VERSION
#error "DISDUMP_VERSION must be defined by the build"
#endif

namespace disdump {

namespace {

const char* const USAGE = "Usage: disdump [--json] [--check] <disassembler file>\n";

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

// The view of what was decoded, as far as decoding got.
void show(const Decoded& r, const std::string& name, bool json, std::ostream& out) {
    if (!json) {
        print_text(r.dump, name, out);
        return;
    }
    nlohmann::ordered_json j = to_json(r.dump, name);
    if (r.error) j["error"] = error_json(r.dump, *r.error);
    out << j.dump(2) << "\n";
}

// Findings only mean something in a wholly decoded image; a fault is
// reported instead of them. Returns whether there was nothing to report.
bool check(const Decoded& r, const std::string& name, bool json, std::ostream& out) {
    std::vector<Finding> findings;
    if (!r.error) findings = check_image(r.dump);
    if (json)
        out << check_json(r.dump, name, findings, r.error ? &*r.error : nullptr).dump(2) << "\n";
    else
        print_findings(r.dump, findings, out);
    return !r.error && findings.empty();
}

}  // namespace

int run_disdump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    bool json = false;
    bool checking = false;
    bool options_done = false;
    std::vector<std::string> files;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!options_done && a.size() > 1 && a[0] == '-') {
            if (a == "--json") {
                json = true;
            } else if (a == "--check") {
                checking = true;
            } else if (a == "--help" || a == "-h") {
                out << USAGE
                    << "Shows the disassembler image of a disassembler file written by dscc: the\n"
                       "template fields, the header, the acquisition format and every table, each\n"
                       "with its image offset.\n\n"
                       "  --json     print the same content as one JSON document\n"
                       "  --check    instead of the contents, print one line for each table call past\n"
                       "             a table's end or to a table without a body, and for each table\n"
                       "             body that nothing reaches (with --json: one JSON document)\n"
                       "  --help     show this help and exit\n"
                       "  --version  show the version and exit\n\n"
                       "A file that is not well formed is shown up to the fault, which is reported\n"
                       "on standard error. Exit code 0 when the file was shown (with --check: when\n"
                       "nothing was found), 1 for a wrong command line, a file that cannot be read\n"
                       "or is not a well-formed disassembler file, or a finding of --check.\n";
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
        Decoded r = decode_partial(data);
        bool clean = true;
        if (checking)
            clean = check(r, name, json, out);
        else
            show(r, name, json, out);
        if (r.error) {
            // What was decoded comes first, then the fault that ended it.
            out.flush();
            err << "disdump: " << name << ": " << r.error->what() << "\n";
        }
        return clean && !r.error ? 0 : 1;
    } catch (const std::exception& e) {
        // Not expected from any input; reported rather than left to abort.
        err << "disdump: " << name << ": internal error: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace disdump
