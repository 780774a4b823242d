// The readable view: one section after the other in image order, every
// record led by its image offset.
#include <cstdio>

#include "disdump/printers.h"
#include "disdump/render.h"

namespace disdump {

namespace {

// The sign is written apart from the digits because dividing the signed value would lose it below
// one volt: -5 / 10 is 0, yet the text has to be "-0.5 V". 14 gives "1.4 V".
std::string level_text(int16_t tenths) {
    int v = tenths < 0 ? -tenths : tenths;
    return (tenths < 0 ? "-" : "") + std::to_string(v / 10) + "." + std::to_string(v % 10) + " V";
}

std::string list_text(const std::vector<int>& values) {
    std::string s = "{";
    for (size_t i = 0; i < values.size(); ++i) s += (i ? ", " : "") + std::to_string(values[i]);
    return s + "}";
}

// `digits` is a minimum width filled with zeros: 0x1F comes out as 0x001F with 4 and as 0x1F with
// 2. A value that needs more digits is written in full.
std::string flags_hex(unsigned flags, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, flags);
    return buf;
}

// 0 and 128 are codes rather than sizes, so they are shown by name before the plain number is
// tried; 127 and 129 are printed as they are.
std::string view_size_text(uint16_t size) {
    if (size == 0) return "MAX";
    if (size == 128) return "UNIQ";
    return std::to_string(size);
}

// An empty result from bit_pattern means that there is no pattern to show for this value and mask
// at this width. Both numbers are then written out, so that the record still shows what it holds.
std::string symbol_value_text(uint32_t value, uint32_t mask, int width) {
    std::string s = bit_pattern(mask, value, width);
    return s.empty() ? "value " + number_text(value) + " mask " + number_text(mask) : s;
}

// Writes one Dump to one stream. It holds references to both and no state of its own, so the two
// must outlive it, and the order of the output is the order of the calls in print.
class TextPrinter {
public:
    TextPrinter(const Dump& d, std::ostream& out) : d_(d), out_(out) {}

    // Sections are shown in image order as far as decoding reached: a list
    // with the records decoded before a fault, a fixed block only whole.
    void print(const std::string& name) {
        file(name);
        if (finished(d_, Section::HEADER)) header();
        // Called without a test because it covers several sections and tests each of them itself.
        format_record();
        if (reached(d_, Section::SYMBOLS)) symbols();
        if (finished(d_, Section::PARTS)) parts();
        if (finished(d_, Section::TABS)) tabs();
        if (reached(d_, Section::CLOCK_SEQUENCES)) clock_sequences();
        if (finished(d_, Section::START)) start();
        // The tables need no test either: a list that decoding never filled prints nothing, and a
        // table broken off half way tells so through its unfinished_line.
        for (const Table& t : d_.lookup_tables) table(t, "lookup table", "LT");
        for (const Table& t : d_.index_tables) table(t, "index table", "IT");
        if (finished(d_, Section::INDEX_TABLES)) value_table();
    }

private:
    const Dump& d_;
    std::ostream& out_;

    // The field in a column of 20, and a blank after one that fills it.
    void row(uint32_t offset, const std::string& field, const std::string& value, int indent = 2) {
        std::string padded = field.size() < 20 ? field + std::string(20 - field.size(), ' ') : field + " ";
        out_ << std::string(static_cast<size_t>(indent), ' ') << hex4(offset) << "  " << padded << value << "\n";
    }
    // Ten blanks in place of an offset mark the text as belonging to the row above, which has
    // already given the record's offset.
    void more(const std::string& text) { out_ << "          " << text << "\n"; }

    // Tells as much as was found, in steps: the size in any case, the logo lines once the logo was
    // read, and the image and table space lines only when the whole FILE section was decoded. The
    // early returns keep fields that were not filled from being shown as facts.
    void file(const std::string& name) {
        const FileInfo& f = d_.file;
        out_ << "file " << name << ", " << count_text(f.file_size, "byte") << "\n";
        if (!f.logo_read) return;
        // The casts make the stream write numbers; a byte-sized value would otherwise come out as
        // a character.
        out_ << "  logo marker \"" << LOGO_MARKER << "\" at file offset " << f.logo_marker << ", flags at file offset "
             << f.logo_base << ": " << int(f.flags[0]) << " " << int(f.flags[1]) << "\n";
        out_ << "  logo text at file offset " << f.logo_text_at << ": " << quoted(f.logo_text) << "\n";
        if (!finished(d_, Section::FILE)) return;
        out_ << "  image marker \"" << IMAGE_MARKER << "\" at file offset " << f.image_marker
             << ", image at file offset " << f.image_start << ": " << count_text(d_.image_size, "byte");
        if (f.trailing_bytes) out_ << ", followed by " << count_text(f.trailing_bytes, "template byte");
        out_ << "\n";
        out_ << "  table space: " << (d_.fits ? "used " : "too large, ") << d_.table_space_percent
             << "% of maximum table space\n";
    }

