// CLOCK entries, their qualifiers and the channel queries shared with labels.
#pragma once

#include <cstdint>

#include "base/context.h"

namespace dscc {

void parse_clock(Context& ctx);
void parse_clock_qualifier(Context& ctx, ClockEntry& clock);
bool is_clock_identifier(const Context& ctx, const char* name);
// A braced list of clock identifiers as codes 1..4; 0 for {none}, negative
// for a rejected list.
int read_clock_identifier_list(Context& ctx, int16_t* out, int max);
bool clock_name_in_use(const Context& ctx, const char* text);
const ClockEntry* clock_on_channel(const Context& ctx, int channel);
bool qualifier_uses_channel(const Context& ctx, int channel);
const char* clock_identifier(const Context& ctx, int position);
void record_channel_delay(Context& ctx, int channel, int delay);

}  // namespace dscc
