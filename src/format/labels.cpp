/*
 * Reads one label entry into a label record and updates the tables that depend on it. parse_label
 * picks the slot, files the identifier under it and hands a LabelParser to read_attribute_list,
 * which passes on the attributes by code. Most values go into the record; byte order, part count
 * and symbol settings go into the shared FormatState. After a list that was read successfully,
 * finish makes the checks that need the whole label and fills the channel and pod maps. The slot
 * must be counted before the attributes are read, because symbols and parts find the label through
 * label_count.
 */
#include "format/labels.h"

#include <cstring>
#include <string>

#include "declarations/table_declarations.h"
#include "declarations/variables.h"
#include "base/diagnostics.h"
#include "format/format_words.h"
#include "base/symbol_notes.h"
#include "format/attribute_lists.h"
#include "format/clock_sequences.h"
#include "format/clocks.h"
#include "format/format_parser.h"
#include "format/symbols.h"
#include "lexer/keywords.h"
#include "lexer/line_reader.h"
#include "lexer/lists.h"
#include "lexer/strings_numbers.h"
#include "lexer/text_pool.h"

namespace dscc {

namespace {

// The flags a label starts with: 0x08FF has the positive bit, both timing bits and all four clock
// bits set and both display bits clear. A label without those attributes thus equals one given
// timing code 2 and display code 3.
constexpr uint16_t LABEL_START_FLAGS = 0x08FF;
constexpr uint16_t FLAG_POSITIVE = 0x0002;
constexpr uint16_t FLAG_TRIGGER = 0x0004;
constexpr uint16_t FLAG_DATA_AND_TRIGGER = 0x0008;
// One bit per clock, set in read_clocks: code 1 is 0x0010, code 4 is 0x0080.
constexpr uint16_t FLAG_CLOCKS = 0x00F0;
constexpr uint16_t FLAG_NO_STATE = 0x0100;
constexpr uint16_t FLAG_NO_TIMING = 0x0200;

// Hex must equal its code in radix_words; symbolic lies outside that table, so no radix word can
// produce it.
constexpr uint8_t RADIX_HEX = 3;
constexpr uint8_t RADIX_SYMBOLIC = 5;
constexpr int MAX_LABEL_CLOCKS = 4;

// The codes index seen_ and repeat_errors, so a new attribute needs an entry at the same position
// in that table, and ATTR_COUNT must stay last.
enum Attribute {
    ATTR_NAME,
    ATTR_POLARITY,
    ATTR_TIMING,
    ATTR_REQUIRED,
    ATTR_DISPLAY,
    ATTR_CHANNELS,
    ATTR_DELAYS,
    ATTR_CLOCKS,
    ATTR_RADIX,
    ATTR_TYPE,
    ATTR_PARTS,
    ATTR_SYMBOLIC,
    ATTR_SYMBOL,
    ATTR_SYMBOLVIEWSIZE,
    ATTR_COUNT
};

const KeywordEntry label_attributes[] = {
    {"name", ATTR_NAME},         {"polarity", ATTR_POLARITY}, {"timing", ATTR_TIMING},
    {"required", ATTR_REQUIRED}, {"display", ATTR_DISPLAY},   {"channels", ATTR_CHANNELS},
    {"delays", ATTR_DELAYS},     {"clocks", ATTR_CLOCKS},     {"radix", ATTR_RADIX},
    {"type", ATTR_TYPE},         {"parts", ATTR_PARTS},       {"symbolic", ATTR_SYMBOLIC},
    {"symbol", ATTR_SYMBOL},     {"symbolviewsize", ATTR_SYMBOLVIEWSIZE},
};
const KeywordEntry radix_words[] = {{"bin", 0}, {"oct", 1}, {"dec", 2}, {"hex", 3}, {"ascii", 4}};
const KeywordEntry type_words[] = {{"little_endian", 1}, {"little", 1}, {"big_endian", 0}, {"big", 0}};

constexpr AttributeListSyntax label_list = {
    label_attributes,
    msg::missing_brace_before_label_attributes,
    msg::missing_comma_between_label_attributes,
    msg::missing_equals_after_label_attribute,
    msg::missing_brace_after_label_attributes,
    msg::illegal_label_attribute,
    false,
};

// The error for an attribute given twice, per attribute code; "symbol" may
// repeat freely.
const Message<const char*>* const repeat_errors[ATTR_COUNT] = {
    &msg::label_name_declared_twice,     &msg::label_polarity_declared_twice,
    &msg::label_timing_declared_twice,   &msg::label_required_declared_twice,
    &msg::label_display_declared_twice,  &msg::label_channels_declared_twice,
    &msg::label_delays_declared_twice,   &msg::label_clocks_declared_twice,
    &msg::label_radix_declared_twice,    &msg::label_type_declared_twice,
    &msg::label_parts_declared_twice,    &msg::label_symbolic_declared_twice,
    nullptr,  // symbol
    &msg::label_symbol_viewsize_declared_twice,
};

// The checks are independent, so one name can draw several errors, and none of them keeps
// parse_label from entering it.
void check_identifier(Context& ctx, const char* name) {
    if (is_clock_identifier(ctx, name))
        report(ctx, msg::label_identifier_used_for_clock, name);
    if (is_clock_sequence_name(ctx, name))
        report(ctx, msg::label_identifier_used_for_clock_sequence, name);
    if (is_declared_name(ctx, name))
        report(ctx, msg::label_identifier_already_in_use, name);
    if (!is_free_name(name))
        report(ctx, msg::label_identifier_not_allowed, name);
}

// Enters the identifier, committed just before, as denoting the label in
// slot. An identifier that already denotes a label, or is an alias, is
// reported and its text given back; the group it heads still moves to this
// label. After error 65 there is no entry to give a slot.
void enter_identifier(Context& ctx, const char* name, int slot) {
    DeclarationState& decl = ctx.decl;
    int entry = find_label_identifier(ctx, name);
    if (entry >= 0) {
        const LabelIdentifier& found = decl.label_identifiers[entry];
        // An entry still free for a label has slot -1 and heads its own group, which means that
        // its group number is its own index.
        if (found.label_slot != -1 || found.group != entry) {
            give_back_name(ctx, name);
            report(ctx, msg::label_identifier_already_in_use, name);
        }
    } else {
        // The count before the addition is passed as the group, so the new entry heads a group of
        // its own.
        if (!add_label_identifier(ctx, name, slot, decl.label_identifier_count)) return;
        entry = decl.label_identifier_count - 1;
    }
    // The whole group gets the slot, so that aliases filed under this entry denote the same label.
    for (int i = 0; i < decl.label_identifier_count; ++i)
        if (decl.label_identifiers[i].group == entry)
            decl.label_identifiers[i].label_slot = static_cast<int16_t>(slot);
}

// Writes the attributes of one label into the record it holds by reference. That must be the entry
// in the format record itself, since symbols find their slot by its address. An instance serves a
// single label: start resets the record, but not seen_ or the list counts.
class LabelParser final : public AttributeHandler {
public:
    LabelParser(Context& ctx, LabelEntry& label, int slot, const std::string& identifier)
        : ctx_(ctx), label_(label), slot_(slot), identifier_(identifier) {}

