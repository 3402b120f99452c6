// Row arithmetic: premultiplied over of one 1920x1080 frame onto another, row
// by row through the 8-bit and the 16-bit RGBA rows, beside memcpy of the same
// bytes (the memory limit) and pixman's OVER of the same 8-bit frame. At exit
// the speed of the 8-bit rows relative to pixman is printed (bytes per second of
// thread CPU time over the composites alone, the last run of each).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "PixelRows.h"

namespace {

// Filled in by the benchmarks and reported by the destructor of the global object below, after
// main has ended. A rate stays 0 if its benchmark was filtered out, and then nothing is printed,
// which also keeps the division away from zero.
struct Rates {
    double rows = 0, pixman = 0;
    ~Rates() {
        if (rows <= 0 || pixman <= 0) return;
        std::printf("\nRows over 8 bits relative to pixman's over (above 1 is faster): %.2f"
                    "   (rows %.2f GB/s, pixman %.2f GB/s)\n",
                    rows / pixman, rows / 1e9, pixman / 1e9);
        std::fflush(stdout);
    }
};
Rates rates;

constexpr uint32_t kWidth = 1920;
constexpr uint32_t kHeight = 1080;

// Premultiplied pixels with a mix of clear, opaque and part-covered areas.
template <class T>
std::vector<T> frame(uint32_t seed, uint32_t max) {
    // The size_t cast comes first so that the whole product is computed in that type.
    std::vector<T> f(size_t(kWidth) * kHeight * 4);
    uint32_t x = seed;
    for (size_t i = 0; i < f.size(); i += 4) {
        x = x * 1103515245u + 12345u;
        // Two bits choose the kind: 0 is clear, 1 is opaque, 2 and 3 are part-covered, so about
        // half the pixels have an arbitrary alpha. The generator steps four times for each pixel
        // whatever the kind, so one seed gives the same pattern of kinds at both sample widths.
        const uint32_t kind = (x >> 16) & 3;
        const uint32_t a = kind == 0 ? 0 : (kind == 1 ? max : (x >> 8) % (max + 1));
        for (int k = 0; k < 3; ++k) {
            x = x * 1103515245u + 12345u;
            // The modulus a + 1 keeps colour at or below alpha, as premultiplied data requires.
            // With alpha 100, for example, colours run from 0 to 100.
            f[i + k] = static_cast<T>(a ? (x >> 8) % (a + 1) : 0);
        }
        f[i + 3] = static_cast<T>(a);
    }
    return f;
}

template <class T>
void over_rows(benchmark::State& state, int bytes, uint32_t max, double* rate) {
    // Different seeds keep source and destination from being the same picture. BM_pixman_over8
    // uses the same two seeds, so both sides blend identical 8-bit pixels.
    std::vector<T> src = frame<T>(1, max), dst0 = frame<T>(2, max), dst = dst0;
    const size_t row_samples = size_t(kWidth) * 4;
    double seconds = 0;
    for (auto _ : state) {
        // Over accumulates in the destination, so each pass must start from the untouched dst0, or
        // coverage would build up and later passes would blend other data. The copy is kept out of
        // both clocks.
        state.PauseTiming();
        dst = dst0;
        state.ResumeTiming();
        const double start = thread_seconds();
        for (uint32_t y = 0; y < kHeight; ++y) {
            // The offset is added in samples of T before the cast: row 1 starts 7680 samples in,
            // which is 7680 bytes for 8-bit data and 15360 for 16-bit. The argument bytes must
            // therefore equal sizeof(T). Building and freeing the two row objects is part of the
            // measured time.
            std::unique_ptr<QORPixelRow> d(
                new_pixelrow(bytes, 4, kWidth, reinterpret_cast<unsigned char*>(dst.data() + y * row_samples)));
            std::unique_ptr<QORPixelRow> s(
                new_pixelrow(bytes, 4, kWidth, reinterpret_cast<unsigned char*>(src.data() + y * row_samples)));
            d->composite(*s);
        }
        seconds += thread_seconds() - start;
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    const double bytes_done = double(state.iterations()) * double(dst.size() * sizeof(T));
    state.SetBytesProcessed(int64_t(bytes_done));
    // The library may call this function several times with different iteration counts; each call
    // overwrites the rate, so the last one stands. A null rate leaves the run out of the exit
    // report, as for the 16-bit rows.
    if (rate && seconds > 0) *rate = bytes_done / seconds;
}

void memcpy_frame(benchmark::State& state, size_t bytes) {
    std::vector<unsigned char> src(bytes, 0x5a), dst(bytes);
    // Exact for both callers, 7680 and 15360 bytes. A size that is not a multiple of kHeight would
    // leave its tail uncopied.
    const size_t row = bytes / kHeight;
    for (auto _ : state) {
        for (uint32_t y = 0; y < kHeight; ++y) std::memcpy(dst.data() + y * row, src.data() + y * row, row);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_over8(benchmark::State& state) { over_rows<uint8_t>(state, 1, 255, &rates.rows); }
void BM_over16(benchmark::State& state) { over_rows<uint16_t>(state, 2, 65535, nullptr); }
void BM_memcpy8(benchmark::State& state) { memcpy_frame(state, size_t(kWidth) * kHeight * 4); }
void BM_memcpy16(benchmark::State& state) { memcpy_frame(state, size_t(kWidth) * kHeight * 8); }

void BM_pixman_over8(benchmark::State& state) {
    std::vector<uint8_t> src = frame<uint8_t>(1, 255), dst0 = frame<uint8_t>(2, 255), dst = dst0;
    // This format names channels from the high bits of a 32-bit word down, so on a little-endian
    // machine the bytes lie in memory as red, green, blue, alpha, with alpha last as frame()
    // writes it. The stride is in bytes.
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8b8g8r8, kWidth, kHeight,
                                                 reinterpret_cast<uint32_t*>(src.data()), kWidth * 4);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8b8g8r8, kWidth, kHeight,
                                                 reinterpret_cast<uint32_t*>(dst.data()), kWidth * 4);
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The image d points into dst. Assigning a vector of equal size reuses the buffer, so that
        // pointer stays good; a resize here could leave it dangling.
        dst = dst0;
        state.ResumeTiming();
        const double start = thread_seconds();
        pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        seconds += thread_seconds() - start;
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    // The images only borrow the vectors' memory, so they are released while the vectors still
    // exist.
    pixman_image_unref(s);
    pixman_image_unref(d);
    const double bytes_done = double(state.iterations()) * double(dst.size());
    state.SetBytesProcessed(int64_t(bytes_done));
    if (seconds > 0) rates.pixman = bytes_done / seconds;
}

}  // namespace

BENCHMARK(BM_over8)->Name("Rows/Over8");
BENCHMARK(BM_memcpy8)->Name("Rows/Memcpy8");
BENCHMARK(BM_pixman_over8)->Name("Rows/PixmanOver8");
BENCHMARK(BM_over16)->Name("Rows/Over16");
BENCHMARK(BM_memcpy16)->Name("Rows/Memcpy16");
