/*
 * Reads CLOCK entries and the qualifiers nested in them into ctx.format, and answers lookups on
 * what has been read so far. parse_clock enters the identifier, then read_attribute_list drives a
 * ClockReader, which hands each attribute to its own read function. A qualifier attribute runs the
 * same list reader again with a QualifierReader. Records are filled in place and counted only once
 * their list has been read, and the lookups walk counted records only, so an entry is not compared
 * with itself while it is being read.
 */
#include "format/clocks.h"

#include "declarations/table_declarations.h"
#include "base/diagnostics.h"
#include "format/format_words.h"
#include "base/symbol_notes.h"
#include "format/attribute_lists.h"
#include "format/clock_sequences.h"
#include "format/format_parser.h"
#include "lexer/keywords.h"
#include "lexer/line_reader.h"
#include "lexer/lists.h"
#include "lexer/strings_numbers.h"
#include "lexer/text_pool.h"

namespace dscc {

namespace {

// The codes index given_ and repeat_errors, so ATTR_CODES must stay one above the highest code. No
// attribute has code 6; both arrays keep an unused place for it.
enum ClockAttribute {
    ATTR_NAME = 0,
    ATTR_POLARITY = 1,
    ATTR_TIMING = 2,
    ATTR_REQUIRED = 3,
    ATTR_DISPLAY = 4,
    ATTR_CHANNEL = 5,
    ATTR_EDGE = 7,
    ATTR_QUALIFIER = 8,
    ATTR_MERGECLOCK = 9,
    ATTR_CODES = 10,
};

const KeywordEntry clock_attributes[] = {
    {"name", ATTR_NAME},       {"polarity", ATTR_POLARITY},    {"timing", ATTR_TIMING},
    {"required", ATTR_REQUIRED}, {"display", ATTR_DISPLAY},    {"channel", ATTR_CHANNEL},
    {"edge", ATTR_EDGE},       {"qualifier", ATTR_QUALIFIER}, {"mergeclock", ATTR_MERGECLOCK},
};

// The code is stored in the clock's edge as it stands, which leaves 0 to mean that no edge was
// read.
const KeywordEntry edge_words[] = {{"rising", 1}, {"falling", 2}, {"any", 3}};

enum QualifierAttribute { QUAL_CHANNELS = 0, QUAL_LEVELS = 1, QUAL_DELAYS = 2, QUAL_REQUIRED = 3 };

const KeywordEntry qualifier_attributes[] = {
    {"channels", QUAL_CHANNELS}, {"levels", QUAL_LEVELS}, {"delays", QUAL_DELAYS}, {"required", QUAL_REQUIRED}};
// These codes go unchanged into a qualifier channel's level: 1 for high, 2 for low.
const KeywordEntry level_words[] = {{"high", 1}, {"low", 2}};

constexpr AttributeListSyntax clock_list = {
    clock_attributes,
    msg::missing_brace_before_clock_attributes,
    msg::missing_comma_between_clock_attributes,
    msg::missing_equals_after_clock_attribute,
    msg::missing_brace_after_clock_attributes,
    msg::illegal_clock_attribute,
    true,
};

constexpr AttributeListSyntax qualifier_list = {
    qualifier_attributes,
    msg::missing_brace_before_qualifier_attributes,
    msg::missing_comma_between_qualifier_attributes,
    msg::missing_equals_after_qualifier_attribute,
    msg::missing_brace_after_qualifier_attributes,
    msg::illegal_qualifier_attribute,
    false,
};

constexpr uint8_t CLOCK_ALWAYS_SET = 0x01;
constexpr uint8_t CLOCK_POSITIVE = 0x02;
constexpr uint8_t CLOCK_TRIGGER = 0x04;
constexpr uint8_t CLOCK_DATA_AND_TRIGGER = 0x08;
// The two display bits are negative: a set bit hides the clock from that display, so start flags
// without them show it in both.
constexpr uint8_t CLOCK_NO_STATE_DISPLAY = 0x20;
constexpr uint8_t CLOCK_NO_TIMING_DISPLAY = 0x40;
constexpr uint8_t CLOCK_START_FLAGS =
    CLOCK_ALWAYS_SET | CLOCK_POSITIVE | CLOCK_TRIGGER | CLOCK_DATA_AND_TRIGGER | CLOCK_REQUIRED;

// Contains QUALIFIER_REQUIRED, so a qualifier counts as required until 'required = no' takes 0x03
// down to 0x01.
constexpr uint8_t QUALIFIER_START_FLAGS = 0x03;
constexpr uint8_t QUALIFIER_REQUIRED = 0x02;

// The error for an attribute given a second time, per attribute code; none
// where no attribute has the code and for the qualifier, which may be given
// any number of times.
const Message<const char*>* const repeat_errors[ATTR_CODES] = {
    &msg::clock_name_declared_twice,    &msg::clock_polarity_declared_twice,
    &msg::clock_timing_declared_twice,  &msg::clock_required_declared_twice,
    &msg::clock_display_declared_twice, &msg::clock_channel_declared_twice,
    nullptr,                            &msg::clock_edge_declared_twice,
    nullptr,  // qualifier
    &msg::clock_mergeclock_declared_twice,
};

// Clearing comes after setting, so a bit named in both masks ends up clear. Example: flags 0x0F
// with set 0x04 and clear 0x08 become 0x07.
void set_flags(uint8_t& flags, uint8_t set, uint8_t clear) {
    flags = static_cast<uint8_t>((flags | set) & ~clear);
}

// A qualifier slot to fill: the last one once all four are taken.
int take_qualifier_slot(Context& ctx) {
    FormatRecord& record = ctx.format.format_record;
    if (record.qualifier_count >= MAX_QUALIFIERS) {
        report(ctx, msg::too_many_clock_qualifiers);
        // The count falls to 3 so that the index stays inside the array and the increment that
        // follows the filling brings it back to 4, not 5. Until then the lookups do not see the
        // replaced qualifier.
        record.qualifier_count = MAX_QUALIFIERS - 1;
    }
    return record.qualifier_count;
}

// Compares a list's count with the one of the list before it.
void check_list_count(Context& ctx, int count, int& last_count) {
    // The first list has nothing to be compared with, and an empty or rejected list before this
    // one sets no standard. The newest count replaces the old one either way: lengths 3, 2, 2 give
    // one report, not two.
    if (last_count > 0 && count != last_count)
        report(ctx, msg::conflicting_qualifier_list_lengths);
    last_count = count;
}

// One qualifier of a clock: it takes a qualifier slot and its position
// goes into the clock's list.
class QualifierReader final : public AttributeHandler {
public:
    QualifierReader(Context& ctx, ClockEntry& clock) : ctx_(ctx), clock_(clock) {}