    // The offsets are plain constants because the header begins the image and its layout is fixed.
    // A field's offset plus its size has to give the next row's offset: the four words of the
    // START block at 90 take 8 bytes, which leads to the parts block at 98.
    void header() {
        const Header& h = d_.header;
        out_ << "\nheader\n";
        row(0, "image size - 1", std::to_string(h.size_minus_1));
        row(2, "lookup directory", hex4(h.lookup_directory));
        row(4, "index directory", hex4(h.index_directory));
        row(6, "value table", hex4(h.value_table));
        row(8, "reserved", std::to_string(h.reserved_8));
        row(10, "pattern records", hex4(h.pattern_records));
        row(12, "local records", hex4(h.local_records));
        row(14, "clock sequences", hex4(h.clock_sequences));
        row(16, "reserved", std::to_string(h.reserved_16));
        row(18, "command chains", hex4(h.command_chains));
        row(20, "fixed byte", std::to_string(h.fixed_20));
        row(21, "pods in use", std::to_string(h.pods_in_use));
        row(22, "label rows in use", std::to_string(h.label_rows_in_use));
        row(23, "first tab", std::to_string(h.first_tab));
        row(24, "tab step", std::to_string(h.tab_step));
        row(25, "head width", std::to_string(h.head_width));
        row(26, "head text", quoted(h.head_text));
        std::string block;
        for (int i = 0; i < 4; ++i) block += (i ? " " : "") + hex4(h.start_block[i]);
        row(90, "START block", block);
        row(98, "parts block", hex4(h.parts_block));
        row(100, "tab positions", hex4(h.tab_positions));
        std::string reserved;
        // Six entries from 102 on reach up to 107, and the settings go on at 108.
        for (int i = 0; i < 6; ++i) reserved += (i ? " " : "") + std::to_string(h.reserved_102[i]);
        row(102, "reserved", reserved);
    }

    // Prints the settings, thresholds, clocks, qualifiers and labels, which follow one another in
    // the image. The first section that was not reached ends the method, since nothing behind it
    // can have been decoded. Asking for reached and not for finished keeps the records in front of
    // a fault visible.
    void format_record() {
        if (!reached(d_, Section::SETTINGS)) return;
        const Settings& s = d_.settings;
        out_ << "\nsettings\n";
        row(108, "fixed byte", std::to_string(s.fixed_108));
        // The stored code is shown first and the size it stands for in brackets: code 0 means 32,
        // any other is multiplied by 16, so 1 gives 16 and 3 gives 48.
        row(109, "threshold count", std::to_string(s.threshold_count));
        row(110, "block size code",
            std::to_string(s.block_size_code) + " (" +
                std::to_string(s.block_size_code == 0 ? 32 : 16 * s.block_size_code) + ")");
        row(111, "clock count", std::to_string(s.clock_count));
        row(112, "qualifier count", std::to_string(s.qualifier_count));
        row(114, "fixed byte", std::to_string(s.fixed_114));
        row(115, "label count", std::to_string(s.label_count));

        if (!reached(d_, Section::THRESHOLDS)) return;
        out_ << "\nthresholds\n";
        // A threshold is numbered by its place in the list, whereas clocks, qualifiers and labels
        // are shown with the slot they carry.
        for (size_t i = 0; i < d_.thresholds.size(); ++i) {
            const Threshold& t = d_.thresholds[i];
            row(t.offset, "threshold " + std::to_string(i),
                std::string(threshold_type_name(t.type)) + ", " + level_text(t.level));
        }

        if (!reached(d_, Section::CLOCKS)) return;
        out_ << "\nclocks\n";
        for (const Clock& c : d_.clocks) {
            std::vector<int> qualifiers;
            // Only the first qualifier_count entries are in use; what the array holds behind them
            // is left out.
            for (int q = 0; q < c.qualifier_count; ++q) qualifiers.push_back(c.qualifiers[q]);
            // Channel 96 stands for no channel and is not a number to be shown.
            std::string channel = c.channel == 96 ? "none" : std::to_string(c.channel);
            // 0xFFFF marks a clock without a merge clock, so clock_name is asked only for other
            // values.
            std::string merge = c.merge_clock == 0xFFFF ? "none" : clock_name(d_, c.merge_clock);
            row(c.offset, "clock " + std::to_string(c.slot) + " " + quoted(c.name),
                "channel " + channel + ", edge " + edge_name(c.edge) + ", qualifiers " + list_text(qualifiers) +
                    ", merge clock " + merge);
            more("flags " + flags_hex(c.flags, 2) + ": " + clock_flags_text(d_, c.flags));
        }

        if (!reached(d_, Section::QUALIFIERS)) return;
        out_ << "\nqualifiers\n";
        for (const Qualifier& q : d_.qualifiers) {
            // Zero has to be tested first, for an empty slot also has bit 0x02 clear and would
            // read as "required no". Flags 0x03 give "required yes", 0x01 "required no".
            std::string flags = q.flags == 0 ? "empty" : (q.flags & 0x02) ? "required yes" : "required no";
            row(q.offset, "qualifier " + std::to_string(q.slot),
                "flags " + flags_hex(q.flags, 2) + " (" + flags + "), " + count_text(q.channels.size(), "channel"));
            for (const QualifierChannel& c : q.channels)
                more("channel " + std::to_string(c.channel) + ", delay " + std::to_string(c.delay) + ", " +
                     level_name(c.level));
        }

        if (!reached(d_, Section::LABELS)) return;
        out_ << "\nlabels\n";
        for (const Label& l : d_.labels) {
            // list_text takes only vectors of int, so the stored values are copied into that type
            // here and for the delays.
            std::vector<int> channels(l.channels.begin(), l.channels.end());
            std::vector<int> delays(l.delays.begin(), l.delays.end());
            row(l.offset, "label " + std::to_string(l.slot) + " " + quoted(l.name),
                count_text(l.channels.size(), "channel") + ", print radix " + print_radix_name(l.print_radix) +
                    marker_text(l));
            more("flags " + flags_hex(l.flags, 4) + ": " + label_flags_text(d_, l.flags));
            more("channels " + list_text(channels));
            more("delays " + list_text(delays));
        }
    }

