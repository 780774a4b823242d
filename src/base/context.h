// The one object that holds all state of a compilation. Every routine takes
// it, so a process can run any number of compilations one after another.
#pragma once

#include <optional>
#include <ostream>

#include "base/diagnostics_state.h"
#include "base/sink.h"
#include "base/symbol_log.h"
#include "declarations/declaration_state.h"
#include "driver/driver_state.h"
#include "format/format_state.h"
#include "lexer/lexer_state.h"
#include "lint/lint_state.h"
#include "output/output_state.h"
#include "tables/table_state.h"

namespace dscc {

// Thrown where the run must end at once; the entry point catches it and
// returns its exit code.
struct RunStopped {
    int exit_code;
};

// The largest arrays of the states. They start zeroed, and they are held
// in one block the system hands out zeroed: the pages a description never
// writes are never touched, where clearing them at start would cost a page
// fault each in every run. (calloc creates the arrays, of plain values,
// with the zero bytes as their values.) So only types whose zero bytes are
// their starting values go here, or whose users set an entry before
// reading it (a symbol's name).
struct ZeroedArrays {
    // Lexer and format.
    char text_pool[TEXT_POOL_SIZE];
    char symbol_names[SYMBOL_NAMES_SIZE];
    SymbolEntry symbols[MAX_SYMBOLS];

    // Declarations.
    TextIndex constant_index;
    TextIndex table_name_index;
    TextIndex label_identifier_index;

    // Tables.
    LookupEntry lookup_entries[LOOKUP_ENTRY_SLOTS];
    IndexEntry index_entries[INDEX_ENTRY_SLOTS];
    uint8_t condition_bytes[CONDITION_BYTES_SIZE];
    int relational_conditions[RELATIONAL_SLOTS];
    ItemStringIndex relational_index;
    PatternRecord pattern_records[PATTERN_RECORD_SLOTS];
    uint16_t pattern_words[PATTERN_WORD_SLOTS];
    int run_at[PatternRuns::MAX_RUNS + 1];
    int run_length[PatternRuns::MAX_RUNS + 1];
    uint32_t run_hash[PatternRuns::MAX_RUNS + 1];
    uint16_t run_bucket[PatternRuns::BUCKETS];
    LocalVariableRecord local_records[LOCAL_RECORD_SLOTS];
    uint16_t local_words[LOCAL_WORD_SLOTS];
    const char* usage_strings[USAGE_SLOTS];
    TextIndex usage_string_index;
    uint16_t command_array[COMMAND_ARRAY_SIZE];
    int chain_at[COMMAND_ARRAY_SIZE];
    uint32_t chain_hash[COMMAND_ARRAY_SIZE];
    uint16_t chain_bucket[ChainStarts::BUCKETS];
    const char* print_strings[PRINT_STRING_SLOTS];
    TextIndex print_string_index;
    int global_commands[GLOBAL_COMMAND_SLOTS];
    ItemStringIndex global_command_index;

    // Output.
    uint16_t symbol_name_offsets[MAX_SYMBOLS];
    uint16_t chain_offsets[COMMAND_ARRAY_SIZE + 1];
    uint16_t relational_offsets[RELATIONAL_SLOTS];
    uint16_t pattern_condition_offsets[PATTERN_WORD_SLOTS + 1];
    uint16_t local_expression_offsets[LOCAL_WORD_SLOTS + 1];
};

class ZeroedBlock {
public:
    ZeroedBlock();
    ~ZeroedBlock();
    ZeroedBlock(const ZeroedBlock&) = delete;
    ZeroedBlock& operator=(const ZeroedBlock&) = delete;
    ZeroedArrays& operator*() const { return *arrays_; }

private:
    ZeroedArrays* arrays_;
};

struct Context {
    // Console text goes to out and err through a console sink of the
    // context's own, or to the sink the caller hands in.
    Context(std::ostream& out_stream, std::ostream& err_stream)
        : own_console(std::in_place, out_stream, err_stream), sink(&*own_console) {
        attach_zeroed_arrays();
    }
    explicit Context(Sink& caller_sink) : sink(&caller_sink) { attach_zeroed_arrays(); }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    ~Context();

    std::optional<StreamConsoleSink> own_console;
    Sink* sink;
    ZeroedBlock zeroed;

    DiagnosticsState diag;
    DriverState driver;
    LexerState lex;
    FormatState format;
    DeclarationState decl;
    TableState tables;
    OutputState output;
    LintState lint;
    SymbolLog symbol_log;

private:
    void attach_zeroed_arrays();
};

[[noreturn]] inline void end_run(int exit_code) { throw RunStopped{exit_code}; }

}  // namespace dscc
