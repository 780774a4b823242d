/*
 * Turns decoded fields of a Dump into short texts, building from small pieces to large: operand
 * texts go into item texts, items into commands, commands into chains, and records into pattern
 * and local texts. The functions share no state and read the Dump without changing it, so they may
 * be called in any order. A slot, code or operator that has no name still gives some text, such as
 * a bare number, a hexadecimal code or a question mark, so that odd or partly decoded images can
 * be printed too.
 */
#include "disdump/render.h"

#include <cstdio>

namespace disdump {

namespace {

// `fmt` must hold exactly one conversion, and that one for unsigned long long. The result is cut
// at 31 characters, which a longer format text would have to allow for.
std::string format(const char* fmt, unsigned long long v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

}  // namespace

// Hexadecimal when every digit is wholly tested or untested, else binary.
std::string bit_pattern(uint32_t mask, uint32_t value, int width) {
    // An empty result means that the pattern cannot be written in this width; pattern_record_text
    // then falls back to mask and value.
    if (width <= 0 || width > 32) return "";
    // Width 32 is taken apart because shifting a 32-bit value by 32 is undefined.
    uint32_t width_mask = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    // Refuses tested bits beyond the width and value bits that are set where the mask is clear,
    // since a '.' would lose them: width 8, mask 0x0F, value 0x13 gives "".
    if ((mask & ~width_mask) != 0 || (value & ~mask) != 0) return "";
    bool hex = width % 4 == 0;
    // Width 8 with mask 0xF0 and value 0xC0 has nibbles 0 and F, so it becomes "0xC.". Mask 0x38
    // with value 0x08 splits both nibbles and becomes "0b..001...".
    for (int d = 0; hex && d < width / 4; ++d) {
        uint32_t m = (mask >> (4 * d)) & 0xF;
        hex = m == 0 || m == 0xF;
    }
    std::string s;
    if (hex) {
        s = "0x";
        for (int d = width / 4 - 1; d >= 0; --d) {
            if (((mask >> (4 * d)) & 0xF) == 0)
                s += '.';
            else
                s += "0123456789ABCDEF"[(value >> (4 * d)) & 0xF];
        }
    } else {
        s = "0b";
        for (int b = width - 1; b >= 0; --b) s += ((mask >> b) & 1) == 0 ? '.' : ((value >> b) & 1) != 0 ? '1' : '0';
    }
    return s;
}

// Callers must be ready for null before they make a string of the result. Leaving out a default
// case lets compilers warn when a new section has no name here.
const char* section_member(Section s) {
    switch (s) {
        case Section::FILE: return "file";
        case Section::HEADER: return "header";
        case Section::SETTINGS: return "settings";
        case Section::THRESHOLDS: return "thresholds";
        case Section::CLOCKS: return "clocks";
        case Section::QUALIFIERS: return "qualifiers";
        case Section::LABELS: return "labels";
        case Section::PARTS: return "parts_block";
        case Section::SYMBOLS: return "symbol_tables";
        case Section::TABS: return "tab_positions";
        case Section::CLOCK_SEQUENCES: return "clock_sequences";
        case Section::START: return "start";
        case Section::LOOKUP_TABLES: return "lookup_tables";
        case Section::INDEX_TABLES: return "index_tables";
        case Section::VALUE_TABLE: return "value_table";
        case Section::COMPLETE: break;
    }
    return nullptr;
}

std::string hex4(uint32_t offset) { return format("0x%04llX", offset); }

// The test against 10 also catches negatives, so the cast to unsigned never sees one: -2 stays
// "-2", while 200 becomes "0xC8".
std::string number_text(int64_t value) {
    if (value < 10) return std::to_string(value);
    return format("0x%llX", static_cast<unsigned long long>(value));
}

std::string quoted(const std::string& text) {
    std::string s = "\"";
    for (char c : text) {
        // Where char is signed, a byte from 0x80 up would be negative and print with leading F
        // digits; the unsigned copy keeps it at two.
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E)
            s += format("\\x%02llX", u);
        else
            s += c;
    }
    return s + "\"";
}

std::string count_text(size_t count, const char* thing) {
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

std::string place_text(const Dump& d, uint32_t offset) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "image offset %s (file offset %zu)", hex4(offset).c_str(),
                  d.file.image_start + offset);
    return buf;
}

std::string label_text(const Dump& d, int slot) {
    std::string s = "L" + std::to_string(slot);
    // Slots come straight from operand bytes and may lie past the decoded labels; such a slot
    // keeps the bare "L9" form. The sign is tested before the cast, which would turn a negative
    // slot into a huge index.
    if (slot >= 0 && static_cast<size_t>(slot) < d.labels.size()) s += "(" + d.labels[slot].name + ")";
    return s;
}

