/*
 * Writes the compiled tables into the output image, section by section, and notes in ctx.output
 * where each chain, condition and expression begins. The lookup, index and value tables hold
 * numbers of such parts, which they turn into the noted offsets. Chains, relational conditions,
 * pattern conditions and local variables must therefore be written before the tables that name
 * them, or the offsets looked up would not be set yet.
 */
#include "output/table_sections.h"

#include "declarations/table_declarations.h"
#include "output/image_writer.h"
#include "tables/conditions.h"
#include "tables/entries.h"

namespace dscc {

namespace {

// Copies one item string of condition_bytes, item by item, without its
// ending zero byte. An item of unknown length ends the copy rather than the
// walk running off the store.
void put_item_string(Context& ctx, int start) {
    const uint8_t* bytes = ctx.tables.condition_bytes;
    int at = start;
    // Zero is tested only at the first byte of an item, because a zero further inside an item is
    // data and must be copied.
    while (at >= 0 && at < CONDITION_BYTES_SIZE && bytes[at] != 0) {
        int length = item_length(bytes[at]);
        if (length == 0 || at + length > CONDITION_BYTES_SIZE) return;
        for (int i = 0; i < length; ++i) put_byte(ctx, bytes[at + i]);
        at += length;
    }
}

// Whether a chain word is followed by an operand of two words (type and value).
bool takes_operand(uint16_t word) {
    // 45 and 46 are the GOTOPART and GOTO codes of the chain compiler; the range takes in 0x80 to
    // 0xBF. As 0x40 is also the type word of a variable operand, ask this only of words in command
    // position.
    return word == 45 || word == 46 || word == 0x40 || (word >= 0x80 && word < 0xC0);
}

// The offset recorded for a number, or 0 for one beyond the array.
uint16_t offset_in(const uint16_t* offsets, unsigned count, unsigned number) {
    return number < count ? offsets[number] : 0;
}
uint16_t local_expression_offset(const OutputState& out, unsigned number) {
    return offset_in(out.local_expression_offsets, LOCAL_WORD_SLOTS + 1, number);
}
uint16_t chain_offset(const OutputState& out, unsigned number) {
    return offset_in(out.chain_offsets, COMMAND_ARRAY_SIZE + 1, number);
}
uint16_t relational_offset(const OutputState& out, unsigned number) {
    return offset_in(out.relational_offsets, RELATIONAL_SLOTS, number);
}
uint16_t pattern_condition_offset(const OutputState& out, unsigned number) {
    return offset_in(out.pattern_condition_offsets, PATTERN_WORD_SLOTS + 1, number);
}

}  // namespace

void write_command_chains(Context& ctx) {
    const TableState& t = ctx.tables;
    OutputState& out = ctx.output;
    int chain = 1;
    // Chains are numbered from 1 and their words start at index 1, so the first offset is known
    // before the loop.
    out.chain_offsets[chain] = current_offset(ctx);
    int end = t.command_count < COMMAND_ARRAY_SIZE ? t.command_count : COMMAND_ARRAY_SIZE;
    for (int i = 1; i < end; ++i) {
        uint16_t word = t.command_array[i];
        if (word == CHAIN_END) {
            put_byte(ctx, 0);
            // The next chain begins right behind this end byte. After the last chain one more slot
            // is filled, with the offset behind the section, which is why the array has
            // COMMAND_ARRAY_SIZE + 1 slots.
            if (chain + 1 <= COMMAND_ARRAY_SIZE) out.chain_offsets[++chain] = current_offset(ctx);
        } else if (word == PRINT_STRING_CODE && i + 1 < end) {
            put_byte(ctx, PRINT_STRING_CODE);
            uint16_t number = t.command_array[++i];
            put_text(ctx, number > 0 && number < PRINT_STRING_SLOTS ? t.print_strings[number] : nullptr);
        } else if (word == GLOBAL_COMMANDS_CODE && i + 1 < end) {
            put_byte(ctx, GLOBAL_COMMANDS_CODE);
            uint16_t number = t.command_array[++i];
            // The block's number is replaced by its items. A number out of range leaves just the
            // ending zero, an empty block.
            if (number > 0 && number < GLOBAL_COMMAND_SLOTS) put_item_string(ctx, t.global_commands[number]);
            put_byte(ctx, 0);
        } else if (takes_operand(word)) {
            // The operand's type and value are copied as they stand: a value
            // of 62 or 63 is a number here, not a print string or a block.
            put_byte(ctx, word);
            // Stopping before an end word keeps the count of chains right: were it swallowed as an
            // operand, later chains would be recorded under the wrong numbers.
            for (int k = 0; k < 2 && i + 1 < end && t.command_array[i + 1] != CHAIN_END; ++k)
                put_byte(ctx, t.command_array[++i]);
        } else {
            put_byte(ctx, word);
        }
    }
}

void write_relational_conditions(Context& ctx) {
    const TableState& t = ctx.tables;
    // Slot 0 is not used; the count is the next free slot, so the conditions are 1 to count - 1.
    for (int k = 1; k < t.relational_condition_count && k < RELATIONAL_SLOTS; ++k) {
        ctx.output.relational_offsets[k] = current_offset(ctx);
        put_item_string(ctx, t.relational_conditions[k]);
        put_byte(ctx, 0);
    }
}

namespace {

// Writes a list of words made of runs ended by a 0 word, recording where
// each run begins.
void put_runs(Context& ctx, const uint16_t* words, int count, uint16_t* run_offsets, int run_slots) {
    int run = 0;
    bool after_zero = true;
    for (int i = 0; i < count; ++i) {
        // The offset is taken before the word is written. With words 5, 6, 0, 7, 0 starting at
        // offset 100, run 1 is at 100 and run 2 at 106. A zero that follows a zero starts no run
        // and so uses up no number. Once the slots are full, words are still written but no offset
        // is kept.
        if (words[i] != 0 && after_zero && run + 1 < run_slots) run_offsets[++run] = current_offset(ctx);
        after_zero = words[i] == 0;
        put_word(ctx, words[i]);
    }
}

}  // namespace

void write_pattern_conditions(Context& ctx) {
    const TableState& t = ctx.tables;
    OutputState& out = ctx.output;
    align_even(ctx);
    out.pattern_records_offset = current_offset(ctx);
    for (int k = 0; k < t.pattern_record_count && k < PATTERN_RECORD_SLOTS; ++k) {
        const PatternRecord& r = t.pattern_records[k];
        put_byte(ctx, 0);
        put_byte(ctx, r.operand);
        put_long(ctx, r.mask);
        put_long(ctx, r.value);
    }
    // put_runs fills slots from 1 up. Number 0 thus stands for the start of the pattern words
    // here, while for local expressions it stands for 0.
    out.pattern_condition_offsets[0] = current_offset(ctx);
    int words = t.pattern_word_count < PATTERN_WORD_SLOTS ? t.pattern_word_count : PATTERN_WORD_SLOTS;
    put_runs(ctx, t.pattern_words, words, out.pattern_condition_offsets, PATTERN_WORD_SLOTS + 1);
}

void write_local_variables(Context& ctx) {
    const TableState& t = ctx.tables;
    OutputState& out = ctx.output;
    align_even(ctx);
    out.local_records_offset = current_offset(ctx);
    for (int k = 0; k < t.local_record_count && k < LOCAL_RECORD_SLOTS; ++k) {
        const LocalVariableRecord& r = t.local_records[k];
        // The operand comes before the zero byte, the reverse of a pattern record.
        put_byte(ctx, r.operand);
        put_byte(ctx, 0);
        put_long(ctx, r.mask);
    }
    out.local_expression_offsets[0] = 0;
    int words = t.local_word_count < LOCAL_WORD_SLOTS ? t.local_word_count : LOCAL_WORD_SLOTS;
    put_runs(ctx, t.local_words, words, out.local_expression_offsets, LOCAL_WORD_SLOTS + 1);
}

void write_usage_strings(Context& ctx) {
    const TableState& t = ctx.tables;
    put_byte(ctx, 0);
    for (int k = 1; k < t.usage_count && k < USAGE_SLOTS; ++k) {
        put_text(ctx, t.usage_strings[k]);
    }
    align_even(ctx);
    put_word(ctx, 0);
}

void write_lookup_tables(Context& ctx) {
    const TableState& t = ctx.tables;
    OutputState& out = ctx.output;
    align_even(ctx);
    for_each_lookup_body(t, [&](const LookupBody& body) {
        // A body whose number is out of range is still written, but the directory cannot point to
        // it.
        if (body.number >= 0 && body.number < MAX_TABLES_PER_KIND) {
            out.lookup_defined[body.number] = true;
            out.lookup_body_offsets[body.number] = current_offset(ctx);
        }
        for (int slot = body.first; slot < body.end; ++slot) {
            const LookupEntry& e = t.lookup_entries[slot];
            put_word(ctx, local_expression_offset(out, e.local_expression));
            put_word(ctx, chain_offset(out, e.chain));
            put_word(ctx, relational_offset(out, e.relation));
            put_word(ctx, pattern_condition_offset(out, e.pattern));
        }
        // Eight zero bytes take the room of one entry of four words and close the body.
        for (int i = 0; i < 8; ++i) put_byte(ctx, 0);
    });
    // The directory has to follow the bodies, since it holds their offsets.
    out.lookup_directory_offset = current_offset(ctx);
    // A table declared but not defined (warning 4) gets the entry 0.
    for (int n = 0; n < ctx.decl.lookup_table_count && n < MAX_TABLES_PER_KIND; ++n)
        put_word(ctx, out.lookup_defined[n] ? out.lookup_body_offsets[n] : 0);
    // Zero already marks an undefined table, so the directory ends with 0xFFFF instead.
    put_word(ctx, 0xFFFF);
}

void write_index_tables(Context& ctx) {
    const TableState& t = ctx.tables;
    OutputState& out = ctx.output;
    int declared = ctx.decl.index_table_count < MAX_INDEX_TABLES ? ctx.decl.index_table_count : MAX_INDEX_TABLES;
    align_even(ctx);
    // A count of 1 means no entries, as slot 0 is not used. The directory offset 0 then says there
    // are no index tables.
    if (declared == 0 && t.index_entry_count == 1) {
        out.index_directory_offset = 0;
        return;
    }
    for (int n = 0; n < declared; ++n) {
        out.index_body_offsets[n] = current_offset(ctx);
        int slot = t.index_table_start[n];
        if (slot == 0) continue;  // declared but not defined (warning 5): no body
        // An entry whose chain is 0 ends the body in memory; the two zero words below end it in
        // the image.
        for (; slot < INDEX_ENTRY_SLOTS && t.index_entries[slot].chain != 0; ++slot) {
            put_word(ctx, local_expression_offset(out, t.index_entries[slot].local_expression));
            put_word(ctx, chain_offset(out, t.index_entries[slot].chain));
        }
        put_word(ctx, 0);
        put_word(ctx, 0);
    }
    out.index_directory_offset = current_offset(ctx);
    // The start slot must be tested again, because the loop above records a body offset even for a
    // table without a body.
    for (int n = 0; n < declared; ++n) put_word(ctx, t.index_table_start[n] ? out.index_body_offsets[n] : 0);
    put_word(ctx, 0xFFFF);
    put_word(ctx, 0xFFFF);
}

void write_value_table(Context& ctx) {
    const TableState& t = ctx.tables;
    OutputState& out = ctx.output;
    align_even(ctx);
    if (t.value_line_count == 1) {
        out.value_table_offset = 0;
        return;
    }
    out.value_table_offset = current_offset(ctx);
    int count = t.value_line_count < VALUE_LINE_SLOTS ? t.value_line_count : VALUE_LINE_SLOTS;
    for (int slot = 1; slot < count; ++slot) {
        const ValueLine& v = t.value_lines[slot];
        // Chain numbers start at 1, so a line with chain 0 has no chain to point to and is left
        // out.
        if (v.chain == 0) continue;
        put_word(ctx, local_expression_offset(out, v.local_expression));
        put_word(ctx, chain_offset(out, v.chain));
    }
    put_word(ctx, 0);
    put_word(ctx, 0);
}

}  // namespace dscc