    // Bit 0 of the marker names the parts label; with one part it is set
    // all the same and means nothing.
    std::string marker_text(const Label& l) const {
        if ((l.marker & 1) == 0) return "";
        // The answer has three cases: yes, no, and none at all when it cannot be told. In the last
        // case only the bare marker is shown, without a meaning.
        std::optional<bool> parts_label = is_parts_label(d_, l);
        if (!parts_label) return ", marker 1";
        return *parts_label ? ", parts label" : ", marker 1 (unused with one part)";
    }

    void symbols() {
        out_ << "\nsymbols\n";
        for (const SymbolTable& t : d_.symbol_tables) {
            out_ << "  " << label_text(d_, t.slot) << ": table at " << hex4(t.offset) << " (directory entry "
                 << hex4(t.directory_entry) << "), symbol radix " << symbol_radix_name(t.radix) << ", view size "
                 << view_size_text(t.view_size) << "\n";
            // The pattern is as wide as the label has channels. The label may not have been
            // decoded, so its slot is checked against the list first; the cast turns a negative
            // slot into a huge number, which fails the same check.
            int width = static_cast<size_t>(t.slot) < d_.labels.size()
                            ? static_cast<int>(d_.labels[t.slot].channels.size())
                            : 0;
            // With no known width all 32 bits of the value and mask are shown rather than none.
            if (width == 0) width = 32;
            for (const Symbol& s : t.symbols) {
                std::string value = symbol_value_text(s.value, s.mask, width);
                if (s.has_second) value += ", " + symbol_value_text(s.second_value, s.second_mask, width);
                row(s.offset, quoted(s.name), value + " (name at " + hex4(s.name_offset) + ")", 4);
            }
        }
    }

    void parts() {
        const PartsBlock& p = d_.parts;
        out_ << "\nparts block\n";
        // Begins with a blank so that it can be added to a value directly; it is empty when the
        // file has parts.
        const std::string unused = has_parts(p) ? "" : " (unused with one part)";
        row(p.offset, "parts", std::to_string(p.part_count) + (has_parts(p) ? "" : " (no parts label)"));
        row(p.offset + 1u, "byte order",
            p.byte_order == 1   ? "1 (little-endian)"
            : p.byte_order == 0 ? "0 (big-endian)"
                                : std::to_string(p.byte_order));
        row(p.offset + 2u, "parts channels", std::to_string(p.parts_channels) + unused);
        // 0xFF is tested first and means no label whatever the part count is. Another value is
        // looked up as a label only when there are parts; otherwise the bare number is shown,
        // since it names nothing then.
        row(p.offset + 3u, "parts label",
            p.parts_label == 0xFF ? "none"
            : has_parts(p)        ? label_text(d_, p.parts_label)
                                  : std::to_string(p.parts_label) + unused);
        row(p.offset + 4u, "label directory", hex4(p.label_directory));
        row(p.offset + 6u, "symbolic display", std::to_string(p.symbolic_display));
        row(p.offset + 7u, "reserved", std::to_string(p.reserved));
    }

