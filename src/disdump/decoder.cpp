// Decodes a disassembler file from its bytes alone: the template fields
// behind the logo marker, then the image behind the image marker, section
// by section. Every read is checked against the image size and every walk
// advances through the image, so a malformed file ends in a DumpError
// naming the offset, never in a read outside the bytes or an endless loop.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "disdump/dump.h"
#include "disdump/render.h"
#include "disdump/table_space.h"

namespace disdump {

namespace {

// Length of a condition item by the high nibble of its first byte; 0 for
// a nibble that names no item (copied from the item format).
constexpr int ITEM_LENGTH[16] = {0, 3, 4, 6, 3, 4, 5, 7, 4, 0, 0, 0, 0, 0, 0, 0};

// Command bytes of a chain (copied from the chain format).
constexpr uint8_t CMD_GOTOPART = 45;
constexpr uint8_t CMD_GOTO = 46;
constexpr uint8_t CMD_FIRST_KEYWORD = 48;  // IOW
constexpr uint8_t CMD_LAST_KEYWORD = 61;   // NEXT
constexpr uint8_t CMD_BLOCK = 62;
constexpr uint8_t CMD_PRINT = 63;
// The value call is this one byte, not a range: decode_chain takes 0x80 to 0xBF as index calls and
// 0xC0 to 0xFF as lookup calls, each with the table number in the low six bits, while 0x41 to 0x7F
// fall through to the unknown command fault.
constexpr uint8_t CMD_VALUE_CALL = 0x40;
constexpr uint8_t OPERAND_CONSTANT = 0x10;
constexpr uint8_t OPERAND_CODE = 0x40;

// Returns the first offset at or after `from` where the marker's bytes stand, without its ending
// zero, or npos when there is none. A `from` past the last possible place also gives npos, so a
// caller can go on with at + 1 without testing it.
size_t find_bytes(const std::vector<uint8_t>& file, const char* marker, size_t from) {
    const size_t n = std::strlen(marker);
    if (file.size() < n) return std::string::npos;
    for (size_t at = from; at + n <= file.size(); ++at)
        if (std::memcmp(file.data() + at, marker, n) == 0) return at;
    return std::string::npos;
}

// Decodes one file through either run() or walk(), once per object, since run() moves the result
// out. decode_file_fields must come first in both: it sets image_ and size_, on which the checked
// readers rest. The file's bytes are borrowed, not copied, and must outlive the decoder.
class Decoder {
public:
    explicit Decoder(const std::vector<uint8_t>& file) : file_(file) {}

    // The order of the steps matters: the header gives the offsets, the format record gives the
    // label count the symbol tables are read by, and the parts block gives the offset of the label
    // directory. A DumpError in one step skips the rest and is returned beside what was read;
    // other exceptions pass through.
    Decoded run() {
        Decoded result;
        try {
            decode_file_fields();
            decode_header();
            decode_format_record();
            decode_parts_block();
            decode_symbol_tables();
            decode_tab_positions();
            decode_clock_sequences();
            decode_start();
            decode_lookup_tables();
            decode_index_tables();
            decode_value_table();
            d_.stopped_in = Section::COMPLETE;
        } catch (const DumpError& e) {
            result.error = e;
        }
        // Moved out after a fault as well, so the caller gets the sections decoded before it, with
        // stopped_in naming the one that failed.
        result.dump = std::move(d_);
        return result;
    }

private:
    const std::vector<uint8_t>& file_;
    // Points into file_ at the image's first byte. Until decode_file_fields sets it, size_ is 0,
    // so the checked readers fail instead of following the null pointer.
    const uint8_t* image_ = nullptr;
    uint32_t size_ = 0;
    Dump d_;

    // Every step names its section first: a fault leaves it as the one
    // decoding stopped in.
    void enter(Section s) { d_.stopped_in = s; }

    [[noreturn]] void fail(uint32_t at, const std::string& message) const {
        // `at` counts from the start of the image. The error carries it along with the same place
        // counted from the start of the file, so both can be reported.
        throw DumpError(place_text(d_, at) + ": " + message, at, d_.file.image_start + at);
    }

    // The length is compared with what is left behind `at` instead of adding the two, which could
    // wrap around. With an image of 100 bytes, 4 bytes at 98 fail because 4 > 2, and 2 bytes at 98
    // pass.
    void need(uint32_t at, uint32_t length, const char* what) const {
        if (at > size_ || length > size_ - at)
            fail(at, std::string(what) + " lies beyond the end of the image (" + std::to_string(size_) + " bytes)");
    }
    uint8_t u8(uint32_t at, const char* what) const {
        need(at, 1, what);
        return image_[at];
    }
    uint16_t u16(uint32_t at, const char* what) const {
        need(at, 2, what);
        // Words are stored high byte first: the bytes 0x12 0x34 give 0x1234.
        return static_cast<uint16_t>(image_[at] << 8 | image_[at + 1]);
    }
    uint32_t u32(uint32_t at, const char* what) const {
        need(at, 4, what);
        // Each byte is widened to unsigned before its shift, because a byte of 0x80 or more moved
        // up 24 places would not fit a signed int.
        return static_cast<uint32_t>(image_[at]) << 24 | static_cast<uint32_t>(image_[at + 1]) << 16 |
               static_cast<uint32_t>(image_[at + 2]) << 8 | image_[at + 3];
    }

    // An offset stored at `field`; everything it can address lies behind
    // the format record.
    uint16_t ref(uint32_t field, uint32_t value, const char* what) const {
        // `field` is where the offset is stored, so the fault points at the bad field and not at
        // the place it leads to. Only the first byte addressed is known to be inside the image;
        // whoever reads on from there must check the rest.
        if (value < TABLE_SPACE_START || value >= size_)
            fail(field, std::string(what) + " offset " + hex4(value) + " points outside the table space (" +
                            hex4(TABLE_SPACE_START) + " to " + hex4(size_ - 1) + ")");
        // The cast loses nothing: the size comes from a 16-bit word plus one, so an offset below
        // it is at most 0xFFFF.
        return static_cast<uint16_t>(value);
    }

    // A 16-bit offset stored sign-extended in 32 bits.
    uint16_t long_ref(uint32_t field, const char* what) const {
        uint32_t v = u32(field, what);
        // The upper 17 bits must all be equal, as sign extension leaves them. 0x00001234 gives
        // 0x1234 and 0xFFFF9000 gives 0x9000, but 0x00009000 is refused, since bit 15 is set and
        // the bits above it are not.
        uint32_t high = v & 0xFFFF8000u;
        if (high != 0 && high != 0xFFFF8000u) {
            char buf[48];
            std::snprintf(buf, sizeof buf, " 0x%08X is not a 16-bit offset", static_cast<unsigned>(v));
            fail(field, what + std::string(buf));
        }
        return ref(field, v & 0xFFFFu, what);
    }

    // A zero-ended text at `at`, within the image.
    std::string text_at(uint32_t at, const char* what) const {
        std::string s;
        for (uint32_t p = at;; ++p) {
            // Tested before the byte is read. The fault names the start of the text, because a
            // missing end has no place of its own.
            if (p >= size_) fail(at, std::string(what) + " has no ending zero byte before the image ends");
            if (image_[p] == 0) return s;
            s += static_cast<char>(image_[p]);
        }
    }