    // The slot is taken at the '{' but counted only in end. slot_ is null before this call, so the
    // attribute readers depend on it having run.
    void start() override {
        position_ = take_qualifier_slot(ctx_);
        slot_ = &ctx_.format.format_record.qualifiers[position_];
        slot_->flags = QUALIFIER_START_FLAGS;
    }

    // qualifier-attribute := 'channels' '=' channel-list | 'levels' '=' level-list
    //                      | 'delays' '=' delay-list | 'required' '=' yes-no
    void value(int attribute) override {
        switch (attribute) {
        case QUAL_CHANNELS: read_channels(); break;
        case QUAL_DELAYS: read_delays(); break;
        case QUAL_LEVELS: read_levels(); break;
        case QUAL_REQUIRED: read_required(); break;
        }
    }

    void end() override {
        FormatState& format = ctx_.format;
        QualifierEntry& slot = *slot_;
        // Only a count of 0 is reported as missing: the list was not given or held nothing. A
        // rejected list has a negative count and passes both tests.
        if (level_count_ == 0) report(ctx_, msg::missing_qualifier_levels);
        if (channel_count_ == 0) report(ctx_, msg::missing_qualifier_channels);
        // Within one clock, required qualifiers must come before those that are not. Since the
        // flag starts out set, a qualifier that leaves 'required' out is also reported after a
        // 'required = no'.
        if (format.not_required_qualifier_seen && (slot.flags & QUALIFIER_REQUIRED))
            report(ctx_, msg::required_qualifier_after_not_required);

        // The levels decide how many entries count; a rejected levels list
        // leaves the qualifier without channels.
        slot.channel_count = static_cast<uint16_t>(level_count_ > 0 ? level_count_ : 0);
        // The delays are recorded here because channels and delays may be given in either order,
        // and the pairs are complete only once the whole list is read.
        for (int i = 0; i < slot.channel_count; ++i)
            record_channel_delay(ctx_, slot.channels[i].channel, slot.channels[i].delay);
        // From here on qualifier_uses_channel sees this slot, which read_clock_qualifier relies on
        // right after the list.
        format.format_record.qualifier_count += 1;
        // Once a clock lists four positions its fifth qualifier can only have
        // gone to the last slot, which is already its last position.
        if (clock_.qualifier_count < MAX_QUALIFIERS)
            clock_.qualifiers[clock_.qualifier_count++] = static_cast<uint16_t>(position_);
    }

private:
    void read_channels() {
        // A rejected first list counts as given, an empty one does not, because the test looks at
        // the count.
        if (channel_count_ != 0)
            report(ctx_, msg::qualifier_channels_declared_twice);
        uint16_t channels[CHANNEL_COUNT];
        channel_count_ = read_channel_list(ctx_, channels, CHANNEL_COUNT);
        for (int i = 0; i < channel_count_; ++i) {
            // Finds earlier clocks only, as the clock being read is not counted yet;
            // read_clock_qualifier compares the qualifier with that one.
            if (clock_on_channel(ctx_, channels[i]))
                report(ctx_, msg::qualifier_channel_used_by_clock, channels[i]);
            slot_->channels[i].channel = channels[i];
        }
        check_list_count(ctx_, channel_count_, last_count_);
    }

