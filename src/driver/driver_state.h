// Plain data of the driver: the file names and what the section loop has seen.
#pragma once

#include <cstdint>
#include <string>

namespace dscc {

constexpr int16_t START_TABLE_CODE = 0xC0;

struct DriverState {
    std::string input_name;
    std::string output_name;
    bool start_seen = false;
    bool format_seen = false;
    bool start_line_seen = false;
    bool chain_error_given = false;
    bool lint = false;  // --lint: the extra checks run and their findings are printed
};

}  // namespace dscc
