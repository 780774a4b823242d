/*
 * Turns the decoded clocks, labels, symbols, thresholds, tabs and settings of an image back into
 * the entries of a FORMAT section, and reports stored values that such entries would not give.
 * run() takes the decoded sections one method at a time; the methods fill one shared Format and
 * add to one shared difference list, and later ones look up what earlier ones put there, so their
 * order counts. A value out of range is in many cases reported and then replaced by one that an
 * entry can hold, so that recovery goes on. Two closing passes work on the filled Format: the
 * first compares entries with one another, the second finds each label's place among the clocks.
 * When decoding stopped early, only the finished sections give entries.
 */
#include "disdump/format_recovery.h"

#include <algorithm>
#include <map>
#include <set>

#include "disdump/render.h"

namespace disdump::source {

namespace {

// Keeps references only, so the file, the Dump, the Format and the list must outlive it. Every
// decoded clock and label gets exactly one entry, even a faulty one, so index i means the same
// clock or label in d_ and f_. Leaving a faulty one out would shift the offsets in later reports
// and the clock codes that labels and sequences use.
class FormatRecovery {
public:
    FormatRecovery(const std::vector<uint8_t>& file, const Dump& d, Format& f, DifferenceList& differences)
        : file_(file), d_(d), f_(f), diff_(differences) {}

    // labels() and sequences() test clock codes against f_.clocks, symbols() and parts() change
    // the entries that labels() made, and the two closing passes need them all. Moving a step
    // ahead of the one it reads from would make valid codes look undefined.
    void run() {
        if (finished(d_, Section::HEADER)) header();
        if (finished(d_, Section::THRESHOLDS)) thresholds();
        // Clocks wait for the qualifiers, a later section, because each clock entry copies its
        // qualifiers out of d_.qualifiers.
        if (finished(d_, Section::QUALIFIERS)) clocks();
        if (finished(d_, Section::LABELS)) labels();
        if (finished(d_, Section::SYMBOLS)) symbols();
        if (finished(d_, Section::PARTS)) parts();
        if (finished(d_, Section::TABS)) tabs();
        if (finished(d_, Section::CLOCK_SEQUENCES)) sequences();
        // These two need no test of their own: lists that were not recovered are empty, and their
        // loops then do nothing.
        check_clocks_and_labels();
        order_entries();
    }

private:
    const std::vector<uint8_t>& file_;
    const Dump& d_;
    Format& f_;
    DifferenceList& diff_;

    // The offset is one in the image; a difference outside the image, such as the flag bytes,
    // passes none and names its file offset in the text.
    void differ(const std::string& section, std::optional<uint32_t> offset, const std::string& text) {
        diff_.add(section, offset, text);
    }

    void header() {
        const Header& h = d_.header;
        Format& f = f_;
        if (h.head_width < 5 || h.head_width > 64) {
            differ("header", 25, "the head width is " + std::to_string(h.head_width) + "; a HEAD entry gives 5 to 64");
        }
        // A width outside the range is reported above and then moved to the nearer end, so 70
        // becomes 64 and 3 becomes 5.
        int width = std::clamp<int>(h.head_width, 5, 64);
        // Width 25 with this text leaves f.head unset, which tells it apart from a head that has
        // to be given.
        if (width != 25 || h.head_text != "Custom Disassembler") f.head = std::make_pair(h.head_text, width);
        f.logo = d_.file.logo_text;
        if (d_.file.flags[0] != 1 || d_.file.flags[1] != 1)
            differ("file", std::nullopt,
                   "the flag bytes at file offset " + std::to_string(d_.file.logo_base) + " hold " +
                       std::to_string(d_.file.flags[0]) + " " + std::to_string(d_.file.flags[1]) + "; dscc writes 1 1");
        if (finished(d_, Section::SETTINGS)) {
            // The code counts units of 16, and a valid one has a single bit set: 1 gives 16, 4
            // gives 64, 128 gives 2048. The size 32 is the exception and goes with code 0, so code
            // 2, which would also come to 32, is reported along with codes such as 3 or 200.
            int code = d_.settings.block_size_code;
            if (code == 0) {
                f.block_size = 32;
            } else if (code != 2 && code <= 128 && (code & (code - 1)) == 0) {
                f.block_size = code * 16;
            } else {
                differ("settings", 110, "block size code " + std::to_string(code) + " stands for no BLOCKSIZE entry");
            }
        }
    }

