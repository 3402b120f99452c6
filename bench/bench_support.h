// The memcpy peer the pixel and file benchmarks are read against: one copy of
// a buffer of the given size per iteration, bytes counted once.
#pragma once
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

#include "QORPixmap.h"

// The calling thread's CPU time in seconds: the ratio pairs are timed by it, so
// that other load on the machine matters less.
inline double thread_seconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

inline void memcpy_peer(benchmark::State& state, size_t bytes) {
    std::vector<unsigned char> src(bytes, 0x5a), dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// An opaque w x h RGBA picture of stripes and a checker of x ^ y, the source of
// the mipmap and tile-store benchmarks (the caller owns it).
inline QORPixmap* patterned_source(int w, int h) {
    auto* p = new QORPixmap(w, h, QORPixmap::RGBA8);
    for (int y = 0; y < h; ++y) {
        unsigned char* r = p->row(y);
        for (int x = 0; x < w; ++x) {
            r[4 * x] = static_cast<unsigned char>(x);
            r[4 * x + 1] = static_cast<unsigned char>(y);
            r[4 * x + 2] = static_cast<unsigned char>(x ^ y);
            r[4 * x + 3] = 255;
        }
    }
    return p;
}
