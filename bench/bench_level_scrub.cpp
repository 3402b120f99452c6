// Scrubbing a painted level through the scene render driver beside pixman
// compositing the same frames. The level (written by the drawing code, as the
// sample scene's is) has 50 full-frame 1920x1080 drawings of a character
// (33 painted shapes inside anti-aliased ink lines) exposed on twos over a
// sheet of 100 frames; the scrub runs forward, back and forward again, 300
// frames, with the rendered-drawing cache on a budget of 256 MB, so that the
// second frame of each drawing and the drawings just passed can be cache hits
// and the rest are misses (the drawing read and rendered afresh); the figures
// give the spread of the frames' costs and what the cache held. Variants: 8 or
// 16 bits per sample, and a tone layer (an Add Tone node laying one tone
// drawing onto the character inside a matte image). The pixman side lays the
// same pre-rendered drawing images (the rendered-drawing cache's own) OVER
// the background at the same placement, in its fastest form (8-bit, integer
// placement), the tone ATOP the character inside the matte first when the
// driver lays it. At exit: CPU time per frame, frames per second and the
// driver's speed relative to pixman, in CPU time of the benchmark's thread
// (and of the whole process, beside it).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CNodeAddTone.h"
#include "CNodeCamera.h"
#include "CNodeInkPaint.h"
#include "CNodeInkPaintOp.h"
#include "CNodeRasterImage.h"
#include "ColourCodes.h"
#include "CoverSheet.h"
#include "DrawingList.h"
#include "DrawingProvider.h"
#include "LevelModelList.h"
#include "ObjectProvider.h"
#include "PaintedLevel.h"
#include "PaletteLookupTable.h"
#include "PaletteSubColumn.h"
#include "QORPixmap.h"
#include "QORScene.h"
#include "RenderCommand.h"
#include "RenderScene.h"
#include "RenderedDrawing.h"
#include "SceneBuilder.h"
#include "Settings.h"
#include "TempFolder.h"
#include "TemplatePaletteList.h"
#include "XSheet.h"
#include "bench_support.h"

namespace {

constexpr int kW = 1920, kH = 1080, kSheet = 100, kDrawings = 50, kScrub = 300;
const QORColour kBackground(0.3, 0.45, 0.6);
const char* const kBudget = "256";
// The matte lets the tone through left of this column.
constexpr int kMatteEdge = 1100;

// The sheet frame at step s of the scrub: forward, back, forward.
int scrub_frame(int s) {
    const int pass = s / kSheet, k = s % kSheet;
    return pass % 2 != 0 ? kSheet - k : k + 1;
}

// An ellipse: paint inside, and the line coverage of a ring about five pixels wide.
struct Shape {
    double cx, cy, rx, ry;
    int region;
};

PaintedPicture picture_of(const std::vector<Shape>& shapes, const std::vector<int>& codes, bool lines) {
    PaintedPicture p;
    p.width = kW;
    p.height = kH;
    p.line.assign(size_t(kW) * kH, 255);
    p.region.assign(size_t(kW) * kH, 0);
    p.region_codes = codes;
    p.ink_code = painted_code(4);
    for (const Shape& s : shapes) {
        const int x0 = std::max(0, int(s.cx - s.rx - 4)), x1 = std::min(kW, int(s.cx + s.rx + 5));
        const int y0 = std::max(0, int(s.cy - s.ry - 4)), y1 = std::min(kH, int(s.cy + s.ry + 5));
        const double scale = std::min(s.rx, s.ry);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const double u = (x + 0.5 - s.cx) / s.rx, v = (y + 0.5 - s.cy) / s.ry;
                const double r = std::sqrt(u * u + v * v);
                const size_t at = size_t(y) * kW + x;
                if (r < 1) {
                    p.region[at] = static_cast<std::uint16_t>(s.region);
                    p.line[at] = 255;  // a shape over another hides its line
                }
                const double off = std::fabs(r - 1) * scale;
                if (lines && off < 3.5)
                    p.line[at] = std::min(p.line[at], static_cast<unsigned char>(off < 2.5 ? 0 : 255 * (off - 2.5)));
            }
    }
    return p;
}

