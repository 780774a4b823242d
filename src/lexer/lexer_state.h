// Plain data of the source reader: the current line, the read position,
// the text pool.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/keyword_tables.h"

namespace dscc {

// What the line reader finds at the start of a line (LINE_EOF, LINE_TEXT,
// LINE_TABLE_LINE, LINE_HEADER), and what a section header turns out to be
// once its name is read (LINE_TABLE_HEADER or a section's code).
constexpr int LINE_EOF = -1;
constexpr int LINE_TABLE_HEADER = 1;
constexpr int LINE_TABLE_LINE = 3;
constexpr int LINE_FORMAT_HEADER = 4;
constexpr int LINE_EQU_HEADER = 5;
constexpr int LINE_DEF_HEADER = 6;
constexpr int LINE_START_HEADER = 15;
constexpr int LINE_TEXT = 17;
constexpr int LINE_HEADER = 18;  // "%", its name not yet read
// A line that its section reader could not place; the driver reports it.
constexpr int LINE_UNEXPECTED = 0;

// The code of the line that ends a section, as every section reader hands it
// back; for LINE_TABLE_HEADER, the code of the table the header names.
struct LineCode {
    int code;
    int16_t table = 0;
};

constexpr int MAX_LINE_READ = 256;                  // characters per read
constexpr int LINE_BUFFER_SIZE = MAX_LINE_READ + 1;  // and the terminating zero
// Passed over at the start of the input (UTF-8's byte-order mark).
inline constexpr char BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";
constexpr int TEXT_POOL_SIZE = 65280;
constexpr int TEXT_POOL_LIMIT = 65248;  // fill level reported by error 42
constexpr int TEXT_POOL_RESCUE = 65216; // where texts go once the pool overflowed

constexpr int CHANNEL_COUNT = 96;

// Buffered reader of the description file. A carriage return directly
// followed by a line feed reads as one newline, so DOS and Unix files read
// the same. Tests may fill `data` directly and leave `file` null.
struct InputSource {
    std::FILE* file = nullptr;
    static constexpr int BLOCK = 65536;
    char data[BLOCK];
    int pos = 0;
    int len = 0;
    bool at_end = false;
    std::string text;     // read instead of a file when file is null
    size_t text_pos = 0;
};

// The texts of a table (names, print strings) by a hash of their
// characters, so that a lookup need not compare with every entry. It holds
// only while its texts never change: once the text pool overflowed (its last
// bytes are then written again and again) or an entry was replaced, lookups
// compare with every entry instead.
constexpr int TEXT_INDEX_ENTRIES = 1024;

struct TextIndex {
    static constexpr int BUCKETS = 2 * TEXT_INDEX_ENTRIES;  // a power of two
    uint16_t bucket[BUCKETS] = {};                          // entry + 1; 0 is empty
    uint32_t hash[TEXT_INDEX_ENTRIES] = {};                 // by entry
    int begin = 0;  // entries begin..end-1 are filed
    int end = 0;
    bool stale = false;
};

struct LexerState {
    char line_buffer[LINE_BUFFER_SIZE] = {};
    int cursor = 0;
    // Kept wider than 16 bits: long generated files must still show the
    // right line numbers.
    int32_t line_number = 0;
    int32_t opener_line = 0;

    char* text_pool = nullptr;  // TEXT_POOL_SIZE bytes, in the context's zeroed block
    int text_pool_next = 0;
    bool text_pool_rescued = false;  // overflowed at least once (42)

    InputSource input;
};

}  // namespace dscc
