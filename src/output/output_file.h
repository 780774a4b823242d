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

// Reads the template from the first of `places` (template_places) that
// holds it, creates the output file and patches the logo into the copy held
// in memory. A missing template (error 2), an output file that cannot be
// created (3) or a template without its markers (274) ends the run.
void open_disassembler_file(Context& ctx, const std::vector<std::string>& places);
// Writes the image into the copy and the copy to the output file, which is
// deleted again when the image failed or the file could not be written; the
// table-space line is printed once the file is closed.
void write_disassembler_file(Context& ctx, const std::string& program_path);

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
