/*
 * Runs one compilation over a text in memory and gathers its outcome as data. compile_source
 * builds a sink and a context, runs the compiler, then copies findings, image and logged symbols
 * into the result. While the compiler runs, CollectingSink keeps each report and drops a column
 * that does not belong to the reported line, using read_starts to find that line in the text.
 * Afterwards add_details describes the symbols from the tables left in the context, so the context
 * must live until it returns.
 */
#include "library/compile_source.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "base/bits.h"
#include "base/context.h"
#include "driver/driver.h"
#include "lexer/lexer_state.h"
#include "lexer/line_reader.h"
#include "output/output_file.h"

namespace dscc {

namespace {

// Keeps the reports. The compiler's read position belongs to the line in
// its buffer, which is the reported line only when the two texts agree (not
// so for a report made at the end of the input, for the line where an
// unclosed comment began, or after a long line was cut into pieces).
class CollectingSink final : public Sink {
public:
    CollectingSink(std::string_view text, std::vector<Report>& reports) : text_(text), reports_(reports) {}
    // The context is constructed with the sink, so the sink has to exist first and learns of the
    // context afterwards. Until then ctx_ is null and buffer_holds_line answers false, which drops
    // the column.
    void attach(const Context& ctx) { ctx_ = &ctx; }

    void report(const Report& report) override {
        reports_.push_back(report);
        // An over-long line is reported as it is read, before the read
        // position moves to it: the position is the one the line before left.
        bool read_position_is_stale = report.number == too_long_.number && report.kind == too_long_.kind;
        if (report.column >= 0 && (read_position_is_stale || !buffer_holds_line(report.line)))
            reports_.back().column = -1;
    }
    void text(std::string_view) override {}
    void error_text(std::string_view) override {}
    void flush() override {}

private:
    bool buffer_holds_line(int line) {
        if (!ctx_ || line < 1) return false;
        // The starts are worked out at the first report that needs them and kept, since the text
        // does not change during the run.
        if (!starts_) starts_ = read_starts(text_);
        const std::vector<size_t>& starts = *starts_;
        if (static_cast<size_t>(line) > starts.size()) return false;
        size_t begin = starts[static_cast<size_t>(line) - 1];
        // A read ends where the next one starts, or at the end of the text for the last one. For a
        // long line cut into pieces this gives just the reported piece, as each piece has its own
        // number.
        size_t end = static_cast<size_t>(line) < starts.size() ? starts[static_cast<size_t>(line)] : text_.size();
        // The read ends in a newline, or is the first part of a longer line.
        if (end > begin && text_[end - 1] == '\n') {
            --end;
            if (end > begin && text_[end - 1] == '\r') --end;  // a CR LF reads as one newline
        }
        std::string_view source = text_.substr(begin, end - begin);
        std::string_view buffer(ctx_->lex.line_buffer);
        // The source had its line end removed above, so the buffer must lose its newline too
        // before the two can agree.
        if (!buffer.empty() && buffer.back() == '\n') buffer.remove_suffix(1);
        return source == buffer;
    }

