// What the benchmarks share: the callgrind toggle that counts timed parts only,
// the memcpy peer the pixel and file benchmarks are read against, the thread clock the ratio pairs are timed by, a patterned
// source, the one Qt application of the widget benchmarks, and the plain
// loops of the fair peers.
#pragma once
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <istream>
#include <streambuf>
#include <string>
#include <vector>

#include "QORPixmap.h"

// Under callgrind --collect-atstart=no a benchmark counts only what it brackets
// with this; elsewhere it does nothing.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#if KALDRA_BENCH_VIPS
#include <vips/vips.h>

// Starts libvips once, with one worker and no operation cache, as our code
// runs; false, the benchmark skipped, when it cannot start.
inline bool start_vips_one_worker(benchmark::State& state) {
    static const bool started = VIPS_INIT("kaldra_bench") == 0;
    if (!started) {
        state.SkipWithError("libvips did not start");
        return false;
    }
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    return true;
}
#endif

// A 32-bit FNV-1a digest of a buffer, reported beside a rendering benchmark so
// that a speed change can be seen to leave its frame byte for byte the same.
inline double frame_digest(const std::vector<unsigned char>& bytes) {
    std::uint32_t h = 2166136261u;
    for (unsigned char b : bytes) h = (h ^ b) * 16777619u;
    return double(h);
}

// Makes the program's Qt application on first use (offscreen unless a
// platform is set); later calls do nothing.
void ensure_bench_app();

// The calling thread's CPU time in seconds: the ratio pairs are timed by it, so
// that other load on the machine matters less.
inline double thread_seconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

// An input stream over bytes already in memory, read where they lie: the
// serialization peers read the same bytes ours do, with no copy into a
// string stream first.
class MemoryInStream : public std::istream {
public:
    explicit MemoryInStream(const std::string& bytes) : std::istream(nullptr), buffer_(bytes) { rdbuf(&buffer_); }

private:
    struct Buffer : std::streambuf {
        explicit Buffer(const std::string& bytes) {
            char* p = const_cast<char*>(bytes.data());
            setg(p, p, p + bytes.size());
        }
    };
    Buffer buffer_;
};

// One copy of a buffer of the given size per iteration, bytes counted once.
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

// ---- Plain loops of the fair peers (bench_peer_kernels.cpp, built -O3)

// The area-weighted box average of a sw x sh picture of `channels` bytes a
// pixel into dw x dh, each destination pixel `factor` (at most 16) source
// pixels across and down.
void box_average(const std::uint8_t* src, int sw, int sh, std::ptrdiff_t src_stride, std::uint8_t* dst, int dw, int dh,
                 std::ptrdiff_t dst_stride, int channels, double factor);
// The same for a whole factor f: each destination pixel the rounded mean of f x f source pixels.
void box_average_integer(const std::uint8_t* src, std::ptrdiff_t src_stride, std::uint8_t* dst, int dw, int dh,
                         std::ptrdiff_t dst_stride, int channels, int f);
// 16-bit premultiplied RGBA (four samples a pixel; strides in samples).
void fill64(std::uint64_t* dst, std::size_t n, std::uint64_t value);
// dst = src OVER dst.
void over16_rows(const std::uint16_t* src, std::ptrdiff_t src_stride, std::uint16_t* dst, std::ptrdiff_t dst_stride,
                 int w, int h);
// The tone inside the matte's coverage ATOP the character, the result OVER dst, in one pass.
void tone_atop_over16_rows(const std::uint16_t* character, std::ptrdiff_t character_stride, const std::uint16_t* tone,
                           std::ptrdiff_t tone_stride, const std::uint8_t* matte, std::ptrdiff_t matte_stride,
                           std::uint16_t* dst, std::ptrdiff_t dst_stride, int w, int h);
// A solid premultiplied colour through 8-bit coverage OVER dst.
void solid_over16_rows(const std::uint16_t colour[4], const std::uint8_t* coverage, std::ptrdiff_t coverage_stride,
                       std::uint16_t* dst, std::ptrdiff_t dst_stride, int w, int h);
// Each pixel the table's entry for its index (strides in elements).
void lookup_rows32(const std::uint16_t* index, std::ptrdiff_t index_stride, const std::uint32_t* table, std::uint32_t* dst,
                   std::ptrdiff_t dst_stride, int w, int h);
void lookup_rows64(const std::uint16_t* index, std::ptrdiff_t index_stride, const std::uint64_t* table, std::uint64_t* dst,
                   std::ptrdiff_t dst_stride, int w, int h);
