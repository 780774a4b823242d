/*
 * Lays out the whole image in one forward pass, then goes back to fill in the header words that
 * depend on where the sections landed. The caller must have set the write position to image_start
 * and the image offset to 0, as start_image does. Places to patch are remembered as file positions
 * from tell, while the values stored there are offsets counted from the image start. On return the
 * position is still inside the header, so the file's length has to come from file_length.
 */
#include "output/image.h"

#include <cstring>
#include <string>

#include "base/diagnostics.h"
#include "output/format_sections.h"
#include "output/image_writer.h"
#include "output/table_sections.h"

namespace dscc {

namespace {

void write_header_settings(Context& ctx) {
    const FormatState& f = ctx.format;
    put_byte(ctx, 2);
    put_byte(ctx, static_cast<uint32_t>(f.pods_in_use));
    put_byte(ctx, static_cast<uint32_t>(f.label_rows_in_use));
    // A first tab of -1 means none was set and is written as 7.
    put_byte(ctx, f.first_tab == -1 ? 7u : static_cast<uint32_t>(f.first_tab));
    put_byte(ctx, static_cast<uint32_t>(f.tab_step));
    put_byte(ctx, static_cast<uint32_t>(f.head_width));
    // 64 bytes: the head text, zero padded; a full-length text has no zero.
    size_t n = std::strlen(f.head_text);
    for (size_t i = 0; i < 64; ++i) put_byte(ctx, i < n ? static_cast<unsigned char>(f.head_text[i]) : 0u);
}

}  // namespace

int write_image(Context& ctx) {
    OutputState& out = ctx.output;
    const TableState& t = ctx.tables;

    // Ten words are held free here and overwritten at the end, so the two lists must stay equally
    // long.
    for (int i = 0; i < 10; ++i) put_word(ctx, 0);
    write_header_settings(ctx);

    // The START block; with a START condition group its last word points at
    // the START pattern condition, known only once the tables are written.
    bool start_has_group = t.start_pattern != 0xFFFF;
    // Stays -1 when there is no START condition group, which skips the patch below. Both branches
    // write four words, so the header keeps its 108 bytes.
    long placeholder_a = -1;
    if (!start_has_group) {
        put_word(ctx, 0x00FF);
        put_word(ctx, 0);
        put_word(ctx, 0);
        put_word(ctx, 0);
    } else {
        put_word(ctx, 0);
        put_word(ctx, 0);
        put_word(ctx, 0);
        placeholder_a = tell(ctx);
        put_word(ctx, 0);
    }
    long placeholder_b = tell(ctx);
    put_word(ctx, 0);
    long placeholder_c = tell(ctx);
    put_word(ctx, 0);
    for (int i = 0; i < 6; ++i) put_byte(ctx, 0);

    write_format_record(ctx);
    write_symbol_names(ctx);
    write_symbol_tables(ctx);
    write_label_directory(ctx);
    write_parts_block(ctx);
    write_tab_positions(ctx);
    write_clock_sequences(ctx);

    out.command_chains_offset = current_offset(ctx);
    write_command_chains(ctx);
    write_relational_conditions(ctx);
    write_pattern_conditions(ctx);
    write_local_variables(ctx);
    write_usage_strings(ctx);
    write_lookup_tables(ctx);
    write_index_tables(ctx);
    write_value_table(ctx);

    // Taken before any patching, because put_word advances image_offset even when it overwrites
    // bytes already there.
    uint32_t size = out.image_offset;

    if (placeholder_a >= 0) {
        seek(ctx, placeholder_a);
        // The offset array has PATTERN_WORD_SLOTS + 1 entries, so the bound itself is a valid
        // index; a larger number gives offset 0.
        uint16_t start_offset = t.start_pattern <= PATTERN_WORD_SLOTS
                                    ? out.pattern_condition_offsets[t.start_pattern]
                                    : 0;
        put_word(ctx, start_offset);
    }
    seek(ctx, placeholder_b);
    put_word(ctx, out.parts_block_offset);
    seek(ctx, placeholder_c);
    put_word(ctx, out.tab_positions_offset);

    seek(ctx, static_cast<long>(out.image_start));
    put_word(ctx, size - 1);

    // The largest accepted image is one byte more than the table space.
    int32_t percent = static_cast<int32_t>(size - TABLE_SPACE_START) * 100 /
                      static_cast<int32_t>(TABLE_SPACE - TABLE_SPACE_START);
    // The header is still completed after this error; the callers check the error count before
    // they report success.
    if (size - 1 > TABLE_SPACE) report(ctx, msg::resulting_table_too_large, static_cast<long>(percent));

    put_word(ctx, out.lookup_directory_offset);
    put_word(ctx, out.index_directory_offset);
    put_word(ctx, out.value_table_offset);
    put_word(ctx, 0);
    put_word(ctx, out.pattern_records_offset);
    put_word(ctx, out.local_records_offset);
    put_word(ctx, out.clock_sequences_offset);
    put_word(ctx, 0);
    put_word(ctx, out.command_chains_offset);
    // For a size of 19218 this is 13550 * 100 / 27100, so 50. The division drops the fraction, and
    // the largest accepted size, 32769, gives 100.
    return percent;
}

}  // namespace dscc