    // A fixed field of `width` bytes, zero padded.
    std::string field_text(uint32_t at, uint32_t width, const char* what) const {
        // The whole field must lie in the image even when its text is shorter. A text that fills
        // all `width` bytes has no zero byte and is taken as it is.
        need(at, width, what);
        std::string s;
        for (uint32_t i = 0; i < width && image_[at + i] != 0; ++i) s += static_cast<char>(image_[at + i]);
        return s;
    }

    // Finds both markers and sets image_, size_ and the file facts. It checks against file_
    // directly, since the readers above work only within an image that is not known yet. Most
    // faults here therefore carry a file offset or none, but no image offset.
    void decode_file_fields() {
        enter(Section::FILE);
        FileInfo& f = d_.file;
        f.file_size = file_.size();
        f.logo_marker = find_bytes(file_, LOGO_MARKER, 0);
        if (f.logo_marker == std::string::npos)
            throw DumpError(std::string("not a disassembler file: no \"") + LOGO_MARKER + "\" marker");
        f.logo_base = f.logo_marker + 8;
        f.logo_text_at = f.logo_base + 39;
        // The whole logo field must be present before anything in it is read. The two flag bytes
        // at logo_base lie in front of the field, so this one test covers them too.
        if (file_.size() < f.logo_text_at + LOGO_FIELD_SIZE)
            throw DumpError("truncated: the logo field at file offset " + std::to_string(f.logo_text_at) +
                                " runs past the end of the file (" + std::to_string(file_.size()) + " bytes)",
                            std::nullopt, f.logo_text_at);
        f.flags[0] = file_[f.logo_base];
        f.flags[1] = file_[f.logo_base + 1];
        size_t end = f.logo_text_at;
        while (end < f.logo_text_at + LOGO_FIELD_SIZE && file_[end] != 0) ++end;
        // Reaching the end of the field means no zero byte was met. Otherwise `end` is the offset
        // of that zero byte, and the marker search below uses it as the end of the text.
        if (end == f.logo_text_at + LOGO_FIELD_SIZE)
            throw DumpError("file offset " + std::to_string(f.logo_text_at) +
                                ": the logo text has no ending zero byte within its field",
                            std::nullopt, f.logo_text_at);
        f.logo_text.assign(file_.begin() + static_cast<long>(f.logo_text_at), file_.begin() + static_cast<long>(end));
        f.logo_read = true;

        // The compiler found the image marker in the template, before the
        // logo was patched in; a logo text that spells the marker is skipped.
        size_t at = find_bytes(file_, IMAGE_MARKER, 0);
        // A match is passed over when any of its bytes overlap the logo text, from logo_text_at up
        // to `end`; one wholly before or behind the text is taken. The search goes on one byte
        // after the refused match, so that a marker overlapping it is still found.
        while (at != std::string::npos && at < end && at + std::strlen(IMAGE_MARKER) > f.logo_text_at)
            at = find_bytes(file_, IMAGE_MARKER, at + 1);
        if (at == std::string::npos)
            throw DumpError(std::string("not a disassembler file: no \"") + IMAGE_MARKER + "\" marker");
        f.image_marker = at;
        f.image_start = at + 10;
        if (file_.size() < f.image_start + 2)
            throw DumpError(
                "truncated: the image at file offset " + std::to_string(f.image_start) + " lacks its size word",
                std::nullopt, f.image_start);
        // The stored word is the image size less one, so 0xFFFF means 65536 bytes. That no longer
        // fits 16 bits, which is why sizes and running offsets are kept in 32.
        uint32_t size = (static_cast<uint32_t>(file_[f.image_start]) << 8 | file_[f.image_start + 1]) + 1u;
        if (size < TABLE_SPACE_START)
            throw DumpError(place_text(d_, 0) + ": image size " + std::to_string(size) +
                                " is smaller than its header and format record (" + std::to_string(TABLE_SPACE_START) +
                                " bytes)",
                            0, f.image_start);
        // The subtraction cannot go below zero, because the size word two bytes into the image has
        // already been found present.
        if (file_.size() - f.image_start < size)
            throw DumpError("truncated: the image at file offset " + std::to_string(f.image_start) + " holds " +
                                std::to_string(size) + " bytes, but the file ends " +
                                std::to_string(file_.size() - f.image_start) + " bytes into it",
                            std::nullopt, f.image_start);
        // Bytes behind the image are counted and are no fault.
        f.trailing_bytes = file_.size() - f.image_start - size;
        image_ = file_.data() + f.image_start;
        size_ = size;
        d_.image_size = size;
        // An image too large for the table space is still decoded; this only records the fact.
        d_.fits = size - 1 <= TABLE_SPACE;
        // Table space used, in whole percent with the fraction cut off. An image that ends right
        // behind the format record gives 0, and one that does not fit can give more than 100.
        d_.table_space_percent = (static_cast<int32_t>(size) - static_cast<int32_t>(TABLE_SPACE_START)) * 100 /
                                 static_cast<int32_t>(TABLE_SPACE - TABLE_SPACE_START);
    }

    // Copies the fields as stored, without judging the offsets. Each is checked by the step that
    // follows it, so a bad offset is reported in that step's section and the whole header is still
    // there to show.
    void decode_header() {
        enter(Section::HEADER);
        Header& h = d_.header;
        const char* what = "header";
        h.size_minus_1 = u16(0, what);
        h.lookup_directory = u16(2, what);
        h.index_directory = u16(4, what);
        h.value_table = u16(6, what);
        h.reserved_8 = u16(8, what);
        h.pattern_records = u16(10, what);
        h.local_records = u16(12, what);
        h.clock_sequences = u16(14, what);
        h.reserved_16 = u16(16, what);
        h.command_chains = u16(18, what);
        h.fixed_20 = u8(20, what);
        h.pods_in_use = u8(21, what);
        h.label_rows_in_use = u8(22, what);
        h.first_tab = u8(23, what);
        h.tab_step = u8(24, what);
        h.head_width = u8(25, what);
        h.head_text = field_text(26, 64, what);  // 64 characters have no ending zero
        // Four words at 90, 92, 94 and 96. decode_start tests the first for 0x00FF and follows the
        // last as the offset of the pattern condition, naming 96 as its field.
        for (int i = 0; i < 4; ++i) h.start_block[i] = u16(90 + 2 * i, what);
        h.parts_block = u16(98, what);
        h.tab_positions = u16(100, what);
        for (int i = 0; i < 6; ++i) h.reserved_102[i] = u8(102 + i, what);
    }

    // A count field of the format record against the slots the record has.
    void check_count(uint32_t at, uint32_t count, uint32_t slots, const std::string& what) const {
        // `at` is the offset of the count field itself. A count equal to the number of slots is
        // allowed; one more would make the loops read the next array's bytes as entries.
        if (count > slots)
            fail(at, what + " count " + std::to_string(count) + " exceeds the " + std::to_string(slots) + " " + what +
                         " slots");
    }

