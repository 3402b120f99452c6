// The filters' blurs beside OpenCV on a 2048x1556 frame, RGBA8 and RGBA16: the
// sinc blur at radii 1, 4, 8 and 16 against sepFilter2D with the same taps and
// a zero border, and against libvips' convsep with the same integer taps (its
// border repeats the edge pixels, which costs it no more); the box blur at r = 1, 10 and 100 against boxFilter over a
// 1 x (2r + 1) window (its cost must not grow with r); and the Blur node's
// reduced pass at radii 40 and 200 against GaussianBlur on the same reduced
// image with one resize back.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "CNodeBlur.h"
#include "IntRect.h"
#include "PixOpBoxBlur.h"
#include "QORPixmap.h"
#include "SincBlur.h"
#include "bench_support.h"

#if KALDRA_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kW = 2048, kH = 1556;

// Opaque, with edges. The blurs take it as stored, as the peers do.
QORPixmap* frame(int w, int h, bool sixteen) {
    auto* p = new QORPixmap(w, h, sixteen ? QORPixmap::RGBA16 : QORPixmap::RGBA8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                const unsigned v = c == 3 ? 255u : unsigned(((x / 23) * 7 + (y / 17) * 13) * (c + 3)) & 255u;
                if (sixteen)
                    reinterpret_cast<uint16_t*>(p->row(y))[x * 4 + c] = static_cast<uint16_t>(v * 257);
                else
                    p->row(y)[x * 4 + c] = static_cast<uint8_t>(v);
            }
    return p;
}

