// libFuzzer target: the input bytes are a description, compiled in process
// through the compiler's library face: the console's path with the image
// built in memory, so no file is written per input. After every input:
//   exit code 0: the image exists and walks cleanly;
//   exit code 1: there is no image;
//   any other exit code, or a report without its words, is a fault.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "image_check.h"
#include "library/compile_source.h"

using namespace dscc;

namespace {

[[noreturn]] void finding(const std::string& what) {
    std::fprintf(stderr, "\n==dscc_fuzz== %s\n", what.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    CompileResult r = compile_source("prog.dsc", text);
    if (r.exit_code == 1) {
        if (!r.image.empty()) finding("exit code 1, but an image was made");
    } else if (r.exit_code == 0) {
        if (r.image.empty()) finding("exit code 0, but no image");
        std::vector<uint8_t> file(r.image.begin(), r.image.end());
        std::string fault = image_check::check_file(file);
        if (!fault.empty()) finding("exit code 0, but the image is malformed: " + fault);
    } else {
        finding("exit code " + std::to_string(r.exit_code));
    }
    for (const Report& report : r.diagnostics)
        if (report.text.empty() && !report.fatal) finding("a report without words: " + console_line(report));
    return 0;
}
