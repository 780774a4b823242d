/*
 * Supplies the storage behind a compilation's state and releases it at the end. One calloc block
 * holds the large arrays, and both constructors of Context call attach_zeroed_arrays, which points
 * the lexer, format, declaration, table and output states into that block. The states borrow these
 * arrays: the block belongs to the context and is freed with it.
 */
#include "base/context.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace dscc {

// A block this large lies above the allocator's threshold for mapping fresh
// pages, which are zero already: calloc then clears nothing.
ZeroedBlock::ZeroedBlock() : arrays_(static_cast<ZeroedArrays*>(std::calloc(1, sizeof(ZeroedArrays)))) {
    // The exception leaves the Context constructor before its body runs, so no state is ever
    // attached to a null block.
    if (!arrays_) throw std::bad_alloc();
}

// free runs no destructors, so the arrays may hold only types that need none.
ZeroedBlock::~ZeroedBlock() { std::free(arrays_); }

// Must run after the states are constructed: their default initialisers set pointers such as
// constant_index to null and would undo an earlier assignment.
void Context::attach_zeroed_arrays() {
    ZeroedArrays& z = *zeroed;
    lex.text_pool = z.text_pool;
    format.symbol_names = z.symbol_names;
    format.symbols = z.symbols;

    decl.constant_index = &z.constant_index;
    decl.table_name_index = &z.table_name_index;
    decl.label_identifier_index = &z.label_identifier_index;

    tables.lookup_entries = z.lookup_entries;
    tables.index_entries = z.index_entries;
    tables.condition_bytes = z.condition_bytes;
    tables.relational_conditions = z.relational_conditions;
    tables.relational_index = &z.relational_index;
    tables.pattern_records = z.pattern_records;
    tables.pattern_words = z.pattern_words;
    tables.pattern_runs.at = z.run_at;
    tables.pattern_runs.length = z.run_length;
    tables.pattern_runs.hash = z.run_hash;
    tables.pattern_runs.bucket = &z.run_bucket;
    tables.local_records = z.local_records;
    tables.local_words = z.local_words;
    tables.usage_strings = z.usage_strings;
    tables.usage_string_index = &z.usage_string_index;
    tables.command_array = z.command_array;
    tables.chain_starts.at = z.chain_at;
    tables.chain_starts.hash = z.chain_hash;
    tables.chain_starts.bucket = &z.chain_bucket;
    tables.print_strings = z.print_strings;
    tables.print_string_index = &z.print_string_index;
    tables.global_commands = z.global_commands;
    tables.global_command_index = &z.global_command_index;

    output.symbol_name_offsets = z.symbol_name_offsets;
    output.chain_offsets = z.chain_offsets;
    output.relational_offsets = z.relational_offsets;
    output.pattern_condition_offsets = z.pattern_condition_offsets;
    output.local_expression_offsets = z.local_expression_offsets;
}

// Code that closes one of these files earlier must also null its pointer, or it is closed twice
// here.
Context::~Context() {
    // A run stopped part-way may leave its files open.
    if (lex.input.file) std::fclose(lex.input.file);
    if (output.output_file) std::fclose(output.output_file);
}

}  // namespace dscc