    std::string_view text_;
    std::vector<Report>& reports_;
    const Context* ctx_ = nullptr;
    std::optional<std::vector<size_t>> starts_;
    const MessageEntry& too_long_ = entry_of(MessageId::input_line_too_long);
};

const char* edge_text(uint16_t edge) {
    switch (edge) {
    case 1: return "rising edge";
    case 2: return "falling edge";
    case 3: return "any edge";
    default: return "no edge";
    }
}

const char* variable_type(uint16_t code, int& width) {
    if (code == STATIC_CHAR_CODE) {
        width = 8;
        return "static char";
    }
    // The top three bits of the low byte select the type and the rest are ignored: 0x43 & 0xE0 is
    // 0x40, a char of 8 bits. Width 0 in the default case makes add_details leave out the bit
    // count.
    switch (code & 0xE0) {
    case 0x20: width = 16; return "int";
    case 0x40: width = 8; return "char";
    case 0x60: width = 32; return "long";
    case 0xA0: width = 16; return "unsigned int";
    case 0xC0: width = 8; return "unsigned char";
    default: width = 0; return "variable";
    }
}

const char* table_kind_text(int code, char& kind) {
    switch (code & TABLE_KIND_MASK) {
    case LOOKUP_TABLE_BASE: kind = 'L'; return "lookup table";
    case INDEX_TABLE_BASE: kind = 'I'; return "index table";
    case VALUE_TABLE_CODE: kind = 'V'; return "value table";
    default: kind = 0; return "table";
    }
}

// A symbol's value in the label's width: hexadecimal when every bit is
// fixed, otherwise bit by bit with '.' for the bits left open.
std::string symbol_value(uint32_t value, uint32_t mask, int width) {
    // With width 4, value 1010 and mask 1111 the result is "0xA", one digit from (4 + 3) / 4. With
    // mask 1101 bit 1 is open and the result is "0b10.0". A width outside 1 to 32 is taken as 32,
    // which also keeps the hexadecimal text within its 16 bytes.
    if (width <= 0 || width > 32) width = 32;
    uint32_t all = low_bits(width);
    if ((mask & all) == all) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%0*X", (width + 3) / 4, value & all);
        return text;
    }
    std::string bits = "0b";
    for (int bit = width - 1; bit >= 0; --bit)
        bits += (mask >> bit & 1) ? ((value >> bit & 1) ? '1' : '0') : '.';
    return bits;
}

std::string label_detail(const Context& ctx, int slot) {
    const FormatRecord& record = ctx.format.format_record;
    if (slot < 0 || slot >= MAX_LABELS) return "label";
    const LabelEntry& label = record.labels[slot];
    std::string text = "label \"" + std::string(label.name) + "\", ";
    text += std::to_string(label.channel_count) + (label.channel_count == 1 ? " channel" : " channels");
    // The count printed above is the label's own, but the list stops at the end of the channels
    // array.
    for (int i = 0; i < label.channel_count && i < MAX_LABEL_CHANNELS; ++i)
        text += (i == 0 ? ": " : ", ") + std::to_string(label.channels[i]);
    static const char* const radixes[] = {"bin", "oct", "dec", "hex", "ascii", "symbolic"};
    // The names are indexed by print_radix, so their order must follow its codes; a code of 6 or
    // more adds no radix text.
    if (label.print_radix < 6) text += std::string("; radix ") + radixes[label.print_radix];
    if (!(label.flags & LABEL_REQUIRED)) text += "; not required";
    if ((label.marker & 1) && ctx.format.part_count > 1) text += "; in " + std::to_string(ctx.format.part_count) + " parts";
    return text;
}

std::string clock_detail(const Context& ctx, int position) {
    if (position < 0 || position >= MAX_CLOCKS) return "clock";
    const ClockEntry& clock = ctx.format.format_record.clocks[position];
    std::string text = "clock \"" + std::string(clock.name) + "\"";
    if (clock.channel != CHANNEL_NOT_GIVEN) text += ", channel " + std::to_string(clock.channel);
    text += std::string(", ") + edge_text(clock.edge);
    if (!(clock.flags & CLOCK_REQUIRED)) text += ", not required";
    return text;
}

std::string clock_sequence_detail(const Context& ctx, int record) {
    const FormatState& format = ctx.format;
    if (record < 0 || record >= MAX_CLOCK_SEQUENCES) return "clock sequence";
    std::string text = "clock sequence of";
    int count = 0;
    for (uint16_t bits : format.clock_sequences[record].clocks) {
        if (bits == 0 || bits == 0xFFFF) continue;
        // A clock is stored as a single set bit whose position is its index in clock_identifiers:
        // 4 is 1 << 2 and names entry 2. A word with several bits set matches no entry and adds
        // nothing.
        for (int c = 0; c < format.clock_identifier_count && c < MAX_CLOCKS; ++c)
            if (bits == (1u << c)) text += (count++ ? ", " : " ") + std::string(format.clock_identifiers[c].name);
    }
    // When no word led to a name, the unfinished "clock sequence of" is replaced by the plain
    // term.
    return count ? text : "clock sequence";
}

void add_details(const Context& ctx, std::vector<DeclaredSymbol>& symbols) {
    const FormatState& format = ctx.format;
    const DeclarationState& decl = ctx.decl;
    auto find = [&symbols](SymbolKind kind, const std::string& name) {
        for (size_t i = 0; i < symbols.size(); ++i)
            if (symbols[i].kind == kind && symbols[i].name == name) return static_cast<int>(i);
        return -1;
    };
    for (DeclaredSymbol& s : symbols) {
        // The symbols were made one for each log record in the same order, so a symbol's position
        // is also its record's index. Reordering or removing symbols before this point would pair
        // them with the wrong records.
        const SymbolRecord& r = ctx.symbol_log.records[&s - symbols.data()];
        switch (s.kind) {
        case SymbolKind::section: s.detail = s.name + " section"; break;
        case SymbolKind::table:
        case SymbolKind::table_header: s.detail = table_kind_text(r.index, s.table_kind); break;
        case SymbolKind::clock: s.detail = clock_detail(ctx, r.index); break;
        case SymbolKind::label: s.detail = label_detail(ctx, r.index); break;
        case SymbolKind::clock_sequence: s.detail = clock_sequence_detail(ctx, r.index); break;
        case SymbolKind::label_identifier: {
            if (r.index < 0 || r.index >= decl.label_identifier_count) break;
            const LabelIdentifier& id = decl.label_identifiers[r.index];
            // The group is the index of the identifier that heads the line. One outside the table
            // falls back to the identifier itself, so the head can be read without leaving the
            // array.
            int group = id.group >= 0 && id.group < decl.label_identifier_count ? id.group : r.index;
            s.head = decl.label_identifiers[group].name;
            s.detail = "another name of label " + s.head;
            break;
        }
        case SymbolKind::symbol: {
            if (r.index < 0 || r.index >= MAX_SYMBOLS) break;
            const SymbolEntry& symbol = format.symbols[r.index];
            int width = 32;
            // The label's channel count is the symbol's width. 32 stays in place when the slot
            // names no label or the label has no channels.
            if (symbol.label_slot < MAX_LABELS) {
                int channels = format.format_record.labels[symbol.label_slot].channel_count;
                if (channels > 0) width = channels;
            }
            s.detail = "symbol, value " + symbol_value(symbol.first_value, symbol.first_mask, width);
            if (symbol.has_second_value)
                s.detail += " to " + symbol_value(symbol.second_value, symbol.second_mask, width);
            // A label's record index is its slot, so the owner is found by slot and needs no name.
            // If several label records share the slot, the last one is kept.
            for (size_t i = 0; i < symbols.size(); ++i)
                if (symbols[i].kind == SymbolKind::label && ctx.symbol_log.records[i].index == symbol.label_slot)
                    s.owner = static_cast<int>(i);
            break;
        }
        case SymbolKind::variable: {
            if (r.index < 0 || r.index >= decl.global_variable_count) break;
            int width;
            s.detail = std::string("global variable, ") + variable_type(decl.global_variables[r.index].code, width);
            if (width) s.detail += " (" + std::to_string(width) + " bits)";
            break;
        }
        case SymbolKind::define:
            if (r.index >= 0 && r.index < decl.constant_count)
                s.detail = "define, value " + std::to_string(decl.constants[r.index].value);
            break;
        }
    }
    // The owners by name, once every symbol is known.
    for (DeclaredSymbol& s : symbols) {
        // This needs the head set by the first pass. Where find has no match, the owner is -1.
        if (s.kind == SymbolKind::label_identifier) {
            int label = find(SymbolKind::label, s.head);
            if (label >= 0) s.owner = label;
        } else if (s.kind == SymbolKind::table_header) {
            s.owner = find(SymbolKind::table, s.name);
        }
    }
}

}  // namespace

