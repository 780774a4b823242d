#include "base/keyword_tables.h"

#include <array>
#include <iterator>

#include "lexer/keywords.h"

namespace dscc {

namespace {

constexpr KeywordEntry command_keyword_table[] = {
    {"NEXT", 61},     {"PREV", 60},     {"ERROR", 59}, {"UNPUT", 58}, {"PREVPART", 55},
    {"NEXTPART", 56}, {"PROG", 54},     {"UNUSED", 53}, {"MR", 51},   {"MW", 50},
    {"IOR", 49},      {"IOW", 48},      {"SKIP", 52},  {"GOTO", 46},  {"GOTOPART", 45},
    {"UNGET", 57},
};

constexpr KeywordEntry tell_keyword_table[] = {
    {"TELL", TELL_CODE},
    {"TELLPART", TELLPART_CODE},
};

// Equal for texts that differ only in the case of letters (setting bit 5
// lowers a capital and changes no digit).
constexpr uint32_t folded_hash(const char* name) {
    uint32_t h = 0;
    for (; *name; ++name) h = h * 31 + (static_cast<unsigned char>(*name) | 0x20u);
    return h;
}

constexpr int COMMAND_SLOTS = 64;  // a power of two, four times the keywords

// Slot h % 64 on: the keyword's position plus one, 0 for an empty slot.
constexpr auto command_slots = [] {
    std::array<uint8_t, COMMAND_SLOTS> slots{};
    for (size_t i = 0; i < std::size(command_keyword_table); ++i) {
        uint32_t at = folded_hash(command_keyword_table[i].name) % COMMAND_SLOTS;
        while (slots[at] != 0) at = (at + 1) % COMMAND_SLOTS;
        slots[at] = static_cast<uint8_t>(i + 1);
    }
    return slots;
}();

}  // namespace

const KeywordEntry* find_command_keyword(const char* name) {
    for (uint32_t at = folded_hash(name) % COMMAND_SLOTS; command_slots[at] != 0; at = (at + 1) % COMMAND_SLOTS) {
        const KeywordEntry& entry = command_keyword_table[command_slots[at] - 1];
        if (texts_equal(name, entry.name, true)) return &entry;
    }
    return nullptr;
}

const std::span<const KeywordEntry> command_keywords = command_keyword_table;
const std::span<const KeywordEntry> tell_keywords = tell_keyword_table;

}  // namespace dscc
