// libFuzzer target: the input bytes are a disassembler file, decoded and
// printed both ways as disdump does. A malformed file must be refused with
// DumpError; any other exception, a crash or a sanitizer report is a fault.
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "disdump/dump.h"
#include "disdump/printers.h"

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
    try {
        disdump::Dump d = disdump::decode_file(file);
        disdump::print_text(d, "fuzz.dis", out);
        out << disdump::to_json(d, "fuzz.dis").dump(2) << "\n";
    } catch (const disdump::DumpError&) {
        // Refused as malformed: what disdump reports with exit code 1.
    }
    return 0;
}
