// The walk behind image_check.h. Offsets are image offsets; the image's
// words are big-endian.
#include "image_check.h"

#include <algorithm>

namespace image_check {

namespace {

// Finds an image inside a file, settles its size, then follows its offsets from the header through
// the format record, the format sections and the tables down to single chains, lists and strings.
// Reads of the image go through byte, word and longword, which are bounded by the image size, so a
// list without an end is reported as a fault instead of being read past. The first fault is thrown
// as a Fault and ends the walk; walk_file turns it into text. Spans and line counts go into the
// caller's Walk as they are found, so they survive a fault.
struct Fault {
    std::string what;
};

// Serves one walk: the steps in run leave offsets and table counts in the members for later steps,
// and nothing resets them. It holds references only, so the file and the Walk must outlive it.
class Walker {
public:
    Walker(const std::vector<uint8_t>& file, Walk& walk) : file_(file), walk_(walk) {}

    // The order matters: find_image sets the bounds for all reads, check_header stores the record
    // bases that the condition lists need, and check_tables comes last because it relies on both.
    void run() {
        find_image();
        check_header();
        check_format_record();
        check_format_sections();
        check_tables();
    }

private:
    static constexpr uint32_t HEADER_SIZE = 108;
    // Serves both as the smallest image size and as the lowest offset that section_offset accepts,
    // since the fixed header and format record lie below it.
    static constexpr uint32_t TABLE_SPACE_START = 5668;
    // The size word holds the size less one, so the largest accepted image stores 0x8000, that is
    // 32768 + 1.
    static constexpr uint32_t MAX_IMAGE_SIZE = 32769;

    const std::vector<uint8_t>& file_;
    Walk& walk_;
    size_t start_ = 0;  // file offset of the image's first byte
    uint32_t size_ = 0; // image size in bytes
    uint16_t pattern_records_ = 0;
    uint16_t local_records_ = 0;
    // Both counts stay 0 until check_tables has read the directories; a chain walked earlier would
    // have its table calls refused as undeclared.
    size_t lookup_tables_ = 0;
    size_t index_tables_ = 0;

    [[noreturn]] static void fail(const std::string& what, uint32_t at) {
        throw Fault{what + " (image offset " + std::to_string(at) + ")"};
    }

    // The sum is taken in 64 bits so that it cannot wrap round to a small value and pass. A span
    // that ends exactly at size_ is accepted.
    void need(uint32_t at, uint32_t length, const char* what) const {
        if (static_cast<uint64_t>(at) + length > size_) fail(std::string(what) + " runs past the image's end", at);
    }
    uint8_t byte(uint32_t at, const char* what) const {
        need(at, 1, what);
        return file_[start_ + at];
    }
    uint16_t word(uint32_t at, const char* what) const {
        need(at, 2, what);
        return static_cast<uint16_t>(file_[start_ + at] << 8 | file_[start_ + at + 1]);
    }
    uint32_t longword(uint32_t at, const char* what) const {
        return static_cast<uint32_t>(word(at, what)) << 16 | word(at + 2, what);
    }
    // An offset that points to a section behind the format record.
    void section_offset(uint16_t offset, const char* what) const {
        // Checks only where the section begins. Its length is checked as it is read, so an offset
        // to the last byte passes here and a word read there fails in need.
        if (offset < TABLE_SPACE_START || offset >= size_) fail(std::string(what) + " offset outside the table space", offset);
    }

    // The first place from `from` where text stands in the file, or npos.
    size_t find(const char* text, size_t length, size_t from) const {
        for (size_t i = from; i + length <= file_.size(); ++i)
            if (std::equal(text, text + length, file_.begin() + static_cast<std::ptrdiff_t>(i))) return i;
        return std::string::npos;
    }