    // The tab positions as stored: each a byte, then a zero byte and one to
    // even the offset. A position whose low byte is 0 stands among them too,
    // which the decoding, like the analyser, takes for the end.
    std::vector<uint8_t> tab_bytes() const {
        std::vector<uint8_t> positions = d_.tabs.positions;
        // The block ends where the clock sequences begin, and that offset is relied on only once
        // their section has been decoded. Until then the decoded positions have to do.
        if (!finished(d_, Section::CLOCK_SEQUENCES)) return positions;
        uint32_t begin = d_.tabs.offset, end = d_.header.clock_sequences;
        const uint8_t* image = file_.data() + d_.file.image_start;
        // The first test keeps the unsigned subtraction below from wrapping and image[end - 2]
        // inside the block; the second keeps the reads inside the file.
        if (end < begin + 2 || d_.file.image_start + end > file_.size()) return positions;
        // A zero at end - 2 is taken for the end mark, with the evening byte behind it. Bytes 10
        // 20 30 0 from 5700 to 5704 have 30 there, so the count is 4 - 1 = 3; bytes 10 20 30 40 0
        // 0 from 5700 to 5706 have 0 there, so it is 6 - 2 = 4.
        uint32_t count = end - begin - (image[end - 2] == 0 ? 2 : 1);
        // The raw bytes are of use only when they hold more than was decoded, that is, when a zero
        // byte stood among the positions.
        if (count <= positions.size()) return positions;
        return std::vector<uint8_t>(image + begin, image + begin + count);
    }

    void tabs() {
        const Header& h = d_.header;
        const std::vector<uint8_t> positions = tab_bytes();
        // First tab 7, step 8 and no positions leave f_.tab unset; other values give a tab entry.
        if (h.first_tab == 7 && h.tab_step == 8 && positions.empty()) return;
        // A TAB entry stores each number's low byte; numbers above 255 give
        // the bytes that no smaller number gives, 0 among them.
        Tab t;
        t.first = h.first_tab ? h.first_tab : 256;
        t.step = h.tab_step ? h.tab_step : 256;
        int previous = t.first;
        for (uint8_t b : positions) {
            // Takes the smallest number with this low byte that lies above the one before it.
            // After a first tab of 7, the bytes 20 10 0 give 20, then 10 + 256 = 266, then 512.
            int v = b;
            while (v <= previous) v += 256;
            if (v > 32767) {
                differ("tab positions", d_.tabs.offset,
                       "the tab positions need numbers beyond 32767 to rise one after the other");
                // Later positions would have to be higher still, so the rest are dropped and the
                // entry keeps those found so far.
                break;
            }
            t.positions.push_back(v);
            previous = v;
        }
        if (positions.size() > 256)
            differ("tab positions", d_.tabs.offset, "dscc keeps at most 256 tab positions");
        f_.tab = t;
    }

    void thresholds() {
        std::vector<std::pair<int, int>>& out = f_.thresholds;
        for (const Threshold& t : d_.thresholds) {
            int type = t.type, level = t.level;
            // Levels are tenths of a volt: type 0 is fixed at 1.4 V and type 1 at -1.3 V, while
            // type 2 may lie from -3.0 to 12.0 V.
            bool ok = (type == 0 && level == 14) || (type == 1 && level == -13) || (type == 2 && level >= -30 && level <= 120);
            if (!ok) {
                differ("thresholds", t.offset,
                       "threshold type " + std::to_string(type) + " with level " + std::to_string(level) +
                           " is no ttl, ecl or var threshold of -3.0 to 12.0 V");
                type = 0;
                level = 14;
            }
            out.emplace_back(type, level);
        }
        // An odd count means there is at least one, so back() is valid here. The last threshold,
        // having no partner, is dropped.
        if (out.size() % 2 != 0) {
            differ("thresholds", d_.thresholds.back().offset,
                   "PODS entries give thresholds in pairs; the image has " + std::to_string(out.size()));
            out.pop_back();
        }
    }

    // The attributes that clock and label flags share: polarity and timing
    // in the same bits, the required and display bits where each has them.
    // Where clock and label flags differ: bits no attribute sets, and the
    // required and display bits.
    struct FlagBits {
        unsigned never, required, no_state, no_timing;
    };

