// The disassembler image written behind the template's image marker.
#pragma once

#include "driver/context.h"

constexpr int IMAGE_HEADER_SIZE = 108;

void write_image(Context& ctx);
