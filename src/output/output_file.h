// The disassembler file: the template copy with its patches, and the
// primitive writers through which the image is written.
#pragma once

#include <cstdint>
#include <string>

#include "driver/context.h"

constexpr int TEMPLATE_BLOCK = 4096;
constexpr int LOGO_FIELD_OFFSET = 39;  // from logo_base
constexpr int MAX_LOGO_LENGTH = 37;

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

void put_byte(Context& ctx, uint32_t value);
void put_word(Context& ctx, uint32_t value);
void put_long(Context& ctx, uint32_t value);
void align_even(Context& ctx);
long tell(Context& ctx);
void seek(Context& ctx, long offset);
