#include "lexer/text_index.h"

namespace dscc {

uint32_t text_hash(const char* text) {
    uint32_t hash = HASH_START;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) hash = hash_step(hash, *p);
    return hash;
}

void file_text(TextIndex& index, const char* text, int entry) {
    if (index.stale) return;
    bool next = index.end == index.begin || entry == index.end;
    if (!next || entry < 0 || entry >= TEXT_INDEX_ENTRIES) {
        index.stale = true;
        return;
    }
    if (index.end == index.begin) index.begin = entry;
    index.end = entry + 1;
    uint32_t hash = text_hash(text);
    index.hash[entry] = hash;
    file_in_buckets(index.bucket, hash, static_cast<uint16_t>(entry + 1));
}

bool text_index_holds(const Context& ctx, const TextIndex& index, int first, int count) {
    if (index.stale || ctx.lex.text_pool_rescued) return false;
    if (index.end == index.begin) return count <= first;  // nothing filed: the table must be empty
    return index.begin == first && index.end == count;
}

}  // namespace dscc
