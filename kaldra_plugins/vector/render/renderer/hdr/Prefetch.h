// Asking for memory ahead, a prefetch per cache line, for the render's walks
// over objects far apart in memory (a frame's strokes, quads and scanners).
#pragma once
#include <cstddef>
#include <cstdint>

// Lines cache lines from p on. Unrolled by the pragma, a prefetch apiece:
// GCC drops prefetches spelt as a fold expression over a pack, leaving none,
// and a loop took three instructions a line. Null asks for nothing that
// faults (a prefetch never does), so the callers need not test for it; the
// lines are counted in integers, as an offset from a null pointer is undefined.
template <std::size_t Lines>
[[gnu::always_inline]] inline void prefetch_lines(const void* p) {
    const std::uintptr_t c = reinterpret_cast<std::uintptr_t>(p);
#pragma GCC unroll 32
    for (std::size_t line = 0; line < Lines; ++line) __builtin_prefetch(reinterpret_cast<const void*>(c + 64 * line));
}
// Bytes from p, wherever in its line p falls.
template <std::size_t Bytes>
[[gnu::always_inline]] inline void prefetch(const void* p) {
    prefetch_lines<(Bytes + 63) / 64 + 1>(p);
}
// A line for every 64 bytes of the object at p, from p on.
template <class T>
[[gnu::always_inline]] inline void prefetch_object(const T* p) {
    prefetch_lines<(sizeof(T) + 63) / 64>(p);
}
