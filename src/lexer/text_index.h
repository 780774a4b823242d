// Lookups of texts through a TextIndex, falling back to comparing with
// every entry where the index no longer holds.
#pragma once

#include <cstdint>

#include "base/context.h"
#include "lexer/hashing.h"
#include "lexer/keywords.h"

namespace dscc {

uint32_t text_hash(const char* text);

// Files text as the next entry of its table. Entries are filed in order,
// one after the other; any other entry, or a replaced one, gives the index up.
void file_text(TextIndex& index, const char* text, int entry);

// Whether the index may be trusted for a table with the entries first..count-1.
bool text_index_holds(const Context& ctx, const TextIndex& index, int first, int count);

// The first entry in first..count-1 whose text equals text, or -1;
// text_of(i) gives the text of entry i.
template <class TextOf>
int find_text(const Context& ctx, const TextIndex& index, const char* text, int first, int count,
              TextOf text_of) {
    if (!text_index_holds(ctx, index, first, count)) {
        for (int i = first; i < count; ++i)
            if (texts_equal(text_of(i), text, false)) return i;
        return -1;
    }
    // Equal texts lie along the probe walk in the order they were filed.
    uint32_t hash = text_hash(text);
    return find_in_buckets(index.bucket, hash, [&](uint16_t filed) {
               int entry = filed - 1;
               return index.hash[entry] == hash && texts_equal(text_of(entry), text, false);
           }) - 1;
}


}  // namespace dscc
