// The arithmetic nodes' Add and Multiply on a 2048x1556 frame, RGBA8 and
// RGBA16, in place as the nodes apply them, beside pixman's ADD (saturating,
// 8 bits) and OpenCV's saturating add and multiply (scale 1/255 or 1/65535) on
// the same samples. The destination is restored outside the timing before
// each run, so that every run combines the same values.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "PixOpImgPair.h"
#include "QORPixmap.h"

#if KALDRA_BENCH_OPENCV
#include <opencv2/core.hpp>
#endif

namespace {

constexpr int kW = 2048, kH = 1556;

// Samples varying along both axes, seeded apart for the two operands.
QORPixmap* frame(bool sixteen, unsigned seed) {
    // The caller owns the returned pixmap; each use here puts it straight into a unique_ptr.
    auto* p = new QORPixmap(kW, kH, sixteen ? QORPixmap::RGBA16 : QORPixmap::RGBA8);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW * 4; ++x) {
            // x counts samples, not pixels, so alpha varies too. At x = 1, y = 1 seed 0 gives 7 +
            // 13 = 20 and seed 5 gives 12 + 18 = 30. In 16 bits the factor 257 maps 0..255 onto
            // 0..65535 exactly.
            const unsigned v = (unsigned(x) * (7 + seed) + unsigned(y) * (13 + seed)) & 255u;
            if (sixteen)
                reinterpret_cast<uint16_t*>(p->row(y))[x] = static_cast<uint16_t>(v * 257);
            else
                p->row(y)[x] = static_cast<uint8_t>(v);
        }
    return p;
}

// Copies whole rows by the source's stride, so both pixmaps must have the same size and depth.
void restore(QORPixmap& to, const QORPixmap& from) {
    for (int y = 0; y < kH; ++y) std::memcpy(to.row(y), from.row(y), from.bytes_per_row());
}

template <class Op>
void BM_Arithmetic(benchmark::State& state) {
    const bool sixteen = state.range(0) == 16;
    std::unique_ptr<QORPixmap> a(frame(sixteen, 0)), b(frame(sixteen, 5)), dst(frame(sixteen, 0));
    // Built once, outside the timing, from a pointer to the second operand; b is declared earlier
    // and so outlives it.
    Op op(b.get());
    for (auto _ : state) {
        state.PauseTiming();
        restore(*dst, *a);
        state.ResumeTiming();
        benchmark::DoNotOptimize(op.apply_in_place(dst.get()));
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK_TEMPLATE(BM_Arithmetic, PixOpImgAdd)->Name("Arithmetic/Add")->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Arithmetic, PixOpImgMul)->Name("Arithmetic/Multiply")->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_PixmanAdd(benchmark::State& state) {
    std::unique_ptr<QORPixmap> a(frame(false, 0)), b(frame(false, 5)), dst(frame(false, 0));
    // Pixman works directly on the pixmap's memory without copying it, so the pixmaps must outlive
    // both images. The stride is given in bytes.
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8b8g8r8, kW, kH, reinterpret_cast<uint32_t*>(b->row(0)),
                                                   int(b->bytes_per_row()));
    pixman_image_t* out = pixman_image_create_bits(PIXMAN_a8b8g8r8, kW, kH, reinterpret_cast<uint32_t*>(dst->row(0)),
                                                   int(dst->bytes_per_row()));
    for (auto _ : state) {
        state.PauseTiming();
        // With samples 20 and 30 each run gives 50; without the restore the second run would give
        // 80, and later ones would settle at 255.
        restore(*dst, *a);
        state.ResumeTiming();
        pixman_image_composite32(PIXMAN_OP_ADD, src, nullptr, out, 0, 0, 0, 0, 0, 0, kW, kH);
        benchmark::DoNotOptimize(dst->row(0));
    }
    pixman_image_unref(src);
    pixman_image_unref(out);
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
// The argument only labels the result as 8 bits; the function does not read it.
BENCHMARK(BM_PixmanAdd)->Name("Arithmetic/pixmanAdd")->Arg(8)->Unit(benchmark::kMillisecond);

#if KALDRA_BENCH_OPENCV
cv::Mat cv_frame(bool sixteen, unsigned seed) {
    cv::setNumThreads(1);  // one thread, as the nodes run
    std::unique_ptr<QORPixmap> p(frame(sixteen, seed));
    cv::Mat m(kH, kW, sixteen ? CV_16UC4 : CV_8UC4);
    const size_t row = size_t(kW) * 4 * (sixteen ? 2 : 1);
    // Copied row by row because the two strides may differ. The matrix owns its memory, so the
    // pixmap can go at return.
    for (int y = 0; y < kH; ++y) std::memcpy(m.ptr(y), p->row(y), row);
    return m;
}

void BM_CvArithmetic(benchmark::State& state, bool multiply) {
    const bool sixteen = state.range(0) == 16;
    const cv::Mat a = cv_frame(sixteen, 0), b = cv_frame(sixteen, 5);
    // A clone, because plain assignment of a cv::Mat shares the samples and the runs would then
    // overwrite a.
    cv::Mat dst = a.clone();
    // Keeps products in range: 255 * 255 / 255 is 255 again, where an unscaled product would
    // saturate almost everywhere.
    const double scale = sixteen ? 1.0 / 65535.0 : 1.0 / 255.0;
    for (auto _ : state) {
        state.PauseTiming();
        // The size and type already match, so this refills the existing buffer rather than
        // allocating one.
        a.copyTo(dst);
        state.ResumeTiming();
        if (multiply)
            cv::multiply(dst, b, dst, scale);
        else
            cv::add(dst, b, dst);
        benchmark::DoNotOptimize(dst.data);
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK_CAPTURE(BM_CvArithmetic, add, false)->Name("Arithmetic/cvAdd")->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CvArithmetic, multiply, true)
    ->Name("Arithmetic/cvMultiply")
    ->Arg(8)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace
