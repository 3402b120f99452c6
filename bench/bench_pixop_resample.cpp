// Resampling a 1920x1080 RGBA8 frame to 1280x720: PixOpResample beside pixman's
// bilinear scale (a scale transform with PIXMAN_FILTER_BILINEAR) on the same
// premultiplied frame. Both sample at the same points; before timing the two
// results are compared so that both do the same work. At exit the speed of
// PixOpResample relative to pixman is printed (output pixels per second of
// thread CPU time, the last run of each).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "PixOpResample.h"
#include "QORPixmap.h"
#include "Vector.h"

namespace {

// Both axes shrink by the same factor, 1920 / 1280 = 1080 / 720 = 1.5.
constexpr int kW = 1920, kH = 1080, kOutW = 1280, kOutH = 720;
constexpr int64_t kOutPixels = int64_t(kOutW) * kOutH;

// The destructor prints at program exit and needs both rates. If kaldra_resample skips itself, its
// rate stays 0 and no ratio appears.
struct Rates {
    double kaldra = 0, pixman = 0;
    ~Rates() {
        if (kaldra <= 0 || pixman <= 0) return;
        std::printf("\nResample 1920x1080 -> 1280x720 relative to pixman (above 1 is faster): %.2f"
                    "   (kaldra %.1f Mpix/s, pixman %.1f Mpix/s)\n",
                    kaldra / pixman, kaldra / 1e6, pixman / 1e6);
        std::fflush(stdout);
    }
};
Rates rates;

template <class Body>
void timed(benchmark::State& state, double* slot, Body body) {
    // One pair of clock readings spans the whole loop, so everything the body does counts,
    // including any allocation. The slot must not be null.
    const double start = thread_seconds();
    for (auto _ : state) {
        body();
        benchmark::ClobberMemory();
    }
    const double seconds = thread_seconds() - start;
    state.SetItemsProcessed(int64_t(state.iterations()) * kOutPixels);
    if (seconds > 0) *slot = double(state.iterations()) * double(kOutPixels) / seconds;
}

// Premultiplied gradients with transparent and opaque bands.
const std::vector<uint8_t>& frame() {
    // Built once, on the first call, then shared, so both resamplers read identical pixels.
    static const std::vector<uint8_t> f = [] {
        std::vector<uint8_t> p(size_t(kW) * kH * 4);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                uint8_t* q = &p[(size_t(y) * kW + x) * 4];
                // Blocks of 97x61 pixels step through four bands: 0 clear, 1 opaque, 2 and 3 a
                // varying alpha. At x = 200, y = 0 the band is 2, alpha is 600 & 255 = 88 and the
                // first colour is 88 * 120 / 255 = 41.
                const int band = (x / 97 + y / 61) % 4;
                const int a = band == 0 ? 0 : band == 1 ? 255 : (x * 3 + y * 5) & 255;
                q[0] = uint8_t(a * ((x * 7) & 255) / 255);
                q[1] = uint8_t(a * ((y * 3) & 255) / 255);
                q[2] = uint8_t(a * ((x + y) & 255) / 255);
                q[3] = uint8_t(a);
            }
        return p;
    }();
    return f;
}

struct PixmanScale {
    // The images made in the constructor point into these vectors, so neither may be resized
    // afterwards, and the object must not be copied, since both copies would release the same
    // images.
    std::vector<uint32_t> src = std::vector<uint32_t>(size_t(kW) * kH), dst = std::vector<uint32_t>(size_t(kOutPixels));
    pixman_image_t *ps = nullptr, *pd = nullptr;
    PixmanScale() {
        std::memcpy(src.data(), frame().data(), frame().size());
        ps = pixman_image_create_bits(PIXMAN_a8b8g8r8, kW, kH, src.data(), kW * 4);
        pd = pixman_image_create_bits(PIXMAN_a8b8g8r8, kOutW, kOutH, dst.data(), kOutW * 4);
        pixman_transform_t t;
        // A pixman transform maps destination points to source points, so shrinking takes the
        // factor source / output = 1.5, not 2/3. That value is exact in 16.16 fixed point.
        pixman_transform_init_scale(&t, pixman_double_to_fixed(double(kW) / kOutW),
                                    pixman_double_to_fixed(double(kH) / kOutH));
        pixman_image_set_transform(ps, &t);
        pixman_image_set_filter(ps, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    }
    ~PixmanScale() {
        pixman_image_unref(ps);
        pixman_image_unref(pd);
    }
    // The SRC operator replaces the destination, so passes can repeat without a reset.
    void run() { pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, kOutW, kOutH); }
};

// The caller owns the result and must allow for null. The four corners span the whole source; a
// mirrored order would show up in the comparison with pixman.
QORPixmap* resample(QORPixmap& src) {
    return PixOpResample(kOutW, kOutH).apply(&src, Vector2(0, kH), Vector2(kW, kH), Vector2(0, 0), Vector2(kW, 0));
}

void kaldra_resample(benchmark::State& state) {
    QORPixmap src(kW, kH, QORPixmap::RGBA8);
    std::memcpy(src.data(), frame().data(), frame().size());
    {
        // Same sample points; pixman quantises its weights to 7 bits.
        std::unique_ptr<QORPixmap> out(resample(src));
        PixmanScale p;
        p.run();
        // Checked before the samples are read. After SkipWithError the function returns without
        // entering the timing loop.
        if (!out) {
            state.SkipWithError("PixOpResample failed");
            return;
        }
        const auto* q = reinterpret_cast<const uint8_t*>(p.dst.data());
        double sum = 0;
        for (int64_t i = 0; i < kOutPixels * 4; ++i) sum += std::abs(int(out->data()[i]) - int(q[i]));
        // Averages over 1280 * 720 * 4 = 3,686,400 samples. The limit of one level leaves room for
        // rounding and coarser weights but not for a shifted or flipped picture.
        const double mean = sum / double(kOutPixels * 4);
        if (getenv("KALDRA_BENCH_VERBOSE")) std::printf("resample: mean difference from pixman %.3f\n", mean);
        if (mean > 1.0) {
            state.SkipWithError("differs from pixman's bilinear scale");
            return;
        }
    }
    timed(state, &rates.kaldra, [&] {
        // The result is freed inside the body, so each timed pass includes releasing it.
        std::unique_ptr<QORPixmap> out(resample(src));
        benchmark::DoNotOptimize(out.get());
    });
}

void pixman_resample(benchmark::State& state) {
    PixmanScale p;
    timed(state, &rates.pixman, [&] { p.run(); });
}

// The initialiser registers both benchmarks before main starts, in this order.
const bool registered = [] {
    benchmark::RegisterBenchmark("Resample/kaldra", kaldra_resample);
    benchmark::RegisterBenchmark("Resample/pixman", pixman_resample);
    return true;
}();

}  // namespace