    void find_image() {
        // The compiler finds the image marker in the template before it
        // patches the logo text in, and the text may spell the marker: a copy
        // that reaches into the logo field (38 bytes from 39 behind the logo
        // marker's end) is not the image's.
        size_t logo = find("<%SID%>", 7, 0);
        size_t field = logo == std::string::npos ? std::string::npos : logo + 8 + 39;
        size_t at = find("%<CTID>%", 8, 0);
        // Skips a marker copy that shares at least one byte with the 38-byte field. With the field
        // at 147 to 184, a copy at 140 covers 140 to 147 and is skipped, while one at 139 or at
        // 185 is kept. Without a logo marker the first image marker counts.
        while (at != std::string::npos && field != std::string::npos && at < field + 38 && at + 8 > field)
            at = find("%<CTID>%", 8, at + 1);
        if (at == std::string::npos) throw Fault{"no image marker in the file"};
        start_ = at + 10;
        // Must come before the first word is read, because need compares with size_ and not with
        // the file's length.
        if (file_.size() < start_ + HEADER_SIZE) throw Fault{"the file ends inside the image header"};
        // A provisional size that lets word read the two bytes of the size field; with size_ still
        // 0, need would refuse them.
        size_ = 2;
        size_ = static_cast<uint32_t>(word(0, "size")) + 1;
        // Once this has passed, the fixed positions read in check_header and check_format_record
        // all lie inside the image.
        if (size_ < TABLE_SPACE_START) fail("image smaller than its header and format record", size_);
        if (size_ > MAX_IMAGE_SIZE) fail("image larger than the table space", size_);
        // From here on size_ is known to fit the file, which is what makes the check in need
        // enough for indexing file_. The offset reported is the number of image bytes the file
        // really holds.
        if (file_.size() < start_ + size_) fail("the file ends inside the image", static_cast<uint32_t>(file_.size() - start_));
        walk_.image_start = start_;
        walk_.size = size_;
    }

    void check_header() {
        if (word(8, "header") != 0 || word(16, "header") != 0) fail("reserved header word not zero", 8);
        if (byte(20, "header") != 2) fail("header byte 20 is not 2", 20);
        if (byte(22, "header") > 16) fail("more than 16 label rows", 22);
        section_offset(word(2, "header"), "lookup directory");
        uint16_t index_directory = word(4, "header");
        // Zero means that there is no index directory, and likewise no value table below. The
        // lookup directory has no such case: a zero there fails.
        if (index_directory != 0) section_offset(index_directory, "index directory");
        uint16_t value_table = word(6, "header");
        if (value_table != 0) section_offset(value_table, "value table");
        // Kept before the START block is checked, because pattern_condition computes record
        // positions from it.
        pattern_records_ = word(10, "header");
        section_offset(pattern_records_, "pattern records");
        local_records_ = word(12, "header");
        section_offset(local_records_, "local records");
        section_offset(word(14, "header"), "clock sequences");
        section_offset(word(18, "header"), "command chains");
        section_offset(word(98, "header"), "parts block");
        section_offset(word(100, "header"), "tab positions");
        for (uint32_t at = 102; at < 108; ++at)
            if (byte(at, "header") != 0) fail("reserved header byte not zero", at);
        // Two layouts share bytes 90 to 97. With 0x00FF in front, the other three words must be
        // zero; otherwise the first three are zero and the word at 96 is the offset of a pattern
        // condition list.
        if (word(90, "start block") == 0x00FF) {
            for (uint32_t at = 92; at < 98; at += 2)
                if (word(at, "start block") != 0) fail("START block of a line without conditions not zero", at);
        } else {
            for (uint32_t at = 90; at < 96; at += 2)
                if (word(at, "start block") != 0) fail("START block word not zero", at);
            pattern_condition(word(96, "start block"));
        }
    }

    void check_format_record() {
        if (byte(108, "format record") != 1) fail("format record byte 108 is not 1", 108);
        if (byte(114, "format record") != 32) fail("format record byte 114 is not 32", 114);
        if (byte(109, "format record") > 12) fail("more than 12 thresholds", 109);
        if (byte(111, "format record") > 4) fail("more than 4 clocks", 111);
        if (word(112, "format record") > 4) fail("more than 4 qualifiers", 112);
        if (byte(115, "format record") > 32) fail("more than 32 labels", 115);
        // All four slots are checked, whatever count the record gives, so unused slots must hold a
        // channel count in range too. The slots end at 276 + 4 * 388 = 1828, where the labels
        // begin.
        for (uint32_t q = 0; q < 4; ++q) {
            uint32_t at = 276 + q * 388;
            if (word(at + 2, "qualifier") > 96) fail("qualifier with more than 96 channels", at + 2);
        }
        for (uint32_t l = 0; l < 32; ++l) {
            uint32_t at = 1828 + l * 116;
            if (word(at + 12, "label") > 32) fail("label with more than 32 channels", at + 12);
        }
    }

    // Returns the offset behind the text's ending zero.
    uint32_t zero_ended_text(uint32_t at, const char* what) const {
        while (byte(at, what) != 0) ++at;
        return at + 1;
    }

