/*
 * Runs the disdump command line. The arguments are parsed first and contradictory options refused;
 * then a comparison gets its two file names, while the other modes read one file into memory and
 * show, check or turn it back into a description. Results go to out and messages to err, and the
 * exit code tells whether all went well. The outermost function flushes out last, since a failed
 * write overrides whatever code the chosen mode returned.
 */
#include "disdump/cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "disdump/check.h"
#include "disdump/diff.h"
#include "disdump/dump.h"
#include "disdump/printers.h"
#include "disdump/source_writer.h"
#include "system/file_names.h"

#ifndef DISDUMP_VERSION
#error "DISDUMP_VERSION must be defined by the build"
#endif

namespace disdump {

namespace {

const char* const USAGE =
    "Usage: disdump [--json] [--check] <disassembler file>\n"
    "       disdump --source [--force] [-o <description file>] <disassembler file>\n"
    "       disdump --diff <disassembler file> <disassembler file>\n";

// A disassembler file is a small template plus an image of at most 64 KiB;
// anything much larger is refused before it is read whole (a device such
// as /dev/zero would otherwise never end).
constexpr size_t MAX_FILE_SIZE = 16u << 20;

}  // namespace

// Appends to data without clearing it, so the caller passes an empty vector. On false, problem is
// set and data may hold the part read so far.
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
        // Tested after each block, so at most one block beyond the limit is held in memory. A file
        // of exactly 16 MiB still passes.
        if (data.size() > MAX_FILE_SIZE) {
            problem = "not a disassembler file: larger than " + std::to_string(MAX_FILE_SIZE >> 20) + " MiB";
            ok = false;
            break;
        }
        // A short block means the end or an error, and only ferror tells which. A file of 8192
        // bytes fills two blocks and ends with a third read of 0 bytes.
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

namespace {

// The view of what was decoded, as far as decoding got.
void show(const Decoded& r, const std::string& name, bool json, std::ostream& out) {
    // The text view is not given the fault; run tells it on err afterwards. The JSON view carries
    // it inside the document as well.
    if (!json) {
        print_text(r.dump, name, out);
        return;
    }
    print_json(r.dump, name, r.error ? &*r.error : nullptr, out);
}

// Findings only mean something in a wholly decoded image; a fault is
// reported instead of them. Returns whether there was nothing to report.
bool check(const Decoded& r, const std::string& name, bool json, std::ostream& out) {
    std::vector<Finding> findings;
    // After a fault the list stays empty, which is why the return value tests the fault
    // separately: an empty list alone does not mean that the image was checked.
    if (!r.error) findings = check_image(r.dump);
    if (json)
        out << check_json(r.dump, name, findings, r.error ? &*r.error : nullptr).dump(2) << "\n";
    else
        print_findings(r.dump, findings, out);
    return !r.error && findings.empty();
}

// Writes the text whole: a file that cannot be written completely is
// removed rather than left cut short.
bool write_text_file(const std::string& name, const std::string& text, std::string& problem) {
    // Opening empties a file that already exists, so its old content is gone even if the write
    // then fails. When opening itself fails, nothing is removed.
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) {
        problem = std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (!ok) problem = std::strerror(errno);
    // Buffered bytes may reach the disk only on closing, so a full disk can first show here. The
    // file is closed even after a failed write, whose message is then kept.
    if (std::fclose(f) != 0 && ok) {
        problem = std::strerror(errno);
        ok = false;
    }
    // Comes after closing because some systems refuse to remove a file that is still open.
    if (!ok) dscc::remove_written_file(name);
    return ok;
}

// --source: the description on standard output or into `output`; what it
// does not give back is told on standard error, and then it is written only
// with --force.
int recover_source(const std::string& name, const std::vector<uint8_t>& data, bool force,
                   const std::optional<std::string>& output, std::ostream& out, std::ostream& err) {
    Source s = write_source(data, name);
    if (!s.differences.empty()) {
        err << "disdump: " << name << ": no description gives this image back exactly:\n";
        for (const source::Difference& d : s.differences)
            err << "disdump: " << name << ": " << difference_text(d, s.image_start) << "\n";
        // Returns before the output is opened, so an existing file of that name keeps its content.
        if (!force) return 1;
    }
    if (!output) {
        out << s.text;
    } else {
        std::string problem;
        if (!write_text_file(*output, s.text, problem)) {
            err << "disdump: " << *output << ": cannot write file: " << problem << "\n";
            return 1;
        }
    }
    // A forced description is written in full and still ends with 1, so a script can tell it from
    // an exact one.
    return s.differences.empty() ? 0 : 1;
}

// Returns the exit code. The diff flag is handed back by reference because the caller needs to
// know the mode after any return, to choose its code for a failed write.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool& diff) {
    bool json = false;
    bool checking = false;
    bool source = false;
    bool force = false;
    std::optional<std::string> output;  // -o FILE when given; an empty name is refused when written
    bool options_done = false;
    std::vector<std::string> files;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" is too short to be an option and counts as a file name. After "--" everything
        // does, so "-- -x" names the file -x.
        if (!options_done && a.size() > 1 && a[0] == '-') {
            if (a == "--json") {
                json = true;
            } else if (a == "--check") {
                checking = true;
            } else if (a == "--source") {
                source = true;
            } else if (a == "--force") {
                force = true;
            } else if (a == "--diff") {
                diff = true;
            } else if (a == "-o") {
                if (i + 1 == args.size()) {
                    err << "disdump: -o needs a file name\n" << USAGE;
                    return 1;
                }
                // Takes the next argument whatever it looks like: "-o --force" names a file
                // --force and does not set the option. A repeated -o replaces the earlier name.
                output = args[++i];
            } else if (a == "--help" || a == "-h") {
                // Answered at once, so later arguments are not looked at and no file is needed; an
                // unknown option before it has already ended the run.
                out << USAGE
                    << "Shows the disassembler image of a disassembler file written by dscc: the\n"
                       "template fields, the header, the acquisition format and every table, each\n"
                       "with its image offset.\n\n"
                       "  --json     print the same content as one JSON document\n"
                       "  --check    instead of the contents, print one line for each table call past\n"
                       "             a table's end or to a table without a body, and for each table\n"
                       "             body that nothing reaches (with --json: one JSON document)\n"
                       "  --source   instead of the contents, print a description file that dscc\n"
                       "             compiles into the same image, byte for byte\n"
                       "  -o FILE    with --source: write the description to FILE\n"
                       "  --force    with --source: for an image that no description gives back,\n"
                       "             write the nearest one all the same, with what differs listed\n"
                       "             at its head\n"
                       "  --diff     compare two disassembler files section by section and print\n"
                       "             what differs\n"
                       "  --help     show this help and exit\n"
                       "  --version  show the version and exit\n\n"
                       "A file that is not well formed is shown up to the fault, which is reported\n"
                       "on standard error. Exit code 0 when the file was shown (with --check: when\n"
                       "nothing was found), 1 for a wrong command line, a file that cannot be read\n"
                       "or is not a well-formed disassembler file, standard output that cannot be\n"
                       "written, or a finding of --check. With --source, 1 also when no description\n"
                       "gives the image back exactly (what differs is told on standard error).\n"
                       "With --diff: 0 when the files are equal, 1 when they differ, 2 when one\n"
                       "cannot be read or decoded or the output cannot be written.\n";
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
    auto wrong = [&err](const std::string& why) {
        err << "disdump: " << why << "\n" << USAGE;
        return 1;
    };
    // The flags add up as 0 or 1, so any two modes give at least 2. Past this test at most one is
    // set, and the tests below rely on that when they choose which option to name.
    if (source + diff + checking > 1) return wrong("--source, --diff and --check are ways of their own");
    if ((source || diff) && json) return wrong(std::string(source ? "--source" : "--diff") + " has no JSON view");
    if (!source && (force || output)) return wrong(force ? "--force goes with --source" : "-o goes with --source");
    // Branches off before the count of one file is demanded, and leaves reading both files to
    // run_diff.
    if (diff) {
        if (files.size() != 2) return wrong("--diff compares two disassembler files");
        return run_diff(files[0], files[1], out, err);
    }
    if (files.size() != 1) {
        err << (files.empty() ? "disdump: no disassembler file given\n" : "disdump: more than one file given\n")
            << USAGE;
        return 1;
    }

    const std::string& name = files[0];
    // The description would replace the only copy of the image it comes from.
    std::error_code same_error;
    // Compares the files themselves, not the spelling of their names, so a link to the input is
    // caught too. With the error argument, an output that does not exist yet gives false instead
    // of throwing. The test must come before writing, which would empty the file.
    if (source && output &&
        std::filesystem::equivalent(dscc::system_path(name), dscc::system_path(*output), same_error)) {
        err << "disdump: " << *output << ": cannot write file: it is the disassembler file read\n";
        return 1;
    }
    std::vector<uint8_t> data;
    std::string problem;
    if (!read_whole_file(name, data, problem)) {
        err << "disdump: " << name << ": " << problem << "\n";
        return 1;
    }
    try {
        if (source) return recover_source(name, data, force, output, out, err);
        // A fault in the image comes back in r.error beside the part decoded before it, so the
        // views below can still show that part.
        Decoded r = decode_partial(data);
        // Stays true for the plain view, where only a decoding fault makes the exit code 1.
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

}  // namespace

int run_disdump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    bool diff = false;
    int code = run(args, out, err, diff);
    // Standard output is what disdump makes: a dump or a description cut
    // short by a full disk must not end as a success.
    if (!out.flush()) {
        // Reached also when an earlier write to out failed, since the stream keeps its error
        // state. A comparison returns 2 because 1 would say that the files differ.
        err << "disdump: cannot write standard output\n";
        return diff ? 2 : 1;
    }
    return code;
}

}  // namespace disdump