    // Reads the counts, then the four arrays of fixed slots they apply to. All counts are checked
    // before the first array is read, so a bad label count ends decoding in the settings section
    // with no thresholds read.
    void decode_format_record() {
        enter(Section::SETTINGS);
        Settings& s = d_.settings;
        const char* what = "format record";
        s.fixed_108 = u8(108, what);
        s.threshold_count = u8(109, what);
        s.block_size_code = u8(110, what);
        s.clock_count = u8(111, what);
        s.qualifier_count = u16(112, what);
        s.fixed_114 = u8(114, what);
        s.label_count = u8(115, what);
        check_count(109, s.threshold_count, MAX_THRESHOLDS, "threshold");
        check_count(111, s.clock_count, MAX_CLOCKS, "clock");
        check_count(112, s.qualifier_count, MAX_QUALIFIERS, "qualifier");
        check_count(115, s.label_count, MAX_LABELS, "label");

        enter(Section::THRESHOLDS);
        for (uint32_t i = 0; i < s.threshold_count; ++i) {
            Threshold t;
            // Four bytes per threshold: number 2 is at 116 + 8 = 124. The clock slots begin at
            // 164, which leaves room for twelve.
            t.offset = 116 + 4 * i;
            t.type = u16(t.offset, what);
            // The level is signed: a stored 0xFFFE is -2.
            t.level = static_cast<int16_t>(u16(t.offset + 2, what));
            d_.thresholds.push_back(t);
        }
        enter(Section::CLOCKS);
        for (uint32_t i = 0; i < s.clock_count; ++i) {
            Clock c;
            // Slots of 28 bytes: clock 1 is at 192, and four of them reach 276, where the
            // qualifiers begin.
            c.offset = 164 + 28 * i;
            c.slot = static_cast<int>(i);
            c.name = field_text(c.offset, 9, what);
            c.flags = u8(c.offset + 9, what);
            c.channel = u16(c.offset + 10, what);
            c.reserved = u8(c.offset + 12, what);
            c.zero = u8(c.offset + 13, what);
            c.edge = u16(c.offset + 14, what);
            c.qualifier_count = u16(c.offset + 16, what);
            if (c.qualifier_count > MAX_QUALIFIERS)
                fail(c.offset + 16, "qualifier count " + std::to_string(c.qualifier_count) + " of clock " +
                                        std::to_string(i) + " exceeds " + std::to_string(MAX_QUALIFIERS));
            // All four words are read whatever the count says, so the unused ones are kept as
            // well.
            for (uint32_t q = 0; q < 4; ++q) c.qualifiers[q] = u16(c.offset + 18 + 2 * q, what);
            c.merge_clock = u16(c.offset + 26, what);
            d_.clocks.push_back(c);
        }
        enter(Section::QUALIFIERS);
        for (uint32_t i = 0; i < s.qualifier_count; ++i) {
            Qualifier q;
            // A slot is a 4-byte head and 96 channel entries of 4 bytes, 388 in all. Four slots
            // from 276 end at 1828, where the labels begin.
            q.offset = 276 + 388 * i;
            q.slot = static_cast<int>(i);
            q.flags = u8(q.offset, what);
            q.zero = u8(q.offset + 1, what);
            uint16_t count = u16(q.offset + 2, what);
            // Checked before the loop, since a larger count would take entries from the slot
            // behind this one. The fault names the count field.
            if (count > MAX_QUALIFIER_CHANNELS)
                fail(q.offset + 2, "channel count " + std::to_string(count) + " of qualifier " + std::to_string(i) +
                                       " exceeds " + std::to_string(MAX_QUALIFIER_CHANNELS));
            for (uint32_t c = 0; c < count; ++c) {
                uint32_t at = q.offset + 4 + 4 * c;
                QualifierChannel qc;
                qc.channel = u16(at, what);
                qc.delay = static_cast<int8_t>(u8(at + 2, what));
                qc.level = u8(at + 3, what);
                q.channels.push_back(qc);
            }
            d_.qualifiers.push_back(q);
        }
        enter(Section::LABELS);
        for (uint32_t i = 0; i < s.label_count; ++i) {
            Label l;
            // Slots of 116 bytes: label 2 is at 1828 + 232 = 2060.
            l.offset = 1828 + 116 * i;
            l.slot = static_cast<int>(i);
            l.name = field_text(l.offset, 9, what);
            l.flags = u16(l.offset + 10, what);
            uint16_t count = u16(l.offset + 12, what);
            if (count > MAX_LABEL_CHANNELS)
                fail(l.offset + 12, "channel count " + std::to_string(count) + " of label " + std::to_string(i) +
                                        " exceeds " + std::to_string(MAX_LABEL_CHANNELS));
            for (uint32_t c = 0; c < count; ++c) {
                // A channel and its delay lie in two parallel arrays, words from +14 and signed
                // bytes from +78. Channel 3 has its number at +20 and its delay at +81, and the
                // two vectors stay the same length.
                l.channels.push_back(u16(l.offset + 14 + 2 * c, what));
                l.delays.push_back(static_cast<int8_t>(u8(l.offset + 78 + c, what)));
            }
            l.reserved_110 = u16(l.offset + 110, what);
            l.print_radix = u8(l.offset + 112, what);
            l.reserved_113 = u8(l.offset + 113, what);
            l.reserved_114 = u8(l.offset + 114, what);
            l.marker = u8(l.offset + 115, what);
            // Added once all of it is read, so a fault inside a label leaves only the labels
            // before it.
            d_.labels.push_back(l);
        }
    }

    void decode_parts_block() {
        enter(Section::PARTS);
        PartsBlock& p = d_.parts;
        const char* what = "parts block";
        // 98 is the place in the header where this offset is stored, the same one decode_header
        // read it from; a fault then names the header field. The other steps pass their header
        // field's offset in the same way.
        p.offset = ref(98, d_.header.parts_block, what);
        p.part_count = u8(p.offset, what);
        p.byte_order = u8(p.offset + 1, what);
        p.parts_channels = u8(p.offset + 2, what);
        p.parts_label = u8(p.offset + 3, what);
        p.label_directory = u16(p.offset + 4, what);
        p.symbolic_display = u8(p.offset + 6, what);
        p.reserved = u8(p.offset + 7, what);
    }

    void decode_symbol_tables() {
        enter(Section::SYMBOLS);
        uint16_t directory = ref(d_.parts.offset + 4, d_.parts.label_directory, "label directory");
        // Room for the directory's full MAX_LABELS entries is required, even though only those of
        // the labels in use are read.
        need(directory, 8 * MAX_LABELS, "label directory");
        for (uint32_t slot = 0; slot < d_.settings.label_count; ++slot) {
            SymbolTable t;
            t.slot = static_cast<int>(slot);
            // Eight bytes per entry, by label slot: a 4-byte offset, the radix byte at +4 and the
            // view size at +6. Slot 3 is at directory + 24.
            t.directory_entry = directory + 8 * slot;
            t.offset = long_ref(t.directory_entry, "symbol table");
            t.radix = u8(t.directory_entry + 4, "label directory");
            t.view_size = u16(t.directory_entry + 6, "label directory");
            d_.symbol_tables.push_back(t);
            // The table is already in the dump, so a fault leaves the symbols read so far. The
            // reference stays valid because nothing is added to symbol_tables until this loop
            // ends.
            std::vector<Symbol>& symbols = d_.symbol_tables.back().symbols;
            for (uint32_t at = t.offset;; at += 22) {
                need(at, 22, "symbol record");
                // The name offset at +18 decides whether the list ends. It has to be tested before
                // long_ref, which would refuse a zero as lying outside the table space.
                if (u32(at + 18, "symbol record") == 0) break;  // the all-zero end record
                Symbol s;
                s.offset = at;
                s.value = u32(at, "symbol record");
                s.mask = u32(at + 4, "symbol record");
                s.second_value = u32(at + 8, "symbol record");
                s.second_mask = u32(at + 12, "symbol record");
                s.has_second = u8(at + 16, "symbol record");
                s.name_offset = long_ref(at + 18, "symbol name");
                s.name = text_at(s.name_offset, "symbol name");
                symbols.push_back(s);
            }
        }
    }

