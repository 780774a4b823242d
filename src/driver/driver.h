// The compiler's in-process entry point: the argument vector in, the exit
// code out. `main` and the tests both call it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "base/context.h"
#include "driver/host.h"

namespace dscc {

int run_dscc(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const Host& host = {});
// The same run with its console text handed to sink instead.
int run_dscc(const std::vector<std::string>& args, Sink& sink, const Host& host = {});

// Name rules for the description file and the disassembler file.
std::string derive_input_name(const std::string& argument);
std::string derive_output_name(const std::string& input_name);

void print_banner_lines(Context& ctx, const char* const* texts, int count, bool centred);

}  // namespace dscc
