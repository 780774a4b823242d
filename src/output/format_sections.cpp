/*
 * Writes the acquisition format's part of the image, byte by byte through the put functions, which
 * store words and longs high byte first and advance the image offset. Several sections store the
 * offsets of earlier ones, so each writer leaves its own offset in ctx.output and the order of
 * calls matters: symbol names, then symbol tables, then the label directory, then the parts block.
 * The offsets of the parts block, tab positions and clock sequences are picked up later by
 * write_image for its header words.
 */
#include "output/format_sections.h"

#include "base/bits.h"
#include "format/labels.h"
#include "output/image_writer.h"

namespace dscc {

namespace {

void put_name(Context& ctx, const char* name) {
    // Nine bytes: at most eight characters, zero padded.
    int i = 0;
    // The length is tested before the character is read, so a name that fills the field needs no
    // ending zero. A three-letter name gives three characters and six zeros.
    for (; i < NAME_LENGTH && name[i]; ++i) put_byte(ctx, static_cast<unsigned char>(name[i]));
    for (; i < NAME_LENGTH + 1; ++i) put_byte(ctx, 0);
}

// The nine name bytes and the flags byte make ten, which puts the channel word at an even distance
// from the start of the entry.
void put_clock(Context& ctx, const ClockEntry& c) {
    put_name(ctx, c.name);
    put_byte(ctx, c.flags);
    put_word(ctx, c.channel);
    put_byte(ctx, c.reserved);
    put_byte(ctx, 0);
    put_word(ctx, c.edge);
    put_word(ctx, c.qualifier_count);
    // Runs over the whole container whatever qualifier_count says; the count is stored separately
    // above.
    for (uint16_t q : c.qualifiers) put_word(ctx, q);
    put_word(ctx, static_cast<uint16_t>(c.merge_clock));
}

void put_qualifier(Context& ctx, const QualifierEntry& q) {
    put_byte(ctx, q.flags);
    put_byte(ctx, 0);
    put_word(ctx, q.channel_count);
    for (const QualifierChannel& ch : q.channels) {
        put_word(ctx, ch.channel);
        put_byte(ctx, static_cast<uint8_t>(ch.delay));
        put_byte(ctx, ch.level);
    }
}

void put_label(Context& ctx, const LabelEntry& l) {
    put_name(ctx, l.name);
    put_byte(ctx, 0);
    put_word(ctx, l.flags);
    put_word(ctx, l.channel_count);
    for (uint16_t ch : l.channels) put_word(ctx, ch);
    // A negative delay is stored as its two's complement byte: -1 becomes 0xFF.
    for (int8_t d : l.delays) put_byte(ctx, static_cast<uint8_t>(d));
    put_word(ctx, l.reserved);
    put_byte(ctx, l.print_radix);
    put_byte(ctx, l.reserved2);
    put_byte(ctx, l.reserved3);
    put_byte(ctx, l.marker);
}

// Widens a stored 16-bit offset to a long with its top bit repeated: 0x1234 stays 0x00001234, but
// 0x9000 becomes 0xFFFF9000.
uint32_t sign_extended(uint16_t offset) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(offset)));
}

}  // namespace

// The length must stay FORMAT_RECORD_SIZE: TABLE_SPACE_START is the 108 header bytes plus these
// 5560, and the table-space percentage is counted from there.
void write_format_record(Context& ctx) {
    const FormatRecord& r = ctx.format.format_record;
    put_byte(ctx, 1);
    put_byte(ctx, r.threshold_count);
    put_byte(ctx, r.block_size_code);
    put_byte(ctx, r.clock_count);
    put_word(ctx, r.qualifier_count);
    put_byte(ctx, 32);
    put_byte(ctx, r.label_count);
    for (const ThresholdEntry& t : r.thresholds) {
        put_word(ctx, static_cast<uint16_t>(t.type));
        put_word(ctx, static_cast<uint16_t>(t.level));
    }
    for (const ClockEntry& c : r.clocks) put_clock(ctx, c);
    for (const QualifierEntry& q : r.qualifiers) put_qualifier(ctx, q);
    for (const LabelEntry& l : r.labels) put_label(ctx, l);
    for (int i = 0; i < 32 * 4; ++i) put_byte(ctx, 0);
}

