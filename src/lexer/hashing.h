// The hash and the open addressing shared by the lookup indexes of texts,
// item strings, pattern conditions and command chains. A bucket holds a
// nonzero number (an entry, a slot, a run); 0 marks it empty.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dscc {

constexpr uint32_t HASH_START = 2166136261u;
constexpr uint32_t HASH_PRIME = 16777619u;

inline uint32_t hash_step(uint32_t hash, uint32_t part) { return (hash ^ part) * HASH_PRIME; }

// Files number in the first empty bucket along hash's probe walk. There are
// more buckets than numbers are ever filed, so the walk always ends.
template <class T, size_t N>
void file_in_buckets(T (&bucket)[N], uint32_t hash, T number) {
    static_assert((N & (N - 1)) == 0, "the bucket count is a power of two");
    size_t b = hash & (N - 1);
    while (bucket[b] != 0) b = (b + 1) & (N - 1);
    bucket[b] = number;
}

// The first number along hash's probe walk for which match(number) holds, or
// 0. Numbers filed under one hash lie along its walk in the order filed.
template <class T, size_t N, class Match>
T find_in_buckets(const T (&bucket)[N], uint32_t hash, Match match) {
    static_assert((N & (N - 1)) == 0, "the bucket count is a power of two");
    for (size_t b = hash & (N - 1); bucket[b] != 0; b = (b + 1) & (N - 1))
        if (match(bucket[b])) return bucket[b];
    return 0;
}

}  // namespace dscc