// Drawing i of the character: a body with 30 spots, an arm swinging and a
// head over it, every shape inside its line.
PaintedPicture character_drawing(int i) {
    const double a = 2 * 3.141592653589793 * i / kDrawings;
    const double x = 960 + 200 * std::sin(a);
    std::vector<Shape> shapes = {{x, 450, 220, 300, 1}};
    for (int k = 0; k < 30; ++k) {
        const double r = 14 + k % 3 * 4;
        shapes.push_back({x + 150 * std::cos(k * 2.4 + a), 450 + 220 * std::sin(k * 1.7), r, r, 2 + k % 2});
    }
    shapes.push_back({x + 250 * std::cos(a), 500 + 100 * std::sin(a), 160, 50, 3});
    shapes.push_back({x + 30 * std::cos(a), 820, 130, 130, 2});
    return picture_of(shapes, {SysTransparent, painted_code(1), painted_code(2), painted_code(3)}, true);
}

// The tone level's one drawing: a translucent shadow over the character's lower right.
PaintedPicture shadow(int) {
    return picture_of({{1100, 400, 400, 350, 1}}, {SysTransparent, painted_code(5)}, false);
}

// The level's own palette chosen on its palette track from frame 1, as a
// scene's palette column chooses it.
const PaletteSelectionList* choose_palette(CNodeInkPaint& level) {
    auto* track = dynamic_cast<PaletteSubColumn*>(level.get_sub_column(2));
    if (track == nullptr || level.palette_lists() == nullptr) return nullptr;
    PalPalette* own = nullptr;
    for (const auto& e : level.palette_lists()->entries())
        if (e.model != system_pal_template() && e.model != default_ink_template() && e.list != nullptr && own == nullptr)
            own = e.list->palette_at(0);
    auto* key = static_cast<PaletteKeyCell*>(track->make_key_at(1));
    if (own == nullptr || key == nullptr || key->palette_data() == nullptr) return nullptr;
    auto* chosen = new PaletteSelectionList(1);
    chosen->set_palette(0, own, false);
    key->palette_data()->set_selection(chosen);
    return level.palettes_at(1);
}

// The scene, in memory, over its level folders on disk.
struct LevelScene {
    TempFolder dir;
    QORScene scene;
    CNodeInkPaint* character = nullptr;
    CNodeInkPaint* tone = nullptr;
    std::string matte_file;
    bool ok = false;

    explicit LevelScene(bool with_tone) {
        render_command_start_up();
        std::string error;
        const std::string model = dir.file("bench.crm");
        std::vector<int> frames, held = {1};
        for (int i = 0; i < kDrawings; ++i) frames.push_back(1 + 2 * i);
        if (!write_colour_model(model, "Bench",
                                {QORColour(0.9, 0.5, 0.2), QORColour(1, 0.85, 0.7), QORColour(0.3, 0.5, 0.9),
                                 QORColour(0.1, 0.05, 0.1), QORColour(0.05, 0.05, 0.25, 0.6, false)},
                                error) ||
            !write_painted_level(dir.file("char.lvl"), "Char", model, frames, character_drawing, 60, -kW / 2.0,
                                 -kH / 2.0, error) ||
            (with_tone && !write_painted_level(dir.file("tone.lvl"), "Tone", model, held, shadow, 60, -kW / 2.0,
                                               -kH / 2.0, error))) {
            std::fprintf(stderr, "level scrub: %s\n", error.c_str());
            return;
        }
        scene.cover_sheet()->set_camera_ratio(double(kW) / kH);
        scene.xsheet()->adopt_frame_count(kSheet);
        SceneBuilder build(scene);
        auto* camera = build.node<CNodeCamera>();
        character = build.painted_level(dir.file("char.lvl"));
        if (camera == nullptr || character == nullptr || choose_palette(*character) == nullptr) return;
        SceneBuilder::key(camera->size_track(), 1, kW);  // one scene unit an output pixel
        CNode* top = character;
        if (with_tone) {
            tone = build.painted_level(dir.file("tone.lvl"));
            matte_file = dir.file("matte.tif");
            QORPixmap matte(kW, kH, QORPixmap::RGBA8);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    unsigned char* q = matte.pixel_address(x, y);
                    q[0] = q[1] = q[2] = q[3] = x < kMatteEdge ? 255 : 0;
                }
            if (tone == nullptr || choose_palette(*tone) == nullptr || !matte.write_file(matte_file.c_str(), 0, 0.0, 0))
                return;
            CNode* matte_level = build.raster_level({matte_file});
            unsigned char more = 1;
            CNode* add_tone = CNodeAddTone::node_descriptor()->make_node(scene.graph(), &more);
            if (matte_level == nullptr || add_tone == nullptr) return;
            add_tone->add_to_graph(scene.graph());
            build.connect(tone, add_tone, CNodeAddTone::kToneLevel);
            build.connect(matte_level, add_tone, CNodeAddTone::kToneMatte);
            build.connect(character, add_tone, CNodeAddTone::kCharacterLevel);
            top = add_tone;
        }
        build.connect(top, camera);
        scene.graph()->set_output_node(camera);
        ok = true;
    }
};

