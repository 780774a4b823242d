// The disassembler image: header, section order, placeholders, size check.
#pragma once

#include "base/context.h"

namespace dscc {

constexpr int IMAGE_HEADER_SIZE = 108;

void write_image(Context& ctx);
// The low 16 bits of the image offset: what the image stores as an offset.
uint16_t current_offset(const Context& ctx);

}  // namespace dscc