    void check_format_sections() {
        uint16_t parts = word(98, "header");
        need(parts, 8, "parts block");
        uint16_t directory = word(parts + 4, "parts block");
        section_offset(directory, "label directory");
        need(directory, 32 * 8, "label directory");
        for (uint32_t slot = 0; slot < 32; ++slot) {
            uint32_t entry = directory + slot * 8;
            // The entry's longword is cut to its low 16 bits, which are enough to reach any offset
            // in an image of the largest size.
            uint16_t table = static_cast<uint16_t>(longword(entry, "label directory"));
            section_offset(table, "symbol table");
            if (table & 1) fail("symbol table at an odd offset", table);
            // The all-zero record that ends the table must itself fit in full, so a table cut off
            // inside its last 22 bytes is a fault.
            for (uint32_t rec = table;; rec += 22) {
                need(rec, 22, "symbol table");
                bool all_zero = true;
                for (uint32_t i = 0; i < 22; ++i) all_zero = all_zero && byte(rec + i, "symbol") == 0;
                if (all_zero) break;
                uint16_t name = static_cast<uint16_t>(longword(rec + 18, "symbol"));
                section_offset(name, "symbol name");
                zero_ended_text(name, "symbol name");
            }
        }
        zero_ended_text(word(100, "header"), "tab positions");
        uint32_t seq = word(14, "header");
        // Records must be numbered 1, 2, 3 and so on without a gap, up to 15, and end with a
        // record whose number is zero. Numbers 1, 3 fail at the second record. The ending record
        // also needs its full 12 bytes.
        for (uint16_t number = 1;; ++number, seq += 12) {
            uint16_t got = word(seq, "clock sequences");
            need(seq, 12, "clock sequence");
            if (got == 0) break;
            if (got != number || number > 15) fail("clock sequence numbers out of order", seq);
        }
    }

    // Condition items: relational conditions and blocks of operations.
    // Returns the offset behind the string's ending zero.
    uint32_t item_string(uint32_t at, const char* what) const {
        // Item length in bytes, first byte included, by the high four bits of that byte: 0x2A
        // gives entry 2, so 4 bytes. A 0 marks an unknown type and must be refused, as the loop
        // would otherwise stay on the same byte for ever. That also refuses 0x01 to 0x0F, while a
        // plain 0 has already ended the string.
        static const uint8_t length[16] = {0, 3, 4, 6, 3, 4, 5, 7, 4, 0, 0, 0, 0, 0, 0, 0};
        for (;;) {
            uint8_t first = byte(at, what);
            if (first == 0) return at + 1;
            uint8_t n = length[first >> 4];
            if (n == 0) fail(std::string("condition item of unknown type in ") + what, at);
            need(at, n, what);
            at += n;
        }
    }

    // Many lines share a chain; it is walked once.
    void chain(uint16_t at) {
        // An entry is made only when the ending zero is reached, so a chain found here has passed
        // all its checks.
        if (walk_.chains.count(at)) return;
        section_offset(at, "command chain");
        for (uint32_t p = at;;) {
            uint8_t code = byte(p, "command chain");
            p += 1;
            if (code == 0) {
                walk_.chains[at] = p;
                return;
            }
            // Must be tested before the 0x80 range, which would take these codes too. The low six
            // bits are the table number: 0xC5 calls table 5 and needs at least six lookup tables.
            // Only the number is checked and the called table is not entered, so tables that call
            // each other cannot make the walk endless.
            if (code >= 0xC0) {
                if (code - 0xC0u >= lookup_tables_) fail("call of an undeclared lookup table", p - 1);
            } else if (code >= 0x80 || code == 0x40 || code == 45 || code == 46) {
                if (code >= 0x80 && code - 0x80u >= index_tables_) fail("call of an undeclared index table", p - 1);
                // The operand is two bytes, a type and a value. The value may be anything but has
                // to lie inside the image.
                uint8_t type = byte(p, "call operand");
                if (type != 0x10 && type != 0x40) fail("call operand of unknown type", p);
                byte(p + 1, "call operand");
                p += 2;
            } else if (code == 62) {
                p = item_string(p, "block of operations");
            } else if (code == 63) {
                p = zero_ended_text(p, "print string");
            } else if (code < 48 || code > 61) {
                // Codes 48 to 61 stand alone and take no operand. What is refused here is 1 to 44,
                // 47 and 65 to 127.
                fail("unknown command code", p - 1);
            }
        }
    }

    // Pattern conditions and local expressions: record numbers ended by a
    // zero word, each naming a record of `width` bytes behind `records`.
    template <typename Check>
    void record_list(uint16_t at, uint32_t records, uint32_t width, const char* list, const char* record,
                     Spans& lists, Spans& walked, Check well_formed) {
        section_offset(at, list);
        for (uint32_t p = at;; p += 2) {
            uint16_t slot = word(p, list);
            if (slot == 0) {
                lists[at] = p + 2;
                return;
            }
            // Slot 0 ends a list, so the first record a list can name begins one width behind the
            // base: with the base at 6000 and a width of 10, slot 3 is 6030 to 6039. The sum is 32
            // bits wide and cannot overflow from 16-bit parts.
            uint32_t rec = records + width * slot;
            need(rec, width, record);
            if (!well_formed(rec)) fail(std::string("malformed ") + record, rec);
            walked[rec] = rec + width;
        }
    }

