// The colour corrections on a 3840x2160 frame beside their peers: the curve
// modifier (its tables rebuilt every time, as the node does) at 8 bits beside
// a four-channel cv::LUT and at 16 bits beside vips_maplut, and the HSV
// black-and-white modifier beside cvtColor RGB -> HSV -> RGB (on the gradient,
// whose colours repeat as a painted frame's do, and on a frame whose every
// pixel has a colour of its own), with memcpy of each frame's bytes. The peers run on one thread, as the modifiers do (libvips
// on a worker of its own, so it is timed by the wall clock), and make a new
// result each time, as the modifiers make new pixmaps; each pair prints its
// ratio (above 1: the modifier is faster).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "ColourGraph.h"
#include "PixModHSVBlackWhite.h"
#include "PixModSVRGBAGraph.h"
#include "QORPixmap.h"
#include "bench_support.h"

#if KALDRA_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#if KALDRA_BENCH_VIPS
#include <vips/vips.h>
#endif

namespace {

constexpr int kW = 3840, kH = 2160;
constexpr int64_t kPixels = int64_t(kW) * kH;

struct Pair {
    const char* what;
    double ours = 0, peer = 0;  // frames a second
    ~Pair() {
        if (ours <= 0 || peer <= 0) return;
        std::printf("\n%s relative to its peer (above 1 is faster): %.2f   (%.1f against %.1f frames/s)\n", what,
                    ours / peer, ours, peer);
        std::fflush(stdout);
    }
};
Pair curves8{"Curve modifier RGBA8"}, curves16{"Curve modifier RGBA16"}, hsv8{"HSV modifier RGB8"},
    hsv8_distinct{"HSV modifier RGB8, every colour distinct"};

// Wall time for a peer that works on threads of its own, else this thread's time.
double wall_seconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

// One untimed run first: the peers fill their outputs' pages and their own
// tables there, which ours does on every run into a new pixmap.
template <class Body>
void timed(benchmark::State& state, double* slot, int64_t bytes, Body body, bool wall = false) {
    body();
    const double start = wall ? wall_seconds() : thread_seconds();
    for (auto _ : state) {
        body();
        benchmark::ClobberMemory();
    }
    const double seconds = (wall ? wall_seconds() : thread_seconds()) - start;
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    if (seconds > 0 && slot != nullptr) *slot = double(state.iterations()) / seconds;
}

// Premultiplied gradients, opaque and translucent, in the type given.
std::unique_ptr<QORPixmap> frame(uint32_t type) {
    auto p = std::make_unique<QORPixmap>(kW, kH, type);
    const int spp = int(p->samples_per_pixel());
    const bool wide = p->bits_per_sample() == 16;
    for (int y = 0; y < kH; ++y) {
        unsigned char* row = p->row(y);
        for (int x = 0; x < kW; ++x) {
            const unsigned a = spp == 4 ? ((x / 64 + y / 64) % 3 == 0 ? 128 + (x & 127) : 255) : 255;
            const unsigned s[4] = {a * ((x * 7) & 255) / 255, a * ((y * 3) & 255) / 255, a * ((x + y) & 255) / 255, a};
            for (int c = 0; c < spp; ++c) {
                if (wide) {
                    const uint16_t v = uint16_t(s[c] * 257);
                    std::memcpy(row + (size_t(x) * spp + c) * 2, &v, 2);
                } else {
                    row[size_t(x) * spp + c] = uint8_t(s[c]);
                }
            }
        }
    }
    return p;
}

// RGB8 with no two pixels alike: the pixel index through an odd multiplier,
// a permutation of the 2^24 colours, so the colours scatter like noise.
std::unique_ptr<QORPixmap> distinct_frame() {
    auto p = std::make_unique<QORPixmap>(kW, kH, QORPixmap::RGB8);
    for (int y = 0; y < kH; ++y) {
        unsigned char* row = p->row(y);
        for (int x = 0; x < kW; ++x) {
            const uint32_t c = ((uint32_t(y) * kW + uint32_t(x)) * 0x5BD1E9u) & 0xFFFFFFu;
            row[3 * x] = uint8_t(c);
            row[3 * x + 1] = uint8_t(c >> 8);
            row[3 * x + 2] = uint8_t(c >> 16);
        }
    }
    return p;
}

// Curves a user would draw: a lifted value curve, a lowered red one, less saturation.
PixModSVRGBAGraph& curve_modifier() {
    static PixModSVRGBAGraph m = [] {
        PixModSVRGBAGraph g;
        ColourGraph lift;
        lift.insert_cp(0, 0.4)->point.y = 0.5;
        g.set_brightness_curve(lift);
        ColourGraph red;
        red.set_straight_line(0.85);
        g.set_red_curve(red);
        g.set_saturation_change(-20);
        return g;
    }();
    return m;
}

void BM_Curves8(benchmark::State& state) {
    auto src = frame(QORPixmap::RGBA8);
    timed(state, &curves8.ours, kPixels * 4, [&] {
        std::unique_ptr<QORPixmap> out(curve_modifier().modify(src.get()));
        benchmark::DoNotOptimize(out.get());
    });
}

void BM_Curves16(benchmark::State& state) {
    auto src = frame(QORPixmap::RGBA16);
    timed(state, &curves16.ours, kPixels * 8, [&] {
        std::unique_ptr<QORPixmap> out(curve_modifier().modify(src.get()));
        benchmark::DoNotOptimize(out.get());
    });
}

void hsv_ours(benchmark::State& state, QORPixmap& src, double* slot) {
    PixModHSVBlackWhite m;
    m.set_point_flag(PixModHSVBlackWhite::kSaturation, PixModHSVBlackWhite::kGamma, true);
    m.set_parameter(0.4f);
    timed(state, slot, kPixels * 3, [&] {
        std::unique_ptr<QORPixmap> out(m.modify(&src));
        benchmark::DoNotOptimize(out.get());
    });
}

void BM_HSV8(benchmark::State& state) { hsv_ours(state, *frame(QORPixmap::RGB8), &hsv8.ours); }
void BM_HSV8Distinct(benchmark::State& state) { hsv_ours(state, *distinct_frame(), &hsv8_distinct.ours); }

void BM_Memcpy8(benchmark::State& state) { memcpy_peer(state, size_t(kPixels) * 4); }
void BM_Memcpy16(benchmark::State& state) { memcpy_peer(state, size_t(kPixels) * 8); }
void BM_MemcpyRGB8(benchmark::State& state) { memcpy_peer(state, size_t(kPixels) * 3); }

#if KALDRA_BENCH_OPENCV
void BM_CvLUT8(benchmark::State& state) {
    cv::setNumThreads(1);
    auto src = frame(QORPixmap::RGBA8);
    cv::Mat in(kH, kW, CV_8UC4, src->data());
    cv::Mat lut(1, 256, CV_8UC4);
    for (int i = 0; i < 256; ++i) lut.at<cv::Vec4b>(0, i) = cv::Vec4b(uint8_t(255 - i), uint8_t(i / 2), uint8_t(i), 255);
    timed(state, &curves8.peer, kPixels * 4, [&] {
        // A new result each time, as the modifier makes a new pixmap.
        cv::Mat out;
        cv::LUT(in, lut, out);
        benchmark::DoNotOptimize(out.data);
    });
}

void cv_hsv(benchmark::State& state, QORPixmap& src, double* slot) {
    cv::setNumThreads(1);
    cv::Mat in(kH, kW, CV_8UC3, src.data());
    cv::Mat hsv(kH, kW, CV_8UC3);
    timed(state, slot, kPixels * 3, [&] {
        // A new result each time, as the modifier makes a new pixmap.
        cv::Mat out;
        cv::cvtColor(in, hsv, cv::COLOR_RGB2HSV);
        cv::cvtColor(hsv, out, cv::COLOR_HSV2RGB);
        benchmark::DoNotOptimize(out.data);
    });
}

void BM_CvHSV8(benchmark::State& state) { cv_hsv(state, *frame(QORPixmap::RGB8), &hsv8.peer); }
void BM_CvHSV8Distinct(benchmark::State& state) { cv_hsv(state, *distinct_frame(), &hsv8_distinct.peer); }
#endif

#if KALDRA_BENCH_VIPS
void BM_VipsMaplut16(benchmark::State& state) {
    static const bool started = VIPS_INIT("kaldra_bench") == 0;
    if (!started) {
        state.SkipWithError("libvips did not start");
        return;
    }
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    auto src = frame(QORPixmap::RGBA16);
    std::vector<uint16_t> table(65536 * 4);
    for (size_t i = 0; i < 65536; ++i) {
        table[4 * i] = uint16_t(65535 - i);
        table[4 * i + 1] = uint16_t(i / 2);
        table[4 * i + 2] = uint16_t(i);
        table[4 * i + 3] = 65535;
    }
    VipsImage* lut = vips_image_new_from_memory(table.data(), table.size() * 2, 65536, 1, 4, VIPS_FORMAT_USHORT);
    timed(state, &curves16.peer, kPixels * 8, [&] {
        VipsImage* in = vips_image_new_from_memory(src->data(), src->data_size(), kW, kH, 4, VIPS_FORMAT_USHORT);
        VipsImage* out = nullptr;
        if (vips_maplut(in, &out, lut, nullptr) == 0) {
            // Evaluated into a new memory image, as the modifier makes a new pixmap.
            VipsImage* sink = vips_image_new_memory();
            if (vips_image_write(out, sink) == 0) benchmark::DoNotOptimize(VIPS_IMAGE_ADDR(sink, 0, 0));
            g_object_unref(sink);
            g_object_unref(out);
        }
        g_object_unref(in);
    }, true);
    g_object_unref(lut);
}
#endif

}  // namespace