    // The list is a run of bytes ended by a zero byte, so it is read as a text and then copied
    // byte by byte into the positions. An empty list is accepted.
    void decode_tab_positions() {
        enter(Section::TABS);
        TabPositions& t = d_.tabs;
        t.offset = ref(100, d_.header.tab_positions, "tab positions");
        std::string positions = text_at(t.offset, "tab position list");
        t.positions.assign(positions.begin(), positions.end());
    }

    void decode_clock_sequences() {
        enter(Section::CLOCK_SEQUENCES);
        uint16_t start = ref(14, d_.header.clock_sequences, "clock sequences");
        for (uint32_t at = start;; at += 12) {
            // A full 12-byte record must fit even for the one that ends the list, although only
            // its first word is looked at. The fault names the list's start.
            if (at + 12 > size_) fail(start, "clock sequence list has no end record before the image ends");
            ClockSequence s;
            s.offset = at;
            s.number = u16(at, "clock sequence");
            if (s.number == 0) break;
            for (uint32_t i = 0; i < 5; ++i) s.clocks[i] = u16(at + 2 + 2 * i, "clock sequence");
            d_.clock_sequences.push_back(s);
        }
    }

    // Decides whether a START chain is stored at all, since no field says so, and then reads the
    // pattern of the START line if it has one.
    void decode_start() {
        enter(Section::START);
        StartLine& s = d_.start;
        // The START line's chain is the first one stored. Where no line of
        // the description has a chain, none is: the relational conditions,
        // if any, or else the pattern records begin where it would.
        const uint32_t chains = d_.header.command_chains, records = d_.header.pattern_records;
        std::vector<ItemString> relations;
        if (chains == records) {
            s.chain_stored = false;
        } else {
            // The bytes are first read as a chain. Only if that fails are they tried as relational
            // conditions running all the way to the pattern records; if that fails too, the
            // chain's own fault is thrown on.
            try {
                s.chain = decode_chain(18, d_.header.command_chains);
            } catch (const DumpError&) {
                // The order test is needed because relations_from has nothing to walk when its
                // start lies behind the records, and would accept that. The list of used
                // conditions is empty, as no table line has been read yet.
                if (chains > records || !relations_from(d_, {}, chains, records, {}, relations)) throw;
                s.chain_stored = false;
            }
        }
        // The offset is kept with no commands, so the place where a chain would begin is still
        // known.
        if (!s.chain_stored) s.chain = Chain{chains, {}};
        // 0x00FF in the first word means no group; the fourth word is then not followed as an
        // offset.
        s.has_group = d_.header.start_block[0] != 0x00FF;
        if (s.has_group) s.pattern = decode_pattern(96, d_.header.start_block[3]);
    }

    void decode_lookup_tables() {
        enter(Section::LOOKUP_TABLES);
        decode_directory(ref(2, d_.header.lookup_directory, "lookup directory"), true, d_.lookup_tables);
    }

    // The tables of a directory up to its ending 0xFFFF word, whose offset
    // is returned. Each table is added before its lines are read, so that a
    // fault leaves the lines read before it.
    uint32_t decode_directory(uint32_t directory, bool lookup, std::vector<Table>& tables) {
        const std::string kind = lookup ? "lookup" : "index";
        const std::string name = kind + " directory";
        for (uint32_t at = directory;; at += 2) {
            if (at + 2 > size_)
                fail(directory, name + (lookup ? " has no ending 0xFFFF word" : " has no ending 0xFFFF words") +
                                    " before the image ends");
            uint16_t body = u16(at, name.c_str());
            if (body == 0xFFFF) return at;
            // The number comes from the place in the directory, so an entry without a body still
            // takes one: with entries 0x2000, 0, 0x2040 the last is table 2.
            const uint32_t number = (at - directory) / 2;
            // Tested after the end word, so a full directory with its 0xFFFF right behind the last
            // entry is accepted and one entry more is refused.
            if (number == MAX_TABLES_PER_KIND)
                fail(at, name + " has no ending 0xFFFF word" + (lookup ? "" : "s") + " behind its " +
                             std::to_string(MAX_TABLES_PER_KIND) + " entries; dscc writes at most " +
                             std::to_string(MAX_TABLES_PER_KIND) + " " + kind + " tables");
            // A zero entry is a table without lines: it is kept with body 0 and nothing is
            // decoded. Any other value must be an offset inside the table space.
            uint16_t checked = body == 0 ? 0 : ref(at, body, (kind + " table body").c_str());
            Table& t = tables.emplace_back();
            t.number = static_cast<int>(number);
            t.directory_entry = at;
            t.body = checked;
            if (body != 0)
                decode_lines(t.body, lookup, (kind + " table line").c_str(), t.lines, t.unfinished_line,
                             kind + " table " + std::to_string(number));
        }
    }

    // Which table body each byte of the image lies in: 0 for none, else
    // 1 + an index into body_names_. dscc gives every table a body of its
    // own, so bodies that meet are damage; refusing them keeps a directory
    // whose entries all name one body from decoding it once per entry.
    std::vector<uint8_t> body_at_;
    // Their numbers are stored in single bytes with 0 for no body, so there must be no more than
    // 255 names: those of both kinds of table and of the value table together.
    std::vector<std::string> body_names_;

    // Called for each line before it is read. A body's own lines do not overlap, so a byte already
    // marked belongs to another body. The name is added only when it differs from the last one,
    // since the lines of a body are claimed one after another.
    void claim_body_bytes(uint32_t at, uint32_t length, const std::string& body) {
        // The map is made at the first claim, when the image size is known.
        if (body_at_.empty()) body_at_.assign(size_, 0);
        if (body_names_.empty() || body_names_.back() != body) body_names_.push_back(body);
        // A line that runs past the image is claimed only up to its end; the word reads in
        // decode_lines then report it.
        const uint32_t end = std::min(at + length, size_);
        for (uint32_t p = at; p < end; ++p)
            if (body_at_[p] != 0)
                fail(at, "the body of " + body + " runs into the body of " + body_names_[body_at_[p] - 1u] +
                             (p == at ? "" : " at " + hex4(p)) + "; dscc gives each table a body of its own");
        for (uint32_t p = at; p < end; ++p) body_at_[p] = static_cast<uint8_t>(body_names_.size());
    }

