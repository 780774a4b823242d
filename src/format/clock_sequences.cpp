#include "format/clock_sequences.h"

#include "declarations/table_declarations.h"
#include "declarations/variables.h"
#include "base/diagnostics.h"
#include "base/symbol_notes.h"
#include "format/clocks.h"
#include "lexer/keywords.h"
#include "lexer/line_reader.h"
#include "lexer/strings_numbers.h"
#include "lexer/text_pool.h"

namespace dscc {

namespace {

constexpr uint16_t NO_CLOCK = 0xFFFF;

// Where the next record goes. Repeated identifiers still bring records, so
// the count can reach fifteen before the identifiers do; from then on each
// new record replaces the last one and the end record behind it stays put.
int next_record_position(const FormatState& format) {
    return format.clock_sequence_count < MAX_CLOCK_SEQUENCES ? format.clock_sequence_count
                                                             : MAX_CLOCK_SEQUENCES - 1;
}

void check_sequence_identifier(Context& ctx, const char* identifier) {
    if (is_label_identifier(ctx, identifier))
        report(ctx, msg::clock_sequence_identifier_used_for_label, identifier);
    if (is_clock_identifier(ctx, identifier))
        report(ctx, msg::clock_sequence_identifier_used_for_clock, identifier);
    if (is_declared_name(ctx, identifier))
        report(ctx, msg::clock_sequence_identifier_already_in_use, identifier);
    if (!is_free_name(identifier))
        report(ctx, msg::clock_sequence_identifier_not_allowed, identifier);
}

}  // namespace

void parse_clock_sequence(Context& ctx) {
    FormatState& format = ctx.format;
    if (format.clock_sequence_identifier_count >= MAX_CLOCK_SEQUENCES) {
        report(ctx, msg::too_many_clock_sequences);
        format.clock_sequence_identifier_count = MAX_CLOCK_SEQUENCES - 1;
    }
    if (format.format_record.clock_count == 0)
        report(ctx, msg::clock_sequence_before_clock);

    skip_blanks_across_lines(ctx);
    const char* identifier = read_name(ctx, true);
    int position = next_record_position(format);
    // A missing identifier (error 99) is not entered, though its record is:
    // an empty entry would make every missing name in a table line a clock
    // sequence.
    if (*identifier == '\0') {
        identifier = empty_text;
    } else {
        check_sequence_identifier(ctx, identifier);
        if (find_clock_sequence(ctx, identifier) >= 0) {
            report(ctx, msg::clock_sequence_identifier_already_in_use, identifier);
        } else {
            enter_clock_sequence_identifier(format, identifier, position);
            note_symbol(ctx, SymbolKind::clock_sequence, identifier, position);
        }
    }

    if (!expect_char(ctx, '=')) {
        report(ctx, msg::missing_equals_after_clock_sequence);
        return;
    }

    ClockSequenceEntry& sequence = format.clock_sequences[position];
    sequence.number = static_cast<uint16_t>(position + 1);
    format.clock_sequences[position + 1].number = 0;

    int16_t codes[MAX_CLOCKS];
    int count = read_clock_identifier_list(ctx, codes, MAX_CLOCKS);
    if (count == 0)
        report(ctx, msg::missing_clocks_in_clock_sequence, identifier);
    for (int i = 0; i < count; ++i) {
        int code = codes[i];
        if (code < 1 || code > MAX_CLOCKS) continue;  // the list holds clock codes only
        format.clock_used_in_sequence[code - 1] = true;
        sequence.clocks[i] = static_cast<uint16_t>(1u << (code - 1));
    }
    // A rejected list leaves the record uncounted; the next entry reuses it.
    if (count < 0) return;

    for (int i = count; i < CLOCK_SEQUENCE_SLOTS; ++i) sequence.clocks[i] = NO_CLOCK;
    if (format.clock_sequence_count < MAX_CLOCK_SEQUENCES) format.clock_sequence_count += 1;
}

int find_clock_sequence(const Context& ctx, const char* name) {
    const FormatState& format = ctx.format;
    // An identifier replaced at the limit leaves its initial behind, which
    // only costs the search.
    if (!format.clock_sequence_initials[static_cast<unsigned char>(name[0])]) return -1;
    return find_name_index(name, std::span(format.clock_sequence_identifiers, format.clock_sequence_identifier_count));
}

void enter_clock_sequence_identifier(FormatState& format, const char* identifier, int position) {
    format.clock_sequence_identifiers[format.clock_sequence_identifier_count++] = {identifier,
                                                                                  static_cast<int16_t>(position)};
    format.clock_sequence_initials[static_cast<unsigned char>(identifier[0])] = true;
}

bool is_clock_sequence_name(const Context& ctx, const char* name) { return find_clock_sequence(ctx, name) >= 0; }

}  // namespace dscc