    void read_delays() {
        if (delay_count_ != 0)
            report(ctx_, msg::qualifier_delays_declared_twice);
        int8_t delays[CHANNEL_COUNT];
        delay_count_ = read_delay_list(ctx_, delays, CHANNEL_COUNT);
        // Lists are matched by position: channels 3, 7 with delays 1, 2 give channel 3 the delay 1
        // and channel 7 the delay 2, whichever list comes first.
        for (int i = 0; i < delay_count_; ++i) slot_->channels[i].delay = delays[i];
        check_list_count(ctx_, delay_count_, last_count_);
    }

    // level-list := identifier-list of 'high' and 'low'
    void read_levels() {
        if (level_count_ != 0)
            report(ctx_, msg::qualifier_levels_declared_twice);
        int16_t levels[CHANNEL_COUNT];
        level_count_ = read_identifier_list(ctx_, levels, CHANNEL_COUNT, level_words);
        // A rejected list (negative count) stores no levels; the slot then
        // gets no channels either, in end.
        for (int i = 0; i < level_count_; ++i) slot_->channels[i].level = static_cast<uint8_t>(levels[i]);
        check_list_count(ctx_, level_count_, last_count_);
    }

    // yes-no := 'yes' | 'no'
    void read_required() {
        if (required_given_)
            report(ctx_, msg::qualifier_required_declared_twice);
        required_given_ = true;
        int word = read_list_item(ctx_, yes_no_words).code;
        if (word == 0) {
            set_flags(slot_->flags, QUALIFIER_REQUIRED, 0);
        } else if (word == 1) {
            set_flags(slot_->flags, 0, QUALIFIER_REQUIRED);
            // Stays set for the later qualifiers of this clock; ClockReader::start clears it for
            // the next clock.
            ctx_.format.not_required_qualifier_seen = true;
        } else {
            // An unknown word leaves the flag as it was, so the qualifier stays required unless an
            // earlier 'no' changed that.
            report(ctx_, msg::illegal_qualifier_required);
        }
    }