    // Works for both ClockDef and LabelDef, since it touches just the four members they share.
    // With the clock bits, flags 0x17 give positive polarity (0x02), timing 1 (0x04 without 0x08),
    // required (0x10) and display 3, as neither 0x20 nor 0x40 is set.
    template <class Def>
    void attributes(const char* section, uint32_t at, const std::string& what, unsigned flags, FlagBits bits, Def& def) {
        // Bit 0x01 has to be set, and 0x08 has a meaning only together with 0x04, so 0x08 alone is
        // reported too.
        if ((flags & 0x01) == 0 || (flags & bits.never) != 0 || (flags & 0x0C) == 0x08)
            differ(section, at, what + ": flags " + hex4(flags) + " are no combination of attributes");
        const unsigned required = bits.required, no_state = bits.no_state, no_timing = bits.no_timing;
        def.positive = (flags & 0x02) != 0;
        def.timing = (flags & 0x04) ? ((flags & 0x08) ? 2 : 1) : 0;
        def.required = (flags & required) != 0;
        // The display bits are stored inverted: a set bit switches a display off. The result is 3
        // for state and timing, 2 for timing, 1 for state and 0 for neither.
        bool state = (flags & no_state) == 0, timing = (flags & no_timing) == 0;
        def.display = state && timing ? 3 : timing ? 2 : state ? 1 : 0;
    }

    static bool valid_name(const std::string& name, size_t most) {
        // The test for an empty name has to come first, because back() on an empty string is
        // undefined.
        return !name.empty() && name.size() <= most && name.back() != ' ';
    }

    // A clock or label by slot and name, its name checked.
    std::string entry(const char* section, const char* kind, int slot, const std::string& name, uint32_t offset) {
        std::string what = std::string(kind) + " " + std::to_string(slot) + " " + quoted(name);
        if (!valid_name(name, 8))
            differ(section, offset, what + ": a " + kind + " name has 1 to 8 characters and no blank at its end");
        return what;
    }

    void clocks() {
        Format& f = f_;
        int next_slot = 0;
        for (const Clock& c : d_.clocks) {
            const std::string what = entry("clocks", "clock", c.slot, c.name, c.offset);
            ClockDef def;
            def.name = c.name;
            attributes("clocks", c.offset + 9, what, c.flags, {0x80, 0x10, 0x20, 0x40}, def);
            def.channel = c.channel;
            // A faulty channel or edge is replaced so that the entry can still be written; the
            // report carries the stored value.
            if (c.channel > 95) {
                differ("clocks", c.offset + 10, what + ": channel " + std::to_string(c.channel) + " is beyond 95");
                def.channel = 95;
            }
            def.edge = c.edge;
            if (c.edge < 1 || c.edge > 3) {
                differ("clocks", c.offset + 14, what + ": edge " + std::to_string(c.edge) + " is no rising, falling or any");
                def.edge = 1;
            }
            if (c.merge_clock != 0xFFFF) {
                // A clock may merge with itself or an earlier one; a later one is reported and the
                // merge left unset.
                if (c.merge_clock <= c.slot)
                    def.merge = c.merge_clock;
                else
                    differ("clocks", c.offset + 26,
                           what + ": its merge clock " + std::to_string(c.merge_clock) + " comes after it");
            }
            // The qualifiers take the slots from the next free one on.
            for (int q = 0; q < c.qualifier_count; ++q) {
                if (c.qualifiers[q] != next_slot + q)
                    differ("clocks", c.offset + 18 + 2u * q,
                           what + ": qualifier " + std::to_string(c.qualifiers[q]) +
                               " is not the slot dscc gives it, " + std::to_string(next_slot + q));
                // A slot beyond the decoded qualifiers has nothing to copy, so it is left out of
                // the entry.
                if (c.qualifiers[q] < d_.qualifiers.size()) def.qualifiers.push_back(qualifier(d_.qualifiers[c.qualifiers[q]], what));
            }
            // A clock without qualifiers still uses up one slot. Three clocks with 2, 0 and 1
            // qualifiers take slots 0 and 1, slot 2, and slot 3, and the image should then count
            // 4.
            next_slot += c.qualifier_count ? c.qualifier_count : 1;
            bool not_required_seen = false;
            for (const Qualifier& q : def.qualifiers) {
                if (not_required_seen && q.required)
                    differ("qualifiers", c.offset, what + ": a required qualifier follows one that is not required");
                not_required_seen = not_required_seen || !q.required;
            }
            f.clocks.push_back(def);
        }
        if (static_cast<int>(d_.qualifiers.size()) != next_slot)
            differ("settings", 112,
                   "the clocks take " + std::to_string(next_slot) + " qualifier slots, the image counts " +
                       std::to_string(d_.qualifiers.size()));
    }