    // Puts the record back to its defaults. This matters when the table is full and the last slot
    // is used again: it would otherwise keep the flags, channels and parts marker of the label
    // before.
    void start() override {
        label_.name[0] = '\0';
        label_.flags = LABEL_START_FLAGS;
        label_.channel_count = 0;
        label_.reserved = 0;
        label_.print_radix = RADIX_HEX;
        label_.reserved2 = 0;
        label_.reserved3 = 0;
        label_.marker = 0;
        ctx_.format.label_symbol_settings[slot_].symbol_radix = RADIX_HEX;
        ctx_.format.label_symbol_settings[slot_].view_size = 0;
    }

    // label-attribute := 'name' '=' label-name | 'polarity' '=' polarity | 'timing' '=' timing
    //                  | 'required' '=' yes-no | 'display' '=' display | 'channels' '=' channel-list
    //                  | 'delays' '=' delay-list | 'clocks' '=' clock-list | 'radix' '=' radix
    //                  | 'type' '=' byte-order | 'parts' '=' parts | 'symbolic' '=' yes-no
    //                  | 'symbol' '=' symbol | 'symbolviewsize' '=' symbol-view-size
    void value(int code) override {
        report_repeat(code);
        seen_[code] = true;
        apply(code);
    }

    void end() override {
        const char* id = identifier_.c_str();
        if (!seen_[ATTR_NAME]) report(ctx_, msg::missing_label_name, id);
        // No channels means a missing attribute or an empty list, so an empty list draws this
        // error besides its own.
        if (label_.channel_count == 0)
            report(ctx_, msg::missing_label_channels, id);
    }

