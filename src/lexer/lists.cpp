#include "lexer/lists.h"

#include "base/diagnostics.h"
#include "lexer/keywords.h"
#include "lexer/line_reader.h"
#include "lexer/strings_numbers.h"
#include "lexer/text_pool.h"

namespace dscc {

namespace {

// Skips to the list and steps over its first character; false, with the
// list's error, when that was not '{'.
// list-open := '{'
bool open_list(Context& ctx, const Message<>& missing_brace) {
    if (expect_char(ctx, '{')) return true;
    report(ctx, missing_brace);
    return false;
}

enum class ListStep { item, closed, broken };

// Starts one item: a '}' closes the list; after the first item a ','
// must come first. The read position is left on the item. after_none is
// only ever given by identifier lists once they have read their "none":
// nothing may follow it, and the report names the word read last.
// list-step := '}' | ',' item   (the first item without the ',')
ListStep start_item(Context& ctx, int count, const Message<>& missing_comma, const char* after_none = nullptr) {
    skip_blanks_across_lines(ctx);
    if (current_char(ctx) == '}') {
        step_over(ctx);
        return ListStep::closed;
    }
    if (after_none != nullptr)
        report(ctx, msg::none_not_last_in_list, after_none);
    if (count > 0) {
        if (current_char(ctx) != ',') {
            report(ctx, missing_comma);
            return ListStep::broken;
        }
        step_over(ctx);
    }
    return ListStep::item;
}

}  // namespace

// channel := int
uint16_t read_channel(Context& ctx) {
    int v = read_int(ctx);
    if (v < 0 || v > CHANNEL_COUNT - 1) {
        report(ctx, msg::illegal_channel_number);
        v = v < 0 ? 0 : CHANNEL_COUNT - 1;
    }
    return static_cast<uint16_t>(v);
}

// channel-list := '{' [ channel ( ',' channel )* ] '}'
int read_channel_list(Context& ctx, uint16_t* out, int max) {
    if (!open_list(ctx, msg::missing_brace_before_channel_list)) return 0;
    int count = 0;
    int before = CHANNEL_COUNT;  // so the first channel is checked against 96
    while (count < max) {
        if (start_item(ctx, count, msg::missing_comma_in_channel_list) != ListStep::item) break;
        uint16_t channel = read_channel(ctx);
        if (channel >= before)
            report(ctx, msg::illegal_channel_order);
        out[count++] = channel;
        before = channel;
    }
    return count;
}

// delay := int
int8_t read_delay(Context& ctx) {
    int v = read_int(ctx);
    if (v < -2 || v > 2) {
        report(ctx, msg::illegal_delay_value);
        v = 0;
    }
    return static_cast<int8_t>(v);
}

// delay-list := '{' [ delay ( ',' delay )* ] '}'
int read_delay_list(Context& ctx, int8_t* out, int max) {
    if (!open_list(ctx, msg::missing_brace_before_delay_list)) return 0;
    int count = 0;
    while (count < max) {
        if (start_item(ctx, count, msg::missing_comma_in_delay_list) != ListStep::item) break;
        out[count++] = read_delay(ctx);
    }
    return count;
}

// list-item := name
ListItem read_list_item(Context& ctx, std::span<const KeywordEntry> table) {
    skip_blanks_across_lines(ctx);
    const char* name = read_name(ctx, false);
    if (const KeywordEntry* entry = find_keyword(name, table, true)) return {entry->code, name};
    if (find_keyword(name, none_keyword, true)) return {-2, name};
    return {-1, name};
}

// identifier-list := '{' [ list-item ( ',' list-item )* ] '}'
int read_identifier_list(Context& ctx, int16_t* out, int max, std::span<const KeywordEntry> table) {
    if (!open_list(ctx, msg::missing_brace_before_identifier_list)) return 0;
    int stored = 0;
    bool none_seen = false;
    const char* last_word = "";
    // "none" must stand alone. A list cut short by an unknown word still
    // counts as "only none" when the "none" is all it stored.
    auto result = [&] { return none_seen ? (stored == 1 ? 0 : -1) : stored; };
    while (stored < max) {
        if (start_item(ctx, stored, msg::missing_comma_in_identifier_list, none_seen ? last_word : nullptr) !=
            ListStep::item)
            return result();
        const ListItem item = read_list_item(ctx, table);
        last_word = item.word;
        if (item.code == -1) {
            report(ctx, msg::illegal_identifier, item.word);
            return result();
        }
        if (item.code == -2) {
            if (stored > 0)
                report(ctx, msg::none_not_first_in_list);
            none_seen = true;
        }
        out[stored++] = static_cast<int16_t>(item.code);
    }
    if (!expect_char(ctx, '}')) report(ctx, msg::too_many_list_elements, max);
    return result();
}

}  // namespace dscc