    Qualifier qualifier(const disdump::Qualifier& q, const std::string& what) {
        Qualifier out;
        const std::string place = what + ", qualifier " + std::to_string(q.slot);
        // Both valid values have bit 0x01 set; 3 adds the required bit, 1 is a qualifier that is
        // not required.
        if (q.flags != 3 && q.flags != 1)
            differ("qualifiers", q.offset, place + ": flags " + std::to_string(q.flags) + " are those of no qualifier");
        out.required = (q.flags & 0x02) != 0;
        if (q.channels.empty()) differ("qualifiers", q.offset + 2, place + ": a qualifier has at least one channel");
        // Starting one above the highest channel, 95, lets the same comparison catch a first
        // channel out of range. Equal neighbours are reported too, since the channels must
        // strictly fall.
        int before = 96;
        for (const QualifierChannel& c : q.channels) {
            QualifierChannel ch = c;
            if (c.channel >= before)
                differ("qualifiers", q.offset, place + ": channels go from the highest down; " +
                                                   std::to_string(c.channel) + " follows " + std::to_string(before));
            if (c.delay < -2 || c.delay > 2) {
                differ("qualifiers", q.offset, place + ": delay " + std::to_string(c.delay) + " is outside -2 to 2");
                ch.delay = 0;
            }
            if (c.level != 1 && c.level != 2) {
                differ("qualifiers", q.offset, place + ": level " + std::to_string(c.level) + " is neither high nor low");
                ch.level = 1;
            }
            before = c.channel;
            out.channels.push_back(ch);
        }
        return out;
    }

    void labels() {
        Format& f = f_;
        for (const Label& l : d_.labels) {
            const std::string what = entry("labels", "label", l.slot, l.name, l.offset);
            LabelDef def;
            def.name = l.name;
            attributes("labels", l.offset + 10, what, l.flags, {0xF400, 0x0800, 0x0100, 0x0200}, def);
            // Bits 0xF0 tell which clocks sample the label. With all four set def.clocks stays
            // unset, which is not the same as a list, even one that names every clock.
            if ((l.flags & 0x00F0) != 0x00F0) {
                std::vector<int> codes;
                for (int code = 1; code <= 4; ++code) {
                    if (!label_has_clock(l.flags, code)) continue;
                    // Codes count from 1, so code 3 is clock 2 and needs three entries in
                    // f.clocks. A code beyond them is reported and left out.
                    if (code > static_cast<int>(f.clocks.size())) {
                        differ("labels", l.offset + 10,
                               what + ": it is sampled on clock " + std::to_string(code - 1) + ", which is not defined");
                        continue;
                    }
                    codes.push_back(code);
                }
                def.clocks = codes;
            }
            if (l.channels.empty()) differ("labels", l.offset + 12, what + ": a label has at least one channel");
            int before = 96;
            for (size_t i = 0; i < l.channels.size(); ++i) {
                if (l.channels[i] >= before)
                    differ("labels", l.offset + 14 + 2 * static_cast<uint32_t>(i),
                           what + ": channels go from the highest down; " + std::to_string(l.channels[i]) +
                               " follows " + std::to_string(before));
                // Keeps the stored channel, not the one limited to 95 below, so the order is
                // judged on what the image holds.
                before = l.channels[i];
                int8_t delay = l.delays[i];
                if (delay < -2 || delay > 2) {
                    differ("labels", l.offset + 78 + static_cast<uint32_t>(i),
                           what + ": delay " + std::to_string(delay) + " is outside -2 to 2");
                    delay = 0;
                }
                def.channels.push_back(std::min<uint16_t>(l.channels[i], 95));
                def.delays.push_back(delay);
            }
            // When every delay is 0 the list is emptied; otherwise it has one delay per channel.
            // Readers must take a missing delay for 0, as check_clocks_and_labels() does.
            bool any_delay = false;
            for (int8_t dl : def.delays) any_delay = any_delay || dl != 0;
            if (!any_delay) def.delays.clear();
            // Radix 5 marks the label as symbolic and names no number radix; symbols() fills that
            // in afterwards from the label's symbol table.
            if (l.print_radix == 5) {
                def.symbolic = true;
            } else if (l.print_radix > 5) {
                differ("labels", l.offset + 112, what + ": print radix " + std::to_string(l.print_radix) + " names no radix");
            } else {
                def.radix = l.print_radix;
            }
            f.labels.push_back(def);
        }
    }