// Made on first use, kept for the process.
LevelScene& fixture(bool tone) {
    static LevelScene* scenes[2] = {nullptr, nullptr};
    if (scenes[tone] == nullptr) scenes[tone] = new LevelScene(tone);
    return *scenes[tone];
}

// Figures by variant: [bits 8/16][tone].
struct Figures {
    double driver_seconds[2][2] = {}, pixman_seconds[2] = {};
    double driver_process[2][2] = {}, pixman_process[2] = {};
    // The driver's frames by cost: the quarter and nine-tenths points.
    double quarter_seconds[2][2] = {}, ninety_seconds[2][2] = {};
    double cache_mb[2][2] = {};
    const char* pixman_note[2] = {"", ""};  // how the pixman frames were matched
    ~Figures() {
        bool any = false;
        for (int b = 0; b < 2; ++b)
            for (int t = 0; t < 2; ++t) {
                const double d = driver_seconds[b][t];
                if (d <= 0) continue;
                if (!any)
                    std::printf("\nScrubbing %d frames of a %dx%d painted level (thread CPU time; ratio: pixman "
                                "time / driver time, above 1 is faster; goal 24 frames/s)\n",
                                kScrub, kW, kH);
                any = true;
                std::printf("  %2d bits%-7s driver %7.2f ms/frame %6.1f frames/s (process %7.2f ms/frame)",
                            b ? 16 : 8, t ? ", tone" : "", 1000 * d, 1 / d, 1000 * driver_process[b][t]);
                const double p = pixman_seconds[t];
                if (p > 0) std::printf(", pixman %6.2f ms/frame %6.1f frames/s, ratio %.3f%s", 1000 * p, 1 / p, p / d,
                                       pixman_note[t]);
                std::printf("\n                   frames: a quarter under %.2f ms, nine tenths under %.2f ms; the "
                            "cache holds %.0f MB after the scrub (the level's renderings take %.0f MB)\n",
                            1000 * quarter_seconds[b][t], 1000 * ninety_seconds[b][t], cache_mb[b][t],
                            double(kDrawings) * kW * kH * (b ? 8 : 4) / 1048576);
            }
        std::fflush(stdout);
    }
};
Figures figures;

// The process's CPU time in seconds: the driver's helper threads, if any, count too.
double process_seconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

template <class Body>
void timed(benchmark::State& state, double* per_frame, double* process_per_frame, Body body) {
    const double start = thread_seconds(), process_start = process_seconds();
    int64_t frames = 0;
    for (auto _ : state) {
        body();
        frames += kScrub;
        benchmark::ClobberMemory();
    }
    const double seconds = thread_seconds() - start, process = process_seconds() - process_start;
    state.SetItemsProcessed(frames);
    if (frames == 0) return;
    *per_frame = seconds / double(frames);
    *process_per_frame = process / double(frames);
    state.counters["ms_cpu_per_frame"] = 1000 * *per_frame;
    state.counters["ms_process_cpu_per_frame"] = 1000 * *process_per_frame;
}

