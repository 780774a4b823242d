// Names and short texts for decoded values, shared by the readable and the
// JSON printer: operands, condition items, chains, pattern conditions and
// local variables written back in the description's words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "disdump/dump.h"

namespace disdump {

// The JSON member that holds each section ("parts_block"); null for
// COMPLETE, which is no section.
const char* section_member(Section s);

std::string hex4(uint32_t offset);                        // "0x1FCA"
std::string number_text(int64_t value);                   // 0..9 and negatives in decimal, others "0xC8"
std::string quoted(const std::string& text);              // "..." with bytes outside blank..'~' as \xNN
std::string count_text(size_t count, const char* thing);  // "1 line", "2 lines"
// "image offset 0x1AD6 (file offset 6992)", as errors and findings name a place.
std::string place_text(const Dump& d, uint32_t offset);

// Label slot, clock slot and clock sequence number texts.
std::string label_text(const Dump& d, int slot);       // "L2(ADDR)"
std::string clock_name(const Dump& d, int slot);       // "MREQ", or "clock 5" outside the clocks in use
std::string sequence_text(const Dump& d, int number);  // "seq 1 {MREQ, IORQ}"

// Whether an operand number of pattern and local records is a clock sequence's.
inline bool is_clock_sequence_operand(uint8_t number) { return number >= 0x41 && number <= 0x4F; }
// Whether a label's flags name clock code (1..4) among its clocks.
inline bool label_has_clock(uint16_t flags, int code) { return (flags & (1u << (3 + code))) != 0; }

// Type name of a variable code: "int", "char", "long", "uint", "uchar", or "" for none.
std::string variable_class(uint8_t code);

// An operand code of items and chains: label, variable, $n, TELL, TELLPART.
std::string operand_code_text(const Dump& d, uint8_t code);
// An operand number of pattern and local records (0x41 + k for clock sequences).
std::string operand_number_text(const Dump& d, uint8_t number);

// A mask and value over `width` bits as the description writes a pattern:
// "0x00..", "0b1.0"; "" when they do not fit the width.
std::string bit_pattern(uint32_t mask, uint32_t value, int width);

// The width in bits of a label as patterns see it (0 when unknown).
int label_width(const Dump& d, int slot);

// Whether the image divides a sample into parts (a part count above 1);
// with one part the parts label and parts channels mean nothing.
inline bool has_parts(const PartsBlock& p) { return p.part_count > 1; }
// Whether a label is the parts label in effect; unknown before the parts
// block is decoded.
std::optional<bool> is_parts_label(const Dump& d, const Label& label);

// Word names.
const char* threshold_type_name(uint16_t type);
const char* edge_name(uint16_t edge);
const char* timing_name(unsigned flags);  // bits 2 and 3 of clock and label flags
const char* display_name(bool no_state, bool no_timing);
const char* print_radix_name(uint8_t radix);
const char* symbol_radix_name(uint8_t radix);
const char* level_name(uint8_t level);
const char* keyword_name(uint8_t code);  // the command keyword of a chain byte 48..61
// Relational operator (10..15) or operation operator (1..9); "" for none.
const char* relational_operator(int op);
const char* operation_operator(int op);

// Item kinds: "comparison", "assignment", "operation" or "unknown".
const char* item_kind(const Item& item);
int64_t item_value(const Item& item);  // the constant of item types 1-3 and 5-7
std::string item_text(const Dump& d, const Item& item);
std::string items_text(const Dump& d, const ItemString& items, const char* separator);

std::string call_operand_text(const Dump& d, uint8_t type, uint8_t value);  // "3", "$1", "char#1"
std::string command_text(const Dump& d, const Command& command);
std::string chain_text(const Dump& d, const Chain& chain);  // "! "NOP" NEXT !"

std::string pattern_record_text(const Dump& d, const PatternRecord& record);
std::string pattern_text(const Dump& d, const PatternCondition& pattern);  // "none" when empty
std::string local_record_text(const Dump& d, const LocalRecord& record);   // "L1(DATA) & 0x38"
std::string locals_text(const Dump& d, const LocalExpression& locals);     // "$1 = ..., $2 = ..."

std::string clock_flags_text(const Dump& d, uint8_t flags);
std::string label_flags_text(const Dump& d, uint16_t flags);
std::string label_clocks_text(const Dump& d, uint16_t flags);   // "{MREQ, IORQ}"
std::string sequence_clock_text(const Dump& d, uint16_t mask);  // the clock a sequence word names

}  // namespace disdump
