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
// drawing onto the character inside a matte image). After timing, one more
// scrub notes which frames found their drawing in the cache.
// Peers, over the same drawings cut to the box of their pixels that are not
// clear, at the same placement:
//   PixmanLevelScrub (the fair peer, at the driver's depth): where the driver
//     hit the cache, only the composite; where it missed, the drawing rendered
//     first as the grey-pass peer renders (its paint looked up from the region
//     of each pixel, its ink laid as a solid OVER through the line coverage,
//     pixman's at 8 bits, plain loops built -O3 at 16), then the composite.
//     The composite: background, then the drawing OVER it (8 bits: pixman,
//     integer placement; 16 bits: a plain 16-bit over loop), the tone ATOP the
//     character inside the matte first when the driver lays it.
//   PixmanLevelScrubHits: every frame a hit, at 8 bits (a floor at 16).
// Before timing, both renderings of the drawings and both sides' frames are
// checked to match. At exit: CPU time per frame, frames per second and the
// driver's speed relative to the peers, in CPU time of the benchmark's thread
// (and of the whole process, beside it), and per frame kind.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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
    double driver_seconds[2][2] = {}, peer_seconds[2][2] = {}, hits_seconds[2] = {};
    double driver_process[2][2] = {}, peer_process[2][2] = {}, hits_process[2] = {};
    // The driver's frames by cost: the quarter and nine-tenths points.
    double quarter_seconds[2][2] = {}, ninety_seconds[2][2] = {};
    double cache_mb[2][2] = {};
    // Which scrub steps missed the cache, and the mean cost of a hit and of a
    // miss on each side (the driver's from the scrub that noted them).
    std::vector<bool> misses[2][2];
    int provider_hits[2][2] = {};  // frames whose rendering the provider held before the frame
    double driver_hit[2][2] = {}, driver_miss[2][2] = {}, peer_hit[2][2] = {}, peer_miss[2][2] = {};
    const char* pixman_note[2] = {"", ""};  // how the pixman frames were matched
    ~Figures() {
        bool any = false;
        for (int b = 0; b < 2; ++b)
            for (int t = 0; t < 2; ++t) {
                const double d = driver_seconds[b][t];
                if (d <= 0) continue;
                if (!any)
                    std::printf("\nScrubbing %d frames of a %dx%d painted level (thread CPU time; ratio: peer "
                                "time / driver time, above 1 is faster; goal 24 frames/s)\n",
                                kScrub, kW, kH);
                any = true;
                std::printf("  %2d bits%-7s driver %7.2f ms/frame %6.1f frames/s (process %7.2f ms/frame)", b ? 16 : 8,
                            t ? ", tone" : "", 1000 * d, 1 / d, 1000 * driver_process[b][t]);
                const double p = peer_seconds[b][t];
                if (p > 0) std::printf(", peer %6.2f ms/frame, ratio %.3f%s", 1000 * p, p / d, pixman_note[t]);
                const double h = hits_seconds[t];
                if (h > 0) std::printf(", all hits at 8 bits %6.2f ms/frame, ratio %.3f", 1000 * h, h / d);
                int missed = 0;
                for (bool m : misses[b][t]) missed += m;
                if (!misses[b][t].empty())
                    std::printf("\n                   %d of %d frames miss a cache of the budget (the provider "
                                "held the rendering for %d); a hit: driver %.2f ms, peer %.2f ms (ratio %.3f); a "
                                "miss: driver %.2f ms, peer %.2f ms (ratio %.3f)",
                                missed, kScrub, provider_hits[b][t], 1000 * driver_hit[b][t], 1000 * peer_hit[b][t],
                                driver_hit[b][t] > 0 ? peer_hit[b][t] / driver_hit[b][t] : 0.0,
                                1000 * driver_miss[b][t], 1000 * peer_miss[b][t],
                                driver_miss[b][t] > 0 ? peer_miss[b][t] / driver_miss[b][t] : 0.0);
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
    // Under callgrind --collect-atstart=no, only the timed scrubs are counted.
    CALLGRIND_TOGGLE_COLLECT;
    for (auto _ : state) {
        body();
        frames += kScrub;
        benchmark::ClobberMemory();
    }
    CALLGRIND_TOGGLE_COLLECT;
    const double seconds = thread_seconds() - start, process = process_seconds() - process_start;
    state.SetItemsProcessed(frames);
    if (frames == 0) return;
    *per_frame = seconds / double(frames);
    *process_per_frame = process / double(frames);
    state.counters["ms_cpu_per_frame"] = 1000 * *per_frame;
    state.counters["ms_process_cpu_per_frame"] = 1000 * *process_per_frame;
}

// The mean of the costs of the steps that missed (or hit) the cache.
double mean_of(const std::vector<double>& costs, const std::vector<bool>& misses, bool missed) {
    double sum = 0;
    int n = 0;
    for (int i = 0; i < kScrub; ++i)
        if (misses[size_t(i)] == missed) sum += costs[size_t(i)], ++n;
    return n > 0 ? sum / n : 0;
}

// The steps of a scrub that a cache of the budget holding whole renderings of
// the drawings (full frame, at the depth), least recently used out first,
// would miss once a scrub has filled it: the frames the peer renders afresh.
std::vector<bool> budget_misses(int bits) {
    const double rendering = double(kW) * kH * (bits == 16 ? 8 : 4);
    const size_t room = static_cast<size_t>(std::atof(kBudget) * 1048576 / rendering);
    std::vector<int> held;  // most recent last
    std::vector<bool> misses(kScrub);
    for (int pass = 0; pass < 2; ++pass)
        for (int step = 0; step < kScrub; ++step) {
            const int d = (scrub_frame(step) - 1) / 2;
            const auto it = std::find(held.begin(), held.end(), d);
            misses[size_t(step)] = it == held.end();
            if (it != held.end()) held.erase(it);
            held.push_back(d);
            if (held.size() > room) held.erase(held.begin());
        }
    return misses;
}

// The character's drawings, by drawing.
std::vector<int> drawing_ids(CNodeInkPaint& level) {
    std::vector<int> ids;
    for (int i = 0; i < kDrawings; ++i) ids.push_back(level.drawing_at(1 + 2 * i));
    return ids;
}

// Whether the provider of the depth holds a rendered drawing of the drawing in
// full colour (without touching the entry). The level's op keys its entries by
// its own table, with the level's palette behind the chosen one.
bool cached(int bits, int drawing_id) {
    DrawingProviderSection section("level scrub look-up");
    DrawingProvider& p = bits == 16 ? rendered_drawing_provider_16() : rendered_drawing_provider();
    for (int h = 0; h < p.entry_count(); ++h) {
        const ProviderEntry* e = p.entry_at(h);
        DrawingProviderKey k;
        if (e != nullptr && e->object() != nullptr && read_drawing_provider_key(e->key(), k) &&
            k.drawing_id == drawing_id && k.flag == 0)
            return true;
    }
    return false;
}

// One scrub through the driver, noting before each frame whether its drawing is
// in the cache, and the frame's cost.
void noted_scrub(RenderScene& driver, LevelScene& s, int bits, std::vector<bool>& misses, std::vector<double>& costs) {
    const std::vector<int> ids = drawing_ids(*s.character);
    misses.assign(kScrub, false);
    costs.assign(kScrub, 0);
    for (int step = 0; step < kScrub; ++step) {
        const int frame = scrub_frame(step);
        misses[size_t(step)] = !cached(bits, ids[size_t((frame - 1) / 2)]);
        const double start = thread_seconds();
        std::unique_ptr<QORPixmap> f(driver.render_frame(frame, nullptr, 1));
        benchmark::DoNotOptimize(f.get());
        costs[size_t(step)] = thread_seconds() - start;
    }
}

RenderScene* new_driver(LevelScene& s, int bits) {
    auto* driver = new RenderScene(&s.scene, kW, kH, 1.0, 0, 0, bits, 0, false);
    driver->set_field_view();
    driver->set_background(kBackground);
    return driver;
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
    std::unique_ptr<RenderScene> owned(new_driver(s, bits));
    RenderScene& driver = *owned;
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
    // One more scrub, untimed, noting which frames found their rendering in
    // the provider, and the cost of the frames the budget's cache would hit
    // and of those it would miss.
    std::vector<bool> provider_misses;
    noted_scrub(driver, s, bits, provider_misses, costs);
    figures.misses[b][t] = budget_misses(bits);
    figures.driver_hit[b][t] = mean_of(costs, figures.misses[b][t], false);
    figures.driver_miss[b][t] = mean_of(costs, figures.misses[b][t], true);
    int found = 0;
    for (bool m : provider_misses) found += !m;
    figures.provider_hits[b][t] = found;
    state.counters["provider_hits"] = found;
    ObjectProvider::reread_budget();
}
// Arguments: 16 bits per sample (0 or 1), a tone layer (0 or 1).
BENCHMARK(BM_LevelScrub)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"bits16", "tone"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A premultiplied RGBA picture in pixman's byte order, rows down, and where
// its top-left pixel goes in the frame; at 16 bits, its samples widened.
struct Placed {
    std::vector<uint32_t> pixels;
    std::vector<uint64_t> wide;
    int x = 0, y = 0, w = 0, h = 0;
    pixman_image_t* image = nullptr;
    ~Placed() {
        if (image != nullptr) pixman_image_unref(image);
    }
    uint16_t* wide_samples() { return reinterpret_cast<uint16_t*>(wide.data()); }
    void widen() {
        wide.resize(pixels.size());
        const auto* b = reinterpret_cast<const unsigned char*>(pixels.data());
        uint16_t* d = wide_samples();
        for (size_t i = 0; i < 4 * pixels.size(); ++i) d[i] = static_cast<uint16_t>(b[i] * 257);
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

// A drawing as the miss peer reads it, over its placed box (rows down): the
// paint region of each pixel and the ink's coverage (a8, rows of a stride of 4).
struct Source {
    std::vector<uint16_t> region;
    std::vector<uint8_t> ink;
    int stride = 0;
    pixman_image_t* mask = nullptr;
    ~Source() {
        if (mask != nullptr) pixman_image_unref(mask);
    }
};

// The colours the miss peer paints with, read off the cache's renderings:
// each region's where no line crosses it, the ink's where the line is full.
struct Colours {
    std::vector<uint32_t> paint;  // by region, premultiplied, pixman's byte order
    std::vector<uint64_t> wide;   // the same widened
    uint32_t ink = 0;
    bool ink_found = false;
    pixman_image_t* solid = nullptr;
    uint16_t ink_wide[4] = {};
    ~Colours() {
        if (solid != nullptr) pixman_image_unref(solid);
    }
};

uint64_t widened(uint32_t p) {
    uint64_t w = 0;
    for (int c = 0; c < 4; ++c) w |= uint64_t(((p >> (8 * c)) & 255) * 257) << (16 * c);
    return w;
}

// The picture's planes over the placed box: picture rows run up from the bottom.
void cut(const PaintedPicture& picture, const Placed& d, Source& out, Colours& colours) {
    out.stride = (d.w + 3) & ~3;
    out.region.assign(size_t(d.w) * d.h, 0);
    out.ink.assign(size_t(out.stride) * d.h, 0);
    if (colours.paint.size() < picture.region_codes.size()) colours.paint.resize(picture.region_codes.size(), 0);
    std::vector<bool> seen(colours.paint.size(), false);
    for (int r = 0; r < d.h; ++r)
        for (int x = 0; x < d.w; ++x) {
            const size_t at = size_t(kH - 1 - (d.y + r)) * kW + size_t(d.x + x);
            const uint16_t region = picture.region[at];
            const unsigned char line = picture.line[at];
            out.region[size_t(r) * d.w + x] = region;
            out.ink[size_t(r) * out.stride + x] = static_cast<uint8_t>(255 - line);
            const uint32_t p = d.pixels[size_t(r) * d.w + x];
            if (line == 255 && region < seen.size() && !seen[region]) colours.paint[region] = p, seen[region] = true;
            if (line == 0 && !colours.ink_found) colours.ink = p, colours.ink_found = true;
        }
    out.mask = pixman_image_create_bits(PIXMAN_a8, d.w, d.h, reinterpret_cast<uint32_t*>(out.ink.data()), out.stride);
}

// How far the driver's frame is from the peer's: samples more than 2 apart.
// The peer's frame: four bytes a pixel, or four 16-bit samples when wide.
int64_t far_samples(const QORPixmap& got, const void* frame, bool frame_wide) {
    int64_t far = 0;
    const bool wide = got.bits_per_sample() == 16;
    for (int y = 0; y < kH; ++y) {
        const unsigned char* a = got.row(y);
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 3; ++c) {
                int v = a[3 * x + c];
                if (wide) {
                    uint16_t w;
                    std::memcpy(&w, a + 2 * (3 * x + c), 2);
                    v = (w + 128) / 257;
                }
                const size_t at = (size_t(y) * kW + x) * 4 + c;
                const int u = frame_wide ? (static_cast<const uint16_t*>(frame)[at] + 128) / 257
                                         : static_cast<const unsigned char*>(frame)[at];
                far += std::abs(v - u) > 2;
            }
    }
    return far;
}

// The peer side: every drawing placed and cut before timing.
class ScrubPeer {
public:
    ScrubPeer(LevelScene& s, int bits, bool tone) : s_(s), wide_(bits == 16), tone_(tone) {}
    ~ScrubPeer() {
        if (matte_ != nullptr) pixman_image_unref(matte_);
        if (frame_ != nullptr) pixman_image_unref(frame_);
    }

    bool prepare(std::string& error) {
        for (int i = 0; i < kDrawings; ++i) {
            drawings_[size_t(i)] = std::make_unique<Placed>();
            Placed& d = *drawings_[size_t(i)];
            if (!pre_render(*s_.character, 1 + 2 * i, d)) {
                error = "a drawing could not be rendered";
                return false;
            }
            cut(character_drawing(i), d, sources_[size_t(i)], colours_);
            if (wide_) d.widen();
        }
        if (!colours_.ink_found) {
            error = "no pixel shows the ink alone";
            return false;
        }
        colours_.wide.clear();
        for (uint32_t p : colours_.paint) colours_.wide.push_back(widened(p));
        const uint64_t ink = widened(colours_.ink);
        for (int c = 0; c < 4; ++c) colours_.ink_wide[c] = static_cast<uint16_t>(ink >> (16 * c));
        const pixman_color_t solid = {colours_.ink_wide[0], colours_.ink_wide[1], colours_.ink_wide[2],
                                      colours_.ink_wide[3]};
        colours_.solid = pixman_image_create_solid_fill(&solid);
        // The peer's own rendering of every drawing must be the cache's, within rounding.
        for (int i = 0; i < kDrawings; ++i) {
            Placed& d = *drawings_[size_t(i)];
            const std::vector<uint32_t> kept = d.pixels;
            const std::vector<uint64_t> kept_wide = d.wide;
            render(i);
            int64_t far = 0;
            const auto* a = reinterpret_cast<const unsigned char*>(kept.data());
            const auto* b = reinterpret_cast<const unsigned char*>(d.pixels.data());
            const uint16_t* w = d.wide_samples();
            for (size_t k = 0; k < 4 * kept.size(); ++k)
                far += std::abs(int(a[k]) - (wide_ ? (w[k] + 128) / 257 : int(b[k]))) > 2;
            if (far > int64_t(kept.size()) * 4 / 200) {
                error = "the peer's rendering of drawing " + std::to_string(i + 1) + " differs from the cache's in " +
                        std::to_string(far) + " samples";
                return false;
            }
            if (wide_) d.wide = kept_wide;
            else d.pixels = kept;
        }
        if (tone_) {
            if (!pre_render(*s_.tone, 1, shade_)) {
                error = "the tone drawing could not be rendered";
                return false;
            }
            matte_bits_.assign(size_t(kW) * kH, 0);
            matte_cover_.assign(size_t(kW) * kH, 0);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kMatteEdge; ++x)
                    matte_bits_[size_t(y) * kW + x] = 0xFFFFFFFFu, matte_cover_[size_t(y) * kW + x] = 255;
            matte_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, matte_bits_.data(), kW * 4);
            if (wide_) {
                // The tone over the whole frame, clear outside its box.
                shade_wide_.assign(size_t(kW) * kH, 0);
                shade_.widen();
                for (int r = 0; r < shade_.h; ++r)
                    std::memcpy(&shade_wide_[size_t(shade_.y + r) * kW + shade_.x], &shade_.wide[size_t(r) * shade_.w],
                                size_t(shade_.w) * 8);
            }
        }
        frame_bits_.resize(size_t(kW) * kH);
        frame_wide_.resize(size_t(kW) * kH);
        work_.resize(size_t(kW) * kH);
        frame_ = pixman_image_create_bits(PIXMAN_x8b8g8r8, kW, kH, frame_bits_.data(), kW * 4);
        background_ = 0xFF000000u | uint32_t(std::lround(kBackground.blue() * 255)) << 16 |
                      uint32_t(std::lround(kBackground.green() * 255)) << 8 |
                      uint32_t(std::lround(kBackground.red() * 255));
        background_wide_ = uint64_t(65535) << 48 | uint64_t(std::lround(kBackground.blue() * 65535)) << 32 |
                           uint64_t(std::lround(kBackground.green() * 65535)) << 16 |
                           uint64_t(std::lround(kBackground.red() * 65535));
        return true;
    }

    // Drawing i rendered afresh into its placed picture: the paint by region,
    // the ink OVER it through its coverage.
    void render(int i) {
        Placed& d = *drawings_[size_t(i)];
        const Source& src = sources_[size_t(i)];
        if (wide_) {
            lookup_rows64(src.region.data(), d.w, colours_.wide.data(), d.wide.data(), d.w, d.w, d.h);
            solid_over16_rows(colours_.ink_wide, src.ink.data(), src.stride, d.wide_samples(), 4 * d.w, d.w, d.h);
            return;
        }
        lookup_rows32(src.region.data(), d.w, colours_.paint.data(), d.pixels.data(), d.w, d.w, d.h);
        pixman_image_composite32(PIXMAN_OP_OVER, colours_.solid, src.mask, d.image, 0, 0, 0, 0, 0, 0, d.w, d.h);
    }

    // The frame: the background, then the drawing shown at the sheet frame over it.
    void compose(int sheet_frame) {
        Placed& d = *drawings_[size_t((sheet_frame - 1) / 2)];
        if (wide_) {
            fill64(frame_wide_.data(), frame_wide_.size(), background_wide_);
            uint16_t* at = reinterpret_cast<uint16_t*>(frame_wide_.data() + size_t(d.y) * kW + d.x);
            if (lay_tone) {
                const size_t from = size_t(d.y) * kW + d.x;
                tone_atop_over16_rows(d.wide_samples(), 4 * d.w, reinterpret_cast<const uint16_t*>(&shade_wide_[from]),
                                      4 * kW, &matte_cover_[from], kW, at, 4 * kW, d.w, d.h);
            } else {
                over16_rows(d.wide_samples(), 4 * d.w, at, 4 * kW, d.w, d.h);
            }
            return;
        }
        pixman_fill(frame_bits_.data(), kW, 32, 0, 0, kW, kH, background_);
        if (lay_tone) {
            // The character copied aside, the tone laid on it inside the matte.
            pixman_image_t* w = pixman_image_create_bits(PIXMAN_a8b8g8r8, d.w, d.h, work_.data(), d.w * 4);
            pixman_image_composite32(PIXMAN_OP_SRC, d.image, nullptr, w, 0, 0, 0, 0, 0, 0, d.w, d.h);
            pixman_image_composite32(PIXMAN_OP_ATOP, shade_.image, matte_, w, d.x - shade_.x, d.y - shade_.y, d.x, d.y,
                                     0, 0, d.w, d.h);
            pixman_image_composite32(PIXMAN_OP_OVER, w, nullptr, frame_, 0, 0, 0, 0, d.x, d.y, d.w, d.h);
            pixman_image_unref(w);
            return;
        }
        pixman_image_composite32(PIXMAN_OP_OVER, d.image, nullptr, frame_, 0, 0, 0, 0, d.x, d.y, d.w, d.h);
    }
    const void* frame() const { return wide_ ? static_cast<const void*>(frame_wide_.data()) : frame_bits_.data(); }
    bool wide() const { return wide_; }

    bool lay_tone = false;

private:
    LevelScene& s_;
    bool wide_, tone_;
    std::vector<std::unique_ptr<Placed>> drawings_ = std::vector<std::unique_ptr<Placed>>(kDrawings);
    std::vector<Source> sources_ = std::vector<Source>(kDrawings);
    Colours colours_;
    Placed shade_;
    std::vector<uint32_t> matte_bits_;
    std::vector<uint8_t> matte_cover_;
    std::vector<uint64_t> shade_wide_;
    pixman_image_t* matte_ = nullptr;
    std::vector<uint32_t> frame_bits_, work_;
    std::vector<uint64_t> frame_wide_;
    pixman_image_t* frame_ = nullptr;
    uint32_t background_ = 0;
    uint64_t background_wide_ = 0;
};