    void symbols() {
        Format& f = f_;
        size_t count = 0, name_bytes = 0;
        for (const SymbolTable& t : d_.symbol_tables) {
            if (static_cast<size_t>(t.slot) >= f.labels.size()) continue;
            LabelDef& label = f.labels[t.slot];
            const std::string what = label_text(d_, t.slot);
            if (t.radix > 4) {
                differ("symbols", t.directory_entry + 4, what + ": symbol radix " + std::to_string(t.radix) + " names no radix");
            } else if (label.symbolic) {
                // A symbolic label's print radix is taken up by the symbolic mark, so the number
                // radix comes from here. For other labels the two stored radixes must agree, and
                // the print radix is kept if they do not.
                label.radix = t.radix;
            } else if (t.radix != label.radix) {
                differ("symbols", t.directory_entry + 4,
                       what + ": symbol radix " + symbol_radix_name(t.radix) + " differs from its print radix " +
                           print_radix_name(static_cast<uint8_t>(label.radix)) + ", which a radix attribute sets alike");
            }
            if (t.view_size == 0 || t.view_size == 128 || (t.view_size >= 1 && t.view_size <= 32))
                label.view_size = t.view_size;
            else
                differ("symbols", t.directory_entry + 6, what + ": symbol view size " + std::to_string(t.view_size) +
                                                             " is no MAX, UNIQ or 1 to 32");
            for (const Symbol& s : t.symbols) {
                SymbolDef def{s.name, s.value, s.mask, s.has_second != 0, s.second_value, s.second_mask};
                if (!valid_name(s.name, 32))
                    differ("symbols", s.offset, what + ": symbol " + quoted(s.name) +
                                                    ": a symbol name has 1 to 32 characters and no blank at its end");
                // A value may have ones only where its mask does: value 0x13 under mask 0x0F
                // leaves 0x10 over and is reported.
                if ((s.value & ~s.mask) != 0 || (def.has_second && (s.second_value & ~s.second_mask) != 0))
                    differ("symbols", s.offset, what + ": symbol " + quoted(s.name) + " fixes bits that its mask leaves out");
                // A symbol without a second value has to repeat its first value and mask in the
                // second fields; anything else there would be lost in the entry.
                if (s.has_second > 1 || (!def.has_second && (s.second_value != s.value || s.second_mask != s.mask)))
                    differ("symbols", s.offset + 8,
                           what + ": symbol " + quoted(s.name) + " has a second value but is marked as having none");
                label.symbols.push_back(def);
                ++count;
                // Each name counts one byte more than its characters, so a name of 5 takes 6 of
                // the 32736.
                name_bytes += s.name.size() + 1;
            }
        }
        if (count > 1638) differ("symbols", TABLE_SPACE_START, "dscc keeps at most 1638 symbols, the image has " + std::to_string(count));
        if (name_bytes > 32736)
            differ("symbols", TABLE_SPACE_START, "dscc keeps at most 32736 bytes of symbol names, the image has " +
                                                std::to_string(name_bytes));
    }