void BM_LevelScrub(benchmark::State& state) {
    const int bits = state.range(0) != 0 ? 16 : 8;
    const bool tone = state.range(1) != 0;
    LevelScene& s = fixture(tone);
    if (!s.ok) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    ScopedDefault budget("*.SystemCacheSize", kBudget);
    ObjectProvider::reread_budget();
    RenderScene driver(&s.scene, kW, kH, 1.0, 0, 0, bits, 0, false);
    driver.set_field_view();
    driver.set_background(kBackground);
    std::vector<double> costs(kScrub);
    auto scrub = [&] {
        for (int step = 0; step < kScrub; ++step) {
            const double start = thread_seconds();
            std::unique_ptr<QORPixmap> p(driver.render_frame(scrub_frame(step), nullptr, 1));
            benchmark::DoNotOptimize(p.get());
            costs[step] = thread_seconds() - start;
        }
    };
    // One scrub first, so that the cache holds what a scrub leaves in it.
    scrub();
    const int b = bits == 16, t = tone;
    timed(state, &figures.driver_seconds[b][t], &figures.driver_process[b][t], scrub);
    std::vector<double> sorted = costs;
    std::sort(sorted.begin(), sorted.end());
    figures.quarter_seconds[b][t] = sorted[kScrub / 4];
    figures.ninety_seconds[b][t] = sorted[kScrub * 9 / 10];
    // Against what the level's renderings take at this depth: what the cache
    // kept of them between frames.
    figures.cache_mb[b][t] = double(ObjectProvider::bytes_in_use()) / 1048576;
    state.counters["cache_MB"] = figures.cache_mb[b][t];
    ObjectProvider::reread_budget();
}
// Arguments: 16 bits per sample (0 or 1), a tone layer (0 or 1).
BENCHMARK(BM_LevelScrub)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"bits16", "tone"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A premultiplied RGBA picture in pixman's byte order, rows down, and where
// its top-left pixel goes in the frame.
struct Placed {
    std::vector<uint32_t> pixels;
    int x = 0, y = 0, w = 0, h = 0;
    pixman_image_t* image = nullptr;
    ~Placed() {
        if (image != nullptr) pixman_image_unref(image);
    }
};

// The rendered drawing the level shows at the frame, as the cache holds it
// for the frame's palettes, cut to the box of its pixels that are not clear.
bool pre_render(CNodeInkPaint& level, int frame, Placed& out) {
    const int id = level.drawing_at(frame);
    if (id < 0) return false;
    std::unique_ptr<PaletteLookupTable> table(
        CNodeInkPaintOp::build_lookup(id, level.palettes_at(frame), level.palette_lists()));
    DrawingProviderSection section("level scrub pre-render");
    DrawingProvider& p = rendered_drawing_provider();
    const int h = find_or_add(p, id, table.get(), 0);
    if (h < 0) return false;
    bool ok = false;
    if (RenderedDrawing* rd = rendered_drawing(p, h)) {
        QORPixmap* level0 = rd->level(0);
        const IntRect b = rd->bounds();
        if (level0 != nullptr && level0->type() == QORPixmap::RGBA8) {
            int x0 = level0->width(), x1 = 0, y0 = level0->height(), y1 = 0;
            for (int y = 0; y < level0->height(); ++y)
                for (int x = 0; x < level0->width(); ++x)
                    if (level0->row(y)[4 * x + 3] != 0)
                        x0 = std::min(x0, x), x1 = std::max(x1, x + 1), y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
            // The drawing's bottom-left corner is the frame's; its rows run down.
            out.w = std::max(0, x1 - x0), out.h = std::max(0, y1 - y0);
            out.x = b.min_x() + x0;
            out.y = kH - b.max_y() + y0;
            out.pixels.resize(size_t(out.w) * out.h);
            for (int r = 0; r < out.h; ++r)
                std::memcpy(&out.pixels[size_t(r) * out.w], level0->row(y0 + r) + 4 * x0, size_t(out.w) * 4);
            out.image = pixman_image_create_bits(PIXMAN_a8b8g8r8, out.w, out.h, out.pixels.data(), out.w * 4);
            ok = out.image != nullptr && out.w > 0;
        }
        p.unlock_object(h);
    }
    p.release(h);
    return ok;
}

// How far the driver's frame is from pixman's: samples more than 2 apart.
int64_t far_samples(const QORPixmap& got, const std::vector<uint32_t>& frame) {
    int64_t far = 0;
    const bool wide = got.bits_per_sample() == 16;
    for (int y = 0; y < kH; ++y) {
        const unsigned char* a = got.row(y);
        const auto* b = reinterpret_cast<const unsigned char*>(&frame[size_t(y) * kW]);
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 3; ++c) {
                int v = a[3 * x + c];
                if (wide) {
                    uint16_t w;
                    std::memcpy(&w, a + 2 * (3 * x + c), 2);
                    v = (w + 128) / 257;
                }
                far += std::abs(v - b[4 * x + c]) > 2;
            }
    }
    return far;
}

