// Plain data of the disassembler file output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct OutputState {
    std::string template_path;
    std::FILE* output_file = nullptr;
    uint32_t image_start = 0;
    uint32_t logo_base = 0;
    uint32_t image_offset = 0;
};
