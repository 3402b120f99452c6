// The grey pass of the drawing renderer on a 4000 x 3000 drawing of
// anti-aliased strokes at 1:1, 1:3 and 1:8. The levelled form offers the
// strokes at four levels, so that reduced renderings walk a halved level as a
// painted drawing's would. The drawings hand the renderer their runs from flat
// arrays of the runs as handed over, made before timing: a row inside the
// scaler's range goes over as it lies, others clipped first, in one call, so
// that the fixture's own walk costs next to nothing. Peers, all laying a
// solid colour OVER an a8b8g8r8 destination through an a8 mask of the
// strokes' coverage with pixman:
//   PixmanSolidOverA8Peer: the mask already at the destination size (the fair
//     peer at 1:1; at 1:3 and 1:8 only the composite, a floor);
//   BoxAverageOverPeer, BoxAverageOverLevelPeer: the fair peers of reduced
//     renderings, which read every source run: a plain box average (built -O3)
//     of the whole drawing's mask, or of the level the levelled form walks,
//     down to the destination, then the OVER through it;
//   PixmanConvolutionBoxPeer, PixmanConvolutionBoxLevelPeer: pixman boxing the
//     same mask down itself through separable convolution, its slow general
//     path (FILTER_GOOD here is bilinear, which skips source pixels).
// The box peers show how far their coverage is from the renderer's (counters).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ColourCodes.h"
#include "DrawingRenderer.h"
#include "PaletteLookupTable.h"
#include "QORPixmap.h"
#include "bench_support.h"
#include "drawing_fixture.h"

namespace {
constexpr int kW = 4000, kH = 3000;
constexpr int kInk = 0x101;

// The grey runs of a drawing at each of its levels, laid flat row by row
// before timing; the renderer walks them as a painted drawing's layers.
class FlatStrokes : public FixtureDrawing {
public:
    struct Level {
        std::vector<std::size_t> first;  // the row's first run; one more entry than rows
        std::vector<GreyRun> runs;       // as handed over, so that a row inside the range goes as it lies
    };
    FlatStrokes() : FixtureDrawing(kW, kH) { greys.resize(1); }
    // The level's runs, kept in level_rows; flattened once all are in.
    void add_level(FixtureDrawing::Rows rows) { level_rows.push_back(std::move(rows)); }
    void flatten() {
        // The literal runs' bytes lie in one block, row after row, as a
        // drawing's encoded rows hold them.
        std::size_t bytes = 0;
        for (const FixtureDrawing::Rows& rows : level_rows)
            for (const auto& [y, runs] : rows)
                for (const FixtureRun& r : runs) bytes += r.greys.size();
        tones.reserve(bytes);
        for (std::size_t k = 0; k < level_rows.size(); ++k) {
            Level l;
            const int h = (kH + (1 << k) - 1) >> k;
            for (int y = 0; y < h; ++y) {
                l.first.push_back(l.runs.size());
                const auto it = level_rows[k].find(y);
                if (it != level_rows[k].end())
                    for (const FixtureRun& r : it->second) {
                        const std::uint8_t* g = nullptr;
                        if (!r.greys.empty()) {
                            g = tones.data() + tones.size();
                            tones.insert(tones.end(), r.greys.begin(), r.greys.end());
                        }
                        l.runs.push_back({r.x0, r.x1, r.grey, r.code, g});
                    }
            }
            l.first.push_back(l.runs.size());
            flat.push_back(std::move(l));
        }
    }
    int grey_level(int, int halvings) const override {
        return std::min(halvings, static_cast<int>(flat.size()) - 1);
    }
    void render_grey(int, GreySpanScaler& s, int level, const DrawOneBitRLERunArray*, bool first) const override {
        if (first) return;  // no runs under the paint
        const Level& l = flat[static_cast<std::size_t>(level)];
        const int rows = static_cast<int>(l.first.size()) - 1;
        for (std::uint16_t y = s.inq_row(); y != SpanScaler::kNoRow; y = s.next_row()) {
            if (y >= rows) continue;
            const int row = s.dest_row();
            const int lo = s.first_source_x(), hi = s.source_x_limit() - 1;
            const std::size_t first = l.first[y], end = l.first[y + 1];
            const GreyRun* in = l.runs.data();
            // The runs lie left to right: a row inside the range goes over unclipped.
            if (first == end || (in[first].x0 >= lo && in[end - 1].x1 <= hi)) {
                s.hand_over(row, in + first, end - first);
                continue;
            }
            if (row_runs.size() < end - first) row_runs.resize(end - first);
            GreyRun* out = row_runs.data();
            for (std::size_t i = first; i < end; ++i) {
                const GreyRun& r = in[i];
                const int x0 = std::max(r.x0, lo), x1 = std::min(r.x1, hi);
                if (x0 > x1) continue;
                *out++ = {x0, x1, r.grey, r.code, r.greys ? r.greys + (x0 - r.x0) : nullptr};
            }
            s.hand_over(row, row_runs.data(), static_cast<std::size_t>(out - row_runs.data()));
        }
    }
    // Room for the runs of the row being handed over.
    mutable std::vector<GreyRun> row_runs;
    // The coverage of level k as an a8 mask of the level's size, rows of the given stride.
    std::vector<std::uint8_t> mask(int k, int stride) const {
        const int h = (kH + (1 << k) - 1) >> k;
        std::vector<std::uint8_t> m(static_cast<std::size_t>(stride) * h, 0);
        for (const auto& [y, runs] : level_rows[static_cast<std::size_t>(k)])
            for (const FixtureRun& r : runs)
                for (int x = r.x0; x <= r.x1; ++x)
                    m[static_cast<std::size_t>(y) * stride + x] =
                        static_cast<std::uint8_t>(r.greys.empty() ? r.grey : r.greys[x - r.x0]);
        return m;
    }
    std::vector<FixtureDrawing::Rows> level_rows;
    std::vector<Level> flat;
    std::vector<std::uint8_t> tones;  // reserved whole before the runs point into it
};

// The palette the ink's code is coloured by.
struct StrokePalette {
    PalTemplate model;
    PalPalette palette{nullptr, &model};
    PalTemplateTable* models = new PalTemplateTable();
    PaletteLookupTable table{models, true};
    StrokePalette() {
        models->set(0, system_pal_template());
        models->set(1, &model);
        palette.add_attribute_raw(1, VisualAttribute(QORColour(0.1, 0.2, 0.3)));
        table.add_palette(&palette, false);
    }
};
StrokePalette& palette() {
    static StrokePalette* p = new StrokePalette();
    return *p;
}

// Strokes every 40 pixels: an 8-pixel literal edge, a 6-pixel core, an edge.
FlatStrokes& strokes() {
    static FlatStrokes* s = [] {
        auto* d = new FlatStrokes();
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
        d->add_level(std::move(rows));
        d->flatten();
        return d;
    }();
    return *s;
}

// The strokes drawn at each level's own size: level k has strokes every 40 / 2^k
// pixels with edges and core halved likewise (at least one pixel each).
constexpr int kLevels = 4;
FlatStrokes& levelled() {
    static FlatStrokes* s = [] {
        auto* d = new FlatStrokes();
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
            d->add_level(std::move(rows));
        }
        d->flatten();
        return d;
    }();
    return *s;
}

