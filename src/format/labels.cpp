#include "format/labels.h"

// Stand-in until LABEL entries are compiled.
void parse_label(Context&) {}

int label_slot_of(const Context& ctx, const LabelEntry* label) {
    const FormatRecord& record = ctx.format.format_record;
    int last = record.label_count < MAX_LABELS ? record.label_count : MAX_LABELS;
    for (int slot = last - 1; slot >= 0; --slot)
        if (&record.labels[slot] == label) return slot;
    return -1;
}

const LabelEntry* parts_label(const Context& ctx) {
    const FormatRecord& record = ctx.format.format_record;
    int last = record.label_count < MAX_LABELS ? record.label_count : MAX_LABELS;
    for (int slot = last - 1; slot >= 0; --slot)
        if (record.labels[slot].marker & 1) return &record.labels[slot];
    return nullptr;
}
