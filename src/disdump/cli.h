// The disdump command line: options, reading the file, choosing the view
// and reporting malformed input.
#pragma once

#include <ostream>
#include <string>
#include <cstdint>
#include <vector>

namespace disdump {

// Runs disdump with the full argument vector; returns the exit code
// (0 dumped or help shown, 1 a wrong command line or a file that cannot be
// read or decoded).
int run_disdump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Reads a disassembler file whole; false with the reason when it cannot be
// read or is far larger than any disassembler file.
bool read_whole_file(const std::string& name, std::vector<uint8_t>& data, std::string& problem);

}  // namespace disdump
