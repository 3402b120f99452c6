// The ripple warp and the gradient fill beside their peers. Warps of a
// 2048x1556 RGBA8 frame through wave and grid maps, nearest and filtered,
// beside OpenCV remap (nearest and linear), one thread, with fixed-point maps
// from convertMaps: made once from the same map (the peer's map-building not
// timed), and made afresh each time as the renderer does; the per-pixel map
// cost alone; the filtered warp beside the peer doing its trilinear work
// (two levels remapped and blended); a 2-way gradient at 3840x2160 beside
// a pixman linear gradient composited SRC.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "IntRect.h"
#include "QORColour.h"
#include "QORNodeGradientOp.h"
#include "QORPixmap.h"
#include "Rectangle.h"
#include "RippleMap.h"
#include "WarpRenderer.h"

#if KALDRA_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kW = 2048, kH = 1556;
constexpr int kGW = 3840, kGH = 2160;

QORPixmap* frame() {
    auto* p = new QORPixmap(kW, kH, QORPixmap::RGBA8);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            for (int c = 0; c < 4; ++c)
                p->row(y)[x * 4 + c] =
                    static_cast<uint8_t>(c == 3 ? 255u : unsigned(((x / 23) * 7 + (y / 17) * 13) * (c + 3)) & 255u);
        }
    }
    return p;
}

// Arg 0: wave, 1: grid; a spacing of 60 pixels at intensity 1.
std::unique_ptr<RippleMap> ripple(int kind) {
    std::unique_ptr<RippleMap> m;
    if (kind == 0) {
        m = std::make_unique<RippleMap1D>(60.0, 30.0, 1.0, Vector2(kW / 2.0, kH / 2.0));
    } else {
        m = std::make_unique<RippleMap2D>(60.0, 30.0, 1.0, Vector2(kW / 2.0, kH / 2.0));
    }
    m->set_transform(Matrix44());
    return m;
}

