// The two views of a decoded disassembler file, readable text and one JSON
// document with the same content, and the two forms of its findings.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "disdump/check.h"
#include "disdump/dump.h"

namespace disdump {

// `name` is the file name as given on the command line.
void print_text(const Dump& d, const std::string& name, std::ostream& out);
// The JSON document, written as it is made. A document cut short by a
// fault ends in an "error" member: its message, the member of the section
// it lies in and its offsets (null when it has none).
void print_json(const Dump& d, const std::string& name, const DumpError* error, std::ostream& out);

// The findings of --check: one line each, or one JSON document with the
// file's name and either the findings or the fault that kept them from
// being looked for.
void print_findings(const Dump& d, const std::vector<Finding>& findings, std::ostream& out);
nlohmann::ordered_json check_json(const Dump& d, const std::string& name, const std::vector<Finding>& findings,
                                  const DumpError* error);

}  // namespace disdump