    Context& ctx_;
    ClockEntry& clock_;
    int position_ = 0;
    QualifierEntry* slot_ = nullptr;
    // In the three counts a positive value is the number of entries stored in the slot, 0 means
    // not given or empty, and a negative value means the list was rejected.
    int channel_count_ = 0;
    int delay_count_ = 0;
    int level_count_ = 0;
    // Length of the list read last, whichever of the three attributes it belonged to.
    int last_count_ = 0;
    bool required_given_ = false;
};

// A clock without qualifiers still takes a slot, with no channels.
void take_empty_qualifier_slot(Context& ctx) {
    // The position does not go into the clock's own list: the record's count grows by one while
    // the clock's qualifier_count stays 0. Setting channel_count matters when the slot held a
    // qualifier before.
    int position = take_qualifier_slot(ctx);
    ctx.format.format_record.qualifiers[position].channel_count = 0;
    ctx.format.format_record.qualifier_count += 1;
}

// clock-name := string
void read_clock_name(Context& ctx, ClockEntry& clock) {
    const char* text = read_string(ctx, 1, NAME_LENGTH, NAME_CHARS);
    if (*text != '\0') {
        step_over(ctx);
        // Clocks and labels share one set of names, so both are searched. The clock being read is
        // not counted yet and cannot match itself.
        if (clock_name_in_use(ctx, text) || is_label_name(ctx, text))
            report(ctx, msg::clock_name_already_in_use, text);
        copy_trimmed(clock.name, text, NAME_LENGTH);
    }
    // Both tests are needed: a text can trim to nothing, and after a repeated 'name' with an empty
    // text the field still holds the earlier name.
    if (*text == '\0' || clock.name[0] == '\0') report(ctx, msg::illegal_clock_name);
}

// timing := 'none' | 'trigger' | 'dataandtrigger'
void read_clock_timing(Context& ctx, ClockEntry& clock) {
    const ListItem timing = read_list_item(ctx, timing_words);
    switch (timing.code) {
    // Both bits are written in each case, so a repeated attribute leaves nothing of the first. Of
    // the start bits 0x0F, 'none' leaves 0x03, 'trigger' 0x07 and 'dataandtrigger' 0x0F; an
    // unknown word changes nothing.
    case 0: set_flags(clock.flags, 0, CLOCK_TRIGGER | CLOCK_DATA_AND_TRIGGER); break;
    case 1: set_flags(clock.flags, CLOCK_TRIGGER, CLOCK_DATA_AND_TRIGGER); break;
    case 2: set_flags(clock.flags, CLOCK_TRIGGER | CLOCK_DATA_AND_TRIGGER, 0); break;
    default:
        report(ctx, msg::illegal_clock_timing, timing.word);
    }
}

// yes-no := 'yes' | 'no'
void read_clock_required(Context& ctx, ClockEntry& clock) {
    const ListItem required = read_list_item(ctx, yes_no_words);
    switch (required.code) {
    case 0: set_flags(clock.flags, CLOCK_REQUIRED, 0); break;
    case 1:
        set_flags(clock.flags, 0, CLOCK_REQUIRED);
        // Unlike the qualifier flag, this one is not reset at the next clock: it is how
        // ClockReader::end notices a required clock that follows.
        ctx.format.not_required_clock_seen = true;
        break;
    default:
        report(ctx, msg::illegal_clock_required, required.word);
    }
}

// display := 'none' | 'state' | 'timing' | 'stateandtiming'
void read_clock_display(Context& ctx, ClockEntry& clock) {
    constexpr uint8_t both = CLOCK_NO_STATE_DISPLAY | CLOCK_NO_TIMING_DISPLAY;
    const ListItem display = read_list_item(ctx, display_words);
    switch (display.code) {
    case 0: set_flags(clock.flags, both, 0); break;
    // The bits hide, so the word and the bit set are opposites: 'state' sets 0x40 for timing and
    // clears 0x20, while 'none' sets both, 0x60.
    case 1: set_flags(clock.flags, CLOCK_NO_TIMING_DISPLAY, CLOCK_NO_STATE_DISPLAY); break;
    case 2: set_flags(clock.flags, CLOCK_NO_STATE_DISPLAY, CLOCK_NO_TIMING_DISPLAY); break;
    case 3: set_flags(clock.flags, 0, both); break;
    default:
        report(ctx, msg::illegal_clock_display, display.word);
    }
}

// clock-channel := channel
void read_clock_channel(Context& ctx, ClockEntry& clock) {
    clock.channel = read_channel(ctx);
    // Covers the qualifiers of earlier clocks and those already read for this one. A qualifier
    // that follows the channel attribute is caught in read_clock_qualifier. Sharing a channel with
    // another clock is allowed and is looked at in ClockReader::end.
    if (qualifier_uses_channel(ctx, clock.channel))
        report(ctx, msg::clock_channel_used_by_qualifier, clock.channel);
}

// edge := 'rising' | 'falling' | 'any'
void read_clock_edge(Context& ctx, ClockEntry& clock) {
    const ListItem edge = read_list_item(ctx, edge_words);
    if (edge.code < 0) report(ctx, msg::illegal_clock_edge, edge.word);
    // An unknown word is stored as rising, so an edge that was given is never 0.
    clock.edge = static_cast<uint16_t>(edge.code < 0 ? 1 : edge.code);
}

// clock-qualifier := qualifier
void read_clock_qualifier(Context& ctx, ClockEntry& clock) {
    parse_clock_qualifier(ctx, clock);
    // The channel may not have been read yet; in that case read_clock_channel makes the comparison
    // when it comes.
    if (clock.channel != CHANNEL_NOT_GIVEN && qualifier_uses_channel(ctx, clock.channel))
        report(ctx, msg::qualifier_channel_used_by_clock, clock.channel);
}

// mergeclock := clock-identifier | 'none'
void read_merge_clock(Context& ctx, ClockEntry& clock) {
    skip_blanks_across_lines(ctx);
    const char* word = read_name(ctx, false);
    const FormatState& format = ctx.format;
    // The table holds only the identifiers entered so far, so a clock declared further on is not
    // found.
    int position = find_name_index(word, std::span(format.clock_identifiers, format.clock_identifier_count));
    // 'none' and an unknown word both store -1, the value the clock starts with; only the unknown
    // word is reported.
    clock.merge_clock = static_cast<int16_t>(position);
    if (position < 0 && !texts_equal(word, "none", true))
        report(ctx, msg::illegal_mergeclock_identifier, word);
}

// Enters a clock's identifier. The table holds four; once it is full (after
// error 124, or after entries that broke off before their clock was counted)
// the new identifier takes the last place, as its clock takes the last slot.
void add_clock_identifier(Context& ctx, const char* identifier) {
    FormatState& format = ctx.format;
    int position = format.clock_identifier_count;
    if (position >= MAX_CLOCKS)
        position = MAX_CLOCKS - 1;
    else
        format.clock_identifier_count += 1;
    // The code is the position plus one. The third clock has position 2 and code 3, which a clock
    // sequence turns into the bit 1 << 2. The pointer is stored, not the text, so the name has to
    // outlive the table.
    format.clock_identifiers[position] = {identifier, static_cast<int16_t>(position + 1)};
    note_symbol(ctx, SymbolKind::clock, identifier, position);
}

// Has to run before add_clock_identifier, or the new name would be found as already in use. It
// only reports: the identifier is entered whatever the outcome.
void check_clock_identifier(Context& ctx, const char* identifier) {
    if (is_label_identifier(ctx, identifier))
        report(ctx, msg::clock_identifier_used_for_label, identifier);
    if (is_clock_sequence_name(ctx, identifier))
        report(ctx, msg::clock_identifier_used_for_clock_sequence, identifier);
    if (!is_free_name(identifier))
        report(ctx, msg::clock_identifier_not_allowed, identifier);
    if (is_clock_identifier(ctx, identifier))
        report(ctx, msg::clock_identifier_already_in_use, identifier);
}

// The attributes of one clock into its record.
class ClockReader final : public AttributeHandler {
public:
    ClockReader(Context& ctx, ClockEntry& clock, const char* identifier)
        : ctx_(ctx), clock_(clock), identifier_(identifier) {}

