// The FORMAT section.
#pragma once

#include "driver/context.h"

int parse_format_section(Context& ctx);
