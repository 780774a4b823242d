// Plain data of the diagnostics: the counts of errors and warnings.
#pragma once

#include <cstdint>

namespace dscc {

constexpr int ERR_GENERAL = 0;
constexpr int ERR_SYNTAX = 1;
constexpr int ERR_SEMANTIC = 2;

constexpr int MAX_ERRORS = 50;

struct DiagnosticsState {
    uint32_t error_count = 0;
    uint32_t warning_count = 0;
};

}  // namespace dscc