    // Lines of two words, local expression and chain, ended by two zero
    // words; lookup lines have two more, relational condition and pattern.
    // Each line is added once whole; `unfinished` names the line being read.
    void decode_lines(uint32_t body, bool lookup, const char* what, std::vector<TableLine>& lines,
                      uint32_t& unfinished, const std::string& table) {
        const uint32_t width = lookup ? 8 : 4;
        for (uint32_t line = body;; line += width) {
            // Set before the first read and cleared only at the end line, so after a fault it
            // still holds the offset of the line that failed.
            unfinished = line;
            claim_body_bytes(line, width, table);
            uint16_t local = u16(line, what);
            uint16_t chain = u16(line + 2, what);
            uint16_t relation = lookup ? u16(line + 4, what) : 0;
            uint16_t pattern = lookup ? u16(line + 6, what) : 0;
            if ((local | chain | relation | pattern) == 0) {
                unfinished = 0;
                return;
            }
            // A chain is the one thing a line of either kind must have. A line with some other
            // word set and no chain is damage, not an end.
            if (chain == 0) fail(line + 2, std::string(what) + " without a command chain");
            TableLine l;
            l.offset = line;
            if (local != 0)
                l.locals = shared(locals_, ref(line, local, "local variable expression"),
                                  [&] { return decode_locals(line, local); });
            l.chain =
                shared(chains_, ref(line + 2, chain, "command chain"), [&] { return decode_chain(line + 2, chain); });
            if (relation != 0)
                l.relation = shared(relations_, ref(line + 4, relation, "relational condition"),
                                    [&] { return decode_items(line + 4, relation, "relational condition"); });
            // Unlike the other two words, the pattern of a lookup line may not be zero: it goes to
            // ref untested, which refuses zero as outside the table space.
            if (lookup)
                l.pattern = shared(patterns_, ref(line + 6, pattern, "pattern condition"),
                                   [&] { return decode_pattern(line + 6, pattern); });
            lines.push_back(std::move(l));
        }
    }

    // What table lines name, decoded once per offset. The offset is checked
    // for each line first, so that a fault names the line's own field; a
    // decoding that fails ends decoding and is never kept.
    std::map<uint32_t, std::shared_ptr<const Chain>> chains_;
    std::map<uint32_t, std::shared_ptr<const ItemString>> relations_;
    std::map<uint32_t, std::shared_ptr<const PatternCondition>> patterns_;
    std::map<uint32_t, std::shared_ptr<const LocalExpression>> locals_;

    template <class T, class Decode>
    static std::shared_ptr<const T> shared(std::map<uint32_t, std::shared_ptr<const T>>& decoded, uint32_t offset,
                                           Decode decode) {
        // Lines that name the same offset share one object, which is const for that reason. On a
        // miss decode() runs before the entry is made, so if it throws, the map is unchanged.
        auto found = decoded.find(offset);
        if (found != decoded.end()) return found->second;
        return decoded.emplace(offset, std::make_shared<const T>(decode())).first->second;
    }

    void decode_index_tables() {
        enter(Section::INDEX_TABLES);
        // Zero means the description has no index tables. The lookup directory has no such case:
        // its offset must always be valid.
        if (d_.header.index_directory == 0) return;
        uint32_t at = decode_directory(ref(4, d_.header.index_directory, "index directory"), false, d_.index_tables);
        // decode_directory stopped at the first 0xFFFF; the index directory must have a second one
        // right behind it.
        if (u16(at + 2, "index directory") != 0xFFFF)
            fail(at + 2, "index directory does not end with two 0xFFFF words");
    }

    void decode_value_table() {
        enter(Section::VALUE_TABLE);
        if (d_.header.value_table == 0) return;
        uint16_t offset = ref(6, d_.header.value_table, "value table");
        // Put into the dump before its lines are read, so a fault leaves the lines already decoded
        // and the unfinished one.
        ValueTable& v = d_.value_table.emplace();
        v.offset = offset;
        decode_lines(v.offset, false, "value table line", v.lines, v.unfinished_line, "the value table");
    }

    // A condition is a list of record numbers ended by a zero word; each number picks a 10-byte
    // record from the common array. Zero ends the list, so record 0 cannot be named by one.
    PatternCondition decode_pattern(uint32_t field, uint16_t offset) {
        PatternCondition p;
        p.offset = ref(field, offset, "pattern condition");
        uint16_t records = ref(10, d_.header.pattern_records, "pattern records");
        for (uint32_t at = p.offset;; at += 2) {
            if (at + 2 > size_) fail(p.offset, "pattern condition has no ending zero word before the image ends");
            uint16_t slot = u16(at, "pattern condition");
            if (slot == 0) break;
            // Slot 3 is at records + 30. The largest slot, 65535, gives an offset far beyond any
            // image but well within 32 bits, so the test below sees the true value.
            uint32_t rec = records + 10u * slot;
            if (rec + 10 > size_)
                fail(at, "pattern record " + std::to_string(slot) + " at " + hex4(rec) + " lies outside the image");
            PatternRecord r;
            r.slot = slot;
            r.offset = rec;
            r.zero = u8(rec, "pattern record");
            r.operand = u8(rec + 1, "pattern record");
            r.mask = u32(rec + 2, "pattern record");
            r.value = u32(rec + 6, "pattern record");
            p.records.push_back(r);
        }
        return p;
    }

    // Works as decode_pattern does, but the records are 6 bytes, without a value, and the operand
    // comes before the zero byte. Slot 2 is at records + 12.
    LocalExpression decode_locals(uint32_t field, uint16_t offset) {
        LocalExpression e;
        e.offset = ref(field, offset, "local variable expression");
        uint16_t records = ref(12, d_.header.local_records, "local variable records");
        for (uint32_t at = e.offset;; at += 2) {
            if (at + 2 > size_)
                fail(e.offset, "local variable expression has no ending zero word before the image ends");
            uint16_t slot = u16(at, "local variable expression");
            if (slot == 0) break;
            uint32_t rec = records + 6u * slot;
            if (rec + 6 > size_)
                fail(at,
                     "local variable record " + std::to_string(slot) + " at " + hex4(rec) + " lies outside the image");
            LocalRecord r;
            r.slot = slot;
            r.offset = rec;
            r.operand = u8(rec, "local variable record");
            r.zero = u8(rec + 1, "local variable record");
            r.mask = u32(rec + 2, "local variable record");
            e.records.push_back(r);
        }
        return e;
    }

    // The items from `at` up to their ending zero byte; `end` is left behind it.
    ItemString walk_items(uint32_t start, const char* what, uint32_t& end) const {
        ItemString s;
        s.offset = start;
        uint32_t at = start;
        for (;;) {
            if (at >= size_) fail(start, std::string(what) + " has no ending zero byte before the image ends");
            uint8_t first = image_[at];
            if (first == 0) break;
            // The high nibble picks the length, first byte included: 0x2A is type 2 and takes 4
            // bytes. A first byte of 0x01 to 0x0F has type 0 and is refused here, as only 0x00
            // ends the string.
            int length = ITEM_LENGTH[first >> 4];
            if (length == 0) {
                char buf[80];
                std::snprintf(buf, sizeof buf, "item byte 0x%02X has no known length (type %d) in the %s", first,
                              first >> 4, what);
                fail(at, buf);
            }
            // An item cut off by the end of the image is reported as a missing end, since the zero
            // byte cannot follow it.
            if (at + static_cast<uint32_t>(length) > size_)
                fail(start, std::string(what) + " has no ending zero byte before the image ends");
            Item item;
            item.offset = at;
            item.bytes.assign(image_ + at, image_ + at + length);
            s.items.push_back(std::move(item));
            at += static_cast<uint32_t>(length);
        }
        end = at + 1;
        return s;
    }