std::string clock_name(const Dump& d, int slot) {
    if (slot >= 0 && static_cast<size_t>(slot) < d.clocks.size() && !d.clocks[slot].name.empty())
        return d.clocks[slot].name;
    return "clock " + std::to_string(slot);
}

// A word names a clock when it has a single bit set, the bit's position being the slot: 0x0004
// gives slot 2. Zero or several bits, as in 0x0006, are shown in hexadecimal.
std::string sequence_clock_text(const Dump& d, uint16_t mask) {
    for (int b = 0; b < 16; ++b)
        if (mask == (1u << b)) return clock_name(d, b);
    return format("0x%04llX", mask);
}

// Looks the sequence up by its stored number, not by its place in the list, and takes the first
// match. Without a match the text is just "seq 3", with no braces.
std::string sequence_text(const Dump& d, int number) {
    std::string s = "seq " + std::to_string(number);
    for (const ClockSequence& seq : d.clock_sequences) {
        if (seq.number != number) continue;
        s += " {";
        // A sequence has at most five words, and 0xFFFF ends a shorter one.
        for (int i = 0; i < 5 && seq.clocks[i] != 0xFFFF; ++i)
            s += (i ? ", " : "") + sequence_clock_text(d, seq.clocks[i]);
        s += "}";
        break;
    }
    return s;
}

// The top three bits choose the class and the low five are the index that operand_code_text adds:
// 0x43 is "char" and prints as "char#3".
std::string variable_class(uint8_t code) {
    switch (code & 0xE0) {
        case 0x20: return "int";
        case 0x40: return "char";
        case 0x60: return "long";
        case 0xA0: return "uint";
        case 0xC0: return "uchar";
        default: return "";
    }
}

// Not to be mixed up with operand_number_text, which numbers variables differently: byte 0x21 is
// "int#1" here but "var#17" there. The two agree on label slots below 16.
std::string operand_code_text(const Dump& d, uint8_t code) {
    if (code < 16) return label_text(d, code);
    if (code >= 0xE1 && code <= 0xE9) return "$" + std::to_string(code - 0xE0);
    if (code == 0xF0) return "static_char";
    if (code == 0xF9) return "TELL";
    if (code == 0xFA) return "TELLPART";
    std::string cls = variable_class(code);
    if (!cls.empty()) return cls + "#" + std::to_string(code & 0x1F);
    return format("code 0x%02llX", code);
}

std::string operand_number_text(const Dump& d, uint8_t number) {
    if (number < 16) return label_text(d, number);
    if (number < 48) return "var#" + std::to_string(number - 16);
    if (number == 48) return "static_char";
    if (is_clock_sequence_operand(number)) return sequence_text(d, number - 0x40);
    return format("operand 0x%02llX", number);
}

// With parts in effect, the parts label's channels cover the whole sample while a pattern sees one
// part: 32 channels in 4 parts give 8 bits. has_parts requires a count above 1, so the division
// never meets zero.
int label_width(const Dump& d, int slot) {
    if (slot < 0 || static_cast<size_t>(slot) >= d.labels.size()) return 0;
    int width = static_cast<int>(d.labels[slot].channels.size());
    if (has_parts(d.parts) && d.parts.parts_label == slot) width /= d.parts.part_count;
    return width;
}

std::optional<bool> is_parts_label(const Dump& d, const Label& label) {
    // Before the parts block is finished the part count cannot be relied on, so the answer is left
    // open instead of being false.
    if (!finished(d, Section::PARTS)) return std::nullopt;
    return (label.marker & 1) != 0 && has_parts(d.parts);
}

const char* threshold_type_name(uint16_t type) {
    switch (type) {
        case 0: return "ttl";
        case 1: return "ecl";
        case 2: return "var";
        default: return "unknown";
    }
}

const char* edge_name(uint16_t edge) {
    switch (edge) {
        case 0: return "none";
        case 1: return "rising";
        case 2: return "falling";
        case 3: return "any";
        default: return "unknown";
    }
}

// Shared by clock and label flags, which keep these two bits in the same place. Data without
// trigger, 0x08 alone, has no word and gives "invalid".
const char* timing_name(unsigned flags) {
    bool trigger = (flags & 0x04) != 0, data = (flags & 0x08) != 0;
    if (trigger && data) return "dataandtrigger";
    if (trigger) return "trigger";
    if (data) return "invalid";
    return "none";
}

// The arguments are negative: a set flag takes a display away, so two clear flags mean both
// displays.
const char* display_name(bool no_state, bool no_timing) {
    if (no_state && no_timing) return "none";
    if (no_state) return "timing";
    if (no_timing) return "state";
    return "stateandtiming";
}

