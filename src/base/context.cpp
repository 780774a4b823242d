#include "base/context.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace dscc {

// A block this large lies above the allocator's threshold for mapping fresh
// pages, which are zero already: calloc then clears nothing.
ZeroedBlock::ZeroedBlock() : arrays_(static_cast<ZeroedArrays*>(std::calloc(1, sizeof(ZeroedArrays)))) {
    if (!arrays_) throw std::bad_alloc();
}

ZeroedBlock::~ZeroedBlock() { std::free(arrays_); }

void Context::attach_zeroed_arrays() {
    lex.text_pool = zeroed->text_pool;
    tables.condition_bytes = zeroed->condition_bytes;
    format.symbol_names = zeroed->symbol_names;
    tables.chain_starts.at = zeroed->chain_at;
    tables.chain_starts.hash = zeroed->chain_hash;
}

Context::~Context() {
    // A run stopped part-way may leave its files open.
    if (lex.input.file) std::fclose(lex.input.file);
    if (output.output_file) std::fclose(output.output_file);
}

}  // namespace dscc