// One rendering of the drawing at 1:f into the target.
void render(FlatStrokes& d, int f, QORPixmap& target) {
    const int w = kW / f, h = kH / f;
    const RatioTransform t(Ratio(1, f), Ratio(1, f));
    DrawingRenderer r(&d, t, IntRect(h, 0, 0, w), new PaletteLookupSet(&palette().table, false), &target, false,
                      false, false, true, -1, -1, nullptr);
    r.render();
}

void grey_pass(benchmark::State& state, FlatStrokes& d) {
    const int f = static_cast<int>(state.range(0));
    const int w = kW / f, h = kH / f;
    QORPixmap target(w, h, 4u, 8, nullptr, false);
    if (!target.data()) target.allocate_data();
    for (auto _ : state) {
        // Under callgrind --collect-atstart=no, only the timed renderings are counted.
        CALLGRIND_TOGGLE_COLLECT;
        render(d, f, target);
        benchmark::DoNotOptimize(target.data());
        CALLGRIND_TOGGLE_COLLECT;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
    // One rendering over a cleared target, so that a speed change can be seen to keep the frame.
    const std::size_t bytes = static_cast<std::size_t>(target.bytes_per_row()) * h;
    std::memset(target.data(), 0, bytes);
    render(d, f, target);
    const auto* p = static_cast<const unsigned char*>(target.data());
    state.counters["frame_digest"] = frame_digest(std::vector<unsigned char>(p, p + bytes));
}
void BM_GreyPass(benchmark::State& state) { grey_pass(state, strokes()); }
void BM_GreyPassLevelled(benchmark::State& state) { grey_pass(state, levelled()); }

const pixman_color_t kInkColour = {0x1a1a, 0x3333, 0x4d4d, 0xffff};

// Times pixman laying a solid OVER a w x h a8b8g8r8 destination through the
// mask, which it takes; before() runs first in each iteration (the peer's own
// work on the mask).
template <class Before>
void time_solid_over(benchmark::State& state, pixman_image_t* pm, int w, int h, Before before) {
    std::vector<std::uint32_t> dst(static_cast<std::size_t>(w) * h, 0);
    pixman_image_t* pd = pixman_image_create_bits(PIXMAN_a8b8g8r8, w, h, dst.data(), w * 4);
    pixman_image_t* ps = pixman_image_create_solid_fill(&kInkColour);
    for (auto _ : state) {
        CALLGRIND_TOGGLE_COLLECT;
        before();
        pixman_image_composite32(PIXMAN_OP_OVER, ps, pm, pd, 0, 0, 0, 0, 0, 0, w, h);
        benchmark::DoNotOptimize(dst.data());
        CALLGRIND_TOGGLE_COLLECT;
    }
    pixman_image_unref(ps);
    pixman_image_unref(pm);
    pixman_image_unref(pd);
    state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}
void time_solid_over(benchmark::State& state, pixman_image_t* pm, int w, int h) {
    time_solid_over(state, pm, w, h, [] {});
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

// The level of the drawing the renderer walks at 1:f: 0 for the plain drawing.
int walked_level(const FlatStrokes& d, int f) {
    const RatioTransform t(Ratio(1, f), Ratio(1, f));
    return d.grey_level(0, halvings_for(IntVector2(kW, kH), t));
}

// How far the peer's coverage is from the renderer's: the alpha of a w x h
// rendering against the peer's a8 mask of the destination size.
struct Apart {
    int largest = 0;
    double mean = 0;
};
Apart apart(FlatStrokes& d, int f, const std::uint8_t* peer, int stride) {
    const int w = kW / f, h = kH / f;
    QORPixmap target(w, h, 4u, 8, nullptr, false);
    if (!target.data()) target.allocate_data();
    std::memset(target.data(), 0, static_cast<std::size_t>(target.bytes_per_row()) * h);
    render(d, f, target);
    Apart a;
    double sum = 0;
    for (int y = 0; y < h; ++y) {
        // The renderer's rows run up from the bottom.
        const unsigned char* r = target.row(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const int e = std::abs(int(r[4 * x + 3]) - int(peer[static_cast<std::size_t>(y) * stride + x]));
            a.largest = std::max(a.largest, e);
            sum += e;
        }
    }
    a.mean = sum / (double(w) * h);
    return a;
}

// Solid OVER through the box average of the mask the renderer reads (the
// drawing, or the level the levelled form walks) down to the destination.
void box_average_over(benchmark::State& state, FlatStrokes& d) {
    const int f = static_cast<int>(state.range(0));
    const int w = kW / f, h = kH / f;
    const int k = walked_level(d, f);
    const int sw = (kW + (1 << k) - 1) >> k, sh = (kH + (1 << k) - 1) >> k, stride = (sw + 3) & ~3;
    const std::vector<std::uint8_t> mask = d.mask(k, stride);
    const int dstride = (w + 3) & ~3;
    std::vector<std::uint8_t> reduced(static_cast<std::size_t>(dstride) * h, 0);
    // Level pixels a destination pixel: a whole factor takes the plain path.
    const double factor = double(f) / (1 << k);
    const int whole = factor == std::floor(factor) ? static_cast<int>(factor) : 0;
    auto reduce = [&] {
        if (whole > 0) box_average_integer(mask.data(), stride, reduced.data(), w, h, dstride, 1, whole);
        else box_average(mask.data(), sw, sh, stride, reduced.data(), w, h, dstride, 1, factor);
    };
    reduce();
    const Apart a = apart(d, f, reduced.data(), dstride);
    // Shown, not enforced: the renderer's reduction is not a plain box average.
    state.counters["coverage_mean_apart"] = a.mean;
    state.counters["coverage_most_apart"] = a.largest;
    pixman_image_t* pm =
        pixman_image_create_bits(PIXMAN_a8, w, h, reinterpret_cast<std::uint32_t*>(reduced.data()), dstride);
    time_solid_over(state, pm, w, h, reduce);
}
void BM_BoxAverageOver(benchmark::State& state) { box_average_over(state, strokes()); }
void BM_BoxAverageOverLevel(benchmark::State& state) { box_average_over(state, levelled()); }

// Solid OVER through the same mask, boxed down by pixman's separable convolution.
void pixman_convolution_box(benchmark::State& state, FlatStrokes& d) {
    const int f = static_cast<int>(state.range(0));
    const int w = kW / f, h = kH / f;
    const int k = walked_level(d, f);
    const int sw = (kW + (1 << k) - 1) >> k, sh = (kH + (1 << k) - 1) >> k, stride = (sw + 3) & ~3;
    std::vector<std::uint8_t> mask = d.mask(k, stride);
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
void BM_PixmanConvolutionBox(benchmark::State& state) { pixman_convolution_box(state, strokes()); }
void BM_PixmanConvolutionBoxLevel(benchmark::State& state) { pixman_convolution_box(state, levelled()); }
}  // namespace

BENCHMARK(BM_GreyPass)->Name("DrawingRenderer/GreyPass")->Arg(1)->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanSolidOverA8)->Name("DrawingRenderer/PixmanSolidOverA8Peer")->Arg(1)->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxAverageOver)->Name("DrawingRenderer/BoxAverageOverPeer")->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanConvolutionBox)->Name("DrawingRenderer/PixmanConvolutionBoxPeer")->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GreyPassLevelled)->Name("DrawingRenderer/GreyPassLevelled")->Arg(1)->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxAverageOverLevel)->Name("DrawingRenderer/BoxAverageOverLevelPeer")->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanConvolutionBoxLevel)->Name("DrawingRenderer/PixmanConvolutionBoxLevelPeer")->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond);
