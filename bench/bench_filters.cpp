// The per-pixel filters and keying on a 2048x1556 RGBA8 frame beside OpenCV:
// gamma and contrast (their tables) against cv::LUT, monochrome against
// cvtColor to grey written back into the colour channels, the directional blur's pass (row box blur, then the
// resampling back) against boxFilter over a 1 x (2r + 1) window, and the
// chroma key against inRange plus a masked set.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "IntRect.h"
#include "PixOpBoxBlur.h"
#include "PixOpChromaKey.h"
#include "PixOpLookup.h"
#include "PixOpResample.h"
#include "PixOpSoftContrast.h"
#include "PixOpTint.h"
#include "QORColour.h"
#include "QORPixmap.h"
#include "Vector.h"

#if KALDRA_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kW = 2048, kH = 1556;

// Opaque, with green patches for the key.
std::unique_ptr<QORPixmap> frame() {
    auto p = std::make_unique<QORPixmap>(kW, kH, QORPixmap::RGBA8);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            unsigned char* q = p->row(y) + x * 4;
            const bool green = ((x / 64) + (y / 64)) % 3 == 0;
            q[0] = green ? 10 : static_cast<unsigned char>((x * 7 + y * 3) & 255);
            q[1] = green ? 240 : static_cast<unsigned char>((x * 5 + y * 11) & 255);
            q[2] = green ? 20 : static_cast<unsigned char>((x * 13 + y) & 255);
            q[3] = 255;
        }
    return p;
}

void lookup_run(benchmark::State& state, PixOp& op) {
    const std::unique_ptr<QORPixmap> src = frame();
    QORPixmap work(*src);
    for (auto _ : state) {
        op.apply_in_place(&work);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}

void BM_FilterGamma(benchmark::State& state) {
    PixOpGamma op(1.0 / 2.2);
    lookup_run(state, op);
}
BENCHMARK(BM_FilterGamma)->Unit(benchmark::kMillisecond);

void BM_FilterContrast(benchmark::State& state) {
    PixOpSoftContrast op(0.2, 0.15);
    lookup_run(state, op);
}
BENCHMARK(BM_FilterContrast)->Unit(benchmark::kMillisecond);

void BM_FilterMonochrome(benchmark::State& state) {
    PixOpTint op(QORColour(1.0, 1.0, 1.0, 1.0, false), 1.0);
    lookup_run(state, op);
}
BENCHMARK(BM_FilterMonochrome)->Unit(benchmark::kMillisecond);

// The directional blur's work at angle 0: rows blurred over the widened
// rectangle, then resampled back onto the frame.
void BM_FilterDirBlurPass(benchmark::State& state) {
    const int r = static_cast<int>(state.range(0));
    const std::unique_ptr<QORPixmap> src = frame();
    const IntRect work(kH, 0, -r, kW + r);
    for (auto _ : state) {
        std::unique_ptr<QORPixmap> blurred(PixOpBoxBlur(double(r), work).apply(src.get()));
        std::unique_ptr<QORPixmap> back(PixOpResample(kW, kH).apply(blurred.get(), Vector2(r, kH), Vector2(r + kW, kH),
                                                                   Vector2(r, 0), Vector2(r + kW, 0)));
        benchmark::DoNotOptimize(back.get());
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_FilterDirBlurPass)->Arg(3)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_FilterChromaKey(benchmark::State& state) {
    const std::unique_ptr<QORPixmap> src = frame();
    const PixOpChromaKey key(QORColour(0.0, 1.0, 0.0, 1.0, false), 0.3, 0.5);
    for (auto _ : state) {
        state.PauseTiming();
        QORPixmap work(*src);
        state.ResumeTiming();
        key.apply(&work, nullptr);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_FilterChromaKey)->Unit(benchmark::kMillisecond);

#if KALDRA_BENCH_OPENCV

// One thread, as our filters run.
cv::Mat frame_mat() {
    cv::setNumThreads(1);
    const std::unique_ptr<QORPixmap> src = frame();
    return cv::Mat(kH, kW, CV_8UC4, src->data(), src->bytes_per_row()).clone();
}

void cv_lut_run(benchmark::State& state, double (*curve)(double)) {
    cv::Mat m = frame_mat();
    cv::Mat table(1, 256, CV_8UC4);
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<unsigned char>(std::lround(255.0 * curve(i / 255.0)));
        table.at<cv::Vec4b>(0, i) = cv::Vec4b(v, v, v, static_cast<unsigned char>(i));
    }
    cv::Mat out;
    for (auto _ : state) {
        cv::LUT(m, table, out);
        benchmark::DoNotOptimize(out.data);
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}

void BM_PeerGammaLUT(benchmark::State& state) {
    cv_lut_run(state, [](double v) { return std::pow(v, 1.0 / 2.2); });
}
BENCHMARK(BM_PeerGammaLUT)->Unit(benchmark::kMillisecond);

void BM_PeerContrastLUT(benchmark::State& state) {
    cv_lut_run(state, [](double v) { return v < 0.2 ? 0.0 : v > 0.85 ? 1.0 : (v - 0.2) / 0.65; });
}
BENCHMARK(BM_PeerContrastLUT)->Unit(benchmark::kMillisecond);

// The grey written back over red, green and blue of the frame, alpha kept,
// as the tint rewrites its pixmap in place.
void BM_PeerMonochromeCvtColor(benchmark::State& state) {
    cv::Mat m = frame_mat();
    cv::Mat grey;
    const int to_colour[] = {0, 0, 0, 1, 0, 2};
    for (auto _ : state) {
        cv::cvtColor(m, grey, cv::COLOR_RGBA2GRAY);
        cv::mixChannels(&grey, 1, &m, 1, to_colour, 3);
        benchmark::DoNotOptimize(m.data);
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_PeerMonochromeCvtColor)->Unit(benchmark::kMillisecond);

void BM_PeerDirBlurBoxFilter(benchmark::State& state) {
    const int r = static_cast<int>(state.range(0));
    cv::Mat m = frame_mat();
    for (auto _ : state) {
        // A new destination each time, as the blur makes new pixmaps.
        cv::Mat out;
        cv::boxFilter(m, out, -1, cv::Size(2 * r + 1, 1), cv::Point(-1, -1), true, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(out.data);
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_PeerDirBlurBoxFilter)->Arg(3)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_PeerChromaKeyInRange(benchmark::State& state) {
    cv::Mat src = frame_mat();
    cv::Mat mask;
    for (auto _ : state) {
        state.PauseTiming();
        cv::Mat work = src.clone();
        state.ResumeTiming();
        cv::inRange(work, cv::Scalar(0, 178, 0, 0), cv::Scalar(77, 255, 77, 255), mask);
        work.setTo(cv::Scalar(0, 0, 0, 0), mask);
        benchmark::DoNotOptimize(work.data);
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_PeerChromaKeyInRange)->Unit(benchmark::kMillisecond);

#endif

}  // namespace
