// The disassembler file: the template copy with its patches, and the
// image written into it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/context.h"

namespace dscc {

constexpr int TEMPLATE_BLOCK = 4096;
constexpr int LOGO_FIELD_OFFSET = 39;  // from logo_base
constexpr int MAX_LOGO_LENGTH = 37;

// `places` are the directories the template is looked up in, in order
// (template_places).
void write_disassembler_file(Context& ctx, const std::string& program_path, const std::vector<std::string>& places);

// The directory part of the program path (up to and including its last
// slash, backslash or colon) followed by "template" and the extension that
// the number of parts and the byte order select.
std::string template_path_for(const std::string& program_path, int part_count, int byte_order);
const char* template_extension(int part_count, int byte_order);

// Offset of the first occurrence of marker in data, or -1.
long find_marker(const std::string& data, const char* marker);
// Writes the two flag bytes and the logo text into a template image held in
// memory, moving the run behind the logo field as the text's length needs.
void patch_logo(std::string& data, uint32_t logo_base, const char* logo_text);

}  // namespace dscc
