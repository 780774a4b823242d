// What disdump reads out of a disassembler file: the patched template
// fields, the image header, the format sections and the tables, each with
// the image offset it was found at. Values are kept as stored; the printers
// give them names.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace disdump {

// Layout constants of the image, copied from the compiler's output layout
// (they are fixed by the file format, not shared code).
constexpr uint32_t HEADER_SIZE = 108;
constexpr uint32_t FORMAT_RECORD_SIZE = 5560;
constexpr uint32_t TABLE_SPACE_START = HEADER_SIZE + FORMAT_RECORD_SIZE;  // 5668
constexpr uint32_t TABLE_SPACE = 32768;
constexpr uint32_t MAX_THRESHOLDS = 12;
constexpr uint32_t MAX_CLOCKS = 4;
constexpr uint32_t MAX_QUALIFIERS = 4;
constexpr uint32_t MAX_QUALIFIER_CHANNELS = 96;
constexpr uint32_t MAX_LABELS = 32;
constexpr uint32_t MAX_LABEL_CHANNELS = 32;
constexpr uint32_t MAX_TABLES_PER_KIND = 64;  // lookup tables, and index tables
constexpr uint32_t LOGO_FIELD_SIZE = 38;
constexpr const char* IMAGE_MARKER = "%<CTID>%";
constexpr const char* LOGO_MARKER = "<%SID%>";

// A malformed file; the message names the offset where decoding stopped,
// which is also kept as a number when there is one.
class DumpError : public std::runtime_error {
public:
    explicit DumpError(const std::string& message, std::optional<uint32_t> image_offset = std::nullopt,
                       std::optional<size_t> file_offset = std::nullopt)
        : std::runtime_error(message), image_offset(image_offset), file_offset(file_offset) {}
    std::optional<uint32_t> image_offset;
    std::optional<size_t> file_offset;
};

// The sections in the order they are decoded; a Dump records the one
// decoding stopped in, so that what came before it can still be shown.
enum class Section {
    FILE,
    HEADER,
    SETTINGS,
    THRESHOLDS,
    CLOCKS,
    QUALIFIERS,
    LABELS,
    PARTS,
    SYMBOLS,
    TABS,
    CLOCK_SEQUENCES,
    START,
    LOOKUP_TABLES,
    INDEX_TABLES,
    VALUE_TABLE,
    COMPLETE
};

struct FileInfo {
    size_t file_size = 0;
    size_t logo_marker = 0;  // file offset of "<%SID%>"
    size_t logo_base = 0;    // marker + 8: the two flag bytes
    uint8_t flags[2] = {};
    size_t logo_text_at = 0;  // logo base + 39
    std::string logo_text;
    bool logo_read = false;     // marker, flags and logo text decoded
    size_t image_marker = 0;    // file offset of "%<CTID>%"
    size_t image_start = 0;     // marker + 10
    size_t trailing_bytes = 0;  // template bytes behind the image
};

struct Header {
    uint16_t size_minus_1 = 0;
    uint16_t lookup_directory = 0;
    uint16_t index_directory = 0;
    uint16_t value_table = 0;
    uint16_t reserved_8 = 0;
    uint16_t pattern_records = 0;
    uint16_t local_records = 0;
    uint16_t clock_sequences = 0;
    uint16_t reserved_16 = 0;
    uint16_t command_chains = 0;
    uint8_t fixed_20 = 0;  // always 2
    uint8_t pods_in_use = 0;
    uint8_t label_rows_in_use = 0;
    uint8_t first_tab = 0;
    uint8_t tab_step = 0;
    uint8_t head_width = 0;
    std::string head_text;
    uint16_t start_block[4] = {};
    uint16_t parts_block = 0;
    uint16_t tab_positions = 0;
    uint8_t reserved_102[6] = {};
};

struct Settings {
    uint8_t fixed_108 = 0;  // always 1
    uint8_t threshold_count = 0;
    uint8_t block_size_code = 0;
    uint8_t clock_count = 0;
    uint16_t qualifier_count = 0;
    uint8_t fixed_114 = 0;  // always 32
    uint8_t label_count = 0;
};

struct Threshold {
    uint32_t offset = 0;
    uint16_t type = 0;
    int16_t level = 0;  // tenths of a volt
};

struct Clock {
    uint32_t offset = 0;
    int slot = 0;
    std::string name;
    uint8_t flags = 0;
    uint16_t channel = 0;
    uint8_t reserved = 0;
    uint8_t zero = 0;
    uint16_t edge = 0;
    uint16_t qualifier_count = 0;
    uint16_t qualifiers[4] = {};
    uint16_t merge_clock = 0;
};

struct QualifierChannel {
    uint16_t channel = 0;
    int8_t delay = 0;
    uint8_t level = 0;
};

struct Qualifier {
    uint32_t offset = 0;
    int slot = 0;
    uint8_t flags = 0;
    uint8_t zero = 0;
    std::vector<QualifierChannel> channels;
};

struct Label {
    uint32_t offset = 0;
    int slot = 0;
    std::string name;
    uint16_t flags = 0;
    std::vector<uint16_t> channels;
    std::vector<int8_t> delays;
    uint16_t reserved_110 = 0;
    uint8_t print_radix = 0;
    uint8_t reserved_113 = 0;
    uint8_t reserved_114 = 0;
    uint8_t marker = 0;
};