    // The checks that follow the closing brace, and the label's channels
    // entered into the channel map.
    void finish() {
        FormatState& format = ctx_.format;
        const char* id = identifier_.c_str();
        bool required = (label_.flags & LABEL_REQUIRED) != 0;
        if (format.not_required_label_seen && required)
            report(ctx_, msg::required_label_after_not_required_label, id);
        // The slot number serves as the count of required labels: as long as none was marked not
        // required, the slots before this one all count as required.
        if (!format.not_required_label_seen && slot_ >= MAX_REQUIRED_LABELS)
            report(ctx_, msg::too_many_required_labels);
        // Only required labels get a row, and the row test keeps a higher slot from writing past
        // the map.
        if (required && slot_ < CHANNEL_MAP_ROWS) {
            // Right-aligned: the first channel takes the row's last byte.
            for (int i = 0; i < label_.channel_count; ++i) {
                int channel = label_.channels[i];
                // The upper half of the byte is the channel's group of eight, the lower half its
                // position in the group counted backwards: channel 10 gives 1 * 16 + (7 - 2) = 21,
                // or 0x15.
                format.channel_map[slot_][CHANNEL_MAP_COLUMNS - 1 - i] =
                    static_cast<uint8_t>((channel / 8) * 16 + (7 - channel % 8));
                format.pod_map[channel / 8] = true;
            }
        }
        // Unlike the map rows, delays are recorded whether the label is required or not.
        for (int i = 0; i < label_.channel_count; ++i)
            record_channel_delay(ctx_, label_.channels[i], label_.delays[i]);
    }

private:
    // A list may follow an empty one of its kind without a report, as there was no content to
    // replace. The counts tested are those of the last list as read, before any cut to
    // MAX_LABEL_CHANNELS.
    void report_repeat(int code) {
        if (!seen_[code] || repeat_errors[code] == nullptr) return;
        if (code == ATTR_CHANNELS && channel_list_count_ == 0) return;
        if (code == ATTR_DELAYS && delay_list_count_ == 0) return;
        report(ctx_, *repeat_errors[code], identifier_.c_str());
    }

    // Clears before it sets, so a bit in both arguments ends up set. Timing code 1 on flags 0x000C
    // clears 0x0008 and sets 0x0004, which leaves 0x0004.
    void set_flags(uint16_t set, uint16_t clear) {
        label_.flags = static_cast<uint16_t>((label_.flags & ~clear) | set);
    }

