/*
 * Reads the symbols of a label, each a name with one or two bit patterns, and the label's symbol
 * view size. Symbols of all labels share one table and one block of name bytes in FormatState, and
 * each entry records the slot of its label. Patterns are read at the width the label has at that
 * moment, so labels.cpp calls recheck_symbol_values when a channel list follows symbols. The label
 * passed in must be an entry of the format record, as its slot is found by address.
 */
#include "format/symbols.h"

#include <cstring>

#include "base/diagnostics.h"
#include "base/symbol_notes.h"
#include "format/format_words.h"
#include "format/labels.h"
#include "lexer/bit_patterns.h"
#include "lexer/keywords.h"
#include "lexer/line_reader.h"
#include "lexer/strings_numbers.h"
#include "lexer/text_pool.h"

namespace dscc {

namespace {

constexpr int SYMBOL_NAME_LENGTH = 32;
constexpr int MAX_VIEW_SIZE = 32;

// The codes 0 and 128 lie outside the numeric range of 1 to 32, so a word cannot be mistaken for a
// number.
const KeywordEntry view_size_words[] = {{"MAX", 0}, {"MAXIMUM", 0}, {"UNIQ", 128}, {"UNIQUE", 128}};

// The label's values are this many bits wide; a label without channels yet
// takes all 32.
int label_width(const LabelEntry& label) { return label.channel_count ? label.channel_count : 32; }

}  // namespace

// symbol := '{' string ',' bit-pattern [ ',' bit-pattern ] '}'
void parse_symbol(Context& ctx, const LabelEntry& label) {
    FormatState& format = ctx.format;
    int position;
    if (format.symbol_count >= MAX_SYMBOLS) {
        report_once(ctx, msg::too_many_symbols);
        position = MAX_SYMBOLS - 1;
    } else {
        // The entry is counted before it is parsed, so a symbol with errors keeps its place in the
        // table.
        position = format.symbol_count++;
    }
    SymbolEntry& symbol = format.symbols[position];
    if (!symbol.name) symbol.name = "";  // a fresh entry of the zeroed block
    symbol.label_slot = static_cast<uint16_t>(label_slot_of(ctx, &label));

    if (!expect_char(ctx, '{')) {
        report(ctx, msg::missing_brace_before_symbol);
        return;
    }

    if (format.symbol_names_next + SYMBOL_NAME_LENGTH >= SYMBOL_NAMES_SIZE) {
        report_once(ctx, msg::too_many_symbol_name_bytes);
        format.symbol_names_next = SYMBOL_NAMES_LIMIT;
    }
    // The symbol does not own its name but points into the shared block, where the text is written
    // in place.
    char* name = format.symbol_names + format.symbol_names_next;
    symbol.name = name;
    // Only names placed at the rescue offset after error 270 lack room for 32
    // characters and the zero byte; they are cut to what fits.
    int room = SYMBOL_NAMES_SIZE - format.symbol_names_next - 1;
    int length_limit = room < SYMBOL_NAME_LENGTH ? room : SYMBOL_NAME_LENGTH;
    name[0] = '\0';
    const char* text = read_string(ctx, 1, SYMBOL_NAME_LENGTH, NAME_CHARS);
    if (*text) {
        step_over(ctx);
        copy_trimmed(name, text, length_limit);
    }
    // A name of blanks only is as illegal as an empty one.
    if (!*name) report(ctx, msg::illegal_symbol_name);
    else note_symbol(ctx, SymbolKind::symbol, name, position);
    // Advances by the bytes really used: "CLK" takes 4 with its zero byte, and an illegal empty
    // name takes 1.
    format.symbol_names_next += static_cast<int>(std::strlen(name)) + 1;

    if (!expect_char(ctx, ',')) report(ctx, msg::missing_comma_after_symbol_name);

    int width = label_width(label);
    read_bit_pattern(ctx, width, symbol.first_mask, symbol.first_value);
    // Noted before the blanks are skipped, which may move on to a later line.
    symbol.value_lines[0] = ctx.lex.line_number;
    skip_blanks_across_lines(ctx);
    char c = current_char(ctx);
    if (c == '}') {
        // A single pattern is copied to the second pair, so both pairs are filled;
        // has_second_value tells the two forms apart.
        symbol.second_value = symbol.first_value;
        symbol.second_mask = symbol.first_mask;
        symbol.has_second_value = 0;
    } else if (c == ',') {
        step_over(ctx);
        read_bit_pattern(ctx, width, symbol.second_mask, symbol.second_value);
        symbol.value_lines[1] = ctx.lex.line_number;
        symbol.has_second_value = 1;
    } else {
        report(ctx, msg::illegal_end_of_bit_pattern);
        skip_to_char(ctx, '}');
        return;
    }
    // The closing brace, taken unseen.
    skip_blanks_across_lines(ctx);
    step_over(ctx);
}

// symbol-view-size := 'MAX' | 'MAXIMUM' | 'UNIQ' | 'UNIQUE' | int
void parse_symbol_viewsize(Context& ctx, const LabelEntry& label) {
    skip_blanks_across_lines(ctx);
    int size;
    if (is_ascii_letter(current_char(ctx))) {
        const char* word = read_name(ctx, false);
        // The case of letters is ignored, so "max" matches too. An unknown word and a number out
        // of range both end as 0, the code of "MAX".
        const KeywordEntry* entry = find_keyword(word, view_size_words, true);
        if (entry) {
            size = entry->code;
        } else {
            report(ctx, msg::illegal_symbol_viewsize_word, word);
            size = 0;
        }
    } else {
        size = read_int(ctx);
        if (size < 1 || size > MAX_VIEW_SIZE) {
            report(ctx, msg::symbol_viewsize_out_of_range);
            size = 0;
        }
    }
    int slot = label_slot_of(ctx, &label);
    if (slot >= 0) ctx.format.label_symbol_settings[slot].view_size = static_cast<uint16_t>(size);
}

void recheck_symbol_values(Context& ctx, const LabelEntry& label) {
    int width = label.channel_count;
    // Every 32-bit value fits here, and shifting a 32-bit one by 32 would be undefined.
    if (width >= 32) return;
    const FormatState& format = ctx.format;
    uint16_t slot = static_cast<uint16_t>(label_slot_of(ctx, &label));
    // The bits above the width: 4 channels give 0xFFFFFFF0, so value 0x12 is reported for its bit
    // 0x10.
    uint32_t too_big = ~((1u << width) - 1);
    int last = format.symbol_count < MAX_SYMBOLS ? format.symbol_count : MAX_SYMBOLS;
    // The symbols of the label being read are the last in the table, so the walk back ends at the
    // first one of another label.
    for (int i = last - 1; i >= 0 && format.symbols[i].label_slot == slot; --i) {
        const SymbolEntry& symbol = format.symbols[i];
        if (symbol.first_value & too_big)
            report(ctx, msg::symbol_first_value_too_big, symbol.name);
        if (symbol.has_second_value && (symbol.second_value & too_big))
            report(ctx, msg::symbol_second_value_too_big, symbol.name);
    }
}

std::span<const KeywordEntry> symbol_view_size_words() { return view_size_words; }

}  // namespace dscc
