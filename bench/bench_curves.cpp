// Curve kernels on the per-frame paths: timing-curve values, table against
// exact segment evaluation, arc length, and walking a 500-knot squidge by
// distance (a path track placing an element per frame), beside measuring the
// same distance by sampling the curve densely.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "BezierGeometry.h"
#include "Fairing.h"
#include "QORLinkedList.h"
#include "Squidge.h"
#include "StrokeFit.h"

namespace {

std::unique_ptr<Squidge> long_curve(int knots) {
    auto s = std::make_unique<Squidge>();
    for (int i = 0; i < knots; ++i) {
        const double a = i * 0.05;
        s->append_point(Vector2(10 * i, 30 * std::sin(a)));
    }
    for (Knot* k = s->head()->next(); k != nullptr && k->next() != nullptr; k = k->next()) k->align_out();
    return s;
}

const Vector2 kSeg[4] = {{0, 0}, {1, 3}, {4, 3}, {5, 0}};

}  // namespace

static void BM_FairingValue(benchmark::State& state) {
    Fairing f(11);
    f.make_ease(3, 5, 3);
    int offset = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.inq_value(offset));
        offset = offset == 11 ? 1 : offset + 1;
    }
}
BENCHMARK(BM_FairingValue);

static void BM_BezierPointExact(benchmark::State& state) {
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bezier_point(kSeg, t));
        t = t > 1 ? 0 : t + 0.001;
    }
}
BENCHMARK(BM_BezierPointExact);

static void BM_BezierPointTable(benchmark::State& state) {
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bezier_point_fast(kSeg[0], kSeg[1], kSeg[2], kSeg[3], t));
        t = t > 1 ? 0 : t + 0.001;
    }
}
BENCHMARK(BM_BezierPointTable);

static void BM_BezierArcLength(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(bezier_arc_length(kSeg[0], kSeg[1], kSeg[2], kSeg[3], 0.1, 0.9));
}
BENCHMARK(BM_BezierArcLength);

// One walk from the start to a distance that moves along the curve each iteration.
static void BM_SquidgeWalk500(benchmark::State& state) {
    auto s = long_curve(500);
    const double total = s->total_length();
    double d = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s->step_along(CurvePosition{s->head(), 0.0}, 1, d));
        d += total / 997;
        if (d > total) d -= total;
    }
    state.counters["knots"] = 500;
}
BENCHMARK(BM_SquidgeWalk500);

// The peer: the same placement found by summing chords of 32 samples per segment.
static void BM_SquidgeWalk500DenseSampling(benchmark::State& state) {
    auto s = long_curve(500);
    const double total = s->total_length();
    double d = 0;
    for (auto _ : state) {
        double left = d;
        Vector2 found;
        for (Knot* k = s->head(); k->next() != nullptr && left > 0; k = k->next()) {
            Vector2 v[4];
            k->segment_points(v);
            Vector2 prev = v[0];
            for (int i = 1; i <= 32 && left > 0; ++i) {
                const Vector2 p = bezier_point(v, i / 32.0);
                left -= (p - prev).length();
                prev = found = p;
            }
        }
        benchmark::DoNotOptimize(found);
        d += total / 997;
        if (d > total) d -= total;
    }
}
BENCHMARK(BM_SquidgeWalk500DenseSampling);

static void BM_SquidgeTotalLength500(benchmark::State& state) {
    auto s = long_curve(500);
    for (auto _ : state) benchmark::DoNotOptimize(s->total_length());
}
BENCHMARK(BM_SquidgeTotalLength500);

// Fitting a freehand stroke as the curve tools do when a stroke ends (interactive:
// a 500-point stroke should take well under a frame).
static void BM_FitStroke(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        QORLinkedList points(true);
        for (int i = 0; i < n; ++i) {
            const double a = i * (25.0 / n);
            points.append(new Vector2(100 * std::cos(a) + 8 * a, 60 * std::sin(2 * a)));
        }
        Squidge curve;
        state.ResumeTiming();
        fit_stroke(points, 1.0, curve, true);
        benchmark::DoNotOptimize(curve.head());
        state.PauseTiming();
        points.clear_and_delete();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_FitStroke)->Arg(500)->Arg(10000)->Unit(benchmark::kMicrosecond);
