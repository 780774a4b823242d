// The primitive writers through which every byte of the image passes: they
// put bytes at the write position of the file composed in memory and count
// the image offset.
#pragma once

#include <cstdint>

#include "base/context.h"

namespace dscc {

// Grows file_bytes so that position lies inside it.
void make_room(OutputState& out);

// Inline: every byte of the image passes through them.
inline void put_byte(Context& ctx, uint32_t value) {
    OutputState& out = ctx.output;
    out.image_offset += 1;
    if (out.position >= out.file_bytes.size()) make_room(out);
    out.file_bytes[out.position++] = static_cast<char>(value & 0xFF);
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
// Marks the end of what was written, then moves the position.
void seek(Context& ctx, long offset);
// The file's length: the furthest position written, or the template's end.
size_t file_length(const OutputState& out);
// The low 16 bits of the image offset: what the image stores as an offset.
uint16_t current_offset(const Context& ctx);

}  // namespace dscc
