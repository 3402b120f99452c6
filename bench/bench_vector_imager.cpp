// The vector imagers on a 1920x1080 RGBA8 frame: (a) 200 random closed
// polygons of 8-16 flattened curves covering the frame about three times, both
// fill rules; (b) 10,000 thin quads; and an empty frame against clearing its
// rows. Beside them, with the same polygons: the AGG scanline rasteriser into a
// premultiplied RGBA format and cairo on an ARGB32 image surface (fast and
// default anti-aliasing; no anti-aliasing beside the point-sampled imager).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "FillOutlinePrimitive.h"
#include "ImagerDriver.h"
#include "bench_support.h"
#include "PixelRows.h"
#include "QuadPrimitive.h"

#ifdef KALDRA_BENCH_AGG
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
// Fills one frame with the same geometry through several rasterisers and times each. Two functions
// build the shape lists once from fixed seeds and hand out references, so our imager, AGG and
// cairo all walk identical outlines. Our side feeds a driver with primitives and pulls it row by
// row into a reusable frame buffer; the peers take the outlines point by point. Each benchmark
// fetches its shape list before its timed loop, because the first fetch does the building. The
// registrations at the end pair a scene with an anti-aliasing mode.
constexpr int kW = 1920, kH = 1080;

// One filled outline in pixels, implicitly closed from the last point to the first. Colours run 0
// to 1 and are not multiplied by opacity. The centre serves only while polygons() places its
// outlines; thin quads leave it at zero.
struct Shape {
    std::vector<Vector2> points;
    double r, g, b, a;
    double cx = 0, cy = 0;
};

// Weighs the four points by the Bernstein polynomials, so t = 0 gives p0 and t = 1 gives p3. At t
// = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8.
Vector2 bezier(const Vector2& p0, const Vector2& p1, const Vector2& p2, const Vector2& p3, double t) {
    const double u = 1 - t;
    return Vector2(u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                   u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y);
}

// Shoelace sum, with the modulo supplying the closing edge; a unit square sums to 2 and gives 1.
// The absolute value makes direction irrelevant, but where an outline crosses itself, loops of
// opposite direction cancel, so this is net area and not painted area.
double area_of(const std::vector<Vector2>& p) {
    double s = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vector2 &a = p[i], &b = p[(i + 1) % p.size()];
        s += a.x * b.y - b.x * a.y;
    }
    return std::fabs(s) / 2;
}

// 200 closed outlines of 8-16 cubic curves through random knots (each curve
// flattened into 8 pieces), scaled so their areas add up to three frames.
const std::vector<Shape>& polygons() {
    // Built on the first call and kept for the life of the process, so later calls cost only the
    // return of a reference.
    static const std::vector<Shape> shapes = [] {
        // The seed is fixed so that runs can be compared. The draws form one sequence: adding,
        // dropping or moving one changes every shape after it.
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> u(0, 1);
        std::vector<Shape> out;
        double total = 0;
        for (int i = 0; i < 200; ++i) {
            const double cx = u(rng) * kW, cy = u(rng) * kH;
            // The draw stays below 1, so the truncated product is 0 to 8 and n is 8 to 16.
            const int n = 8 + static_cast<int>(u(rng) * 9);
            std::vector<Vector2> knots;
            for (int k = 0; k < n; ++k) {
                // Each knot stays in the first 0.3 of its own sector, so the angles keep rising
                // round the centre. With n = 8 a sector is 45 degrees and the shift is under 13.5.
                // The radius varies from 0.4 to 1.
                const double a = (k + 0.3 * u(rng)) * 2 * M_PI / n, r = 0.4 + 0.6 * u(rng);
                knots.push_back(Vector2(std::cos(a) * r, std::sin(a) * r));
            }
            Shape s;
            for (int k = 0; k < n; ++k) {
                const Vector2 &p0 = knots[size_t(k)], &p3 = knots[size_t((k + 1) % n)];
                // Control points stray up to 0.4 on each axis from their end knot, independently
                // on the two sides of it. Outlines can therefore have corners and cross
                // themselves, which is where the two fill rules differ.
                const Vector2 p1(p0.x + (u(rng) - 0.5) * 0.8, p0.y + (u(rng) - 0.5) * 0.8);
                const Vector2 p2(p3.x + (u(rng) - 0.5) * 0.8, p3.y + (u(rng) - 0.5) * 0.8);
                // Stops at t = 7/8, since t = 1 is the first point of the next curve and would be
                // stored twice. An outline ends up with 8n points, 64 to 128.
                for (int j = 0; j < 8; ++j) s.points.push_back(bezier(p0, p1, p2, p3, j / 8.0));
            }
            s.cx = cx;
            s.cy = cy;
            s.r = u(rng);
            s.g = u(rng);
            s.b = u(rng);
            s.a = 0.6 + 0.4 * u(rng);
            // Must be summed before scaling, as the scale is worked out from this total.
            total += area_of(s.points);
            out.push_back(s);
        }
        // Unit-sized outlines about the origin, scaled to the coverage and moved to their centres.
        const double k = std::sqrt(3.0 * kW * kH / total);
        // Area grows with the square of k, hence the root: a total of 300 would give 6,220,800 /
        // 300 = 20,736 and k = 144. The scaling comes before the shift, or the centres would move
        // too. Outlines near an edge run off the frame.
        for (Shape& s : out)
            for (Vector2& p : s.points) p = Vector2(p.x * k + s.cx, p.y * k + s.cy);
        return out;
    }();
    return shapes;
}