    // Has no case for zero, unlike local_expression: a line without a pattern must still point to
    // a list, which may consist of the ending zero word alone.
    void pattern_condition(uint16_t at) {
        record_list(at, pattern_records_, 10, "pattern condition", "pattern record", walk_.pattern_conditions,
                    walk_.pattern_records, [this](uint32_t rec) {
                        uint8_t operand = byte(rec + 1, "pattern record");
                        return byte(rec, "pattern record") == 0 &&
                               (operand <= 48 || (operand >= 0x41 && operand <= 0x4F));
                    });
    }

    void local_expression(uint16_t at) {
        if (at == 0) return;
        record_list(at, local_records_, 6, "local expression", "local record", walk_.local_expressions,
                    walk_.local_records, [this](uint32_t rec) {
                        return byte(rec, "local record") <= 48 && byte(rec + 1, "local record") == 0;
                    });
    }

    // Lines of two words (index and value tables) or four (lookup tables),
    // ended by an all-zero line. Returns the number of lines.
    size_t table_body(uint16_t at, bool lookup, const char* what) {
        section_offset(at, what);
        uint32_t width = lookup ? 8 : 4;
        for (uint32_t line = at;; line += width) {
            need(line, width, what);
            bool all_zero = true;
            for (uint32_t i = 0; i < width; ++i) all_zero = all_zero && byte(line + i, what) == 0;
            // A real line cannot be taken for the end, because its chain offset must lie in the
            // table space and so is not zero. A lookup table at 6000 with its zero line at 6024
            // has 24 / 8 = 3 lines.
            if (all_zero) return (line - at) / width;
            local_expression(word(line, what));
            chain(word(line + 2, what));
            if (lookup) {
                uint16_t relation = word(line + 4, what);
                if (relation != 0) {
                    section_offset(relation, "relational condition");
                    walk_.relations[relation] = item_string(relation, "relational condition");
                }
                pattern_condition(word(line + 6, what));
            }
        }
    }

    void check_tables() {
        uint16_t lookup = word(2, "header");
        std::vector<uint16_t> lookup_bodies;
        for (uint32_t p = lookup;; p += 2) {
            uint16_t body = word(p, "lookup directory");
            if (body == 0xFFFF) break;
            // Tested after the end word, so a directory of exactly 64 tables passes and a 65th
            // entry fails. 0xFFFF cannot be mistaken for a table, as it lies beyond the largest
            // image.
            if (lookup_bodies.size() == 64) fail("lookup directory of more than 64 tables", p);
            lookup_bodies.push_back(body);
        }
        lookup_tables_ = lookup_bodies.size();
        std::vector<uint16_t> index_bodies;
        if (uint16_t index = word(4, "header"); index != 0) {
            for (uint32_t p = index;; p += 2) {
                uint16_t body = word(p, "index directory");
                if (body == 0xFFFF) {
                    if (word(p + 2, "index directory") != 0xFFFF) fail("index directory not ended by two 0xFFFF words", p);
                    break;
                }
                if (index_bodies.size() == 64) fail("index directory of more than 64 tables", p);
                index_bodies.push_back(body);
            }
        }
        index_tables_ = index_bodies.size();
        // Chains may be walked only now that both table counts are known.
        chain(word(18, "header"));  // the START line's chain
        // An offset of zero stands for a table without lines. It is still recorded, as 0, so that
        // positions in lookup_lines match the table numbers used in calls.
        for (uint16_t body : lookup_bodies)
            walk_.lookup_lines.push_back(body != 0 ? table_body(body, true, "lookup table") : 0);
        for (uint16_t body : index_bodies)
            walk_.index_lines.push_back(body != 0 ? table_body(body, false, "index table") : 0);
        if (uint16_t value = word(6, "header"); value != 0) walk_.value_lines = table_body(value, false, "value table");
    }
};

}  // namespace

Walk walk_file(const std::vector<uint8_t>& file) {
    Walk walk;
    try {
        Walker(file, walk).run();
    } catch (const Fault& f) {
        // Only a Fault becomes a result; another exception, such as a failed allocation, passes on
        // to the caller.
        walk.fault = f.what;
    }
    return walk;
}

std::string check_file(const std::vector<uint8_t>& file) { return walk_file(file).fault; }

}  // namespace image_check
