// A whole scene rendered by the scene render driver beside the same composition
// done directly with pixman: 24 frames at 1920x1080 of ten raster levels (a
// background and nine characters with transparent surroundings, each under a
// move or a rotation and a move, keyed on every frame) seen through a camera
// at one scene unit per output pixel. The pixman peer is the direct pipeline:
// the background laid SRC with its affine bilinear transform over the whole
// frame (clearing what it leaves uncovered), then each character OVER it with
// its own, over the box the level covers (in pixman's own 32-bit layouts,
// those of its fast paths; the driver's frame is RGB). A second pixman entry
// keeps the driver's structure (the levels into a cleared stack, the stack
// over a cleared frame: three passes more), to show what the structure costs.
// All count frames; at exit the frames per second of each and the driver's
// speed relative to the direct pipeline (and to the stacked one) are printed,
// in CPU time of the benchmark's thread.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "bench_ten_level_scene.h"
#include "CNodeAffineNodes.h"
#include "CNodeCamera.h"
#include "CNodeRasterImage.h"
#include "CoverSheet.h"
#include "QORPixmap.h"
#include "QORScene.h"
#include "RenderCommand.h"
#include "RenderScene.h"
#include "SceneBuilder.h"
#include "TempFolder.h"
#include "XSheet.h"

