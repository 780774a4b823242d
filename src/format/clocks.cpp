#include "format/clocks.h"

#include "driver/diagnostics.h"
#include "lexer/keywords.h"
#include "lexer/lists.h"
#include "lexer/strings_numbers.h"

// Stand-ins until CLOCK entries are compiled.
void parse_clock(Context&) {}
void parse_clock_qualifier(Context&, ClockEntry&) {}

bool is_clock_identifier(const Context& ctx, const char* name) {
    return find_keyword(name, ctx.format.clock_identifiers, ctx.format.clock_identifier_count, false) !=
           nullptr;
}

int read_clock_identifier_list(Context& ctx, int16_t* out, int max) {
    return read_identifier_list(ctx, out, max, ctx.format.clock_identifiers,
                                ctx.format.clock_identifier_count);
}

bool clock_name_in_use(const Context& ctx, const char* text) {
    char name[NAME_LENGTH + 1];
    copy_trimmed(name, text, NAME_LENGTH);
    const FormatRecord& record = ctx.format.format_record;
    for (int i = 0; i < record.clock_count && i < MAX_CLOCKS; ++i)
        if (texts_equal(record.clocks[i].name, name, false)) return true;
    return false;
}

const ClockEntry* clock_on_channel(const Context& ctx, int channel) {
    const FormatRecord& record = ctx.format.format_record;
    for (int i = 0; i < record.clock_count && i < MAX_CLOCKS; ++i)
        if (record.clocks[i].channel == channel) return &record.clocks[i];
    return nullptr;
}

bool qualifier_uses_channel(const Context& ctx, int channel) {
    const FormatRecord& record = ctx.format.format_record;
    for (int q = 0; q < record.qualifier_count && q < MAX_QUALIFIERS; ++q) {
        const QualifierEntry& slot = record.qualifiers[q];
        for (int i = 0; i < slot.channel_count && i < CHANNEL_COUNT; ++i)
            if (slot.channels[i].channel == channel) return true;
    }
    return false;
}

const char* clock_identifier(const Context& ctx, int position) {
    if (position < 0 || position >= ctx.format.clock_identifier_count) return empty_text;
    return ctx.format.clock_identifiers[position].name;
}

void record_channel_delay(Context& ctx, int channel, int delay) {
    if (channel < 0 || channel >= CHANNEL_COUNT) return;
    ChannelDelay& entry = ctx.format.channel_delays[channel];
    if (entry.recorded && entry.delay != delay)
        emit_error_fmt(ctx, ERR_SEMANTIC, 230, "different delay values for channel: %d", channel);
    entry.recorded = true;
    entry.delay = static_cast<int8_t>(delay);
}