BENCHMARK(BM_Curves8)->Name("ColourCorrect/Curves_RGBA8_4K")->Unit(benchmark::kMillisecond);
#if KALDRA_BENCH_OPENCV
BENCHMARK(BM_CvLUT8)->Name("ColourCorrect/cvLUT_RGBA8_4K")->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_Memcpy8)->Name("ColourCorrect/Memcpy_RGBA8_4K")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Curves16)->Name("ColourCorrect/Curves_RGBA16_4K")->Unit(benchmark::kMillisecond);
#if KALDRA_BENCH_VIPS
BENCHMARK(BM_VipsMaplut16)->Name("ColourCorrect/vipsMaplut_RGBA16_4K")->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_Memcpy16)->Name("ColourCorrect/Memcpy_RGBA16_4K")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HSV8)->Name("ColourCorrect/HSV_RGB8_4K")->Unit(benchmark::kMillisecond);
#if KALDRA_BENCH_OPENCV
BENCHMARK(BM_CvHSV8)->Name("ColourCorrect/cvtColorHSV_RGB8_4K")->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_HSV8Distinct)->Name("ColourCorrect/HSV_RGB8_Distinct_4K")->Unit(benchmark::kMillisecond);
#if KALDRA_BENCH_OPENCV
BENCHMARK(BM_CvHSV8Distinct)->Name("ColourCorrect/cvtColorHSV_RGB8_Distinct_4K")->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_MemcpyRGB8)->Name("ColourCorrect/Memcpy_RGB8_4K")->Unit(benchmark::kMillisecond);