// 10,000 quads one pixel wide and 10 to 60 long, any direction, corners clockwise on the screen.
const std::vector<Shape>& thin_quads() {
    static const std::vector<Shape> quads = [] {
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> u(0, 1);
        std::vector<Shape> out;
        for (int i = 0; i < 10000; ++i) {
            // Only the starting corner is sure to lie in the frame; a quad may run past the edge.
            const double x = u(rng) * kW, y = u(rng) * kH, a = u(rng) * 2 * M_PI, l = 10 + 50 * u(rng);
            // (nx, ny) is a unit vector at right angles to the length, which makes the quad
            // exactly one pixel thick. For a = 0 and l = 10 the length is (10, 0) and the normal
            // (0, 1).
            const double dx = std::cos(a) * l, dy = std::sin(a) * l, nx = -std::sin(a), ny = std::cos(a);
            Shape s;
            s.points = {Vector2(x, y), Vector2(x + dx, y + dy), Vector2(x + dx + nx, y + dy + ny), Vector2(x + nx, y + ny)};
            double sum = 0;
            // Sums twice the signed area, positive for clockwise when y counts downwards. The
            // corners (0,0), (10,0), (10,1), (0,1) give 20.
            for (int k = 0; k < 4; ++k) {
                const Vector2 &p = s.points[size_t(k)], &q = s.points[size_t((k + 1) % 4)];
                sum += p.x * q.y - q.x * p.y;
            }
            // Exchanging corners 1 and 3 reverses the direction and keeps the same four edges.
            if (sum < 0) std::swap(s.points[1], s.points[3]);
            s.r = u(rng);
            s.g = u(rng);
            s.b = u(rng);
            s.a = 1.0;
            out.push_back(s);
        }
        return out;
    }();
    return quads;
}

// A frame buffer with one row object over each of its lines. The buffer is declared first because
// the rows are built on its address; resizing it afterwards would leave them pointing at freed
// memory.
struct Target {
    std::vector<unsigned char> pixels = std::vector<unsigned char>(size_t(kW) * kH * 4);
    std::vector<std::unique_ptr<QORPixelRow>> rows;
    Target() {
        for (int y = 0; y < kH; ++y) rows.emplace_back(new_pixelrow(1, 4, kW, pixels.data() + size_t(y) * kW * 4));
    }
};

// The first two scenes draw the same polygons and differ only in fill rule.
enum Scene { kPolygonsEO, kPolygonsNZ, kQuads, kEmpty };