    // The qualifier positions are left as they are: only the count tells
    // which of them belong to this clock.
    void start() override {
        // Each field is set anew because the place may hold an earlier clock, for instance the
        // fourth one when a fifth replaces it.
        clock_.name[0] = '\0';
        clock_.flags = CLOCK_START_FLAGS;
        clock_.channel = CHANNEL_NOT_GIVEN;
        clock_.reserved = 0;
        clock_.edge = 0;
        clock_.qualifier_count = 0;
        clock_.merge_clock = -1;
        ctx_.format.not_required_qualifier_seen = false;
    }

    // clock-attribute := 'name' '=' clock-name | 'polarity' '=' polarity | 'timing' '=' timing
    //                  | 'required' '=' yes-no | 'display' '=' display | 'channel' '=' clock-channel
    //                  | 'edge' '=' edge | 'qualifier' '=' clock-qualifier | 'mergeclock' '=' mergeclock
    void value(int attribute) override {
        // A repeated attribute is reported but still read, so the later value wins. The null test
        // lets qualifiers repeat.
        if (given_[attribute] && repeat_errors[attribute] != nullptr)
            report(ctx_, *repeat_errors[attribute], identifier_);
        given_[attribute] = true;

        switch (attribute) {
        case ATTR_NAME: read_clock_name(ctx_, clock_); break;
        case ATTR_POLARITY:
            // Only the result 1 clears the bit; with any other the clock is positive.
            if (read_polarity(ctx_) == 1)
                set_flags(clock_.flags, 0, CLOCK_POSITIVE);
            else
                set_flags(clock_.flags, CLOCK_POSITIVE, 0);
            break;
        case ATTR_TIMING: read_clock_timing(ctx_, clock_); break;
        case ATTR_REQUIRED: read_clock_required(ctx_, clock_); break;
        case ATTR_DISPLAY: read_clock_display(ctx_, clock_); break;
        case ATTR_CHANNEL: read_clock_channel(ctx_, clock_); break;
        case ATTR_EDGE: read_clock_edge(ctx_, clock_); break;
        case ATTR_QUALIFIER: read_clock_qualifier(ctx_, clock_); break;
        case ATTR_MERGECLOCK: read_merge_clock(ctx_, clock_); break;
        }
    }