struct Symbol {
    uint32_t offset = 0;
    uint32_t value = 0, mask = 0;
    uint32_t second_value = 0, second_mask = 0;
    uint8_t has_second = 0;
    uint16_t name_offset = 0;
    std::string name;
};

// One label slot's entry of the label directory and the symbols it points to.
struct SymbolTable {
    int slot = 0;
    uint32_t directory_entry = 0;
    uint16_t offset = 0;
    uint8_t radix = 0;
    uint16_t view_size = 0;
    std::vector<Symbol> symbols;
};

struct PartsBlock {
    uint16_t offset = 0;
    uint8_t part_count = 0;
    uint8_t byte_order = 0;
    uint8_t parts_channels = 0;
    uint8_t parts_label = 0;  // slot, 0xFF for none
    uint16_t label_directory = 0;
    uint8_t symbolic_display = 0;
    uint8_t reserved = 0;
};

struct TabPositions {
    uint16_t offset = 0;
    std::vector<uint8_t> positions;
};

struct ClockSequence {
    uint32_t offset = 0;
    uint16_t number = 0;
    uint16_t clocks[5] = {};
};

// One condition item or operation: its bytes as stored, the type in the
// high nibble of the first byte.
struct Item {
    uint32_t offset = 0;
    std::vector<uint8_t> bytes;
    int type() const { return bytes[0] >> 4; }
    int op() const { return bytes[0] & 0x0F; }
};

struct ItemString {
    uint32_t offset = 0;
    std::vector<Item> items;
};

struct Command {
    enum Kind { KEYWORD, PRINT, BLOCK, GOTO, GOTOPART, LOOKUP_CALL, INDEX_CALL, VALUE_CALL };
    Kind kind = KEYWORD;
    uint32_t offset = 0;
    uint8_t code = 0;
    std::string text;  // print string as stored
    ItemString block;
    uint8_t operand_type = 0;  // 0x10 constant, 0x40 operand code
    uint8_t operand_value = 0;
    int table = 0;  // number of a called lookup or index table
};

struct Chain {
    uint32_t offset = 0;
    std::vector<Command> commands;
};

struct PatternRecord {
    uint16_t slot = 0;
    uint32_t offset = 0;
    uint8_t zero = 0;
    uint8_t operand = 0;
    uint32_t mask = 0, value = 0;
};

struct PatternCondition {
    uint32_t offset = 0;
    std::vector<PatternRecord> records;
};

struct LocalRecord {
    uint16_t slot = 0;
    uint32_t offset = 0;
    uint8_t operand = 0;
    uint8_t zero = 0;
    uint32_t mask = 0;
};

struct LocalExpression {
    uint32_t offset = 0;
    std::vector<LocalRecord> records;  // $1, $2, ... in order
};

// A line of any table; relation and pattern only in lookup tables. dscc
// stores equal chains and conditions once, for every line that has them,
// so what a line names is decoded once per offset and shared: a file of
// many lines naming one long chain stays as small in memory as on disk.
// The chain is never null; the others are null where the line has none.
struct TableLine {
    uint32_t offset = 0;
    std::shared_ptr<const LocalExpression> locals;
    std::shared_ptr<const Chain> chain;
    std::shared_ptr<const ItemString> relation;
    std::shared_ptr<const PatternCondition> pattern;
};

struct StartLine {
    bool has_group = false;
    std::optional<PatternCondition> pattern;
    Chain chain;
    // False where the image stores no chain at all, as when the START line
    // has conditions only; `chain` is then empty.
    bool chain_stored = true;
};

struct Table {
    int number = 0;
    uint32_t directory_entry = 0;
    uint16_t body = 0;  // 0: declared but not defined
    std::vector<TableLine> lines;
    uint32_t unfinished_line = 0;  // the line decoding stopped in, 0 when all were decoded
};

struct ValueTable {
    uint16_t offset = 0;
    std::vector<TableLine> lines;
    uint32_t unfinished_line = 0;
};

struct Dump {
    Section stopped_in = Section::COMPLETE;
    FileInfo file;
    uint32_t image_size = 0;
    bool fits = true;
    int32_t table_space_percent = 0;
    Header header;
    Settings settings;
    std::vector<Threshold> thresholds;
    std::vector<Clock> clocks;
    std::vector<Qualifier> qualifiers;
    std::vector<Label> labels;
    PartsBlock parts;
    std::vector<SymbolTable> symbol_tables;  // one per label in use
    TabPositions tabs;
    std::vector<ClockSequence> clock_sequences;
    StartLine start;
    std::vector<Table> lookup_tables;
    std::vector<Table> index_tables;  // empty without an index table section
    std::optional<ValueTable> value_table;
};

// Whether decoding began a section (it may have stopped inside it), and
// whether it got past it.
inline bool reached(const Dump& d, Section s) { return s <= d.stopped_in; }
inline bool finished(const Dump& d, Section s) { return s < d.stopped_in; }

// What was decoded of a file, and the fault that ended decoding early.
struct Decoded {
    Dump dump;
    std::optional<DumpError> error;
};

// Decodes a whole disassembler file; throws DumpError on malformed input.
Dump decode_file(const std::vector<uint8_t>& file);
// Decodes as far as the file allows: every section before a fault, and of
// the section it lies in the records decoded before it.
Decoded decode_partial(const std::vector<uint8_t>& file);

}  // namespace disdump
