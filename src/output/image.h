// The disassembler image: header, section order, placeholders, size check.
#pragma once

#include "base/context.h"

namespace dscc {

constexpr int IMAGE_HEADER_SIZE = 108;

void write_image(Context& ctx);

}  // namespace dscc