const char* print_radix_name(uint8_t radix) { return radix == 5 ? "symbolic" : symbol_radix_name(radix); }

const char* symbol_radix_name(uint8_t radix) {
    static const char* const names[] = {"bin", "oct", "dec", "hex", "ascii"};
    return radix < 5 ? names[radix] : "unknown";
}

const char* level_name(uint8_t level) { return level == 1 ? "high" : level == 2 ? "low" : "unknown"; }

// The names stand in code order from 48, so their order must not change: 53 picks names[5],
// "UNUSED".
const char* keyword_name(uint8_t code) {
    static const char* const names[] = {"IOW",      "IOR",      "MW",    "MR",    "SKIP",  "UNUSED", "PROG",
                                        "PREVPART", "NEXTPART", "UNGET", "UNPUT", "ERROR", "PREV",   "NEXT"};
    return code >= 48 && code <= 61 ? names[code - 48] : "?";
}

// An unknown operator gives an empty string, not null, because item_kind and item_text test the
// first character to see whether there is a name. operation_operator keeps the same rule.
const char* relational_operator(int op) {
    static const char* const names[] = {"=", "!=", ">", "<", ">=", "<="};
    return op >= 10 && op <= 15 ? names[op - 10] : "";
}

const char* operation_operator(int op) {
    static const char* const names[] = {"+", "-", "*", "/", "%", "&", "|", "<<", ">>"};
    return op >= 1 && op <= 9 ? names[op - 1] : "";
}

const char* item_kind(const Item& item) {
    int type = item.type(), op = item.op();
    if (type >= 1 && type <= 4) return op == 0 ? "assignment" : *relational_operator(op) ? "comparison" : "unknown";
    if (type >= 5 && type <= 8) return *operation_operator(op) ? "operation" : "unknown";
    return "unknown";
}

// The item must hold the bytes its type calls for: up to index 5 for type 3 and index 6 for type
// 7. Constants are stored high byte first, so 0x01 0xF4 in type 2 is 500. Types 4 and 8 have an
// operand on the right instead of a constant and give 0.
int64_t item_value(const Item& item) {
    const std::vector<uint8_t>& b = item.bytes;
    // Operations carry one more operand code in front of the constant than comparisons and
    // assignments do.
    size_t at = item.type() >= 5 ? 3 : 2;
    switch (item.type()) {
        case 1:
        case 5: return b[at];
        case 2:
        case 6: return b[at] << 8 | b[at + 1];
        case 3:
        case 7:
            // The bytes are widened to unsigned first, as shifting a high byte into the sign bit
            // of an int could overflow. The last cast makes four-byte constants signed: FF FF FF
            // FE is -2, whereas the shorter ones stay unsigned.
            return static_cast<int32_t>(static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
                                        static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3]);
        default: return 0;
    }
}

std::string item_text(const Dump& d, const Item& item) {
    int type = item.type(), op = item.op();
    const std::vector<uint8_t>& b = item.bytes;
    std::string left = operand_code_text(d, b[1]);
    if (type >= 1 && type <= 4) {
        std::string right = type == 4 ? operand_code_text(d, b[2]) : number_text(item_value(item));
        // An operator without a name is kept visible by its number, as in "?17".
        std::string name = op == 0                    ? "="
                           : *relational_operator(op) ? relational_operator(op)
                                                      : "?" + std::to_string(op);
        return left + " " + name + " " + right;
    }
    // Byte 1 is the target, byte 2 the left operand, and the right one starts at byte 3. Type 5
    // with codes 0x41 and 0xE1, constant 5 and operator 1 reads "char#1 = $1 + 5".
    std::string right = type == 8 ? operand_code_text(d, b[3]) : number_text(item_value(item));
    std::string name = *operation_operator(op) ? operation_operator(op) : "?" + std::to_string(op);
    return left + " = " + operand_code_text(d, b[2]) + " " + name + " " + right;
}

std::string items_text(const Dump& d, const ItemString& items, const char* separator) {
    std::string s;
    for (size_t i = 0; i < items.items.size(); ++i) s += (i ? separator : "") + item_text(d, items.items[i]);
    return s;
}

std::string call_operand_text(const Dump& d, uint8_t type, uint8_t value) {
    // Type 0x10 marks a plain number; with other types the value is an operand code. Value 0x41 is
    // thus "65" or "char#1".
    return type == 0x10 ? std::to_string(value) : operand_code_text(d, value);
}

