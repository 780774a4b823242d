// The two views of a decoded disassembler file: readable text and one JSON
// document with the same content.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "disdump/dump.h"

namespace disdump {

// `name` is the file name as given on the command line.
void print_text(const Dump& d, const std::string& name, std::ostream& out);
nlohmann::ordered_json to_json(const Dump& d, const std::string& name);

}  // namespace disdump