    ItemString decode_items(uint32_t field, uint16_t offset, const char* what) const {
        uint32_t end = 0;
        return walk_items(ref(field, offset, what), what, end);
    }

    // `end`, when given, is left behind the chain's ending zero byte.
    Chain decode_chain(uint32_t field, uint16_t offset, uint32_t* end = nullptr) const {
        Chain c;
        c.offset = ref(field, offset, "command chain");
        const std::string no_end = "command chain has no ending zero byte before the image ends";
        uint32_t at = c.offset;
        // Takes one byte and moves on. The commands are read through it, so a chain that runs out
        // of image at any point gives the same fault, naming where the chain starts.
        auto next = [&]() -> uint8_t {
            if (at >= size_) fail(c.offset, no_end);
            return image_[at++];
        };
        for (;;) {
            Command cmd;
            cmd.offset = at;
            cmd.code = next();
            uint8_t code = cmd.code;
            if (code == 0) break;
            bool has_operand = false;
            // The order of the tests counts further down: 0xC0 and above must be tried before 0x80
            // and above, or lookup calls would be taken for index calls. 0xC5 calls lookup table
            // 5, and 0x83 calls index table 3 with an operand.
            if (code >= CMD_FIRST_KEYWORD && code <= CMD_LAST_KEYWORD) {
                cmd.kind = Command::KEYWORD;
            } else if (code == CMD_PRINT) {
                cmd.kind = Command::PRINT;
                // The text lies in the chain itself and has its own zero byte, which ends the text
                // and not the chain.
                for (uint8_t ch; (ch = next()) != 0;) cmd.text += static_cast<char>(ch);
            } else if (code == CMD_BLOCK) {
                cmd.kind = Command::BLOCK;
                if (at >= size_) fail(c.offset, no_end);
                uint32_t end = 0;
                // The block's items also have their own zero byte; `at` continues behind it with
                // the next command.
                cmd.block = walk_items(at, "block of operations", end);
                at = end;
            } else if (code == CMD_GOTO || code == CMD_GOTOPART) {
                cmd.kind = code == CMD_GOTO ? Command::GOTO : Command::GOTOPART;
                has_operand = true;
            } else if (code >= 0xC0) {
                cmd.kind = Command::LOOKUP_CALL;
                cmd.table = code & 0x3F;
            } else if (code >= 0x80) {
                cmd.kind = Command::INDEX_CALL;
                cmd.table = code & 0x3F;
                has_operand = true;
            } else if (code == CMD_VALUE_CALL) {
                cmd.kind = Command::VALUE_CALL;
                has_operand = true;
            } else {
                char buf[80];
                std::snprintf(buf, sizeof buf, "unknown command byte 0x%02X in the command chain at %s", code,
                              hex4(c.offset).c_str());
                fail(cmd.offset, buf);
            }
            if (has_operand) {
                // Kept because next() moves `at` on, and the fault must name the type byte.
                uint32_t type_at = at;
                cmd.operand_type = next();
                cmd.operand_value = next();
                if (cmd.operand_type != OPERAND_CONSTANT && cmd.operand_type != OPERAND_CODE) {
                    char buf[64];
                    std::snprintf(buf, sizeof buf, "unknown call operand type 0x%02X", cmd.operand_type);
                    fail(type_at, buf);
                }
            }
            c.commands.push_back(std::move(cmd));
        }
        if (end) *end = at;
        return c;
    }

public:
    // The walk of the table space of a file that decoded whole (d).
    std::optional<TableSpace> walk(const Dump& d, size_t way, bool start_chain) {
        // This decoder is a fresh one, so the image has to be found again; the decoded contents
        // come from `d`. The walks then go in this order because chains and relational conditions
        // need the lookup bodies, and the conditions begin where the chains end.
        decode_file_fields();
        TableSpace ts;
        walk_patterns(d, ts);
        walk_locals_and_bodies(d, ts);
        if (!walk_chains(d, ts, start_chain)) return std::nullopt;
        if (!walk_relations(d, ts, way, start_chain)) return std::nullopt;
        return ts;
    }

private:
    // Reads without a check. The callers keep `at` in front of an offset that ref has found to be
    // inside the image.
    uint16_t word_at(uint32_t at) const { return static_cast<uint16_t>(image_[at] << 8 | image_[at + 1]); }

    // Pattern records, then the words: the lone 0 word and runs of record
    // slots 1, 2, 3 ... in order, each ended by a 0 word, as records and
    // words are stored and taken back together.
    void walk_patterns(const Dump& d, TableSpace& ts) {
        uint32_t records = ref(10, d.header.pattern_records, "pattern records");
        uint32_t end = ref(12, d.header.local_records, "local variable records");
        const std::string layout = "pattern conditions do not follow their records as dscc lays them out";
        // The smallest area is 12 bytes: record 0 and the lone 0 word.
        if (end <= records || (end - records) % 2 != 0 || end - records < 12) fail(records, layout);
        uint32_t slots = 1;
        if (end - records > 12) {
            if (word_at(end - 2) != 0 || word_at(end - 4) == 0) fail(end - 4, layout);
            // The last word is 0 and the one before it is the highest slot, which gives the record
            // count. For conditions {1, 2} and {3} the words are 0, 1, 2, 0, 3, 0, so there are 4
            // records and the area is 40 + 12 = 52 bytes.
            slots = word_at(end - 4) + 1u;
        }
        uint32_t words = records + 10 * slots;
        if (words + 2 > end || (end - words) % 2 != 0 || word_at(words) != 0) fail(records, layout);
        uint32_t at = words + 2;
        uint16_t next = 1;
        while (at < end) {
            PatternCondition run;
            run.offset = at;
            for (; at < end && word_at(at) != 0; at += 2) {
                if (word_at(at) != next) fail(at, layout);
                uint32_t rec = records + 10u * next;
                run.records.push_back({next, rec, image_[rec], image_[rec + 1], u32(rec + 2, "pattern record"),
                                       u32(rec + 6, "pattern record")});
                ++next;
            }
            // A run must hold at least one slot and have its 0 word inside the area; two 0 words
            // in a row are not a layout dscc gives.
            if (at >= end || run.records.empty()) fail(run.offset, layout);
            at += 2;
            ts.patterns.push_back(std::move(run));
        }
        // With the slots in strict order, this shows that each record but record 0 is named once.
        // Record 0 is still listed below, so that every byte of the area is accounted for.
        if (next != slots) fail(words, layout);
        for (uint32_t k = 0; k < slots; ++k) {
            uint32_t rec = records + 10 * k;
            ts.pattern_records.push_back({static_cast<uint16_t>(k), rec, image_[rec], image_[rec + 1],
                                          u32(rec + 2, "pattern record"), u32(rec + 6, "pattern record")});
        }
        ts.pattern_words = words;
    }