std::vector<size_t> read_starts(std::string_view text) {
    std::vector<size_t> starts;
    size_t first = text.starts_with(BYTE_ORDER_MARK) ? 3 : 0;
    for (size_t begin = first; begin < text.size();) {
        size_t newline = text.find('\n', begin);
        size_t end = newline == std::string_view::npos ? text.size() : newline;
        // A CR counts as part of the line end only when a newline follows it; at the very end of
        // the text it remains content.
        size_t content = end > begin && newline != std::string_view::npos && text[end - 1] == '\r' ? end - 1 : end;
        // With its newline a line takes one read more than its characters
        // fill; a last line without one takes just those.
        const size_t read = MAX_LINE_READ;
        size_t length = content - begin;
        // With reads of 256 characters, a line of 256 and its newline takes 256 / 256 + 1 = 2
        // reads, but without a newline (256 + 255) / 256 = 1. An empty line with its newline still
        // takes one, so it keeps its number.
        size_t reads = newline == std::string_view::npos ? (length + read - 1) / read : length / read + 1;
        for (size_t k = 0; k < reads; ++k) starts.push_back(begin + k * read);
        // A newline that ends the text starts no further line, because the loop stops once begin
        // reaches the size.
        begin = newline == std::string_view::npos ? text.size() : newline + 1;
    }
    return starts;
}

CompileResult compile_source(const std::string& name, std::string_view text, const CompileOptions& options) {
    CompileResult result;
    CollectingSink sink(text, result.diagnostics);
    // The context is large; keep it off the stack.
    auto ctx = std::make_unique<Context>(sink);
    sink.attach(*ctx);
    ctx->driver.input_name = name;
    ctx->driver.lint = options.lint;
    // Recording is switched on before the run, since the symbols below are built from what the run
    // logs.
    ctx->symbol_log.recording = true;
    set_input_text(*ctx, text);
    MemoryImageTarget memory;
    result.exit_code = run_compilation(*ctx, [&memory](Context& c) { return compile_description(c, memory); });

    result.lint = ctx->lint.findings;
    result.table_space_percent = ctx->output.table_space_percent;
    // The image is handed over only on success; findings, table space and symbols are filled in
    // after a failed run as well. The bytes are moved out, so nothing after this may read them
    // from the context.
    if (result.exit_code == 0) result.image = std::move(ctx->output.file_bytes);
    // Exactly one symbol is added for each record, in order, as add_details pairs the two by
    // position. The owner starts at -1 and the table kind at 0, which stay where no detail
    // applies.
    for (const SymbolRecord& r : ctx->symbol_log.records)
        result.symbols.push_back(DeclaredSymbol{r.kind, r.name, r.line, {}, -1, 0, {}});
    add_details(*ctx, result.symbols);
    return result;
}

}  // namespace dscc
