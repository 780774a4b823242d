/*
 * Hashes texts and files a table's entries by hash, so that find_text can reach a name without
 * comparing it with every entry. file_text grows one gapless run from begin to end;
 * text_index_holds compares that run with the table before a lookup relies on it.
 */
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
    // The buckets hold entry + 1, which find_text turns back by subtracting 1; a walk that finds
    // nothing therefore ends as -1.
    file_in_buckets(index.bucket, hash, static_cast<uint16_t>(entry + 1));
}

bool text_index_holds(const Context& ctx, const TextIndex& index, int first, int count) {
    // After a rescue the pool's fill level has moved back, so filed names may be overwritten and
    // their hashes outdated.
    if (index.stale || ctx.lex.text_pool_rescued) return false;
    if (index.end == index.begin) return count <= first;  // nothing filed: the table must be empty
    return index.begin == first && index.end == count;
}

const char* table_name(const Context& ctx, int code, const char* none) {
    const KeywordEntry* e = find_keyword_by_code(code, std::span(ctx.decl.table_names, ctx.decl.table_name_count));
    return e ? e->name : none;
}

const KeywordEntry* find_table_name(const Context& ctx, const char* name) {
    const DeclarationState& decl = ctx.decl;
    int i = find_text(ctx, decl.table_name_index, name, 0, decl.table_name_count,
                      [&decl](int entry) { return decl.table_names[entry].name; });
    return i < 0 ? nullptr : &decl.table_names[i];
}

}  // namespace dscc
