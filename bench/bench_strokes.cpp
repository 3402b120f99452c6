// Strokes on a 1920x1080 RGBA8 frame: 2,000 constant-width strokes of 3 beads
// along two cubic segments, widths 1-20 px, round caps and joins, through the
// anti-aliased imager; beside them, on the same curves and widths, cairo's
// stroke (default anti-aliasing) and AGG's conv_stroke through its scanline
// renderer. Alone: the same strokes with 2-4-band colour profiles. Each reports
// the band quads per stroke.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "ImagerDriver.h"
#include "bench_support.h"
#include "Knot.h"
#include "PixelRows.h"
#include "SetSquidge.h"
#include "SquidgeSet.h"
#include "Stroke.h"
#include "StrokeBead.h"

#ifdef KALDRA_BENCH_AGG
#include "agg_conv_curve.h"
#include "agg_conv_stroke.h"
#include "agg_path_storage.h"
#include "agg_pixfmt_rgba.h"
#include "agg_rasterizer_scanline_aa.h"
#include "agg_renderer_base.h"
#include "agg_renderer_scanline.h"
#include "agg_scanline_p.h"
#endif
#ifdef KALDRA_BENCH_CAIRO
#include <cairo.h>
#endif

namespace {
// Draws one fixed random set of two-segment curves and times how long each renderer takes to
// stroke them all into a cleared frame. The curves are made once; for our imager they are also
// turned into knots, beads and strokes before timing. A frame first hands every stroke to the
// imager and then renders row by row, while the geometry benchmarks hand the strokes to a counter
// that drops what it gets. Profiling is switched on only around each frame.
constexpr int kW = 1920, kH = 1080, kStrokes = 2000;

struct StrokeShape {
    // Entries 0, 3 and 6 are points on the curve; the others are handles.
    Vector2 p[7];  // two cubic segments: p0..p3, p3..p6
    double width;
    double r, g, b;
};

const std::vector<StrokeShape>& shapes() {
    static const std::vector<StrokeShape> out = [] {
        // The fixed seed gives every benchmark and every run the same strokes.
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> u(0, 1);
        std::vector<StrokeShape> v;
        for (int i = 0; i < kStrokes; ++i) {
            StrokeShape s;
            // Starts lie inside the frame, but a stroke may run over its edge, so clipping is part
            // of the work.
            const double x = u(rng) * kW, y = u(rng) * kH;
            Vector2 at(x, y);
            double a = u(rng) * 2 * M_PI;
            s.p[0] = at;
            // Smooth knots: the middle handles lie on one line.
            for (int seg = 0; seg < 2; ++seg) {
                // Each segment has a nominal length of 40 to 160 pixels.
                const double l = 40 + 120 * u(rng);
                const Vector2 d(std::cos(a), std::sin(a));
                // Turns by up to one radian either way. The new direction ends this segment and,
                // as a is kept, begins the next.
                a += (u(rng) - 0.5) * 2.0;
                const Vector2 e(std::cos(a), std::sin(a));
                // Half the length goes along each direction. With no turn and l = 120 the four
                // points lie at 0, 40, 80 and 120, a straight and evenly spaced segment.
                const Vector2 end = s.p[seg * 3] + (d + e) * (l / 2);
                // Mirrors the incoming handle through the shared knot: a knot at x = 100 with a
                // handle at 70 gets the other at 130. Both segments thus have the same tangent
                // there.
                if (seg == 1) s.p[4] = s.p[3] * 2.0 - s.p[2];
                else s.p[1] = s.p[0] + d * (l / 3);
                s.p[seg * 3 + 2] = end - e * (l / 3);
                s.p[seg * 3 + 3] = end;
            }
            s.width = 1 + 19 * u(rng);
            s.r = u(rng);
            s.g = u(rng);
            s.b = u(rng);
            v.push_back(s);
        }
        return v;
    }();
    return out;
}

// The strokes as paint on their own curves.
struct StrokeLevel {
    explicit StrokeLevel(bool profiles) {
        // A generator of its own, so that the profile colours do not disturb the shapes the other
        // renderers share.
        std::mt19937 rng(12);
        std::uniform_real_distribution<double> u(0, 1);
        for (const StrokeShape& s : shapes()) {
            auto* c = new SetSquidge;
            // Each knot takes its position, incoming handle and outgoing handle. The end knots
            // have no curve on one side and repeat their own position there.
            c->append(c->make_knot(s.p[0], s.p[0], s.p[1]));
            c->append(c->make_knot(s.p[3], s.p[2], s.p[4]));
            c->append(c->make_knot(s.p[6], s.p[5], s.p[6]));
            set.add_squidge(c);
            auto* st = new Stroke;
            Knot* k0 = c->head();
            // The last bead sits at the end of the second segment (t = 1), not at the start of the
            // third knot, after which there is no segment.
            const std::pair<Knot*, double> at[3] = {{k0, 0.0}, {k0->next(), 0.0}, {k0->next(), 1.0}};
            for (const auto& [k, t] : at) {
                auto* b = new StrokeBead(k->add_bead_at(t));
                st->add_bead(b);
                // Offsets from the curve to either side: a width of 10 gives -5 and 5.
                b->set_left(-s.width / 2);
                b->set_right(s.width / 2);
                // A draw of 0.7 gives 2 + 2 = 4 bands. The remainder keeps the result within 2 to
                // 4 even if the draw rounds up to 1.
                const int bands = profiles ? 2 + static_cast<int>(u(rng) * 3) % 3 : 1;
                std::vector<double> bp{0.0};
                std::vector<ColourRegion> regions;
                for (int i = 0; i < bands; ++i) {
                    // There is one more break point than bands, running from 0 to exactly 1: three
                    // bands give 0, 0.333, 0.667, 1.
                    bp.push_back(i + 1 == bands ? 1.0 : (i + 1.0) / bands);
                    const ColourValue a(s.r, s.g, s.b), z(u(rng), u(rng), u(rng));
                    // With profiles a band runs from the stroke's colour to a random one; without,
                    // both ends are equal and the stroke is plain.
                    regions.push_back(profiles ? ColourRegion(a, z) : ColourRegion(a, a));
                }
                b->set_colour_profile(ColourLProfile(bands, bp.data(), regions.data()));
            }
            st->set_field(paint_flags::kStartCapShift, 1);
            st->set_field(paint_flags::kEndCapShift, 1);
            st->set_field(paint_flags::kCornerShift, Stroke::kRoundCorner);
            strokes.emplace_back(st);
        }
    }
    // The strokes go before the set, because their beads sit on its curves. Declaring them after
    // the set keeps the same order.
    ~StrokeLevel() { strokes.clear(); }
    SquidgeSet set;
    std::vector<std::unique_ptr<Stroke>> strokes;
};

struct Target {
    std::vector<unsigned char> pixels = std::vector<unsigned char>(size_t(kW) * kH * 4);
    std::vector<std::unique_ptr<QORPixelRow>> rows;
    Target() {
        // Row y is handed the address y * 7,680 bytes into the frame, so the pixel vector must not
        // be resized while rows exist.
        for (int y = 0; y < kH; ++y) rows.emplace_back(new_pixelrow(1, 4, kW, pixels.data() + size_t(y) * kW * 4));
    }
};

// Counts the quads the strokes hand over, keeping none. It flattens at the
// resolution of the imager the frames render through, so it counts the quads
// that render makes.
class QuadCounter : public ListImager {
public:
    QuadCounter() : ListImager(&settings_), resolution_(ImagerDriver(settings_, 0.0).imager().resolution()) {}
    double resolution() const override { return resolution_; }
    bool make_scanner(ImagePrimitive&) override { return true; }
    void add_primitive(ImagePrimitive* p) override {
        // Takes ownership at once, so the primitive is freed on every path out, including kinds
        // that are neither counted nor split.
        std::unique_ptr<ImagePrimitive> owned(p);
        if (p->kind() == kFlatQuad || p->kind() == kShadedQuad) ++quads;
        else if (p->kind() <= kStrokePiece2) p->decompose(*this);
    }
    ImagerSettings settings_{kW, kH, 1, 1.0, 0};
    // Must stay declared after settings_, since its initializer reads them and members are
    // initialized in order of declaration.
    double resolution_;
    long quads = 0;
};

void BM_ours(benchmark::State& state, bool profiles) {
    StrokeLevel level(profiles);
    Target t;
    for (auto _ : state) {
        // Under callgrind --collect-atstart=no, only the timed frames are counted.
        CALLGRIND_TOGGLE_COLLECT;
        // A new driver for each frame, so nothing from the last one is reused and its setup is
        // counted.
        ImagerDriver d(ImagerSettings(kW, kH, 1, 1.0, 0), 0.0);
        d.set_view(Matrix33());
        for (auto& s : level.strokes) s->image(d.imager());
        for (int y = 0; y < kH; ++y) {
            QORPixelRow& row = *t.rows[size_t(y)];
            row.clear();
            // The row holds plain colour while it is drawn and is converted afterwards; the flag
            // is set again each frame because premultiply has run on the row before.
            row.set_premultiplied(false);
            d.render_row(row);
            // A row on which nothing was drawn is still cleared, so converting it would change
            // nothing.
            if (d.drew_last_row()) row.premultiply();
        }
        benchmark::DoNotOptimize(t.pixels.data());
        CALLGRIND_TOGGLE_COLLECT;
    }
    // Counted once after the loop, outside the timing; 90,000 quads would be reported as 45 per
    // stroke.
    QuadCounter count;
    for (auto& s : level.strokes) s->image(count);
    state.counters["quads_per_stroke"] = double(count.quads) / kStrokes;
    // Taken from the last frame, so a change in the rendered pixels shows up beside a change in
    // speed.
    state.counters["frame_digest"] = frame_digest(t.pixels);
}

// The geometry alone: pieces, sections and quads, counted and dropped.
void BM_geometry(benchmark::State& state, bool profiles) {
    StrokeLevel level(profiles);
    for (auto _ : state) {
        CALLGRIND_TOGGLE_COLLECT;
        // The counter makes a driver to learn the resolution, so that small cost is part of each
        // pass.
        QuadCounter count;
        for (auto& s : level.strokes) s->image(count);
        benchmark::DoNotOptimize(count.quads);
        CALLGRIND_TOGGLE_COLLECT;
    }
}

#ifdef KALDRA_BENCH_AGG
void BM_agg(benchmark::State& state) {
    std::vector<unsigned char> pixels(size_t(kW) * kH * 4);
    agg::rendering_buffer buf(pixels.data(), kW, kH, kW * 4);
    agg::pixfmt_rgba32_pre pf(buf);
    agg::renderer_base<agg::pixfmt_rgba32_pre> rb(pf);
    agg::rasterizer_scanline_aa<> ras;
    agg::scanline_p8 sl;
    for (auto _ : state) {
        CALLGRIND_TOGGLE_COLLECT;
        rb.clear(agg::rgba8(0, 0, 0, 0));
        for (const StrokeShape& s : shapes()) {
            agg::path_storage path;
            path.move_to(s.p[0].x, s.p[0].y);
            path.curve4(s.p[1].x, s.p[1].y, s.p[2].x, s.p[2].y, s.p[3].x, s.p[3].y);
            path.curve4(s.p[4].x, s.p[4].y, s.p[5].x, s.p[5].y, s.p[6].x, s.p[6].y);
            // Each converter refers to the one before and works only when vertices are pulled, so
            // flattening and stroking happen in add_path below.
            agg::conv_curve<agg::path_storage> curve(path);
            agg::conv_stroke<agg::conv_curve<agg::path_storage>> stroke(curve);
            stroke.width(s.width);
            stroke.line_cap(agg::round_cap);
            stroke.line_join(agg::round_join);
            // Without the reset the outlines would pile up and each stroke would be filled
            // together with all earlier ones.
            ras.reset();
            ras.add_path(stroke);
            // The pixel format holds premultiplied colour, so the colour is converted before it is
            // used.
            agg::render_scanlines_aa_solid(ras, sl, rb, agg::rgba8(agg::rgba(s.r, s.g, s.b, 1.0)).premultiply());
        }
        benchmark::DoNotOptimize(pixels.data());
        CALLGRIND_TOGGLE_COLLECT;
    }
}
#endif

#ifdef KALDRA_BENCH_CAIRO
void BM_cairo(benchmark::State& state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (auto _ : state) {
        CALLGRIND_TOGGLE_COLLECT;
        // Cairo requires a flush before its pixels are touched directly and mark_dirty afterwards.
        // The clear uses the stride, which may be wider than the visible row.
        cairo_surface_flush(surface);
        std::memset(cairo_image_surface_get_data(surface), 0, size_t(cairo_image_surface_get_stride(surface)) * kH);
        cairo_surface_mark_dirty(surface);
        for (const StrokeShape& s : shapes()) {
            cairo_move_to(cr, s.p[0].x, s.p[0].y);
            cairo_curve_to(cr, s.p[1].x, s.p[1].y, s.p[2].x, s.p[2].y, s.p[3].x, s.p[3].y);
            cairo_curve_to(cr, s.p[4].x, s.p[4].y, s.p[5].x, s.p[5].y, s.p[6].x, s.p[6].y);
            cairo_set_line_width(cr, s.width);
            cairo_set_source_rgba(cr, s.r, s.g, s.b, 1.0);
            // Also empties the current path, so the next stroke starts afresh.
            cairo_stroke(cr);
        }
        // Completes any pending drawing inside the measured part.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        CALLGRIND_TOGGLE_COLLECT;
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
#endif
}  // namespace

// The last argument selects plain strokes (false) or colour profiles (true).
BENCHMARK_CAPTURE(BM_ours, constant, false)->Name("Strokes/AA/ConstantWidth")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ours, profiles, true)->Name("Strokes/AA/ColourProfiles")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_geometry, constant, false)->Name("Strokes/Geometry/ConstantWidth")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_geometry, profiles, true)->Name("Strokes/Geometry/ColourProfiles")->Unit(benchmark::kMillisecond);
#ifdef KALDRA_BENCH_AGG
BENCHMARK(BM_agg)->Name("Strokes/Agg/ConvStroke")->Unit(benchmark::kMillisecond);
#endif
#ifdef KALDRA_BENCH_CAIRO
BENCHMARK(BM_cairo)->Name("Strokes/Cairo/Stroke")->Unit(benchmark::kMillisecond);
#endif
