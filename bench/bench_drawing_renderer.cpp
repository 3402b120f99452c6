// The grey pass of the drawing renderer on a 4000 x 3000 drawing of
// anti-aliased strokes at 1:1, 1:3 and 1:8, beside pixman compositing a solid
// colour OVER the destination through an a8 mask of the same coverage at the
// destination size. The levelled form offers the strokes at four levels, so
// that reduced renderings walk a halved level as a painted drawing's would.
// Reduced renderings read every source run, so their fair peer is pixman
// boxing down the mask the renderer reads (the whole drawing, or the level
// the levelled form walks) through separable convolution: the pixman here
// does FILTER_GOOD as bilinear, which skips source pixels when reducing.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ColourCodes.h"
#include "DrawingRenderer.h"
#include "PaletteLookupTable.h"
#include "QORPixmap.h"
#include "drawing_fixture.h"

namespace {
constexpr int kW = 4000, kH = 3000;
constexpr int kInk = 0x101;

// Strokes every 40 pixels: an 8-pixel literal edge, a 6-pixel core, an edge.
struct StrokeDrawing {
    FixtureDrawing drawing{kW, kH};
    PalTemplate model;
    PalPalette palette{nullptr, &model};
    PalTemplateTable* models = new PalTemplateTable();
    PaletteLookupTable table{models, true};
    StrokeDrawing() {
        models->set(0, system_pal_template());
        models->set(1, &model);
        palette.add_attribute_raw(1, VisualAttribute(QORColour(0.1, 0.2, 0.3)));
        table.add_palette(&palette, false);
        FixtureDrawing::Rows rows;
        for (int y = 0; y < kH; ++y) {
            std::vector<FixtureRun> runs;
            for (int x = (y * 3) % 40; x + 22 < kW; x += 40) {
                std::vector<std::uint8_t> edge(8), back(8);
                for (int i = 0; i < 8; ++i) edge[i] = back[7 - i] = static_cast<std::uint8_t>(30 * i + 20);
                runs.push_back({x, x + 7, kInk, 0, edge});
                runs.push_back({x + 8, x + 13, kInk, 255, {}});
                runs.push_back({x + 14, x + 21, kInk, 0, back});
            }
            rows[y] = std::move(runs);
        }
        drawing.greys.push_back(std::move(rows));
    }
};

StrokeDrawing& strokes() {
    static StrokeDrawing* s = new StrokeDrawing();
    return *s;
}

// The strokes drawn at each level's own size: level k has strokes every 40 / 2^k
// pixels with edges and core halved likewise (at least one pixel each).
class LevelledStrokes : public FixtureDrawing {
public:
    static constexpr int kLevels = 4;
    LevelledStrokes() : FixtureDrawing(kW, kH) {
        for (int k = 0; k < kLevels; ++k) {
            const int step = 40 >> k, edge = std::max(8 >> k, 1), core = std::max(6 >> k, 1);
            const int h = (kH + (1 << k) - 1) >> k, w = (kW + (1 << k) - 1) >> k;
            FixtureDrawing::Rows rows;
            for (int y = 0; y < h; ++y) {
                std::vector<FixtureRun> runs;
                for (int x = (y * 3) % step; x + 2 * edge + core <= w; x += step) {
                    std::vector<std::uint8_t> a(static_cast<std::size_t>(edge)), b(static_cast<std::size_t>(edge));
                    for (int i = 0; i < edge; ++i)
                        a[static_cast<std::size_t>(i)] = b[static_cast<std::size_t>(edge - 1 - i)] =
                            static_cast<std::uint8_t>(20 + 235 * i / edge);
                    runs.push_back({x, x + edge - 1, kInk, 0, a});
                    runs.push_back({x + edge, x + edge + core - 1, kInk, 255, {}});
                    runs.push_back({x + edge + core, x + 2 * edge + core - 1, kInk, 0, b});
                }
                rows[y] = std::move(runs);
            }
            level_rows.push_back(std::move(rows));
        }
        greys.resize(1);
    }
    int grey_level(int, int halvings) const override { return std::min(halvings, kLevels - 1); }
    void render_grey(int, GreySpanScaler& s, int level, const DrawOneBitRLERunArray*, bool first) const override {
        if (first) return;
        const FixtureDrawing::Rows& rows = level_rows[static_cast<std::size_t>(level)];
        for (std::uint16_t y = s.inq_row(); y != SpanScaler::kNoRow; y = s.next_row()) {
            const auto it = rows.find(y);
            if (it == rows.end()) continue;
            const int row = s.dest_row();
            for (const FixtureRun& r : it->second) {
                const int x0 = std::max<int>(r.x0, s.first_source_x());
                const int x1 = std::min<int>(r.x1, s.source_x_limit() - 1);
                if (x0 > x1) continue;
                if (r.greys.empty()) s.constant_run(s, x0, x1, row, r.grey, r.code);
                else s.literal_run(s, x0, x1, row, r.greys.data() + (x0 - r.x0), r.code);
            }
        }
    }
    std::vector<FixtureDrawing::Rows> level_rows;
};

void BM_GreyPassLevelled(benchmark::State& state) {
    static LevelledStrokes* d = new LevelledStrokes();
    StrokeDrawing& s = strokes();
    const int f = static_cast<int>(state.range(0));
    const int w = kW / f, h = kH / f;
    QORPixmap target(w, h, 4u, 8, nullptr, false);
    if (!target.data()) target.allocate_data();
    const RatioTransform t(Ratio(1, f), Ratio(1, f));
    for (auto _ : state) {
        DrawingRenderer r(d, t, IntRect(h, 0, 0, w), new PaletteLookupSet(&s.table, false), &target, false, false,
                          false, true, -1, -1, nullptr);
        r.render();
        benchmark::DoNotOptimize(target.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}

void BM_GreyPass(benchmark::State& state) {
    StrokeDrawing& s = strokes();
    const int d = static_cast<int>(state.range(0));
    const int w = kW / d, h = kH / d;
    QORPixmap target(w, h, 4u, 8, nullptr, false);
    if (!target.data()) target.allocate_data();
    const RatioTransform t(Ratio(1, d), Ratio(1, d));
    for (auto _ : state) {
        DrawingRenderer r(&s.drawing, t, IntRect(h, 0, 0, w), new PaletteLookupSet(&s.table, false), &target, false,
                          false, false, true, -1, -1, nullptr);
        r.render();
        benchmark::DoNotOptimize(target.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}

// Times pixman laying a solid OVER a w x h a8b8g8r8 destination through the
// mask, which it takes.
void time_solid_over(benchmark::State& state, pixman_image_t* pm, int w, int h) {
    std::vector<std::uint32_t> dst(static_cast<std::size_t>(w) * h, 0);
    pixman_image_t* pd = pixman_image_create_bits(PIXMAN_a8b8g8r8, w, h, dst.data(), w * 4);
    const pixman_color_t c = {0x1a1a, 0x3333, 0x4d4d, 0xffff};
    pixman_image_t* ps = pixman_image_create_solid_fill(&c);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, ps, pm, pd, 0, 0, 0, 0, 0, 0, w, h);
        benchmark::DoNotOptimize(dst.data());
    }
    pixman_image_unref(ps);
    pixman_image_unref(pm);
    pixman_image_unref(pd);
    state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}

void BM_PixmanSolidOverA8(benchmark::State& state) {
    const int d = static_cast<int>(state.range(0));
    const int w = kW / d, h = kH / d;
    const int stride = (w + 3) & ~3;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(stride) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int p = (x * d + y * d * 3) % 40;
            mask[static_cast<std::size_t>(y) * stride + x] =
                static_cast<std::uint8_t>(p < 8 ? 30 * p + 20 : p < 14 ? 255 : p < 22 ? 30 * (21 - p) + 20 : 0);
        }
    pixman_image_t* pm = pixman_image_create_bits(PIXMAN_a8, w, h, reinterpret_cast<std::uint32_t*>(mask.data()), stride);
    time_solid_over(state, pm, w, h);
}

// The strokes' coverage at level k, as LevelledStrokes draws them.
std::vector<std::uint8_t> level_mask(int k, int w, int h, int stride) {
    const int step = 40 >> k, edge = std::max(8 >> k, 1), core = std::max(6 >> k, 1);
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(stride) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = (y * 3) % step; x + 2 * edge + core <= w; x += step)
            for (int i = 0; i < edge; ++i) {
                const auto a = static_cast<std::uint8_t>(20 + 235 * i / edge);
                mask[static_cast<std::size_t>(y) * stride + x + i] = a;
                mask[static_cast<std::size_t>(y) * stride + x + 2 * edge + core - 1 - i] = a;
                for (int c = 0; c < core && i == 0; ++c) mask[static_cast<std::size_t>(y) * stride + x + edge + c] = 255;
            }
    return mask;
}

// Solid OVER through the a8 mask of the drawing (levelled: of the level the
// renderer walks), boxed down to the destination by the mask's transform.
void pixman_box_scaled(benchmark::State& state, bool levelled) {
    const int f = static_cast<int>(state.range(0));
    const int w = kW / f, h = kH / f;
    const RatioTransform t(Ratio(1, f), Ratio(1, f));
    const int k = levelled ? std::min(halvings_for(IntVector2(kW, kH), t), LevelledStrokes::kLevels - 1) : 0;
    const int sw = (kW + (1 << k) - 1) >> k, sh = (kH + (1 << k) - 1) >> k, stride = (sw + 3) & ~3;
    std::vector<std::uint8_t> mask = level_mask(k, sw, sh, stride);
    pixman_image_t* pm =
        pixman_image_create_bits(PIXMAN_a8, sw, sh, reinterpret_cast<std::uint32_t*>(mask.data()), stride);
    const pixman_fixed_t scale = pixman_double_to_fixed(static_cast<double>(f) / (1 << k));
    pixman_transform_t m;
    pixman_transform_init_scale(&m, scale, scale);
    pixman_image_set_transform(pm, &m);
    int n = 0;
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &n, scale, scale, PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 1, 1);
    pixman_image_set_filter(pm, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
    std::free(params);
    time_solid_over(state, pm, w, h);
}
void BM_PixmanBoxScaled(benchmark::State& state) { pixman_box_scaled(state, false); }
void BM_PixmanBoxScaledLevel(benchmark::State& state) { pixman_box_scaled(state, true); }
}  // namespace

BENCHMARK(BM_GreyPass)->Name("DrawingRenderer/GreyPass")->Arg(1)->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanSolidOverA8)->Name("DrawingRenderer/PixmanSolidOverA8Peer")->Arg(1)->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GreyPassLevelled)->Name("DrawingRenderer/GreyPassLevelled")->Arg(1)->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanBoxScaled)->Name("DrawingRenderer/PixmanBoxScaledPeer")->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanBoxScaledLevel)->Name("DrawingRenderer/PixmanBoxScaledLevelPeer")->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond);
