// The registration op's hot paths beside their peers: the reg blur's separable
// pass against OpenCV's sepFilter2D with the same taps, and the compositing
// pass of a frame (8 inputs, 6 links, 1920x1080 at scale 2) against pixman
// doing the same OVER, IN and OUT passes with a8 masks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <pixman.h>

#include "MaskDGImage.h"
#include "QOROrdering.h"
#include "QORPixmap.h"
#include "RegBlurKernel.h"
#include "RegCompositor.h"

#if KALDRA_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Both blur benchmarks use this size and their registered names spell it out, so the names have to
// change with it.
constexpr int kLayerW = 2048, kLayerH = 1556;

// A painted-looking layer: flat regions with edges, so that both the equal
// windows and the computed ones occur.
const std::vector<std::uint8_t>& layer() {
    // Built on the first call and kept, so both blurs read the same bytes; the fixed seed gives
    // the same layer on each run.
    static const std::vector<std::uint8_t> data = [] {
        std::vector<std::uint8_t> d(size_t(kLayerW) * kLayerH * 4);
        std::mt19937 rng(3);
        for (int y = 0; y < kLayerH; ++y)
            for (int x = 0; x < kLayerW; ++x) {
                // Constant within a block 37 pixels wide and 29 high. At x = 40, y = 30 it is 1 *
                // 7 + 1 * 13 = 20, so channel 0 gets 20 * 3 = 60 plus 0 to 3 of noise; larger
                // products wrap at 256.
                const unsigned cell = unsigned((x / 37) * 7 + (y / 29) * 13);
                for (int c = 0; c < 4; ++c) d[(size_t(y) * kLayerW + x) * 4 + c] = std::uint8_t(cell * (c + 3) + (rng() & 3));
            }
        return d;
    }();
    return data;
}

void BM_RegBlurSeparable(benchmark::State& state) {
    const RegBlurKernel k(double(state.range(0)), double(state.range(0)), 0.0);
    const auto& src = layer();
    std::vector<std::uint8_t> dst(src.size());
    for (auto _ : state) {
        k.separable_pass(src.data(), dst.data(), kLayerW, kLayerH, nullptr);
        benchmark::DoNotOptimize(dst.data());
    }
    // Counts pixels, not bytes, as the OpenCV peer does, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * kLayerW * kLayerH);
}

