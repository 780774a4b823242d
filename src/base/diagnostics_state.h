// Plain data of the diagnostics: the counts of errors and warnings, and
// which messages report_once has reported.
#pragma once

#include <bitset>
#include <cstdint>

#include "base/messages.h"

namespace dscc {

constexpr int MAX_ERRORS = 50;

constexpr size_t MESSAGE_COUNT = 0
#define DSCC_MESSAGE(...) +1
#include "base/messages.def"
#undef DSCC_MESSAGE
    ;

struct DiagnosticsState {
    uint32_t error_count = 0;
    uint32_t warning_count = 0;
    std::bitset<MESSAGE_COUNT> reported;
};

}  // namespace dscc