    // The value of one attribute; the words of the timing, required and
    // display values are those of clocks.
    // radix      := 'bin' | 'oct' | 'dec' | 'hex' | 'ascii'
    // byte-order := 'little_endian' | 'little' | 'big_endian' | 'big'
    void apply(int code) {
        switch (code) {
            case ATTR_NAME: read_label_name(); break;
            case ATTR_POLARITY:
                if (read_polarity(ctx_) == 0)
                    set_flags(FLAG_POSITIVE, 0);
                else
                    set_flags(0, FLAG_POSITIVE);
                break;
            case ATTR_TIMING: {
                const ListItem timing = read_list_item(ctx_, timing_words);
                // Two bits hold three states: neither, the trigger bit alone, or both. An unknown
                // word leaves the bits as they were.
                switch (timing.code) {
                    case 0: set_flags(0, FLAG_TRIGGER | FLAG_DATA_AND_TRIGGER); break;
                    case 1: set_flags(FLAG_TRIGGER, FLAG_DATA_AND_TRIGGER); break;
                    case 2: set_flags(FLAG_TRIGGER | FLAG_DATA_AND_TRIGGER, 0); break;
                    default: report(ctx_, msg::illegal_label_timing, timing.word);
                }
                break;
            }
            case ATTR_REQUIRED: {
                const ListItem required = read_list_item(ctx_, yes_no_words);
                switch (required.code) {
                    case 0: set_flags(LABEL_REQUIRED, 0); break;
                    case 1:
                        set_flags(0, LABEL_REQUIRED);
                        // Shared by all labels: finish reports a required label that comes after
                        // this one.
                        ctx_.format.not_required_label_seen = true;
                        break;
                    default: report(ctx_, msg::illegal_label_required, required.word);
                }
                break;
            }
            case ATTR_DISPLAY: {
                const ListItem display = read_list_item(ctx_, display_words);
                // Each legal code settles both display bits, so a repeated attribute leaves
                // nothing of the earlier choice behind.
                switch (display.code) {
                    case 0: set_flags(FLAG_NO_STATE | FLAG_NO_TIMING, 0); break;
                    case 1: set_flags(FLAG_NO_TIMING, FLAG_NO_STATE); break;
                    case 2: set_flags(FLAG_NO_STATE, FLAG_NO_TIMING); break;
                    case 3: set_flags(0, FLAG_NO_STATE | FLAG_NO_TIMING); break;
                    default: report(ctx_, msg::illegal_label_display, display.word);
                }
                break;
            }
            case ATTR_CHANNELS: read_channels(); break;
            case ATTR_DELAYS: read_delays(); break;
            case ATTR_CLOCKS: read_clocks(); break;
            case ATTR_RADIX: {
                const ListItem radix = read_list_item(ctx_, radix_words);
                if (radix.code < 0) {
                    report(ctx_, msg::illegal_label_radix, radix.word);
                    break;
                }
                // Stored whatever the print radix is: with "dec" and symbolic code 0 the symbol
                // radix is 2 while the print radix is 5.
                ctx_.format.label_symbol_settings[slot_].symbol_radix = static_cast<uint8_t>(radix.code);
                // A "symbolic" attribute before it has already made the radix 5.
                if (label_.print_radix == RADIX_HEX) label_.print_radix = static_cast<uint8_t>(radix.code);
                break;
            }
            case ATTR_TYPE: {
                // The byte order belongs to the whole format, not to this label, so the last legal
                // one read holds for all.
                const ListItem order = read_list_item(ctx_, type_words);
                if (order.code < 0)
                    report(ctx_, msg::illegal_label_type, order.word);
                else
                    ctx_.format.byte_order = static_cast<int16_t>(order.code);
                break;
            }
            case ATTR_PARTS: read_parts(); break;
            case ATTR_SYMBOLIC: {
                const ListItem symbolic = read_list_item(ctx_, yes_no_words);
                switch (symbolic.code) {
                    // Replaces a radix read earlier. With the test in the radix case, this makes
                    // the print radix 5 in whichever order the two attributes come.
                    case 0: label_.print_radix = RADIX_SYMBOLIC; break;
                    case 1: break;
                    default: report(ctx_, msg::illegal_label_symbolic, symbolic.word);
                }
                break;
            }
            case ATTR_SYMBOL:
                parse_symbol(ctx_, label_);
                // Makes a later channel list check the symbols already read against its width.
                has_symbols_ = true;
                break;
            case ATTR_SYMBOLVIEWSIZE: parse_symbol_viewsize(ctx_, label_); break;
            default: break;
        }
    }