// Must run before write_symbol_tables, which stores the offsets recorded here. Names have varying
// lengths, so the section may end at an odd offset.
void write_symbol_names(Context& ctx) {
    const FormatState& f = ctx.format;
    for (int i = 0; i < f.symbol_count && i < MAX_SYMBOLS; ++i) {
        ctx.output.symbol_name_offsets[i] = current_offset(ctx);
        put_text(ctx, f.symbols[i].name);
    }
}

void write_symbol_tables(Context& ctx) {
    const FormatState& f = ctx.format;
    align_even(ctx);
    int next = 0;
    for (int slot = 0; slot < MAX_LABELS; ++slot) {
        ctx.output.symbol_table_offsets[slot] = current_offset(ctx);
        uint32_t mask = low_bits(f.format_record.labels[slot].channel_count);
        // The index is not reset between slots, so the symbols must be sorted by label slot. With
        // slots 0, 0, 2 the first table takes two symbols, the second none and the third one.
        for (; next < f.symbol_count && next < MAX_SYMBOLS && f.symbols[next].label_slot == slot; ++next) {
            const SymbolEntry& s = f.symbols[next];
            put_long(ctx, s.first_value & mask);
            put_long(ctx, s.first_mask & mask);
            put_long(ctx, s.second_value & mask);
            put_long(ctx, s.second_mask & mask);
            put_byte(ctx, s.has_second_value);
            put_byte(ctx, 0);
            put_long(ctx, sign_extended(ctx.output.symbol_name_offsets[next]));
        }
        // An all-zero record as long as a symbol's (four longs, two bytes, one long) ends the
        // table. A label without symbols still gets it, and the even length keeps the next table
        // aligned.
        for (int i = 0; i < 22; ++i) put_byte(ctx, 0);
    }
}

// Each entry takes eight bytes: the table's offset as a long, the radix, a padding byte and the
// view size.
void write_label_directory(Context& ctx) {
    align_even(ctx);
    ctx.output.label_directory_offset = current_offset(ctx);
    for (int slot = 0; slot < MAX_LABELS; ++slot) {
        align_even(ctx);
        put_long(ctx, sign_extended(ctx.output.symbol_table_offsets[slot]));
        put_byte(ctx, ctx.format.label_symbol_settings[slot].symbol_radix);
        align_even(ctx);
        put_word(ctx, ctx.format.label_symbol_settings[slot].view_size);
    }
}

void write_parts_block(Context& ctx) {
    const FormatState& f = ctx.format;
    const LabelEntry* parts = parts_label(ctx);
    ctx.output.parts_block_offset = current_offset(ctx);
    put_byte(ctx, static_cast<uint32_t>(f.part_count));
    put_byte(ctx, static_cast<uint32_t>(f.byte_order));
    // The label's own channel count counts only with more than one part; otherwise 32 is written,
    // even if the label exists.
    put_byte(ctx, f.part_count > 1 && parts ? parts->channel_count : 32u);
    // 0xFF stands for no parts label, since parts_label may return null.
    put_byte(ctx, parts ? static_cast<uint32_t>(label_slot_of(ctx, parts)) : 0xFFu);
    put_word(ctx, ctx.output.label_directory_offset);
    put_byte(ctx, f.symbolic_display);
    put_byte(ctx, 0);
}

void write_tab_positions(Context& ctx) {
    const FormatState& f = ctx.format;
    ctx.output.tab_positions_offset = current_offset(ctx);
    for (int i = 0; i < f.tab_position_count && i < MAX_TAB_POSITIONS; ++i)
        put_byte(ctx, static_cast<uint32_t>(f.tab_positions[i]));
    // A zero byte ends the list, so an empty list is that byte plus any padding.
    put_byte(ctx, 0);
    align_even(ctx);
}

void write_clock_sequences(Context& ctx) {
    const FormatState& f = ctx.format;
    align_even(ctx);
    ctx.output.clock_sequences_offset = current_offset(ctx);
    int count = f.clock_sequence_count < MAX_CLOCK_SEQUENCES ? f.clock_sequence_count : MAX_CLOCK_SEQUENCES;
    // The bound is inclusive for the sake of the end record: two sequences give three records, and
    // none gives the end record alone.
    for (int i = 0; i <= count; ++i) {
        // The record behind the last sequence is the all-zero end record.
        ClockSequenceEntry end_record;
        const ClockSequenceEntry& s = i < count ? f.clock_sequences[i] : end_record;
        put_word(ctx, s.number);
        for (uint16_t c : s.clocks) put_word(ctx, c);
    }
}

}  // namespace dscc