    // The local variable records, their words laid out as the pattern
    // words are, the usage strings and the lookup table bodies up to the
    // lookup directory. How many records there are is not stored: the first
    // count under which all of it lies end to end is taken.
    void walk_locals_and_bodies(const Dump& d, TableSpace& ts) {
        uint32_t records = ref(12, d.header.local_records, "local variable records");
        uint32_t directory = ref(2, d.header.lookup_directory, "lookup directory");
        for (uint32_t slots = 1; records + 6 * slots + 2 <= directory; ++slots) {
            // Each guess fills a space of its own, since a failed one leaves parts behind. The
            // fields are then moved over one by one, because ts already holds the patterns.
            TableSpace candidate;
            if (lay_out_locals(records, slots, directory, candidate) && bodies_named(d, candidate)) {
                ts.local_records = std::move(candidate.local_records);
                ts.local_words = candidate.local_words;
                ts.locals = std::move(candidate.locals);
                ts.usage_strings = candidate.usage_strings;
                ts.usage = std::move(candidate.usage);
                ts.lookup_area = candidate.lookup_area;
                ts.lookup_bodies = std::move(candidate.lookup_bodies);
                return;
            }
        }
        fail(records, "local variables, usage strings and lookup table bodies do not lie end to end as dscc "
                      "lays them out");
    }

    // Tests one guess at the record count. It answers false instead of failing, because a wrong
    // guess is expected. `directory` is the end of the area, and nothing at or behind it is read.
    bool lay_out_locals(uint32_t records, uint32_t slots, uint32_t directory, TableSpace& ts) const {
        uint32_t at = records + 6 * slots;
        if (word_at(at) != 0) return false;
        ts.local_words = at;
        at += 2;
        uint16_t next = 1;
        // Goes on until slots 1 to slots - 1 have each been named once, in order. With one record
        // there are no runs and the usage strings follow the lone 0 word at once.
        while (next < slots) {
            LocalExpression run;
            run.offset = at;
            for (; at + 2 <= directory && word_at(at) != 0; at += 2) {
                if (word_at(at) != next || next >= slots) return false;
                uint32_t rec = records + 6u * next;
                run.records.push_back({next, rec, image_[rec], image_[rec + 1], u32(rec + 2, "local variable record")});
                ++next;
            }
            if (at + 2 > directory || run.records.empty()) return false;
            at += 2;
            ts.locals.push_back(std::move(run));
        }
        for (uint32_t k = 0; k < slots; ++k) {
            uint32_t rec = records + 6 * k;
            ts.local_records.push_back(
                {static_cast<uint16_t>(k), rec, image_[rec], image_[rec + 1], u32(rec + 2, "local variable record")});
        }
        // The usage strings: a zero byte, each string with its zero byte,
        // an even offset, a zero word.
        ts.usage_strings = at;
        if (at >= directory || image_[at] != 0) return false;
        ++at;
        // A zero byte where a string would begin ends the list. With the first zero byte at
        // 0x1000, "AB" ends at 0x1003, the zero word is at 0x1004 and the bodies start at 0x1006;
        // "ABC" leaves an odd 0x1005, so one zero byte is skipped and they start at 0x1008.
        while (at < directory && image_[at] != 0) {
            uint32_t begin = at;
            while (at < directory && image_[at] != 0) ++at;
            if (at >= directory) return false;
            ts.usage.emplace_back(reinterpret_cast<const char*>(image_ + begin), at - begin);
            ++at;
        }
        if (at % 2 != 0) {
            if (at >= directory || image_[at] != 0) return false;
            ++at;
        }
        if (at + 2 > directory || word_at(at) != 0) return false;
        at += 2;
        ts.lookup_area = at;
        // Bodies of lines of four words, each ended by four zero words.
        while (at < directory) {
            LookupBody body;
            body.offset = at;
            for (;; at += 8) {
                if (at + 8 > directory) return false;
                LineOffsets l{at, word_at(at), word_at(at + 2), word_at(at + 4), word_at(at + 6)};
                if ((l.locals | l.chain | l.relation | l.pattern) == 0) break;
                // A line without a chain shows that these bytes are not lines, so the guessed
                // count is wrong.
                if (l.chain == 0) return false;
                body.lines.push_back(l);
            }
            at += 8;
            ts.lookup_bodies.push_back(std::move(body));
        }
        return at == directory;
    }

    // Every body the directory names is one of those laid out.
    static bool bodies_named(const Dump& d, const TableSpace& ts) {
        // Only this direction is tested: a body that no directory entry names is allowed and stays
        // in lookup_bodies, where its chains and relations count as used too.
        for (const Table& t : d.lookup_tables) {
            if (t.body == 0) continue;
            bool found = false;
            for (const LookupBody& b : ts.lookup_bodies) found = found || b.offset == t.body;
            if (!found) return false;
        }
        return true;
    }

    // The chains from the first one on, as far as the last that a line
    // uses; chains that no line uses may follow it (a table defined twice
    // leaves them), and where they end is found with the relational
    // conditions behind them. Without `start_chain` there is none to walk,
    // and false where a table line has one.
    bool walk_chains(const Dump& d, TableSpace& ts, bool start_chain) const {
        uint32_t last = d.header.command_chains;
        bool lines = false;
        // Keeps the highest chain offset that a line names and notes that there was a line at all.
        auto use = [&last, &lines](uint32_t offset) {
            last = offset > last ? offset : last;
            lines = true;
        };
        for (const LookupBody& b : ts.lookup_bodies)
            for (const LineOffsets& l : b.lines) use(l.chain);
        for (const Table& t : d.index_tables)
            for (const TableLine& l : t.lines) use(l.chain->offset);
        if (d.value_table)
            for (const TableLine& l : d.value_table->lines) use(l.chain->offset);
        if (!start_chain) return !lines;
        uint32_t at = d.header.command_chains;
        // Chains are decoded end to end, each starting where the one before it ended, until the
        // last used one is behind. `last` begins as the first chain's offset, so that chain is
        // read even when no line names any.
        while (at <= last) {
            uint32_t end = 0;
            ts.chains.push_back(decode_chain(18, static_cast<uint16_t>(at), &end));
            ts.chain_ends.push_back(end);
            at = end;
        }
        return true;
    }

