// Halving a 1920x1080 RGBA frame: the pixel operation (8- and 16-bit), the
// named "Reduce" operation on a bitmap (which lends its pixels to the pixel
// operation and takes the result over), beside memcpy of the frame's bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ImageOperations.h"
#include "PixOpReduce.h"
#include "QORBitmap.h"
#include "QORPixmap.h"
#include "bench_support.h"

namespace {

// Both sides divide evenly by 4, so one halving gives 960 x 540 and two give 480 x 270 with no odd
// row or column left over.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The fixed seed gives every run the same bytes. They come from bits 16 to 23 because the low bits
// of such a generator repeat after short periods.
void fill(unsigned char* p, size_t n) {
    uint32_t x = 7;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        p[i] = static_cast<unsigned char>(x >> 16);
    }
}

void pixop_reduce(benchmark::State& state, uint32_t type, int levels) {
    QORPixmap src(kWidth, kHeight, type);
    fill(src.data(), src.data_size());
    PixOpReduce op(levels);
    for (auto _ : state) {
        // The caller owns the returned pixmap, and out frees it at the end of each iteration, so
        // the release is timed too.
        std::unique_ptr<QORPixmap> out(op.apply(&src));
        benchmark::DoNotOptimize(out->data());
    }
    // The rate is in source bytes, not those of the smaller result, so it can be set beside the
    // memcpy of a whole frame.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.data_size()));
}

void BM_PixOpReduce_RGBA8(benchmark::State& state) { pixop_reduce(state, QORPixmap::RGBA8, 1); }
void BM_PixOpReduce_RGBA16(benchmark::State& state) { pixop_reduce(state, QORPixmap::RGBA16, 1); }
void BM_PixOpReduce_RGB8(benchmark::State& state) { pixop_reduce(state, QORPixmap::RGB8, 1); }
void BM_PixOpReduce_RGBA8_by4(benchmark::State& state) { pixop_reduce(state, QORPixmap::RGBA8, 2); }

void BM_ReduceOp_RGBA8(benchmark::State& state) {
    QORBitmap src(kWidth, kHeight, QORBitmap::RGBA8);
    fill(src.data(), size_t(src.byte_count()));
    ImageOpFrontEndOf<ReduceOp> op;
    // Matches the single level that the plain pixel operation benchmarks pass.
    op.level = 1;
    for (auto _ : state) {
        std::unique_ptr<QORImage_VBC> out(op.apply_to_copy(&src));
        benchmark::DoNotOptimize(out.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * src.byte_count());
}

// 1920 x 1080 x 4 = 8,294,400 bytes, one frame at 8 bits per sample.
void BM_Memcpy_RGBA8_frame(benchmark::State& state) { memcpy_peer(state, size_t(kWidth) * kHeight * 4); }

}  // namespace

BENCHMARK(BM_PixOpReduce_RGBA8)->Name("Reduce/PixOpReduce_RGBA8");
BENCHMARK(BM_PixOpReduce_RGBA16)->Name("Reduce/PixOpReduce_RGBA16");
BENCHMARK(BM_PixOpReduce_RGB8)->Name("Reduce/PixOpReduce_RGB8");
BENCHMARK(BM_PixOpReduce_RGBA8_by4)->Name("Reduce/PixOpReduce_RGBA8_by4");
BENCHMARK(BM_ReduceOp_RGBA8)->Name("Reduce/ReduceOp_RGBA8");
BENCHMARK(BM_Memcpy_RGBA8_frame)->Name("Reduce/Memcpy_RGBA8_frame");