// Draws one whole frame with a new driver, so making the driver and its primitives is part of the
// measured time. All primitives are added before the first row is asked for, and the rows are
// asked for in rising order.
void render_ours(Target& t, Scene scene, bool aa) {
    ImagerDriver d(ImagerSettings(kW, kH, aa ? 1 : 0, 1.0, 0), 0.0);
    if (scene == kQuads) {
        for (const Shape& s : thin_quads()) {
            // The quad primitive takes a colour and an opacity per corner, so a flat quad repeats
            // its own four times.
            const ColourValue c(s.r, s.g, s.b);
            const ColourValue cs[4] = {c, c, c, c};
            const OpacityValue o(s.a), os[4] = {o, o, o, o};
            d.add_primitive(new QuadPrimitive(kFlatQuad, s.points.data(), cs, os));
        }
    } else if (scene != kEmpty) {
        // The last argument picks the rule: true for non-zero, false for even-odd.
        for (const Shape& s : polygons())
            d.add_primitive(new FillOutlinePrimitive(s.points, ColourValue(s.r, s.g, s.b), OpacityValue(s.a), scene == kPolygonsNZ));
    }
    for (int y = 0; y < kH; ++y) {
        QORPixelRow& row = *t.rows[size_t(y)];
        // The rows are reused from frame to frame, so each is cleared and marked as not
        // premultiplied just before drawing; otherwise the previous frame's pixels would remain
        // underneath.
        row.clear();
        row.set_premultiplied(false);
        d.render_row(row);
        // Premultiplying is skipped for rows the driver did not draw on, which keeps an empty
        // frame close to the cost of clearing.
        if (d.drew_last_row()) row.premultiply();
    }
}

void BM_ours(benchmark::State& state, Scene scene, bool aa) {
    Target t;
    // The shapes are made before timing, as for the peers.
    if (scene == kQuads) thin_quads();
    else if (scene != kEmpty) polygons();
    for (auto _ : state) {
        // Under callgrind --collect-atstart=no, only the timed frames are counted.
        CALLGRIND_TOGGLE_COLLECT;
        render_ours(t, scene, aa);
        benchmark::DoNotOptimize(t.pixels.data());
        CALLGRIND_TOGGLE_COLLECT;
    }
    // Taken from the last frame, after timing, so that a change in the drawn pixels shows up
    // beside a change in speed.
    state.counters["frame_digest"] = frame_digest(t.pixels);
}

// The floor for the empty frame: the same row clears without a driver, so the difference between
// the two is the driver's own overhead.
void BM_clear_rows(benchmark::State& state) {
    Target t;
    for (auto _ : state) {
        CALLGRIND_TOGGLE_COLLECT;
        for (int y = 0; y < kH; ++y) t.rows[size_t(y)]->clear();
        benchmark::DoNotOptimize(t.pixels.data());
        CALLGRIND_TOGGLE_COLLECT;
    }
}

#ifdef KALDRA_BENCH_AGG
// Each AGG layer refers to the one declared before it, from the pixel buffer up to the base
// renderer, so that order must stand. They are set up once, outside the timing.
void BM_agg(benchmark::State& state, Scene scene) {
    std::vector<unsigned char> pixels(size_t(kW) * kH * 4);
    agg::rendering_buffer buf(pixels.data(), kW, kH, kW * 4);
    agg::pixfmt_rgba32_pre pf(buf);
    agg::renderer_base<agg::pixfmt_rgba32_pre> rb(pf);
    agg::rasterizer_scanline_aa<> ras;
    agg::scanline_p8 sl;
    // Every scene but kQuads gets the polygons, so kEmpty must not be registered here.
    const std::vector<Shape>& shapes = scene == kQuads ? thin_quads() : polygons();
    ras.filling_rule(scene == kPolygonsNZ ? agg::fill_non_zero : agg::fill_even_odd);
    for (auto _ : state) {
        CALLGRIND_TOGGLE_COLLECT;
        rb.clear(agg::rgba8(0, 0, 0, 0));
        for (const Shape& s : shapes) {
            // Drops the previous outline; without it the shapes would pile up and be filled
            // together.
            ras.reset();
            ras.move_to_d(s.points[0].x, s.points[0].y);
            for (size_t i = 1; i < s.points.size(); ++i) ras.line_to_d(s.points[i].x, s.points[i].y);
            ras.close_polygon();
            // This pixel format blends premultiplied colours, so the colour is converted first:
            // full red at opacity 0.6 becomes 153 in both red and alpha.
            agg::render_scanlines_aa_solid(ras, sl, rb, agg::rgba8(agg::rgba(s.r, s.g, s.b, s.a)).premultiply());
        }
        benchmark::DoNotOptimize(pixels.data());
        CALLGRIND_TOGGLE_COLLECT;
    }
}
#endif

