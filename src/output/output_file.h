// The disassembler file: the template copy with its patches, and the
// primitive writers through which the image is written.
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

// Grows file_bytes so that position lies inside it.
void make_room(OutputState& out);

// The image writers, inline: every byte of the image passes through them.
inline void put_byte(Context& ctx, uint32_t value) {
    OutputState& out = ctx.output;
    out.image_offset += 1;
    if (out.position >= out.file_bytes.size()) make_room(out);
    out.file_bytes[out.position++] = static_cast<char>(value & 0xFF);
    if (out.position > out.file_end) out.file_end = out.position;
}

inline void put_word(Context& ctx, uint32_t value) {
    put_byte(ctx, value >> 8);
    put_byte(ctx, value);
}

inline void put_long(Context& ctx, uint32_t value) {
    put_word(ctx, value >> 16);
    put_word(ctx, value);
}
// A text and its ending zero; for no text (null), the zero alone.
inline void put_text(Context& ctx, const char* text) {
    if (text)
        for (; *text; ++text) put_byte(ctx, static_cast<unsigned char>(*text));
    put_byte(ctx, 0);
}

void align_even(Context& ctx);
long tell(Context& ctx);
void seek(Context& ctx, long offset);

}  // namespace dscc