    void tabs() {
        std::vector<int> positions(d_.tabs.positions.begin(), d_.tabs.positions.end());
        out_ << "\ntab positions\n";
        row(d_.tabs.offset, "positions", list_text(positions));
    }

    // A sequence has five words, and 0xFFFF marks an unused one. Unused words are left out of the
    // list of clocks but kept in the brackets behind it: two clocks and three unused words give
    // two names and five words.
    void clock_sequences() {
        out_ << "\nclock sequences\n";
        for (const ClockSequence& s : d_.clock_sequences) {
            std::string clocks;
            std::string words;
            for (int i = 0; i < 5; ++i) {
                words += (i ? " " : "") + hex4(s.clocks[i]);
                // The comma depends on the text so far and not on `i`, because an unused word adds
                // no name and may come first.
                if (s.clocks[i] != 0xFFFF)
                    clocks += (clocks.empty() ? "" : ", ") + sequence_clock_text(d_, s.clocks[i]);
            }
            row(s.offset, "seq " + std::to_string(s.number), "{" + clocks + "}  (" + words + ")");
        }
    }

    // Relation, pattern and locals are each shown only if the line has them. The chain is read
    // without a test, so a line must have its chain before it is handed in here.
    void line_parts(const TableLine& l) {
        if (l.relation) sub("relation", l.relation->offset, items_text(d_, *l.relation, ", "));
        if (l.pattern) sub("pattern", l.pattern->offset, pattern_text(d_, *l.pattern));
        if (l.locals) sub("locals", l.locals->offset, locals_text(d_, *l.locals));
        sub("chain", l.chain->offset, chain_text(d_, *l.chain));
    }
    void sub(const char* what, uint32_t offset, const std::string& text) {
        char buf[40];
        // The buffer takes only the lead, whose parts are short. The text can be of any length and
        // goes straight to the stream.
        std::snprintf(buf, sizeof buf, "    %-9s %s: ", what, hex4(offset).c_str());
        out_ << buf << text << "\n";
    }

    // The START line keeps its chain as a value, with chain_stored telling whether it counts, so
    // that flag is tested here and not a pointer as for the pattern.
    void start() {
        const StartLine& s = d_.start;
        out_ << "\nSTART\n";
        if (s.pattern)
            sub("pattern", s.pattern->offset, pattern_text(d_, *s.pattern));
        else
            out_ << "    no condition group\n";
        if (s.chain_stored)
            sub("chain", s.chain.offset, chain_text(d_, s.chain));
        else
            out_ << "    no chain stored\n";
    }

    void table(const Table& t, const char* kind, const char* short_name) {
        out_ << "\n"
             << kind << " " << t.number << " (" << short_name << t.number << "): directory entry "
             << hex4(t.directory_entry);
        // Body offset 0 marks a table that has a directory entry but no lines; there is nothing to
        // number, so the heading ends here.
        if (t.body == 0) {
            out_ << ", declared but not defined\n";
            return;
        }
        out_ << ", body at " << hex4(t.body) << ", ";
        numbered_lines(t.lines, t.unfinished_line);
    }

    // "N line(s)", or where decoding stopped, then each line with its parts.
    void numbered_lines(const std::vector<TableLine>& lines, uint32_t unfinished) {
        if (unfinished != 0)
            out_ << "decoding stopped in line " << lines.size() + 1 << " at " << hex4(unfinished) << "\n";
        else
            out_ << count_text(lines.size(), "line") << "\n";
        for (size_t i = 0; i < lines.size(); ++i) {
            out_ << "  line " << i + 1 << " at " << hex4(lines[i].offset) << "\n";
            line_parts(lines[i]);
        }
    }

    // A missing table is reported as "none" only when its section was decoded to the end. If
    // decoding stopped earlier, nothing is printed, because it is not known whether there is one.
    void value_table() {
        if (!d_.value_table) {
            if (!finished(d_, Section::VALUE_TABLE)) return;
            out_ << "\nvalue table: none\n";
            return;
        }
        const ValueTable& v = *d_.value_table;
        out_ << "\nvalue table (VT) at " << hex4(v.offset) << ", ";
        numbered_lines(v.lines, v.unfinished_line);
    }
};

}  // namespace

void print_text(const Dump& d, const std::string& name, std::ostream& out) { TextPrinter(d, out).print(name); }

// Keeps the order of the findings as given, one line for each; an empty list writes nothing.
void print_findings(const Dump& d, const std::vector<Finding>& findings, std::ostream& out) {
    for (const Finding& f : findings) out << place_text(d, f.offset) << ": " << f.text << "\n";
}

}  // namespace disdump
