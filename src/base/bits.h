// Bit masks of a width, as labels, patterns and symbol values use them.
#pragma once

#include <cstdint>

namespace dscc {

// The low width bits set; all of them from 32 on, none below 1.
inline uint32_t low_bits(int width) {
    if (width >= 32) return 0xFFFFFFFFu;
    if (width <= 0) return 0;
    return (1u << width) - 1;
}

}  // namespace dscc