    void parts() {
        const PartsBlock& p = d_.parts;
        Format& f = f_;
        f.symbolic = p.symbolic_display != 0;
        if (p.symbolic_display > 1)
            differ("parts block", p.offset + 6u, "symbolic display " + std::to_string(p.symbolic_display) + " is neither yes nor no");
        // The image has one byte order for all labels, while entries carry it on a label, so the
        // first label takes it.
        if (p.byte_order == 1 && !f.labels.empty()) f.labels[0].little_endian = true;
        if (p.byte_order > 1)
            differ("parts block", p.offset + 1u, "byte order " + std::to_string(p.byte_order) + " is neither big nor little");
        int parts = p.part_count;
        if (parts != 1 && parts != 2 && parts != 4) {
            differ("parts block", p.offset, "a label is divided into 1, 2 or 4 parts, not " + std::to_string(parts));
            // Going on with 1 part means that a faulty count puts no division on the marked label.
            parts = 1;
        }
        std::vector<int> marked;
        for (const Label& l : d_.labels)
            if (l.marker & 1) marked.push_back(l.slot);
        if (marked.size() > 1)
            differ("labels", d_.labels[marked[0]].offset + 115, "only one label carries the parts marker, here " +
                                                                   std::to_string(marked.size()) + " do");
        // The index of the last required label, or -1 when there is none. It is where the marker
        // falls when no label is divided, so it decides below whether the marker needs an
        // attribute.
        int last_required = -1;
        for (const LabelDef& l : f.labels)
            if (l.required) last_required = static_cast<int>(&l - f.labels.data());
        if (marked.empty()) {
            if (parts > 1 || last_required >= 0)
                differ("parts block", p.offset + 3u, "no label carries the parts marker, which dscc gives the label with "
                                               "parts or else the last required label");
            return;
        }
        // With several labels marked, which has been reported, the last one is followed.
        int m = marked.back();
        if (static_cast<size_t>(m) >= f.labels.size()) return;
        LabelDef& label = f.labels[m];
        if (parts > 1) {
            label.parts = parts;
            if (label.channels.size() % static_cast<size_t>(parts) != 0)
                differ("labels", d_.labels[m].offset + 12,
                       label_text(d_, m) + ": its " + std::to_string(label.channels.size()) +
                           " channels do not divide into " + std::to_string(parts) + " parts");
        } else if (m != last_required) {
            // One part is given outright when the marker is not where it would fall by itself. If
            // labels 0 and 1 are required and label 0 is marked, leaving this out would move the
            // marker to label 1.
            label.parts = 1;
        }
    }

    void sequences() {
        Format& f = f_;
        for (const ClockSequence& s : d_.clock_sequences) {
            SequenceDef def;
            const std::string what = "seq " + std::to_string(s.number);
            // 0xFFFF ends a sequence early; the bound covers one that fills its five places.
            for (int i = 0; i < 5 && s.clocks[i] != 0xFFFF; ++i) {
                int code = 0;
                // A clock is stored as a single bit: 0x0001 gives code 1 and 0x0008 gives code 4.
                // A value with two bits, such as 0x0006, matches none, keeps code 0 and is
                // reported.
                for (int b = 0; b < 4; ++b)
                    if (s.clocks[i] == (1u << b)) code = b + 1;
                if (code == 0 || code > static_cast<int>(f.clocks.size())) {
                    differ("clock sequences", s.offset + 2 + 2u * i,
                           what + ": " + hex4(s.clocks[i]) + " names no defined clock");
                    continue;
                }
                def.clocks.push_back(code);
            }
            if (def.clocks.empty()) differ("clock sequences", s.offset, what + ": a clock sequence names at least one clock");
            if (def.clocks.size() > 4) def.clocks.resize(4);
            f.sequences.push_back(def);
        }
        if (f.sequences.size() > 15)
            differ("clock sequences", d_.header.clock_sequences, "dscc keeps at most 15 clock sequences");
    }