void BM_PixmanLevelScrub(benchmark::State& state) {
    const bool tone = state.range(0) != 0;
    LevelScene& s = fixture(tone);
    if (!s.ok) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    std::vector<std::unique_ptr<Placed>> drawings(kDrawings);
    for (int i = 0; i < kDrawings; ++i) {
        drawings[i] = std::make_unique<Placed>();
        if (!pre_render(*s.character, 1 + 2 * i, *drawings[i])) {
            state.SkipWithError("a drawing could not be rendered");
            return;
        }
    }
    Placed shade;
    std::vector<uint32_t> matte_bits;
    pixman_image_t* matte = nullptr;
    if (tone) {
        if (!pre_render(*s.tone, 1, shade)) {
            state.SkipWithError("the tone drawing could not be rendered");
            return;
        }
        matte_bits.assign(size_t(kW) * kH, 0);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kMatteEdge; ++x) matte_bits[size_t(y) * kW + x] = 0xFFFFFFFFu;
        matte = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, matte_bits.data(), kW * 4);
    }
    std::vector<uint32_t> frame_bits(size_t(kW) * kH), work(size_t(kW) * kH);
    pixman_image_t* frame = pixman_image_create_bits(PIXMAN_x8b8g8r8, kW, kH, frame_bits.data(), kW * 4);
    const uint32_t background = 0xFF000000u | uint32_t(std::lround(kBackground.blue() * 255)) << 16 |
                                uint32_t(std::lround(kBackground.green() * 255)) << 8 |
                                uint32_t(std::lround(kBackground.red() * 255));
    bool lay_tone = tone;
    auto compose = [&](int sheet_frame) {
        Placed& d = *drawings[(sheet_frame - 1) / 2];
        pixman_fill(frame_bits.data(), kW, 32, 0, 0, kW, kH, background);
        pixman_image_t* top = d.image;
        if (lay_tone) {
            // The character copied aside, the tone laid on it inside the matte.
            pixman_image_t* w = pixman_image_create_bits(PIXMAN_a8b8g8r8, d.w, d.h, work.data(), d.w * 4);
            pixman_image_composite32(PIXMAN_OP_SRC, d.image, nullptr, w, 0, 0, 0, 0, 0, 0, d.w, d.h);
            pixman_image_composite32(PIXMAN_OP_ATOP, shade.image, matte, w, d.x - shade.x, d.y - shade.y, d.x, d.y,
                                     0, 0, d.w, d.h);
            pixman_image_composite32(PIXMAN_OP_OVER, w, nullptr, frame, 0, 0, 0, 0, d.x, d.y, d.w, d.h);
            pixman_image_unref(w);
            return;
        }
        pixman_image_composite32(PIXMAN_OP_OVER, top, nullptr, frame, 0, 0, 0, 0, d.x, d.y, d.w, d.h);
    };
    // Both sides must draw the same frames: all but a few samples (at the
    // drawings' soft edges) within 2 of each other. A driver that does not
    // lay the tone yet is matched by frames without it, and said so.
    for (int bits : {8, 16}) {
        RenderScene driver(&s.scene, kW, kH, 1.0, 0, 0, bits, 0, false);
        driver.set_field_view();
        driver.set_background(kBackground);
        for (int f : {1, 38, 99}) {
            std::unique_ptr<QORPixmap> got(driver.render_frame(f, nullptr, 1));
            if (!got || got->samples_per_pixel() != 3 || got->bits_per_sample() != bits) {
                state.SkipWithError("the driver gave no RGB frame of its depth");
                return;
            }
            compose(f);
            int64_t far = far_samples(*got, frame_bits);
            if (far > int64_t(kW) * kH * 3 / 1000 && lay_tone) {
                lay_tone = false;
                compose(f);
                far = far_samples(*got, frame_bits);
                figures.pixman_note[1] = " (the driver lays no tone: pixman neither)";
            }
            if (far > int64_t(kW) * kH * 3 / 1000) {
                state.SkipWithError(("frame " + std::to_string(f) + " at " + std::to_string(bits) +
                                     " bits differs from the driver's in " +
                                     std::to_string(far) + " samples")
                                        .c_str());
                return;
            }
        }
    }
    if (lay_tone) figures.pixman_note[1] = " (the tone laid ATOP inside the matte)";
    timed(state, &figures.pixman_seconds[tone], &figures.pixman_process[tone], [&] {
        for (int step = 0; step < kScrub; ++step) {
            compose(scrub_frame(step));
            benchmark::DoNotOptimize(frame_bits.data());
        }
    });
    if (matte != nullptr) pixman_image_unref(matte);
    pixman_image_unref(frame);
}
BENCHMARK(BM_PixmanLevelScrub)->Arg(0)->Arg(1)->ArgName("tone")->Unit(benchmark::kMillisecond);

}  // namespace
