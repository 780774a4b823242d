#include "output/image_writer.h"

#include <algorithm>

namespace dscc {

namespace {

constexpr size_t ROOM_STEP = 4096;  // the least room made beyond the position

}  // namespace

void make_room(OutputState& out) {
    // Room is made in large steps, zero-filled as a file is behind a seek
    // past its end; file_end marks how much of it the file holds.
    std::string& bytes = out.file_bytes;
    bytes.resize(std::max(2 * bytes.size(), out.position + ROOM_STEP), '\0');
}

void align_even(Context& ctx) {
    while (ctx.output.image_offset & 1) put_byte(ctx, 0);
}

long tell(Context& ctx) { return static_cast<long>(ctx.output.position); }

void seek(Context& ctx, long offset) {
    OutputState& out = ctx.output;
    out.file_end = file_length(out);
    out.position = offset > 0 ? static_cast<size_t>(offset) : 0;
}

size_t file_length(const OutputState& out) { return std::max(out.file_end, out.position); }

uint16_t current_offset(const Context& ctx) { return static_cast<uint16_t>(ctx.output.image_offset); }

}  // namespace dscc