std::string command_text(const Dump& d, const Command& c) {
    switch (c.kind) {
        case Command::KEYWORD: return keyword_name(c.code);
        case Command::PRINT: return quoted(c.text);
        case Command::BLOCK: return "{" + items_text(d, c.block, "; ") + "}";
        case Command::GOTO: return "GOTO[" + call_operand_text(d, c.operand_type, c.operand_value) + "]";
        case Command::GOTOPART: return "GOTOPART[" + call_operand_text(d, c.operand_type, c.operand_value) + "]";
        case Command::LOOKUP_CALL: return "LT" + std::to_string(c.table);
        case Command::INDEX_CALL:
            return "IT" + std::to_string(c.table) + "[" + call_operand_text(d, c.operand_type, c.operand_value) + "]";
        case Command::VALUE_CALL: return "VT[" + call_operand_text(d, c.operand_type, c.operand_value) + "]";
    }
    return "?";
}

std::string chain_text(const Dump& d, const Chain& chain) {
    std::string s = "!";
    for (const Command& c : chain.commands) s += " " + command_text(d, c);
    return s + " !";
}

std::string pattern_record_text(const Dump& d, const PatternRecord& r) {
    std::string operand = operand_number_text(d, r.operand);
    // A clock sequence with no mask and no value has no bits to compare, so its name says
    // everything.
    if (is_clock_sequence_operand(r.operand) && r.mask == 0 && r.value == 0) return operand;
    // Variables get width 0, which makes bit_pattern return "" and leads to the mask form below:
    // operand 16 with mask 0x0F and value 3 reads "var#0 & 0xF == 3".
    int width = r.operand < 16 ? label_width(d, r.operand) : r.operand == 48 ? 8 : 0;
    std::string pattern = bit_pattern(r.mask, r.value, width);
    if (!pattern.empty()) return operand + " = " + pattern;
    return operand + " & " + number_text(r.mask) + " == " + number_text(r.value);
}

std::string pattern_text(const Dump& d, const PatternCondition& p) {
    if (p.records.empty()) return "none";
    std::string s;
    for (size_t i = 0; i < p.records.size(); ++i) s += (i ? ", " : "") + pattern_record_text(d, p.records[i]);
    return s;
}

std::string local_record_text(const Dump& d, const LocalRecord& r) {
    return operand_number_text(d, r.operand) + " & " + number_text(r.mask);
}

std::string locals_text(const Dump& d, const LocalExpression& e) {
    std::string s;
    for (size_t i = 0; i < e.records.size(); ++i)
        s += (i ? ", $" : "$") + std::to_string(i + 1) + " = " + local_record_text(d, e.records[i]);
    return s;
}

std::string label_clocks_text(const Dump& d, uint16_t flags) {
    std::string s = "{";
    bool first = true;
    // Codes 1 to 4 sit in flag bits 4 to 7 and stand for clock slots 0 to 3, so flags 0x0030 list
    // slots 0 and 1.
    for (int code = 1; code <= 4; ++code) {
        if (!label_has_clock(flags, code)) continue;
        s += (first ? "" : ", ") + clock_name(d, code - 1);
        first = false;
    }
    // `first` is still true when no clock was listed, which gives "{none}".
    return s + (first ? "none}" : "}");
}

std::string clock_flags_text(const Dump&, uint8_t flags) {
    std::string s = std::string("polarity ") + ((flags & 0x02) ? "positive" : "negative");
    s += std::string(", timing ") + timing_name(flags);
    s += std::string(", required ") + ((flags & 0x10) ? "yes" : "no");
    s += std::string(", display ") + display_name(flags & 0x20, flags & 0x40);
    // Bit 0 set and bit 7 clear are taken as the usual state and go unmentioned; a deviation is
    // added at the end. Flags 0x1F therefore give just the four attributes.
    if ((flags & 0x01) == 0) s += ", bit 0 clear";
    if ((flags & 0x80) != 0) s += ", bit 7 set";
    return s;
}

std::string label_flags_text(const Dump& d, uint16_t flags) {
    std::string s = std::string("polarity ") + ((flags & 0x0002) ? "positive" : "negative");
    s += std::string(", timing ") + timing_name(flags);
    s += ", clocks " + label_clocks_text(d, flags);
    s += std::string(", display ") + display_name(flags & 0x0100, flags & 0x0200);
    s += std::string(", required ") + ((flags & 0x0800) ? "yes" : "no");
    if ((flags & 0x0001) == 0) s += ", bit 0 clear";
    // 0xF400 covers bit 10 and bits 12 to 15, the ones not read above. A bit that gets a meaning
    // here must also leave this mask.
    if ((flags & 0xF400) != 0) s += format(", unknown bits 0x%04llX", flags & 0xF400u);
    return s;
}

}  // namespace disdump
