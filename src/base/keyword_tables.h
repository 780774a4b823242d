// The fixed keyword tables that several layers look words up in: the
// command keywords of command chains and the words TELL and TELLPART,
// reserved words of the table language, with the codes they stand for.
#pragma once

#include <cstdint>
#include <span>

namespace dscc {

// A word of a keyword table and the code it stands for.
struct KeywordEntry {
    const char* name;
    int16_t code;
};

constexpr uint8_t TELL_CODE = 0xF9;
constexpr uint8_t TELLPART_CODE = 0xFA;

extern const std::span<const KeywordEntry> command_keywords;
extern const std::span<const KeywordEntry> tell_keywords;

// The command keyword called name, its case ignored, or null: what
// find_keyword finds in command_keywords, through a hash table, as every
// word of a command chain is looked up.
const KeywordEntry* find_command_keyword(const char* name);

}  // namespace dscc
