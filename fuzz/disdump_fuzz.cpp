// libFuzzer target: the input bytes are a disassembler file, decoded and
// printed both ways as disdump does, up to its fault when it is malformed,
// and checked when it is sound; a description is recovered from it as
// --source does, and it is compared with itself as --diff does. A
// malformed file must be refused with DumpError, by the whole decoder and
// the partial one alike; any other exception, a crash or a sanitizer
// report is a fault.
#include <iomanip>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "disdump/check.h"
#include "disdump/diff.h"
#include "disdump/dump.h"
#include "disdump/printers.h"
#include "disdump/source_writer.h"

namespace {

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file(data, data + size);
    NullBuffer null_buffer;
    std::ostream out(&null_buffer);
    // What a malformed file shows up to its fault, both ways, and the
    // checks of a sound one: none may crash on any input.
    disdump::Decoded r = disdump::decode_partial(file);
    disdump::print_text(r.dump, "fuzz.dis", out);
    disdump::print_json(r.dump, "fuzz.dis", r.error ? &*r.error : nullptr, out);
    if (!r.error) {
        std::vector<disdump::Finding> findings = disdump::check_image(r.dump);
        disdump::print_findings(r.dump, findings, out);
        // Streamed, as no one reads the text: the same serializer without
        // the string that would hold it.
        out << std::setw(2) << disdump::check_json(r.dump, "fuzz.dis", findings, nullptr) << "\n";
    }
    // Whatever the file, --source writes a description (or tells why none
    // gives the image back), and a file differs in nothing from itself.
    out << disdump::write_source(file, "fuzz.dis").text;
    if (!r.error && !disdump::diff_dumps(r.dump, r.dump).empty()) __builtin_trap();
    try {
        disdump::decode_file(file);
    } catch (const disdump::DumpError&) {
        // Refused as malformed: what disdump reports with exit code 1.
        if (!r.error) __builtin_trap();  // the two decoders must agree
        return 0;
    }
    if (r.error) __builtin_trap();
    return 0;
}
