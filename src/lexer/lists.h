// The brace lists of the FORMAT section: channel numbers, delay values and
// keywords with the word "none".
#pragma once

#include <cstdint>
#include <span>

#include "base/context.h"

namespace dscc {

// A channel number 0..95; out-of-range values are reported and clamped.
uint16_t read_channel(Context& ctx);
// '{' channels '}', each lower than the one before; the count stored.
int read_channel_list(Context& ctx, uint16_t* out, int max);

// A delay value -2..2; out-of-range values are reported and taken as 0.
int8_t read_delay(Context& ctx);
int read_delay_list(Context& ctx, int8_t* out, int max);

// A word of a list, as written (a scratch name: the next name read takes
// its place), and its code: the code of its entry in the table (case
// folded), -2 for "none", -1 for a word found nowhere.
struct ListItem {
    int code;
    const char* word;
};
ListItem read_list_item(Context& ctx, std::span<const KeywordEntry> table);
// '{' keywords '}': the count of codes stored, 0 for a list of only "none",
// -1 when "none" was mixed with other items.
int read_identifier_list(Context& ctx, int16_t* out, int max, std::span<const KeywordEntry> table);

}  // namespace dscc
