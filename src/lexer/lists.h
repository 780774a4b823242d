// The brace lists of the FORMAT section: channel numbers, delay values and
// keywords with the word "none".
#pragma once

#include <cstdint>

#include "base/context.h"

namespace dscc {

// A channel number 0..95; out-of-range values are reported and clamped.
uint16_t read_channel(Context& ctx);
// '{' channels '}', each lower than the one before; the count stored.
int read_channel_list(Context& ctx, uint16_t* out, int max);

// A delay value -2..2; out-of-range values are reported and taken as 0.
int8_t read_delay(Context& ctx);
int read_delay_list(Context& ctx, int8_t* out, int max);

// Reads a word into last_item_name: its code in table (case folded), -2
// for "none", -1 for a word found nowhere.
int read_list_item(Context& ctx, const KeywordEntry* table, int count);
// '{' keywords '}': the count of codes stored, 0 for a list of only "none",
// -1 when "none" was mixed with other items.
int read_identifier_list(Context& ctx, int16_t* out, int max, const KeywordEntry* table, int count);

}  // namespace dscc
