// What a compilation declared, each with the line of its declaration, for a
// caller that shows it (an editor's language server). The console leaves
// the log off and pays one test per declaration.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dscc {

enum class SymbolKind : uint8_t {
    section,           // a FORMAT, DEF, EQU or START header; index: its line code
    table,             // an LT, IT or VT declaration; index: the table's code
    table_header,      // the header of a named table; index: the table's code
    clock,             // index: the clock's position
    label,             // index: the label's slot
    label_identifier,  // a name of an EQU label line; index: its entry
    clock_sequence,    // index: the sequence's record
    symbol,            // a label symbol; index: its position
    variable,          // index: the global variable's position
    define,            // index: the define's position
};

struct SymbolRecord {
    SymbolKind kind;
    std::string name;
    int32_t line;
    int index;
};

struct SymbolLog {
    bool recording = false;
    std::vector<SymbolRecord> records;  // in the order read
};

}  // namespace dscc