#if KALDRA_BENCH_OPENCV
void BM_CvSepFilter2D(benchmark::State& state) {
    const RegBlurKernel k(double(state.range(0)), double(state.range(0)), 0.0);
    cv::Mat kx(1, int(k.x_weights().size()), CV_32F), ky(1, int(k.y_weights().size()), CV_32F);
    // The kernel's weights are scaled by 32768 and OpenCV wants floats, so a weight of 16384
    // becomes 0.5.
    for (size_t i = 0; i < k.x_weights().size(); ++i) kx.at<float>(0, int(i)) = float(k.x_weights()[i]) / 32768.0f;
    for (size_t i = 0; i < k.y_weights().size(); ++i) ky.at<float>(0, int(i)) = float(k.y_weights()[i]) / 32768.0f;
    // The Mat wraps the shared layer without copying it. The cast is there because the constructor
    // takes a non-const pointer; sepFilter2D must keep reading from it only.
    const cv::Mat src(kLayerH, kLayerW, CV_8UC4, const_cast<std::uint8_t*>(layer().data()));
    cv::Mat dst(kLayerH, kLayerW, CV_8UC4);
    // Keeps OpenCV from splitting the filter over threads. The setting holds for the whole
    // process, not just this benchmark.
    cv::setNumThreads(1);
    for (auto _ : state) {
        cv::sepFilter2D(src, dst, CV_8U, kx, ky, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(dst.data);
    }
    state.SetItemsProcessed(state.iterations() * kLayerW * kLayerH);
}
#endif

// The compositing frame: 4 drawings, 2 background-lines inputs, one overlay
// and one effect; the drawings registered 6 times.
constexpr int kFrameW = 1920 * 2, kFrameH = 1080 * 2;

// Stands in for a drawing with canvases and a matte made in the constructor, so that the timed
// loop pays for copying and blending them but not for making them.
class BandSource : public RegLayerSource {
public:
    explicit BandSource(int seed) : seed_(seed) {
        for (int l = 0; l < 3; ++l) {
            layers_[l].reset(regcanvas::make(kFrameW, kFrameH));
            for (int y = 0; y < kFrameH; ++y) {
                std::uint8_t* r = layers_[l]->row(y);
                for (int x = 0; x < kFrameW; ++x) {
                    // Cells of 97 by 61 pixels, one in three opaque. Since l shifts the pattern by
                    // one, exactly one of the three layers is opaque at each pixel: with seed 0,
                    // the cell at the origin belongs to layer 0 and the next one to the right to
                    // layer 2.
                    const bool in = ((x / 97 + y / 61 + seed_ + l) % 3) == 0;
                    const std::uint8_t a = in ? 255 : 0;
                    // Colour is zero wherever alpha is, as premultiplied pixels need. Seed 7 gives
                    // 280, which wraps to 24.
                    r[x * 4] = std::uint8_t(in ? 40 * seed_ : 0);
                    r[x * 4 + 1] = std::uint8_t(in ? 20 * l : 0);
                    r[x * 4 + 2] = 0;
                    r[x * 4 + 3] = a;
                }
            }
        }
        over_ = std::make_unique<MaskDGImage>(kFrameW, kFrameH, false);
        for (int y = kFrameH / 4; y < kFrameH / 2; ++y)
            std::memset(over_->bits() + size_t(y) * over_->row_bytes() + seed_ * 40, 0xff, 120);
    }
    void draw(int layer, QORPixmap& canvas) override {
        if (layer >= 0 && layer < 3) regcanvas::over(*layers_[layer], canvas);
    }
    // Answers for kRegOver alone. The copy takes its length from out but reads over_, so out must
    // have the same row size and at least kFrameH rows.
    bool style_matte(int, MatteStyle style, MaskDGImage& out) override {
        if (style != kRegOver) return false;
        std::memcpy(out.bits(), over_->bits(), size_t(out.row_bytes()) * kFrameH);
        return true;
    }

private:
    int seed_;
    std::unique_ptr<QORPixmap> layers_[3];
    std::unique_ptr<MaskDGImage> over_;
};

// The inputs hold plain pointers to the sources, which the frame owns. Each source sits in its own
// allocation, so the pointers stay good while the vector grows.
struct Frame {
    std::vector<std::unique_ptr<BandSource>> sources;
    std::vector<RegCompositeInput> inputs;
    ReggingLinks links;
    Frame() {
        const int types[8] = {kRegInkPaint, kRegInkPaint, kRegInkPaint, kRegInkPaint, kRegBGLines, kRegBGLines, kRegOverlay, kRegEffect};
        for (int i = 0; i < 8; ++i) {
            sources.push_back(std::make_unique<BandSource>(i));
            inputs.push_back({types[i], types[i] != kRegBGLines, sources.back().get()});
        }
        // The second index is always one of the four drawings, 0 to 3; input 0 stands on both
        // sides, as a drawing with a link of its own and as the partner of drawing 1.
        const int pairs[6][2] = {{4, 0}, {5, 1}, {6, 2}, {4, 3}, {0, 1}, {5, 2}};
        for (const auto& p : pairs) links.add_link(p[0], p[1]);
    }
};

// Built on the first call, which the benchmark makes ahead of its timed loop.
Frame& frame() {
    static Frame f;
    return f;
}

void BM_RegComposite(benchmark::State& state) {
    Frame& f = frame();
    // Effect on top of drawing 3; overlay, lines and the targets below.
    QOROrdering order(8);
    const int top_down[8] = {7, 3, 1, 0, 2, 6, 4, 5};
    // The position is looked up anew for each input, because earlier moves may have shifted it.
    for (int p = 0; p < 8; ++p) order.move(order.position_of(top_down[p]), p);
    RegCompositor c(kFrameW, kFrameH, 2);
    for (auto _ : state) {
        std::unique_ptr<QORPixmap> r(c.composite(f.inputs, order, f.links, nullptr));
        benchmark::DoNotOptimize(r.get());
    }
}

// The same passes through pixman: per drawing its layers OVER a cleared
// layer, per link the target IN its a8 mask OVER the layer and the matte
// layer OUT of it, then the layer OVER the result. The result is a new image
// each frame, as the compositor's is (pixman clears the bits it allocates).
void BM_PixmanComposite(benchmark::State& state) {
    const int w = kFrameW, h = kFrameH;
    auto image = [&](pixman_format_code_t fmt) { return pixman_image_create_bits(fmt, w, h, nullptr, 0); };
    pixman_image_t* layer = image(PIXMAN_a8r8g8b8);
    pixman_image_t* scratch = image(PIXMAN_a8r8g8b8);
    std::vector<pixman_image_t*> src;
    for (int i = 0; i < 8 * 3; ++i) {
        pixman_image_t* p = image(PIXMAN_a8r8g8b8);
        // All four bytes of a pixel are equal, so colour never exceeds alpha: image 1 is filled
        // with 37, image 7 with 259 & 255 = 3.
        std::memset(pixman_image_get_data(p), (i * 37) & 0xff, size_t(w) * h * 4);
        src.push_back(p);
    }
    std::vector<pixman_image_t*> masks;
    for (int i = 0; i < 6; ++i) {
        pixman_image_t* m = image(PIXMAN_a8);
        // One byte a pixel fills the image exactly because the width is a multiple of 4, the unit
        // pixman rounds its rows up to.
        std::memset(pixman_image_get_data(m), i & 1 ? 0xff : 0, size_t(w) * h);
        masks.push_back(m);
    }
    auto clear = [&](pixman_image_t* p) { std::memset(pixman_image_get_data(p), 0, size_t(w) * h * 4); };
    // Adds up to 6, so a frame goes through the six masks once, matching the number of links in
    // Frame.
    const int links_of[4] = {2, 2, 1, 1};
    for (auto _ : state) {
        pixman_image_t* result = image(PIXMAN_a8r8g8b8);
        // Overlay target: IN its coverage, OVER the result.
        clear(scratch);
        // Images lie three to an input, so 18 is the first layer of input 6, the overlay.
        pixman_image_composite32(PIXMAN_OP_OVER, src[18], nullptr, scratch, 0, 0, 0, 0, 0, 0, w, h);
        pixman_image_composite32(PIXMAN_OP_IN, masks[0], nullptr, scratch, 0, 0, 0, 0, 0, 0, w, h);
        pixman_image_composite32(PIXMAN_OP_OVER, scratch, nullptr, result, 0, 0, 0, 0, 0, 0, w, h);
        int m = 0;
        for (int d = 0; d < 4; ++d) {
            clear(layer);
            pixman_image_composite32(PIXMAN_OP_OVER, src[size_t(d * 3)], nullptr, layer, 0, 0, 0, 0, 0, 0, w, h);
            pixman_image_composite32(PIXMAN_OP_OVER, src[size_t(d * 3 + 1)], nullptr, layer, 0, 0, 0, 0, 0, 0, w, h);
            for (int l = 0; l < links_of[d]; ++l, m = (m + 1) % 6) {
                clear(scratch);
                // The a8 image is the mask operand here, scaling the source before it lands on the
                // cleared scratch. Index 12 + l picks the first or second layer of input 4.
                pixman_image_composite32(PIXMAN_OP_OVER, src[size_t(12 + l)], masks[size_t(m)], scratch, 0, 0, 0, 0, 0, 0, w, h);
                pixman_image_composite32(PIXMAN_OP_OVER, scratch, nullptr, layer, 0, 0, 0, 0, 0, 0, w, h);
                // Keeps the layer by one minus the source's alpha. For drawing 0 the source is
                // image 2, filled with 74, so 181/255 of the layer remains.
                pixman_image_composite32(PIXMAN_OP_OUT_REVERSE, src[size_t(d * 3 + 2)], nullptr, layer, 0, 0, 0, 0, 0, 0, w, h);
            }
            pixman_image_composite32(PIXMAN_OP_OVER, layer, nullptr, result, 0, 0, 0, 0, 0, 0, w, h);
        }
        benchmark::DoNotOptimize(pixman_image_get_data(result));
        // Frees the frame's bits, about 33 MB, which would otherwise pile up with each iteration.
        pixman_image_unref(result);
    }
    for (auto* p : src) pixman_image_unref(p);
    for (auto* p : masks) pixman_image_unref(p);
    pixman_image_unref(layer);
    pixman_image_unref(scratch);
}

}  // namespace

// The argument arrives as state.range(0) and sets the kernel; the OpenCV line needs the same three
// values for the pairs to compare.
BENCHMARK(BM_RegBlurSeparable)->Name("Registration/RegBlurSeparable_2048x1556")->Arg(2)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
#if KALDRA_BENCH_OPENCV
BENCHMARK(BM_CvSepFilter2D)->Name("Registration/cvSepFilter2D_2048x1556")->Arg(2)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_RegComposite)->Name("Registration/Composite_8in_6links_1080p_x2")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanComposite)->Name("Registration/pixman_8in_6links_1080p_x2")->Unit(benchmark::kMillisecond);
