// The compiler's in-process entry point: the argument vector in, the exit
// code out. `main` and the tests both call it.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "base/context.h"
#include "driver/host.h"

namespace dscc {

int run_dscc(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const Host& host = {});
// The same run with its console text handed to sink instead.
int run_dscc(const std::vector<std::string>& args, Sink& sink, const Host& host = {});

class ImageTarget;

// The steps of every compilation once its input is open, the console's and
// the library's alike; only where the image goes differs. The exit code.
int compile_description(Context& ctx, ImageTarget& target);
// Runs steps, which may end the run early, then hands the lint findings to
// the sink behind everything else; the exit code.
int run_compilation(Context& ctx, const std::function<int(Context&)>& steps);

// Name rules for the description file and the disassembler file.
std::string derive_input_name(const std::string& argument);
std::string derive_output_name(const std::string& input_name);

void print_banner_lines(Context& ctx, const char* const* texts, int count, bool centred);

}  // namespace dscc