    // The relational conditions between the chains and the pattern records,
    // in front of which one zero byte may even the offset. Behind the chains
    // that lines use more chains may follow, which no line uses (a table
    // defined twice leaves them): each place where the bytes behind the
    // chains make a run of relational conditions that dscc could have
    // written, with each one that a line uses where it begins, gives one
    // way to read the table space, the fewest chains first. False when
    // there is no such way `way`. Without `chains` no chain may be read.
    bool walk_relations(const Dump& d, TableSpace& ts, size_t way, bool chains) const {
        const uint32_t records = d.header.pattern_records;
        std::vector<uint32_t> used;
        for (const LookupBody& b : ts.lookup_bodies)
            for (const LineOffsets& l : b.lines)
                if (l.relation) used.push_back(l.relation);
        size_t ways = 0;
        uint32_t at = ts.chain_ends.empty() ? d.header.command_chains : ts.chain_ends.back();
        for (;;) {
            std::vector<ItemString> relations;
            // The way is counted only when the bytes fit. With `way` 1 the first fit raises `ways`
            // to 1 and is passed over, and the second is returned.
            if (relations_from(d, ts.chains, at, records, used, relations) && ways++ == way) {
                ts.relations = std::move(relations);
                ts.relations_end = ts.relations.empty() ? at : relation_end(ts.relations.back());
                return true;
            }
            if (!chains) break;
            // One more chain, when the bytes make one.
            uint32_t end = 0;
            Chain c;
            try {
                // A chain has at least its zero byte, so a decoded one cannot end at 0, and 0 can
                // stand for no chain here. One that reaches past the pattern records is refused as
                // well, which also stops the search once `at` has come to the records.
                c = decode_chain(18, static_cast<uint16_t>(at), &end);
            } catch (const DumpError&) {
                end = 0;
            }
            if (end == 0 || end > records) break;
            ts.chains.push_back(std::move(c));
            ts.chain_ends.push_back(end);
            at = end;
        }
        // Only the first way must exist. For a higher `way`, or when no chain may be read, false
        // simply tells the caller that there is no such reading.
        if (way == 0 && ways == 0 && chains)
            fail(ts.chain_ends.empty() ? d.header.command_chains : ts.chain_ends.back(),
                 "the bytes between the command chains and the pattern records at " + hex4(records) +
                     " are no relational conditions that dscc writes");
        return false;
    }

    // The items' bytes and the ending zero byte: items of 3 and 4 bytes at 0x2000 end at 0x2008.
    uint32_t relation_end(const ItemString& s) const {
        uint32_t at = s.offset;
        for (const Item& item : s.items) at += static_cast<uint32_t>(item.bytes.size());
        return at + 1;
    }

    // Relational conditions from `at` to the pattern records; false unless
    // they lie end to end, every one is a condition dscc writes and every
    // used one begins where a line says.
    bool relations_from(const Dump& d, const std::vector<Chain>& chains, uint32_t at, uint32_t records,
                        const std::vector<uint32_t>& used, std::vector<ItemString>& out) const {
        while (at < records) {
            // The evening byte: a single zero at an odd offset right before the records. It must
            // be tested first, since walk_items would read it as an empty condition, which is
            // refused below.
            if (at + 1 == records && at % 2 != 0 && image_[at] == 0) break;
            uint32_t end = 0;
            try {
                out.push_back(walk_items(at, "relational condition", end));
            } catch (const DumpError&) {
                return false;
            }
            if (end > records || out.back().items.empty()) return false;
            for (const Item& item : out.back().items)
                if (!plausible_relation(d, item)) return false;
            at = end;
        }
        // A condition that a line uses must begin exactly where one was found; an offset into the
        // middle of another means the boundary was chosen wrongly.
        for (uint32_t offset : used) {
            bool found = false;
            for (const ItemString& r : out) found = found || r.offset == offset;
            if (!found) return false;
        }
        return one_type_per_variable(chains, out);
    }

    // A variable is declared with one type: all its codes in chains and
    // relational conditions agree.
    static bool one_type_per_variable(const std::vector<Chain>& chains, const std::vector<ItemString>& relations) {
        // Indexed by the low five bits of a code, the variable; the high three bits are its type.
        // So 0x23 and 0x43 are variable 3 with two types and do not agree. Zero can stand for not
        // seen, because codes with type bits 0 are passed over.
        uint8_t codes[32] = {};
        bool ok = true;
        auto code = [&](uint8_t c) {
            int type = c & 0xE0;
            if (!(type == 0x20 || type == 0x40 || type == 0x60 || type == 0xA0 || type == 0xC0)) return;
            uint8_t& known = codes[c & 0x1F];
            if (known != 0 && known != c) ok = false;
            known = c;
        };
        for (const ItemString& r : relations)
            for (const Item& item : r.items) {
                code(item.bytes[1]);
                // In relational conditions of types 1 to 3 this byte belongs to the compared
                // value, so it may be read as a code only for type 4.
                if (item.type() == 4) code(item.bytes[2]);
            }
        for (const Chain& chain : chains)
            for (const Command& cmd : chain.commands) {
                if (cmd.operand_type == 0x40) code(cmd.operand_value);
                for (const Item& item : cmd.block.items) {
                    code(item.bytes[1]);
                    if (item.type() >= 4) code(item.bytes[2]);
                    if (item.type() == 8) code(item.bytes[3]);
                }
            }
        return ok;
    }

    // A comparison of a label in use, TELL, TELLPART or a variable with a
    // value stored in the bytes its size needs, or with a variable.
    static bool plausible_relation(const Dump& d, const Item& item) {
        auto variable = [](uint8_t code) {
            int type = code & 0xE0;
            return code == 0xF0 || type == 0x20 || type == 0x40 || type == 0x60 || type == 0xA0 || type == 0xC0;
        };
        int type = item.type(), op = item.op();
        uint8_t left = item.bytes[1];
        if (type < 1 || type > 4 || op < 10) return false;
        if (!(left < d.labels.size() || left == 0xF9 || left == 0xFA || variable(left))) return false;
        // Type 4 compares with a variable, so its third byte is a code and there is no value to
        // check.
        if (type == 4) return variable(item.bytes[2]);
        int64_t v = type == 1 ? item.bytes[2]
                    : type == 2 ? (item.bytes[2] << 8 | item.bytes[3])
                                : static_cast<int32_t>(static_cast<uint32_t>(item.bytes[2]) << 24 |
                                                       static_cast<uint32_t>(item.bytes[3]) << 16 |
                                                       static_cast<uint32_t>(item.bytes[4]) << 8 | item.bytes[5]);
        // A value must need the size it is stored in. In two bytes 300 passes and 200 does not,
        // since one byte would hold it; in four bytes -1 and 70000 pass and 1000 does not. This is
        // what rejects many chance readings of other bytes.
        return type == 1 || (type == 2 && v >= 256) || (type == 3 && (v < 0 || v > 65535));
    }
};

}  // namespace

// A malformed file is reported in the result's error instead of being thrown, so the caller must
// look there before taking the dump as whole.
Decoded decode_partial(const std::vector<uint8_t>& file) { return Decoder(file).run(); }

// `d` must come from decoding these same bytes without an error, since its offsets and table lines
// are followed here. No value means there is no such way; a layout that does not fit is thrown as
// a DumpError.
std::optional<TableSpace> walk_table_space(const std::vector<uint8_t>& file, const Dump& d, size_t way,
                                           bool start_chain) {
    return Decoder(file).walk(d, way, start_chain);
}

// The all-or-nothing form: the first fault is thrown and the part decoded before it is dropped.
Dump decode_file(const std::vector<uint8_t>& file) {
    Decoded decoded = decode_partial(file);
    if (decoded.error) throw *decoded.error;
    // The dump is a member of a local object, which a plain return would copy.
    return std::move(decoded.dump);
}

}  // namespace disdump
