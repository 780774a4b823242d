// The disassembler image: header, section order, placeholders, size check.
#pragma once

#include "base/context.h"

namespace dscc {

constexpr int IMAGE_HEADER_SIZE = 108;

// Composes the image behind the template's marker and returns the share of
// the table space it uses, in percent; an image too large for it is error 4.
// The share is printed by the caller, once the file has been written.
int write_image(Context& ctx);

}  // namespace dscc