    // The checks once the attributes are read, ahead of the closing brace.
    void end() override {
        const ClockEntry& clock = clock_;
        const char* identifier = identifier_;
        if (!given_[ATTR_NAME]) report(ctx_, msg::missing_clock_name, identifier);
        if (!given_[ATTR_CHANNEL]) report(ctx_, msg::missing_clock_channel, identifier);
        if (!given_[ATTR_EDGE]) report(ctx_, msg::missing_clock_edge, identifier);
        if (given_[ATTR_CHANNEL]) {
            // This clock is not counted yet, so the search can only return an earlier one, the
            // first on that channel.
            if (const ClockEntry* earlier = clock_on_channel(ctx_, clock.channel)) {
                // Without its own edge the field is 0 and would differ from any edge read before,
                // on top of the missing edge already reported. Polarity needs no such test, since
                // it has a default.
                if (given_[ATTR_EDGE] && earlier->edge != clock.edge)
                    report(ctx_, msg::different_edges_for_clock_channel, clock.channel);
                if ((earlier->flags & CLOCK_POSITIVE) != (clock.flags & CLOCK_POSITIVE))
                    report(ctx_, msg::different_polarities_for_clock_channel, clock.channel);
            }
        }
        // Required is the default, so a clock that leaves the attribute out is also reported once
        // an earlier clock was not required.
        if (ctx_.format.not_required_clock_seen && (clock.flags & CLOCK_REQUIRED))
            report(ctx_, msg::required_clock_after_not_required_clock, identifier);
        if (clock.qualifier_count == 0) take_empty_qualifier_slot(ctx_);
    }

private:
    Context& ctx_;
    // The place in the format record behind the counted clocks, filled directly; parse_clock
    // counts it afterwards.
    ClockEntry& clock_;
    const char* identifier_;
    bool given_[ATTR_CODES] = {};
};

}  // namespace

// The four functions hand out the tables the parser itself reads with, so a word added there
// reaches their callers too.
std::span<const KeywordEntry> clock_attribute_words() { return clock_attributes; }
std::span<const KeywordEntry> qualifier_attribute_words() { return qualifier_attributes; }
std::span<const KeywordEntry> clock_edge_words() { return edge_words; }
std::span<const KeywordEntry> qualifier_level_words() { return level_words; }

// clock-entry := clock-identifier '=' attribute-list of clock-attribute
void parse_clock(Context& ctx) {
    FormatState& format = ctx.format;
    FormatRecord& record = format.format_record;
    if (record.clock_count >= MAX_CLOCKS) {
        report(ctx, msg::too_many_clocks);
        // Makes room by giving up the fourth clock: its place is filled again, and a list that
        // opens properly brings the count back to 4.
        record.clock_count = MAX_CLOCKS - 1;
    }

    skip_blanks_across_lines(ctx);
    const char* identifier = read_name(ctx, true);
    // A missing identifier (error 99) is not entered: an empty entry would
    // match every later place where a clock identifier is missing too.
    if (*identifier == '\0') {
        identifier = empty_text;
    } else {
        check_clock_identifier(ctx, identifier);
        add_clock_identifier(ctx, identifier);
    }

    if (!expect_char(ctx, '=')) {
        report(ctx, msg::missing_equals_after_clock_identifier);
        // The identifier stays entered although no clock is counted, so the identifier table can
        // run ahead of the records.
        return;
    }
    ClockReader reader(ctx, record.clocks[record.clock_count], identifier);
    // The count goes up only now, which hides the record from clock_on_channel and
    // clock_name_in_use while it is read. A list without '{' leaves it uncounted, and the next
    // clock uses the same place.
    if (read_attribute_list(ctx, clock_list, reader)) record.clock_count += 1;
}

// qualifier := attribute-list of qualifier-attribute
void parse_clock_qualifier(Context& ctx, ClockEntry& clock) {
    QualifierReader reader(ctx, clock);
    // The result is not needed: without a '{' no slot is taken, and if the clock gets no other
    // qualifier, ClockReader::end gives it an empty one.
    read_attribute_list(ctx, qualifier_list, reader);
}

bool is_clock_identifier(const Context& ctx, const char* name) {
    const FormatState& format = ctx.format;
    return find_keyword(name, std::span(format.clock_identifiers, format.clock_identifier_count), false) != nullptr;
}

// clock-list := '{' [ clock-identifier ( ',' clock-identifier )* ] '}' | '{' 'none' '}'
int read_clock_identifier_list(Context& ctx, int16_t* out, int max) {
    const FormatState& format = ctx.format;
    // The identifier table serves as the word table here, so out receives clock codes, which start
    // at 1, not positions.
    return read_identifier_list(ctx, out, max, std::span(format.clock_identifiers, format.clock_identifier_count));
}

bool clock_name_in_use(const Context& ctx, const char* text) {
    char name[NAME_LENGTH + 1];
    // Trimmed to the same length as the stored names, so that both sides of the comparison have
    // the same form.
    copy_trimmed(name, text, NAME_LENGTH);
    const FormatRecord& record = ctx.format.format_record;
    for (int i = 0; i < record.clock_count && i < MAX_CLOCKS; ++i)
        if (texts_equal(record.clocks[i].name, name, false)) return true;
    return false;
}

// Returns the first counted clock on the channel, or null; the pointer leads into the format
// record itself, whose places can be filled again.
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
        // Only counted channels are compared: a qualifier whose levels list was rejected has a
        // channel_count of 0 and uses none.
        for (int i = 0; i < slot.channel_count && i < CHANNEL_COUNT; ++i)
            if (slot.channels[i].channel == channel) return true;
    }
    return false;
}

const char* clock_identifier(const Context& ctx, int position) {
    // Accepts a merge_clock as it is stored: -1 gives the empty text.
    if (position < 0 || position >= ctx.format.clock_identifier_count) return empty_text;
    return ctx.format.clock_identifiers[position].name;
}

void record_channel_delay(Context& ctx, int channel, int delay) {
    if (channel < 0 || channel >= CHANNEL_COUNT) return;
    ChannelDelay& entry = ctx.format.channel_delays[channel];
    // recorded keeps the first delay from being compared with a value that was never given. The
    // newest delay is kept: 2, 3, 3 for one channel gives a single report, at the first 3.
    if (entry.recorded && entry.delay != delay)
        report(ctx, msg::different_delays_for_channel, channel);
    entry.recorded = true;
    entry.delay = static_cast<int8_t>(delay);
}

}  // namespace dscc