    // label-name := string
    void read_label_name() {
        const char* text = read_string(ctx_, 1, NAME_LENGTH, NAME_CHARS);
        if (*text) {
            step_over(ctx_);
            // A name already in use is reported but still stored.
            if (is_label_name(ctx_, text) || clock_name_in_use(ctx_, text))
                report(ctx_, msg::label_name_already_in_use, text);
            copy_trimmed(label_.name, text, NAME_LENGTH);
        }
        // The stored name is tested too, because a text of blanks only is trimmed to nothing.
        if (!*text || !*label_.name) report(ctx_, msg::illegal_label_name);
    }

    // Channels and delays must come in equal numbers; each list is compared
    // with the one read last.
    void compare_list_count(int count, const Message<>& conflicting) {
        if (last_list_count_ > 0 && count != last_list_count_)
            report(ctx_, conflicting);
        last_list_count_ = count;
    }

    // channel-list := '{' [ channel ( ',' channel )* ] '}'
    void read_channels() {
        // Room for every channel, as a list may be longer than a label can hold; the surplus is
        // reported and dropped.
        uint16_t channels[CHANNEL_COUNT];
        int count = read_channel_list(ctx_, channels, CHANNEL_COUNT);
        channel_list_count_ = count;
        if (count == 0) report(ctx_, msg::empty_label_channel_list);
        if (count > MAX_LABEL_CHANNELS) {
            report(ctx_, msg::too_many_label_channels);
            count = MAX_LABEL_CHANNELS;
        }
        std::memcpy(label_.channels, channels, sizeof channels[0] * static_cast<size_t>(count));
        label_.channel_count = static_cast<uint16_t>(count);
        for (int i = 0; i < count; ++i)
            if (clock_on_channel(ctx_, channels[i]))
                report(ctx_, msg::label_channel_used_by_clock, channels[i]);
        compare_list_count(count, msg::label_channel_count_differs_from_delays);
        // Symbols read before this list were measured against 32 bits or an earlier channel count,
        // so their values must be held against the new width.
        if (has_symbols_) recheck_symbol_values(ctx_, label_);
    }

    // delay-list := '{' [ delay ( ',' delay )* ] '}'
    void read_delays() {
        int8_t delays[CHANNEL_COUNT];
        int count = read_delay_list(ctx_, delays, CHANNEL_COUNT);
        delay_list_count_ = count;
        int stored = count < MAX_LABEL_CHANNELS ? count : MAX_LABEL_CHANNELS;
        // A delay takes one byte, so the number of delays is also the number of bytes.
        std::memcpy(label_.delays, delays, static_cast<size_t>(stored));
        if (count == 0) report(ctx_, msg::empty_label_delay_list);
        compare_list_count(count, msg::label_delay_count_differs_from_channels);
    }

    // clock-list := '{' [ clock-identifier ( ',' clock-identifier )* ] '}' | '{' 'none' '}'
    void read_clocks() {
        int16_t codes[MAX_LABEL_CLOCKS];
        int count = read_clock_identifier_list(ctx_, codes, MAX_LABEL_CLOCKS);
        // The start value has all four bits set, so they are cleared before the listed clocks are
        // added: codes 1 and 3 give 0x0010 | 0x0040 = 0x0050. After a negative count they stay
        // clear.
        set_flags(0, FLAG_CLOCKS);
        if (count < 0) {
            report(ctx_, msg::missing_label_clock_identifiers);
            return;
        }
        // Clock codes are 1 to 4; anything else would reach the display bits.
        for (int i = 0; i < count && i < MAX_LABEL_CLOCKS; ++i)
            if (codes[i] >= 1 && codes[i] <= MAX_CLOCKS) set_flags(static_cast<uint16_t>(1u << (3 + codes[i])), 0);
    }

