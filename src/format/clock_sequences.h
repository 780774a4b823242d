// CLOCKSEQ entries.
#pragma once

#include "driver/context.h"

void parse_clock_sequence(Context& ctx);