    // What the FORMAT section checks across entries.
    void check_clocks_and_labels() {
        const Format& f = f_;
        bool not_required = false;
        // Clocks and labels share this map, so a label with a clock's name is reported as well.
        // The first holder of a name stays in it, and later ones are compared with that.
        std::map<std::string, std::string> names;
        auto name = [&](const std::string& n, const std::string& what, const char* section, uint32_t offset) {
            auto [it, fresh] = names.emplace(n, what);
            if (!fresh) differ(section, offset, what + " has the name of " + it->second);
        };
        // Qualifiers and labels share this one too. The first delay seen for a channel stands, and
        // later uses are measured against it.
        std::map<int, int> delays;  // by channel
        auto delay = [&](int channel, int value, const char* section, uint32_t offset) {
            auto [it, fresh] = delays.emplace(channel, value);
            if (!fresh && it->second != value)
                differ(section, offset, "channel " + std::to_string(channel) + " has delays " + std::to_string(it->second) +
                                            " and " + std::to_string(value) + "; a channel has one delay");
        };
        std::set<int> qualifier_channels;
        for (size_t i = 0; i < f.clocks.size(); ++i) {
            const ClockDef& c = f.clocks[i];
            uint32_t offset = d_.clocks[i].offset;
            const std::string what = "clock " + std::to_string(i) + " " + quoted(c.name);
            if (not_required && c.required) differ("clocks", offset, what + ": a required clock follows one that is not required");
            not_required = not_required || !c.required;
            name(c.name, what, "clocks", offset);
            for (size_t j = 0; j < i; ++j) {
                const ClockDef& e = f.clocks[j];
                if (e.channel == c.channel && (e.edge != c.edge || e.positive != c.positive))
                    differ("clocks", offset, what + ": it shares channel " + std::to_string(c.channel) +
                                                 " with a clock of another edge or polarity");
            }
            for (const Qualifier& q : c.qualifiers)
                for (const QualifierChannel& ch : q.channels) {
                    qualifier_channels.insert(ch.channel);
                    delay(ch.channel, ch.delay, "qualifiers", offset);
                }
            // Sequences hold codes, one above the clock's index. The check below waits until the
            // sequences are decoded, or every required clock would be reported as missing from
            // them.
            bool in_sequence = false;
            for (const SequenceDef& s : f.sequences)
                for (int code : s.clocks) in_sequence = in_sequence || code == static_cast<int>(i) + 1;
            if (c.required && !in_sequence && finished(d_, Section::CLOCK_SEQUENCES))
                differ("clock sequences", d_.header.clock_sequences, what + " is required but in no clock sequence");
        }
        // This needs a loop of its own after the set is complete, because a later clock's
        // qualifier may use an earlier clock's channel.
        for (size_t i = 0; i < f.clocks.size(); ++i)
            if (qualifier_channels.count(f.clocks[i].channel))
                differ("clocks", d_.clocks[i].offset + 10,
                       "clock " + std::to_string(i) + ": channel " + std::to_string(f.clocks[i].channel) +
                           " is also a qualifier channel");
        not_required = false;
        for (size_t i = 0; i < f.labels.size(); ++i) {
            const LabelDef& l = f.labels[i];
            uint32_t offset = d_.labels[i].offset;
            const std::string what = "label " + std::to_string(i) + " " + quoted(l.name);
            if (not_required && l.required) differ("labels", offset, what + ": a required label follows one that is not required");
            if (l.required && i >= 16) differ("labels", offset, what + ": at most 16 labels are required");
            not_required = not_required || !l.required;
            name(l.name, what, "labels", offset);
            for (size_t k = 0; k < l.channels.size(); ++k)
                delay(l.channels[k], k < l.delays.size() ? l.delays[k] : 0, "labels", offset);
        }
        if (!f.labels.empty() && f.clocks.empty()) differ("settings", 111, "labels need a clock defined before them");
    }

    // Clocks and labels in their slots' order; a label stands in front of
    // every clock on one of its channels and behind the clocks it names.
    void order_entries() {
        Format& f = f_;
        const int clocks = static_cast<int>(f.clocks.size());
        int next = clocks;
        // Runs from the last label to the first and puts each as late as it may go: in front of
        // the first clock on one of its channels, and no later than the label after it. With 3
        // clocks, if label 0 uses clock 1's channel and label 1 no clock's, label 1 gets 3 and
        // label 0 gets 1.
        for (size_t i = f.labels.size(); i-- > 0;) {
            LabelDef& l = f.labels[i];
            int most = std::min(next, clocks);
            for (int c = 0; c < clocks; ++c)
                for (uint16_t ch : l.channels)
                    if (f.clocks[c].channel == ch) most = std::min(most, c);
            l.clocks_before = most;
            next = most;
        }
        // The second pass goes forward and tests these latest places against the clocks a label
        // needs before it.
        int before = 0;
        for (size_t i = 0; i < f.labels.size(); ++i) {
            LabelDef& l = f.labels[i];
            // A label needs at least one clock before it when there are clocks. Since a code is
            // the clock's index plus one, the highest code named is also the number of clocks
            // needed.
            int least = clocks > 0 ? 1 : 0;
            if (l.clocks)
                for (int code : *l.clocks) least = std::max(least, code);
            if (l.clocks_before < least || l.clocks_before < before) {
                differ("labels", d_.labels[i].offset,
                       "label " + std::to_string(i) + " " + quoted(l.name) +
                           " needs clocks defined before it, but a clock defined there uses one of its channels");
                // When the two demands conflict, the clocks a label names win over its shared
                // channel. A label on clock 0's channel that names code 2 has latest place 0 and
                // is moved to 2; labels behind it may then have to move as well.
                l.clocks_before = std::max(least, before);
            }
            before = l.clocks_before;
        }
    }

};

}  // namespace

// Entries and differences are appended, so `f` must come with empty clock and label lists; entries
// already there would break the match between its indexes and those of the Dump.
void recover_format(const std::vector<uint8_t>& file, const Dump& d, Format& f, DifferenceList& differences) {
    FormatRecovery(file, d, f, differences).run();
}

}  // namespace disdump::source