    // parts := int
    void read_parts() {
        FormatState& format = ctx_.format;
        // Must be asked before this label is marked below: its slot is already counted, so the
        // search would find the label itself.
        if (parts_label(ctx_))
            report(ctx_, msg::label_parts_already_in_use);
        format.part_count = read_int(ctx_);
        if (format.part_count != 1 && format.part_count != 2 && format.part_count != 4) {
            report(ctx_, msg::illegal_label_part_count, label_.name);
            // An illegal count such as 3 becomes 1, and the label is marked all the same, so a
            // further "parts" is still reported.
            format.part_count = 1;
        }
        label_.marker |= 1;
    }

    Context& ctx_;
    LabelEntry& label_;
    int slot_;
    // A copy: a refused identifier has given its pool bytes back.
    std::string identifier_;
    bool seen_[ATTR_COUNT] = {};
    int channel_list_count_ = 0;
    int delay_list_count_ = 0;
    int last_list_count_ = 0;
    bool has_symbols_ = false;
};

}  // namespace

// The three views refer to static tables and stay valid as long as the program runs.
std::span<const KeywordEntry> label_attribute_words() { return label_attributes; }
std::span<const KeywordEntry> label_radix_words() { return radix_words; }
std::span<const KeywordEntry> label_type_words() { return type_words; }

// label-entry := label-identifier '=' attribute-list of label-attribute
void parse_label(Context& ctx) {
    FormatState& format = ctx.format;
    FormatRecord& record = format.format_record;

    int slot = record.label_count;
    if (slot >= MAX_LABELS) {
        report(ctx, msg::too_many_defined_labels);
        // The surplus label is still parsed and its errors reported, but it takes over the last
        // slot from the label there.
        slot = MAX_LABELS - 1;
    }
    if (record.clock_count == 0)
        report(ctx, msg::label_before_clock);

    // The dispatcher has skipped the blanks already; direct callers may not.
    skip_blanks(ctx);
    const char* name = read_name(ctx, true);
    const std::string identifier = name;
    // Without an identifier (error 99) nothing is entered: the empty name
    // was not committed and would be overwritten by the next text.
    if (!identifier.empty()) {
        check_identifier(ctx, name);
        enter_identifier(ctx, name, slot);
        note_symbol(ctx, SymbolKind::label, name, slot);
    }
    // Counted before the attributes are read: label_slot_of and parts_label look only below this
    // count, and a symbol of this label would otherwise get slot -1.
    if (record.label_count < MAX_LABELS) record.label_count += 1;

    if (!expect_char(ctx, '=')) {
        report(ctx, msg::missing_equals_after_label_identifier);
        return;
    }
    LabelParser parser(ctx, record.labels[slot], slot, identifier);
    // A label whose list could not be read enters neither the channel map nor the channel delays.
    if (read_attribute_list(ctx, label_list, parser)) parser.finish();
}

// Compares addresses, not contents, so a copy of a record yields -1. The search starts at the last
// slot, where the label being read sits.
int label_slot_of(const Context& ctx, const LabelEntry* label) {
    const FormatRecord& record = ctx.format.format_record;
    int last = record.label_count < MAX_LABELS ? record.label_count : MAX_LABELS;
    for (int slot = last - 1; slot >= 0; --slot)
        if (&record.labels[slot] == label) return slot;
    return -1;
}

// The result points into the format record and is null while no label has bit 0 of its marker set.
const LabelEntry* parts_label(const Context& ctx) {
    const FormatRecord& record = ctx.format.format_record;
    int last = record.label_count < MAX_LABELS ? record.label_count : MAX_LABELS;
    for (int slot = last - 1; slot >= 0; --slot)
        if (record.labels[slot].marker & 1) return &record.labels[slot];
    return nullptr;
}

}  // namespace dscc