// The peer at the depth given, every frame a hit or as the driver's scrub hits.
void peer_scrub(benchmark::State& state, int bits, bool tone, bool all_hits) {
    LevelScene& s = fixture(tone);
    if (!s.ok) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    ScrubPeer peer(s, bits, tone);
    std::string error;
    if (!peer.prepare(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    peer.lay_tone = tone;
    // Both sides must draw the same frames: all but a few samples (at the
    // drawings' soft edges) within 2 of each other. A driver that does not
    // lay the tone yet is matched by frames without it, and said so. The 8-bit
    // peer is checked against the driver at both depths.
    for (int b : all_hits ? std::vector<int>{8, 16} : std::vector<int>{bits}) {
        std::unique_ptr<RenderScene> driver(new_driver(s, b));
        for (int f : {1, 38, 99}) {
            std::unique_ptr<QORPixmap> got(driver->render_frame(f, nullptr, 1));
            if (!got || got->samples_per_pixel() != 3 || got->bits_per_sample() != b) {
                state.SkipWithError("the driver gave no RGB frame of its depth");
                return;
            }
            peer.compose(f);
            int64_t far = far_samples(*got, peer.frame(), peer.wide());
            if (far > int64_t(kW) * kH * 3 / 1000 && peer.lay_tone) {
                peer.lay_tone = false;
                peer.compose(f);
                far = far_samples(*got, peer.frame(), peer.wide());
                figures.pixman_note[1] = " (the driver lays no tone: the peer neither)";
            }
            if (far > int64_t(kW) * kH * 3 / 1000) {
                state.SkipWithError(("frame " + std::to_string(f) + " at " + std::to_string(b) +
                                     " bits differs from the driver's in " + std::to_string(far) + " samples")
                                        .c_str());
                return;
            }
        }
    }
    if (peer.lay_tone) figures.pixman_note[1] = " (the tone laid ATOP inside the matte)";
    const std::vector<bool> misses = all_hits ? std::vector<bool>(kScrub, false) : budget_misses(bits);
    std::vector<double> costs(kScrub);
    const int b = bits == 16;
    timed(state, all_hits ? &figures.hits_seconds[tone] : &figures.peer_seconds[b][tone],
          all_hits ? &figures.hits_process[tone] : &figures.peer_process[b][tone], [&] {
              for (int step = 0; step < kScrub; ++step) {
                  const double start = thread_seconds();
                  const int frame = scrub_frame(step);
                  if (misses[size_t(step)]) peer.render((frame - 1) / 2);
                  peer.compose(frame);
                  benchmark::DoNotOptimize(peer.frame());
                  costs[size_t(step)] = thread_seconds() - start;
              }
          });
    if (!all_hits) {
        figures.peer_hit[b][tone] = mean_of(costs, misses, false);
        figures.peer_miss[b][tone] = mean_of(costs, misses, true);
        int missed = 0;
        for (bool m : misses) missed += m;
        state.counters["misses"] = missed;
    }
}

void BM_PixmanLevelScrub(benchmark::State& state) {
    peer_scrub(state, state.range(0) != 0 ? 16 : 8, state.range(1) != 0, false);
}
BENCHMARK(BM_PixmanLevelScrub)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"bits16", "tone"})
    ->Unit(benchmark::kMillisecond);

void BM_PixmanLevelScrubHits(benchmark::State& state) { peer_scrub(state, 8, state.range(0) != 0, true); }
BENCHMARK(BM_PixmanLevelScrubHits)->Arg(0)->Arg(1)->ArgName("tone")->Unit(benchmark::kMillisecond);

}  // namespace
