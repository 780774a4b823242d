// Plain data of the driver and the diagnostics.
#pragma once

#include <cstdint>
#include <string>

// Constants and plain records without behaviour: a fresh DiagnosticsState starts with both counts
// at 0, and a fresh DriverState with empty names and every flag false.
constexpr int ERR_GENERAL = 0;
constexpr int ERR_SYNTAX = 1;
constexpr int ERR_SEMANTIC = 2;

constexpr int MAX_ERRORS = 50;

constexpr int16_t START_TABLE_CODE = 0xC0;

struct DiagnosticsState {
    uint32_t error_count = 0;
    uint32_t warning_count = 0;
};

struct DriverState {
    std::string input_name;
    std::string output_name;
    bool start_seen = false;
    bool format_seen = false;
    bool start_line_seen = false;
    bool chain_error_given = false;
};