void BM_SincBlur(benchmark::State& state) {
    const bool sixteen = state.range(0) == 16;
    const double r = double(state.range(1));
    std::unique_ptr<QORPixmap> src(frame(kW, kH, sixteen));
    for (auto _ : state) {
        SincBlur blur(src.get(), r, r, IntRect(kH, 0, 0, kW));
        std::unique_ptr<QORPixmap> out(blur.run(nullptr));
        benchmark::DoNotOptimize(out.get());
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_SincBlur)->ArgsProduct({{8, 16}, {1, 4, 8, 16}})->Unit(benchmark::kMillisecond);

void BM_BoxBlur(benchmark::State& state) {
    const bool sixteen = state.range(0) == 16;
    std::unique_ptr<QORPixmap> src(frame(kW, kH, sixteen));
    const PixOpBoxBlur op(double(state.range(1)), IntRect(kH, 0, 0, kW));
    for (auto _ : state) {
        std::unique_ptr<QORPixmap> out(const_cast<PixOpBoxBlur&>(op).apply(src.get()));
        benchmark::DoNotOptimize(out.get());
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_BoxBlur)->ArgsProduct({{8, 16}, {1, 10, 100}})->Unit(benchmark::kMillisecond);

// The Blur node's pass for a full-frame request: the reduced input blurred and
// resampled to the frame.
void BM_BlurNodePass(benchmark::State& state) {
    BlurGeometry g;
    g.set(double(state.range(0)), Matrix44(), 0);
    const IntRect out(kH, 0, 0, kW);
    IntRect in = g.to_working(out);
    in.inflate_by_vector(g.margin);
    std::unique_ptr<QORPixmap> src(frame(in.width(), in.height(), false));
    for (auto _ : state) {
        std::unique_ptr<QORPixmap> result(g.blur(new QORPixmap(*src), in, out, nullptr));
        benchmark::DoNotOptimize(result.get());
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_BlurNodePass)->Arg(40)->Arg(200)->Unit(benchmark::kMillisecond);

#if KALDRA_BENCH_OPENCV
// One thread, as our blurs run.
cv::Mat cv_frame(int w, int h, bool sixteen) {
    cv::setNumThreads(1);
    std::unique_ptr<QORPixmap> p(frame(w, h, sixteen));
    cv::Mat m(h, w, sixteen ? CV_16UC4 : CV_8UC4);
    const size_t row = size_t(w) * 4 * (sixteen ? 2 : 1);
    for (int y = 0; y < h; ++y) std::memcpy(m.ptr(y), p->row(y), row);
    return m;
}

void BM_CvSepFilter2D(benchmark::State& state) {
    const bool sixteen = state.range(0) == 16;
    const std::vector<uint16_t> taps = SincBlur::kernel(double(state.range(1)));
    cv::Mat k(1, int(taps.size()), CV_32F);
    for (size_t i = 0; i < taps.size(); ++i) k.at<float>(0, int(i)) = float(taps[i]) / 32768.0f;
    const cv::Mat src = cv_frame(kW, kH, sixteen);
    for (auto _ : state) {
        // A new destination each time, as the blurs make new pixmaps.
        cv::Mat dst;
        cv::sepFilter2D(src, dst, -1, k, k, cv::Point(-1, -1), 0, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(dst.data);
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_CvSepFilter2D)->ArgsProduct({{8, 16}, {1, 4, 8, 16}})->Unit(benchmark::kMillisecond);

void BM_CvBoxFilter(benchmark::State& state) {
    const bool sixteen = state.range(0) == 16;
    const int r = int(state.range(1));
    const cv::Mat src = cv_frame(kW, kH, sixteen);
    for (auto _ : state) {
        cv::Mat dst;
        cv::boxFilter(src, dst, -1, cv::Size(2 * r + 1, 1), cv::Point(-1, -1), true, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(dst.data);
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_CvBoxFilter)->ArgsProduct({{8, 16}, {1, 10, 100}})->Unit(benchmark::kMillisecond);

void BM_CvReducedGaussianAndResize(benchmark::State& state) {
    BlurGeometry g;
    g.set(double(state.range(0)), Matrix44(), 0);
    IntRect in = g.to_working(IntRect(kH, 0, 0, kW));
    in.inflate_by_vector(g.margin);
    const cv::Mat src = cv_frame(in.width(), in.height(), false);
    for (auto _ : state) {
        cv::Mat blurred, dst;
        cv::GaussianBlur(src, blurred, cv::Size(33, 33), 0.0, 0.0, cv::BORDER_CONSTANT);
        cv::resize(blurred, dst, cv::Size(kW, kH), 0, 0, cv::INTER_LINEAR);
        benchmark::DoNotOptimize(dst.data);
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_CvReducedGaussianAndResize)->Arg(40)->Arg(200)->Unit(benchmark::kMillisecond);
#endif

#if KALDRA_BENCH_VIPS
// The sinc taps as an integer mask scaled by 32768, with one worker, evaluated
// into a new memory image as the blur makes a new pixmap. The worker is not
// the calling thread, so the time is wall time.
void BM_VipsConvsep(benchmark::State& state) {
    if (!start_vips_one_worker(state)) return;
    const bool sixteen = state.range(0) == 16;
    const std::vector<uint16_t> taps = SincBlur::kernel(double(state.range(1)));
    std::vector<double> weights(taps.begin(), taps.end());
    VipsImage* mask = vips_image_new_matrix_from_array(int(weights.size()), 1, weights.data(), int(weights.size()));
    vips_image_set_double(mask, "scale", 32768.0);
    vips_image_set_double(mask, "offset", 0.0);
    std::unique_ptr<QORPixmap> src(frame(kW, kH, sixteen));
    for (auto _ : state) {
        VipsImage* in = vips_image_new_from_memory(src->data(), src->data_size(), kW, kH, 4,
                                                   sixteen ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UCHAR);
        VipsImage* out = nullptr;
        const bool made = vips_convsep(in, &out, mask, "precision", VIPS_PRECISION_INTEGER, nullptr) == 0;
        if (made) {
            VipsImage* sink = vips_image_new_memory();
            if (vips_image_write(out, sink) == 0) benchmark::DoNotOptimize(VIPS_IMAGE_ADDR(sink, 0, 0));
            g_object_unref(sink);
            g_object_unref(out);
        }
        g_object_unref(in);
        if (!made) {
            state.SkipWithError(vips_error_buffer());
            break;
        }
    }
    g_object_unref(mask);
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_VipsConvsep)->ArgsProduct({{8, 16}, {1, 4, 8, 16}})->UseRealTime()->Unit(benchmark::kMillisecond);
#endif

}  // namespace