#ifdef KALDRA_BENCH_CAIRO
// Anti-aliasing and fill rule are context state, so setting them once covers every fill.
void BM_cairo(benchmark::State& state, Scene scene, cairo_antialias_t antialias) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, antialias);
    cairo_set_fill_rule(cr, scene == kPolygonsNZ ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    const std::vector<Shape>& shapes = scene == kQuads ? thin_quads() : polygons();
    for (auto _ : state) {
        CALLGRIND_TOGGLE_COLLECT;
        // Writing to the pixels directly needs a flush before and a dirty mark after, or cairo may
        // work from stale contents. The stride is used because it may exceed the row's width in
        // bytes.
        cairo_surface_flush(surface);
        std::memset(cairo_image_surface_get_data(surface), 0, size_t(cairo_image_surface_get_stride(surface)) * kH);
        cairo_surface_mark_dirty(surface);
        for (const Shape& s : shapes) {
            cairo_move_to(cr, s.points[0].x, s.points[0].y);
            for (size_t i = 1; i < s.points.size(); ++i) cairo_line_to(cr, s.points[i].x, s.points[i].y);
            cairo_close_path(cr);
            cairo_set_source_rgba(cr, s.r, s.g, s.b, s.a);
            // Filling also clears the current path, so the next shape starts afresh.
            cairo_fill(cr);
        }
        // Completes any pending drawing inside the timed part.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        CALLGRIND_TOGGLE_COLLECT;
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
#endif
}  // namespace

BENCHMARK_CAPTURE(BM_ours, polygons_eo, kPolygonsEO, true)->Name("VectorImager/AA/PolygonsEvenOdd")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ours, polygons_nz, kPolygonsNZ, true)->Name("VectorImager/AA/PolygonsNonZero")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ours, quads, kQuads, true)->Name("VectorImager/AA/ThinQuads")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ours, empty, kEmpty, true)->Name("VectorImager/AA/EmptyFrame")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_clear_rows)->Name("VectorImager/ClearRows")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ours, ps_polygons_eo, kPolygonsEO, false)->Name("VectorImager/Point/PolygonsEvenOdd")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ours, ps_polygons_nz, kPolygonsNZ, false)->Name("VectorImager/Point/PolygonsNonZero")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ours, ps_quads, kQuads, false)->Name("VectorImager/Point/ThinQuads")->Unit(benchmark::kMillisecond);
#ifdef KALDRA_BENCH_AGG
// The empty scene has no AGG or cairo entry, as both would draw the polygons for it.
BENCHMARK_CAPTURE(BM_agg, polygons_eo, kPolygonsEO)->Name("VectorImager/Agg/PolygonsEvenOdd")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_agg, polygons_nz, kPolygonsNZ)->Name("VectorImager/Agg/PolygonsNonZero")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_agg, quads, kQuads)->Name("VectorImager/Agg/ThinQuads")->Unit(benchmark::kMillisecond);
#endif
#ifdef KALDRA_BENCH_CAIRO
BENCHMARK_CAPTURE(BM_cairo, fast_eo, kPolygonsEO, CAIRO_ANTIALIAS_FAST)->Name("VectorImager/CairoFast/PolygonsEvenOdd")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_cairo, fast_nz, kPolygonsNZ, CAIRO_ANTIALIAS_FAST)->Name("VectorImager/CairoFast/PolygonsNonZero")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_cairo, fast_quads, kQuads, CAIRO_ANTIALIAS_FAST)->Name("VectorImager/CairoFast/ThinQuads")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_cairo, default_eo, kPolygonsEO, CAIRO_ANTIALIAS_DEFAULT)->Name("VectorImager/CairoDefault/PolygonsEvenOdd")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_cairo, default_nz, kPolygonsNZ, CAIRO_ANTIALIAS_DEFAULT)->Name("VectorImager/CairoDefault/PolygonsNonZero")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_cairo, default_quads, kQuads, CAIRO_ANTIALIAS_DEFAULT)->Name("VectorImager/CairoDefault/ThinQuads")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_cairo, none_eo, kPolygonsEO, CAIRO_ANTIALIAS_NONE)->Name("VectorImager/CairoNone/PolygonsEvenOdd")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_cairo, none_nz, kPolygonsNZ, CAIRO_ANTIALIAS_NONE)->Name("VectorImager/CairoNone/PolygonsNonZero")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_cairo, none_quads, kQuads, CAIRO_ANTIALIAS_NONE)->Name("VectorImager/CairoNone/ThinQuads")->Unit(benchmark::kMillisecond);
#endif