void BM_Warp(benchmark::State& state) {
    std::unique_ptr<QORPixmap> src(frame());
    const std::unique_ptr<RippleMap> map = ripple(int(state.range(0)));
    const bool filtered = state.range(1) != 0;
    const WarpRenderer renderer(*map, QORRectangle(Vector2(0, 0), Vector2(kW, kH)), kW, kH, filtered, 1.0);
    for (auto _ : state) {
        std::unique_ptr<QORPixmap> out(renderer.render(*src, nullptr));
        benchmark::DoNotOptimize(out.get());
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
// (map: 0 wave, 1 grid; 0 nearest, 1 filtered)
BENCHMARK(BM_Warp)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_WarpMapPoints(benchmark::State& state) {
    const std::unique_ptr<RippleMap> map = ripple(int(state.range(0)));
    for (auto _ : state) {
        Vector2 r, sum;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                map->map_point(r, Vector2(x + 0.5, y + 0.5), nullptr);
                sum += r;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_WarpMapPoints)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same points a row at a time, as the renderer asks for them.
void BM_WarpMapRows(benchmark::State& state) {
    const std::unique_ptr<RippleMap> map = ripple(int(state.range(0)));
    std::vector<double> row(2 * kW);
    std::vector<double> stretch(kW);
    for (auto _ : state) {
        double sum = 0.0;
        for (int y = 0; y < kH; ++y) {
            map->map_row(0.5, 1.0, y + 0.5, kW, row.data(), stretch.data());
            sum += row[kW] + stretch[kW / 2];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_WarpMapRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#if KALDRA_BENCH_OPENCV
void BM_CvRemapFixedPoint(benchmark::State& state) {
    std::unique_ptr<QORPixmap> p(frame());
    cv::Mat src(kH, kW, CV_8UC4);
    for (int y = 0; y < kH; ++y) std::memcpy(src.ptr(y), p->row(y), size_t(kW) * 4);
    const std::unique_ptr<RippleMap> map = ripple(int(state.range(0)));
    // The same sample points: our y counts up from the bottom with pixel
    // centres at halves, OpenCV's rows down from the top with centres at integers.
    cv::Mat mx(kH, kW, CV_32FC1), my(kH, kW, CV_32FC1);
    for (int row = 0; row < kH; ++row) {
        for (int col = 0; col < kW; ++col) {
            Vector2 r;
            map->map_point(r, Vector2(col + 0.5, kH - row - 0.5), nullptr);
            mx.at<float>(row, col) = float(r.x - 0.5);
            my.at<float>(row, col) = float(kH - r.y - 0.5);
        }
    }
    const int interpolation = state.range(1) != 0 ? cv::INTER_LINEAR : cv::INTER_NEAREST;
    cv::setNumThreads(1);
    cv::Mat m1, m2;
    cv::convertMaps(mx, my, m1, m2, CV_16SC2, interpolation == cv::INTER_NEAREST);
    for (auto _ : state) {
        // A new destination each time, as the renderer makes a new pixmap.
        cv::Mat dst;
        cv::remap(src, dst, m1, m2, interpolation, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(dst.data);
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
// (map: 0 wave, 1 grid; 0 nearest, 1 linear)
BENCHMARK(BM_CvRemapFixedPoint)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// The renderer's whole work for the peer: the ripple's rows mapped afresh each
// time (the renderer maps per render), turned into OpenCV's float maps and
// fixed-point maps, then the remap.
void BM_CvRemapWithMapping(benchmark::State& state) {
    std::unique_ptr<QORPixmap> p(frame());
    cv::Mat src(kH, kW, CV_8UC4);
    for (int y = 0; y < kH; ++y) std::memcpy(src.ptr(y), p->row(y), size_t(kW) * 4);
    const std::unique_ptr<RippleMap> map = ripple(int(state.range(0)));
    const int interpolation = state.range(1) != 0 ? cv::INTER_LINEAR : cv::INTER_NEAREST;
    cv::setNumThreads(1);
    std::vector<double> row(2 * kW);
    cv::Mat mx(kH, kW, CV_32FC1), my(kH, kW, CV_32FC1);
    for (auto _ : state) {
        for (int r = 0; r < kH; ++r) {
            map->map_row(0.5, 1.0, kH - r - 0.5, kW, row.data(), nullptr);
            auto* fx = mx.ptr<float>(r);
            auto* fy = my.ptr<float>(r);
            for (int c = 0; c < kW; ++c) {
                fx[c] = float(row[2 * size_t(c)] - 0.5);
                fy[c] = float(kH - row[2 * size_t(c) + 1] - 0.5);
            }
        }
        cv::Mat m1, m2, dst;
        cv::convertMaps(mx, my, m1, m2, CV_16SC2, interpolation == cv::INTER_NEAREST);
        cv::remap(src, dst, m1, m2, interpolation, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(dst.data);
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
// (map: 0 wave, 1 grid; 0 nearest, 1 linear)
BENCHMARK(BM_CvRemapWithMapping)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// The filtered warp's whole work for the peer: bilinear remap reads one level,
// while the filtered warp blends level 0 with the half-size level wherever the
// footprint exceeds a pixel (trilinear). So the peer maps afresh with the
// stretches, halves the frame (INTER_AREA at one half is the 2x2 box of the
// mipmap), remaps both levels and blends them by log2 of the footprint. The
// maps here never reach a footprint of 2, so two levels are all it needs.
void BM_CvRemapTrilinear(benchmark::State& state) {
    std::unique_ptr<QORPixmap> p(frame());
    cv::Mat src(kH, kW, CV_8UC4);
    for (int y = 0; y < kH; ++y) std::memcpy(src.ptr(y), p->row(y), size_t(kW) * 4);
    const std::unique_ptr<RippleMap> map = ripple(int(state.range(0)));
    cv::setNumThreads(1);
    constexpr int kHalfH = (kH + 1) / 2;
    std::vector<double> row(2 * kW), stretch(kW);
    cv::Mat mx(kH, kW, CV_32FC1), my(kH, kW, CV_32FC1), hx(kH, kW, CV_32FC1), hy(kH, kW, CV_32FC1);
    cv::Mat w0(kH, kW, CV_32FC1), w1(kH, kW, CV_32FC1);
    for (int r = 0; r < kH; ++r) {
        map->map_row(0.5, 1.0, kH - r - 0.5, kW, row.data(), stretch.data());
        for (int c = 0; c < kW; ++c) {
            if (stretch[size_t(c)] >= 2.0) {
                state.SkipWithError("a footprint needs a third level");
                return;
            }
        }
    }
    for (auto _ : state) {
        for (int r = 0; r < kH; ++r) {
            map->map_row(0.5, 1.0, kH - r - 0.5, kW, row.data(), stretch.data());
            auto* fx = mx.ptr<float>(r);
            auto* fy = my.ptr<float>(r);
            auto* gx = hx.ptr<float>(r);
            auto* gy = hy.ptr<float>(r);
            auto* a = w0.ptr<float>(r);
            auto* b = w1.ptr<float>(r);
            for (int c = 0; c < kW; ++c) {
                const double x = row[2 * size_t(c)], y = row[2 * size_t(c) + 1];
                fx[c] = float(x - 0.5);
                fy[c] = float(kH - y - 0.5);
                gx[c] = float(x * 0.5 - 0.5);
                gy[c] = float(kHalfH - y * 0.5 - 0.5);
                const double s = stretch[size_t(c)];
                const float t = s > 1.0 ? float(std::log2(s)) : 0.0f;
                a[c] = 1.0f - t;
                b[c] = t;
            }
        }
        cv::Mat half, m1, m2, h1, h2, d0, d1, dst;
        cv::resize(src, half, cv::Size((kW + 1) / 2, kHalfH), 0, 0, cv::INTER_AREA);
        cv::convertMaps(mx, my, m1, m2, CV_16SC2, false);
        cv::convertMaps(hx, hy, h1, h2, CV_16SC2, false);
        cv::remap(src, d0, m1, m2, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        cv::remap(half, d1, h1, h2, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        cv::blendLinear(d0, d1, w0, w1, dst);
        benchmark::DoNotOptimize(dst.data);
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
// (map: 0 wave, 1 grid)
BENCHMARK(BM_CvRemapTrilinear)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

// The square placed to cover the frame: white along the top, black at the bottom.
void BM_Gradient2Way(benchmark::State& state) {
    const QORColour white(1.0, 1.0, 1.0, 1.0, false), black(0.0, 0.0, 0.0, 1.0, false);
    const QORColour corners[4] = {white, white, black, black};
    Matrix33 place(kGW / 720.0, 0, kGW / 2.0, 0, kGH / 720.0, kGH / 2.0, 0, 0, 1);
    const Matrix44 m(place);
    const IntRect r(kGH, 0, 0, kGW);
    for (auto _ : state) {
        std::unique_ptr<QORPixmap> out(QORNodeGradientOp::render(corners, m, r, false, nullptr));
        benchmark::DoNotOptimize(out.get());
    }
    state.SetItemsProcessed(state.iterations() * kGW * kGH);
}
BENCHMARK(BM_Gradient2Way)->Unit(benchmark::kMillisecond);

void BM_PixmanLinearGradientSrc(benchmark::State& state) {
    pixman_gradient_stop_t stops[2] = {{pixman_int_to_fixed(0), {0xffff, 0xffff, 0xffff, 0xffff}},
                                       {pixman_int_to_fixed(1), {0, 0, 0, 0xffff}}};
    pixman_point_fixed_t p1 = {pixman_int_to_fixed(0), pixman_int_to_fixed(0)};
    pixman_point_fixed_t p2 = {pixman_int_to_fixed(0), pixman_int_to_fixed(kGH)};
    pixman_image_t* gradient = pixman_image_create_linear_gradient(&p1, &p2, stops, 2);
    for (auto _ : state) {
        // A new destination each time, as the gradient node makes a new pixmap.
        pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kGW, kGH, nullptr, 0);
        pixman_image_composite32(PIXMAN_OP_SRC, gradient, nullptr, dst, 0, 0, 0, 0, 0, 0, kGW, kGH);
        benchmark::DoNotOptimize(pixman_image_get_data(dst));
        pixman_image_unref(dst);
    }
    pixman_image_unref(gradient);
    state.SetItemsProcessed(state.iterations() * kGW * kGH);
}
BENCHMARK(BM_PixmanLinearGradientSrc)->Unit(benchmark::kMillisecond);

}  // namespace
