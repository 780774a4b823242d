// The disdump command line: options, reading the file, choosing the view
// and reporting malformed input.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace disdump {

// Runs disdump with the full argument vector; returns the exit code
// (0 dumped or help shown, 1 a wrong command line or a file that cannot be
// read or decoded).
int run_disdump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace disdump