namespace {

constexpr int kW = kTenLevelWidth, kH = kTenLevelHeight, kFrames = 24, kLevels = kTenLevels;
constexpr double kPi = 3.141592653589793;

void motion(bool fractional, int i, int f, double& x, double& y, double& degrees) {
    ten_level_motion(fractional, kFrames, i, f, x, y, degrees);
}

using SceneFixture = TenLevelScene;

SceneFixture& fixture(bool fractional) {
    static SceneFixture* whole = new SceneFixture(false);
    static SceneFixture* fraction = new SceneFixture(true);
    return fractional ? *fraction : *whole;
}

struct Figures {
    double render_fps[2] = {0, 0}, pixman_fps[2] = {0, 0}, stacked_fps[2] = {0, 0};
    ~Figures() {
        bool any = false;
        for (int k = 0; k < 2; ++k) {
            if (render_fps[k] <= 0 || pixman_fps[k] <= 0) continue;
            if (!any)
                std::printf("\nScene render of %d frames at %dx%d, %d levels (thread CPU time; ratio: pixman time / "
                            "driver time, above 1 is faster)\n",
                            kFrames, kW, kH, kLevels);
            any = true;
            std::printf("  background pan by %-9s driver %6.1f frames/s, pixman direct %6.1f frames/s, ratio %.2f",
                        k ? "fractions" : "pixels", render_fps[k], pixman_fps[k], render_fps[k] / pixman_fps[k]);
            if (stacked_fps[k] > 0)
                std::printf("; pixman stacked %6.1f frames/s, ratio %.2f", stacked_fps[k], render_fps[k] / stacked_fps[k]);
            std::printf("\n");
        }
        std::fflush(stdout);
    }
};
Figures figures;

template <class Body>
void timed(benchmark::State& state, double* fps, Body body) {
    const double start = thread_seconds();
    for (auto _ : state) {
        body();
        benchmark::ClobberMemory();
    }
    const double seconds = thread_seconds() - start;
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
    if (seconds > 0) *fps = double(state.iterations()) * kFrames / seconds;
}

void BM_RenderScene24Frames(benchmark::State& state) {
    const bool fractional = state.range(0) != 0;
    SceneFixture& f = fixture(fractional);
    if (!f.ok) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    RenderScene driver(f.scene.get(), kW, kH, 1.0, 0, 0, 8, 0, false);
    driver.set_field_view();
    // The levels' files are read once, before timing, as a player's cache holds them.
    delete driver.render_frame(1, nullptr, 1);
    timed(state, &figures.render_fps[fractional], [&] {
        for (int frame = 1; frame <= kFrames; ++frame) {
            std::unique_ptr<QORPixmap> p(driver.render_frame(frame, nullptr, 1));
            benchmark::DoNotOptimize(p.get());
        }
    });
}
// Argument 0: the background pans by whole pixels; 1: by fractions.
BENCHMARK(BM_RenderScene24Frames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Destination pixels (rows down) to the level's source pixels (rows down): the
// inverse of source -> scene (one unit a pixel, the extent centred) -> turn ->
// move -> output (the scene origin at the frame's centre, y up).
// The destination box the level covers (with a pixel for the filter), clipped to the frame.
struct Box {
    int x, y, w, h;
};

bool level_transform(bool fractional, int i, int frame, const QORPixmap& p, pixman_transform_t& out, Box& box) {
    double x, y, degrees;
    motion(fractional, i, frame, x, y, degrees);
    const QORRectangle e = p.extent();
    const double sx = e.width() / p.width(), sy = e.height() / p.height();
    pixman_f_transform_t f;
    pixman_f_transform_init_identity(&f);
    // Source rows down to scene units, y up.
    pixman_f_transform_scale(&f, nullptr, sx, -sy);
    pixman_f_transform_translate(&f, nullptr, e.min_x(), e.max_y());
    const double a = degrees * kPi / 180;
    pixman_f_transform_rotate(&f, nullptr, std::cos(a), std::sin(a));
    pixman_f_transform_translate(&f, nullptr, x, y);
    // Scene to output rows down.
    pixman_f_transform_scale(&f, nullptr, 1, -1);
    pixman_f_transform_translate(&f, nullptr, kW / 2.0, kH / 2.0);
    double lo_x = kW, lo_y = kH, hi_x = 0, hi_y = 0;
    const double corners[4][2] = {{0, 0}, {double(p.width()), 0}, {0, double(p.height())},
                                  {double(p.width()), double(p.height())}};
    for (const auto& c : corners) {
        pixman_f_vector_t v = {{c[0], c[1], 1}};
        pixman_f_transform_point_3d(&f, &v);
        lo_x = std::min(lo_x, v.v[0]), hi_x = std::max(hi_x, v.v[0]);
        lo_y = std::min(lo_y, v.v[1]), hi_y = std::max(hi_y, v.v[1]);
    }
    const int x0 = std::max(0, int(std::floor(lo_x)) - 1), y0 = std::max(0, int(std::floor(lo_y)) - 1);
    const int x1 = std::min(kW, int(std::ceil(hi_x)) + 1), y1 = std::min(kH, int(std::ceil(hi_y)) + 1);
    box = Box{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    pixman_f_transform_t inverse;
    if (!pixman_f_transform_invert(&inverse, &f)) return false;
    return pixman_transform_from_pixman_f_transform(&out, &inverse) != 0;
}

// The pixman peers over the fixture's pictures, transforms and boxes, each
// frame into an x8r8g8b8 frame; checked against the driver's frames first.
class PixmanScene {
public:
    explicit PixmanScene(SceneFixture& f) : fixture_(f) {}
    ~PixmanScene() {
        for (pixman_image_t* s : sources_) pixman_image_unref(s);
        if (stack_image_ != nullptr) pixman_image_unref(stack_image_);
        if (frame_image_ != nullptr) pixman_image_unref(frame_image_);
    }
    // False with the reason in error when the transforms or the frames do not match the driver's.
    bool prepare(bool fractional, std::string& error) {
        for (auto& p : fixture_.pictures) {
            pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, p->width(), p->height(),
                                                         reinterpret_cast<uint32_t*>(p->data()), p->width() * 4);
            pixman_image_set_filter(s, PIXMAN_FILTER_BILINEAR, nullptr, 0);
            sources_.push_back(s);
        }
        for (int frame = 1; frame <= kFrames; ++frame)
            for (int i = 0; i < kLevels; ++i)
                if (!level_transform(fractional, i, frame, *fixture_.pictures[i], transforms_[frame - 1][i],
                                     boxes_[frame - 1][i])) {
                    error = "a level's transform has no inverse";
                    return false;
                }
        frame_image_ = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, reinterpret_cast<uint32_t*>(frame_bits_.get()),
                                                kW * 4);
        stack_image_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, stack_.get(), kW * 4);
        // Both sides must draw the same frames: all but a few samples (where the
        // two filters round differently across the pictures' sharp steps) within
        // 8 of each other; the two pixman pipelines within rounding of each other.
        RenderScene driver(fixture_.scene.get(), kW, kH, 1.0, 0, 0, 8, 0, false);
        driver.set_field_view();
        std::vector<uint8_t> stacked(size_t(kW) * kH * 4);
        for (int frame : {1, 12, 24}) {
            std::unique_ptr<QORPixmap> rendered(driver.render_frame(frame, nullptr, 1));
            if (!rendered || rendered->type() != QORPixmap::RGB8) {
                error = "the driver gave no RGB frame";
                return false;
            }
            compose_stacked(frame);
            std::memcpy(stacked.data(), frame_bits_.get(), stacked.size());
            compose_direct(frame);
            int64_t far = 0, apart = 0;
            for (int y = 0; y < kH; ++y) {
                const uint8_t* a = rendered->row(y);
                const uint8_t* b = frame_bits_.get() + size_t(y) * kW * 4;
                const uint8_t* c = stacked.data() + size_t(y) * kW * 4;
                for (int x = 0; x < kW; ++x)
                    for (int k = 0; k < 3; ++k) {
                        far += std::abs(a[3 * x + k] - b[4 * x + k]) > 8;
                        apart += std::abs(c[4 * x + k] - b[4 * x + k]) > 2;
                    }
            }
            if (far > int64_t(kW) * kH * 3 / 50 || apart > int64_t(kW) * kH * 3 / 1000) {
                error = "frame " + std::to_string(frame) + " differs from the driver's";
                return false;
            }
        }
        return true;
    }
    // The background SRC over the whole frame (clear where it does not reach),
    // then each character OVER it, over the box it covers.
    void compose_direct(int frame) {
        for (int i = 0; i < kLevels; ++i) {
            pixman_image_set_transform(sources_[i], &transforms_[frame - 1][i]);
            if (i == 0) {
                pixman_image_composite32(PIXMAN_OP_SRC, sources_[0], nullptr, frame_image_, 0, 0, 0, 0, 0, 0, kW, kH);
                continue;
            }
            const Box& b = boxes_[frame - 1][i];
            pixman_image_composite32(PIXMAN_OP_OVER, sources_[i], nullptr, frame_image_, b.x, b.y, 0, 0, b.x, b.y,
                                     b.w, b.h);
        }
    }
    // The driver's structure: every level OVER a cleared stack, the stack OVER a cleared frame.
    void compose_stacked(int frame) {
        std::memset(stack_.get(), 0, size_t(kW) * kH * 4);
        for (int i = 0; i < kLevels; ++i) {
            // Only the box the level covers, as a direct pipeline would.
            const Box& b = boxes_[frame - 1][i];
            pixman_image_set_transform(sources_[i], &transforms_[frame - 1][i]);
            pixman_image_composite32(PIXMAN_OP_OVER, sources_[i], nullptr, stack_image_, b.x, b.y, 0, 0, b.x, b.y,
                                     b.w, b.h);
        }
        std::memset(frame_bits_.get(), 0, size_t(kW) * kH * 4);
        pixman_image_composite32(PIXMAN_OP_OVER, stack_image_, nullptr, frame_image_, 0, 0, 0, 0, 0, 0, kW, kH);
    }
    const uint8_t* frame_bits() const { return frame_bits_.get(); }

private:
    SceneFixture& fixture_;
    std::vector<pixman_image_t*> sources_;
    std::vector<std::vector<pixman_transform_t>> transforms_ =
        std::vector<std::vector<pixman_transform_t>>(kFrames, std::vector<pixman_transform_t>(kLevels));
    std::vector<std::vector<Box>> boxes_ = std::vector<std::vector<Box>>(kFrames, std::vector<Box>(kLevels));
    std::unique_ptr<uint32_t[]> stack_{new uint32_t[size_t(kW) * kH]};
    std::unique_ptr<uint8_t[]> frame_bits_{new uint8_t[size_t(kW) * kH * 4]};
    pixman_image_t* stack_image_ = nullptr;
    pixman_image_t* frame_image_ = nullptr;
};

void pixman_scene(benchmark::State& state, bool stacked) {
    const bool fractional = state.range(0) != 0;
    SceneFixture& f = fixture(fractional);
    if (!f.ok) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    PixmanScene peer(f);
    std::string error;
    if (!peer.prepare(fractional, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    timed(state, stacked ? &figures.stacked_fps[fractional] : &figures.pixman_fps[fractional], [&] {
        for (int frame = 1; frame <= kFrames; ++frame) {
            if (stacked) peer.compose_stacked(frame);
            else peer.compose_direct(frame);
            benchmark::DoNotOptimize(peer.frame_bits());
        }
    });
}
void BM_PixmanScene24Frames(benchmark::State& state) { pixman_scene(state, false); }
void BM_PixmanStackedScene24Frames(benchmark::State& state) { pixman_scene(state, true); }
BENCHMARK(BM_PixmanScene24Frames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanStackedScene24Frames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
