/*
 * Checks two steps of drawing a stroke: cutting a cubic curve into chords with directions and
 * length fractions, and subdividing the piece between two such cuts until its turn and its two
 * edge widths stay within a tolerance. The expected values come from slower or separate routes,
 * such as a plain recursive halving, the fill flattening and direct evaluation of the edge cubics,
 * and are often compared bit for bit. Samples are read by build followed by next until it returns
 * false, which uses them up, so a second reading needs a second build.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "CapturedStderr.h"
#include "FillOutlinePrimitive.h"
#include "StrokeLines.h"

namespace {

// The count includes the start point, so 2 stands for a curve that passes as a single chord.
struct FlattenCase {
    const char* name;
    Vector2 p[4];
    int count;  // -1: more than two
    // Unit direction expected at the first point. A handle lying on the start gives no direction,
    // so the next control point that differs decides: {0,0}, {0,0}, {0,2} gives {0,1}.
    Vector2 start_direction;
};

TEST(CurveFlattener, PointsDirectionsAndFractions) {
    const FlattenCase cases[] = {
        {"straight", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 2, {1, 0}},
        {"first handle on its point", {{0, 0}, {0, 0}, {0, 2}, {3, 3}}, -1, {0, 1}},
        {"both handles on the start", {{0, 0}, {0, 0}, {0, 0}, {0, 4}}, 2, {0, 1}},
        {"curved", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, -1, {0, 1}},
    };
    for (const FlattenCase& c : cases) {
        StrokeRenderContext ctx;
        CurveFlattener f(c.p, 0.1, ctx);
        // The constructor leaves its tolerance in the context it is given.
        EXPECT_EQ(ctx.flatness_tolerance, 0.1) << c.name;
        if (c.count > 0)
            EXPECT_EQ(f.count(), c.count) << c.name;
        else
            EXPECT_GT(f.count(), 2) << c.name;
        Vector2 p, d;
        // first hands out the start point without a fraction; next goes on from the second point.
        // That is why n starts at 1 and still has to reach count().
        f.first(p, d);
        EXPECT_EQ(p.x, c.p[0].x) << c.name;
        EXPECT_NEAR(d.x, c.start_direction.x, 1e-12) << c.name;
        EXPECT_NEAR(d.y, c.start_direction.y, 1e-12) << c.name;
        double last = 0.0, fr = 0.0;
        int n = 1;
        while (f.next(p, d, fr)) {
            EXPECT_GE(fr, last) << c.name;
            EXPECT_NEAR(d.length(), 1.0, 1e-9) << c.name;
            last = fr;
            ++n;
        }
        EXPECT_EQ(n, f.count()) << c.name;
        // Exact on purpose: the last fraction has to be 1 itself, not a sum of chords that rounds
        // close to it.
        EXPECT_EQ(last, 1.0) << c.name;
        // p still holds the last point written, so the call to next that returned false must not
        // have changed it.
        EXPECT_EQ(p.x, c.p[3].x) << c.name;
        EXPECT_EQ(p.y, c.p[3].y) << c.name;
    }
}

// From a few points held inline to many on the heap, the flattener keeps the
// points the fill flattening finds for the same curve and tolerance.
TEST(CurveFlattener, ShortAndLongFlatteningsKeepEveryPoint) {
    const Vector2 p[4] = {{0, 0}, {0, 100}, {100, 100}, {100, 0}};
    for (const double tolerance : {5.0, 0.5, 0.01}) {
        std::vector<Vector2> want;
        flatten_cubic(p, tolerance, want);
        StrokeRenderContext ctx;
        CurveFlattener f(p, tolerance, ctx);
        // flatten_cubic leaves out the start point, so want is one shorter than the flattener's
        // list and point i is matched with want[i - 1].
        ASSERT_EQ(f.count(), static_cast<int>(want.size()) + 1) << tolerance;
        EXPECT_EQ(f.point(0).x, p[0].x);
        for (int i = 1; i < f.count(); ++i) {
            EXPECT_EQ(f.point(i).x, want[size_t(i) - 1].x) << tolerance << " point " << i;
            EXPECT_EQ(f.point(i).y, want[size_t(i) - 1].y) << tolerance << " point " << i;
            EXPECT_GE(f.fraction(i), f.fraction(i - 1)) << tolerance << " point " << i;
            EXPECT_NEAR(std::hypot(f.direction(i).x, f.direction(i).y), 1.0, 1e-12) << tolerance << " point " << i;
        }
    }
    std::vector<Vector2> many;
    flatten_cubic(p, 0.01, many);
    // Keeps the finest tolerance a long case: with a gentler curve or a coarser tolerance the loop
    // above would still pass, but without testing a long list.
    EXPECT_GT(many.size(), 64u);
}

// The halving by the general flatness test and split, each flat piece giving
// its end, its end's direction and its chord, as the flattener's cuts must.
struct HalvedCut {
    Vector2 point, direction;
    double chord;
};

// Reference for the flattener, written as plain recursion. It stops when a piece is flat or at
// depth 20, so it yields at most 2^20 pieces, each recorded by its end only.
void halve(const Vector2 p[4], double tolerance, int depth, std::vector<HalvedCut>& out) {
    double chord = 0.0;
    const bool flat = bezier_is_flat(p, tolerance, &chord);
    if (flat || depth >= 20) {
        const auto norm2 = [](const Vector2& v) { return v.x * v.x + v.y * v.y; };
        // At the depth limit the piece was not flat, so the chord is measured here instead of
        // being taken from the flatness test.
        if (!flat) chord = std::sqrt(norm2(p[0] - p[3]));
        // The end direction runs from the last handle to the end point. If they are closer than
        // 0.001 (squared 1e-6), the first handle is used, then the start. In the "tiny" case the
        // whole curve's last handle is (0.001, -0.001), squared length 2e-6, which still counts;
        // halved once it is 5e-7 and falls through.
        Vector2 d = p[3] - p[2];
        if (norm2(d) < 1e-6) d = p[3] - p[1];
        if (norm2(d) < 1e-6) d = p[3] - p[0];
        const double len = std::sqrt(norm2(d));
        // When even start and end coincide there is no direction, and the length test avoids a
        // division by zero.
        out.push_back({p[3], len > 1e-20 ? Vector2(d.x / len, d.y / len) : Vector2(), chord});
        return;
    }
    Vector2 first[4], second[4];
    split_bezier(p, first, second);
    // The first half must be finished before the second, since out has to list the cuts in curve
    // order.
    halve(first, tolerance, depth + 1, out);
    halve(second, tolerance, depth + 1, out);
}

TEST(CurveFlattener, CutsAreTheGeneralHalvingsBitForBit) {
    struct Case {
        const char* name;
        Vector2 p[4];
        double tolerance;
    };
    const Case cases[] = {
        {"arch", {{0, 0}, {0, 100}, {100, 100}, {100, 0}}, 0.25},
        {"s-bend", {{3.5, -7.25}, {180.0, 40.0}, {-60.0, 95.0}, {120.5, 130.75}}, 0.1},
        {"loop", {{0, 0}, {200, 150}, {-100, 150}, {100, 0}}, 1.0},
        {"handles on their points", {{10, 10}, {10, 10}, {90, 40}, {90, 40}}, 0.05},
        {"cusp", {{0, 0}, {100, 100}, {0, 100}, {100, 0}}, 0.5},
        {"tiny", {{1, 1}, {1.001, 1.002}, {1.003, 1.001}, {1.004, 1}}, 1e-7},
    };
    for (const Case& c : cases) {
        std::vector<HalvedCut> want;
        halve(c.p, c.tolerance, 0, want);
        StrokeRenderContext ctx;
        const CurveFlattener f(c.p, c.tolerance, ctx);
        ASSERT_EQ(f.count(), static_cast<int>(want.size()) + 1) << c.name;
        double total = 0.0;
        // Added in curve order, because floating-point sums depend on their order and the total is
        // compared to the last bit.
        for (const HalvedCut& w : want) total += w.chord;
        EXPECT_EQ(std::bit_cast<uint64_t>(f.total()), std::bit_cast<uint64_t>(total)) << c.name;
        double sum = 0.0;
        for (int i = 1; i < f.count(); ++i) {
            const HalvedCut& w = want[size_t(i) - 1];
            sum += w.chord;
            // The last fraction is set to 1 outright. Elsewhere it is the running chord length
            // over the total, so chords of 1, 1 and 2 would give 0.25, 0.5 and 1.
            const double fraction = i + 1 == f.count() ? 1.0 : sum / total;
            const double got[] = {f.point(i).x, f.point(i).y, f.direction(i).x, f.direction(i).y, f.fraction(i)};
            const double expected[] = {w.point.x, w.point.y, w.direction.x, w.direction.y, fraction};
            for (int j = 0; j < 5; ++j)
                ASSERT_EQ(std::bit_cast<uint64_t>(got[j]), std::bit_cast<uint64_t>(expected[j]))
                    << c.name << " cut " << i << " value " << j;
        }
    }
}

// With all four points equal each chord is 0, and dividing by the total would give 0/0, a NaN. The
// fractions have to be 0 up to the last, which stays 1 so that the curve still ends at its end.
TEST(CurveFlattener, ZeroLengthGivesZeroFractionsEndingAtOne) {
    const Vector2 p[4] = {{5, 5}, {5, 5}, {5, 5}, {5, 5}};
    StrokeRenderContext ctx;
    CurveFlattener f(p, 0.1, ctx);
    ASSERT_GE(f.count(), 2);
    for (int i = 0; i + 1 < f.count(); ++i) EXPECT_EQ(f.fraction(i), 0.0) << i;
    EXPECT_EQ(f.fraction(f.count() - 1), 1.0);
    EXPECT_EQ(f.total(), 0.0);
}

// Here flatness cannot be relied on to end the cutting. Each halving brings a curve about four
// times closer to its chord, so twenty take 1e30 down by about 1e12 to 1e18, still far above 1e-3.
// The depth limit has to stop it, with at most 2^20 pieces and so 2^20 + 1 points.
TEST(CurveFlattener, NonFiniteAndFarOffControlPointsEnd) {
    const Vector2 cases[][4] = {{{0, 0}, {1e308, -1e308}, {NAN, 0}, {1, 1}},
                                {{0, 0}, {0, 1e30}, {1e30, 1e30}, {1e30, 0}}};
    for (const auto& p : cases) {
        StrokeRenderContext ctx;
        CurveFlattener f(p, 1e-3, ctx);
        EXPECT_GE(f.count(), 2);
        EXPECT_LE(f.count(), (1 << 20) + 1);
        EXPECT_EQ(f.fraction(f.count() - 1), 1.0);
    }
}

// Parallel lists: index i in all three belongs to the same sample.
struct Samples {
    std::vector<Vector2> points, directions;
    std::vector<double> params;
};

// Reads the samples of the last build until none are left; s has to be built again before they can
// be read once more.
Samples run(StrokeLines& s) {
    Samples out;
    CurvePoint p, d;
    double t;
    while (s.next(p, d, t)) {
        out.points.emplace_back(p.x, p.y);
        out.directions.emplace_back(d.x, d.y);
        out.params.push_back(t);
    }
    return out;
}

// Sets the constant term alone and relies on the other coefficients starting at zero.
WidthCubic constant(double w) {
    WidthCubic c;
    c.c0 = w;
    return c;
}

TEST(StrokeLines, ConstantWidthsAndEqualDirectionsGiveOneSample) {
    StrokeRenderContext ctx;
    StrokeLines s(0.1, ctx);
    EXPECT_EQ(ctx.width_tolerance, 0.1);
    const CurvePoint p[2] = {{0, 0}, {10, 0}}, d[2] = {{1, 0}, {1, 0}};
    const double t[2] = {0.0, 1.0};
    s.build(p, d, constant(-5), constant(5), t);
    const Samples out = run(s);
    // A sample marks the end of a piece and the start is not reported, so a straight piece of
    // constant width gives one sample, at its end.
    ASSERT_EQ(out.points.size(), 1u);
    EXPECT_EQ(out.points[0].x, 10.0);
    EXPECT_EQ(out.params[0], 1.0);
    // The widest edge offset from the centre line, 5 on either side, not the 10 from edge to edge.
    EXPECT_EQ(s.max_width(), 5.0);
}

// A turn that needs many samples keeps every one, in order, beyond those held inline.
TEST(StrokeLines, ManySamplesStayInOrder) {
    StrokeRenderContext ctx;
    StrokeLines s(1e-4, ctx);
    const CurvePoint p[2] = {{0, 0}, {10, 10}}, d[2] = {{1, 0}, {0, 1}};
    const double t[2] = {0.0, 1.0};
    s.build(p, d, constant(-10), constant(10), t);
    const Samples out = run(s);
    // By the bound checked in the next test, a piece may turn by 1 - cos <= 1e-4 / 10, about 0.256
    // degrees, so 90 degrees need at least 352 pieces.
    ASSERT_GT(out.points.size(), 32u);
    ASSERT_EQ(out.params.size(), out.points.size());
    // Midpoint splits: sample i of n equal pieces ends at (i + 1) / n.
    const double n = static_cast<double>(out.points.size());
    for (size_t i = 0; i < out.points.size(); ++i) {
        // Halving every piece to the same depth makes n a power of two, so these fractions are
        // exact in binary and can be compared without a margin.
        EXPECT_EQ(out.params[i], (static_cast<double>(i) + 1.0) / n) << i;
        EXPECT_EQ(out.points[i].x, 10.0 * out.params[i]) << i;
    }
}

TEST(StrokeLines, TurnsAndBulgesSplitWithinTheTolerance) {
    StrokeRenderContext ctx;
    // Both blocks below use this one object, so the second also checks building again after
    // earlier samples have been read.
    StrokeLines s(0.1, ctx);
    {
        // A quarter turn at width 10: every accepted piece turns by 1 - cos <= 0.01.
        const CurvePoint p[2] = {{0, 0}, {10, 10}}, d[2] = {{1, 0}, {0, 1}};
        const double t[2] = {0.0, 1.0};
        s.build(p, d, constant(-10), constant(10), t);
        const Samples out = run(s);
        ASSERT_GT(out.points.size(), 1u);
        // The start direction is not among the samples, so it is put in here to measure the turn
        // of the first piece too.
        Vector2 prev(d[0].x, d[0].y);
        for (size_t i = 0; i < out.points.size(); ++i) {
            // Turning by an angle moves an edge at distance 10 by up to 10 * (1 - cos) off its
            // chord. The tolerance of 0.1 thus allows about 8.1 degrees a piece; the 1e-12 only
            // covers rounding.
            EXPECT_LE((1.0 - prev.dot(out.directions[i])) * 10.0, 0.1 + 1e-12) << i;
            prev = out.directions[i];
        }
        EXPECT_EQ(out.params.back(), 1.0);
        EXPECT_EQ(out.points.back().y, 10.0);
    }
    {
        // Equal end widths with a bulge of 1.5 between them.
        WidthCubic bulge = WidthCubic::hermite(2.0, 6.0, 2.0, -6.0);
        const CurvePoint p[2] = {{0, 0}, {10, 0}}, d[2] = {{1, 0}, {1, 0}};
        const double t[2] = {0.0, 1.0};
        s.build(p, d, constant(0), bulge, t);
        const Samples out = run(s);
        // The edge is 2 + 6t - 6t^2, which leaves the chord of a piece of length h by at most 1.5
        // * h^2. That is 0.375 for a half and 0.094 for a quarter, so halves are too long for a
        // tolerance of 0.1.
        ASSERT_GT(out.points.size(), 2u);
        double t0 = 0.0;
        for (double t1 : out.params) {
            // The chord of each accepted piece stays within the tolerance of the cubic.
            for (int k = 1; k < 8; ++k) {
                // Seven points inside the piece; its two ends lie on the chord by definition and
                // need no check.
                const double r = t0 + (t1 - t0) * k / 8.0;
                const double chord = bulge.at(t0) + (bulge.at(t1) - bulge.at(t0)) * (r - t0) / (t1 - t0);
                EXPECT_LE(std::fabs(bulge.at(r) - chord), 0.1 + 1e-9) << r;
            }
            t0 = t1;
        }
        EXPECT_EQ(out.params.back(), 1.0);
    }
}

// An edge at most linear lies on every chord and never splits a piece; one
// with a turning point inside splits it however few of its terms it has.
TEST(StrokeLines, OnlyEdgesWithTurningPointsSplitStraightPieces) {
    const auto cubic = [](double c0, double c1, double c2, double c3) {
        WidthCubic c;
        c.c0 = c0;
        c.c1 = c1;
        c.c2 = c2;
        c.c3 = c3;
        return c;
    };
    // What counts is the distance from the chord, not from a level line. 1 + 4t^3 rises
    // throughout, yet lies 1.54 below its chord at t = 0.577. The wave 3t - 9t^2 + 6t^3 is 0 at 0,
    // 0.5 and 1, so a check of the middle alone would miss it, though it is 0.29 off near t =
    // 0.21.
    struct Case {
        const char* name;
        WidthCubic edge;
        bool splits;
    } cases[] = {
        {"constant", cubic(3.0, 0.0, 0.0, 0.0), false},
        {"linear", cubic(1.0, 4.0, 0.0, 0.0), false},
        {"quadratic bulge", cubic(2.0, 6.0, -6.0, 0.0), true},
        {"cubic term only", cubic(1.0, 0.0, 0.0, 4.0), true},
        {"cubic wave", cubic(0.0, 3.0, -9.0, 6.0), true},
    };
    const CurvePoint p[2] = {{0, 0}, {10, 0}}, d[2] = {{1, 0}, {1, 0}};
    const double t[2] = {0.0, 1.0};
    for (const Case& c : cases) {
        // The edge is tried on either side against a constant one, since a test that looked at one
        // side alone would pass half of these.
        for (const bool first : {true, false}) {
            StrokeRenderContext ctx;
            StrokeLines s(0.1, ctx);
            if (first)
                s.build(p, d, c.edge, constant(5), t);
            else
                s.build(p, d, constant(-5), c.edge, t);
            EXPECT_EQ(run(s).points.size() > 1, c.splits) << c.name << (first ? " first" : " second");
        }
    }
}

// The samples carry the widths the subdivision found for them: a segment
// piece takes them for its cross-sections where it took the edge cubics at
// the sample's parameter, and they must be those values to the bit.
TEST(StrokeLines, SamplesCarryTheEdgeWidthsAtTheirParameters) {
    const WidthCubic bulge = WidthCubic::hermite(2.0, 6.0, 2.0, -6.0);
    const WidthCubic narrowing = WidthCubic::hermite(-7.0, 1.0, -1.5, 3.0);
    WidthCubic wave;
    wave.c0 = 0.3;
    wave.c1 = 3.0;
    wave.c2 = -9.0;
    wave.c3 = 6.0;
    // The spans need not cover 0 to 1. One starts at 1/3, which binary cannot hold exactly, so its
    // midpoints carry rounding that the widths have to follow.
    struct Case {
        CurvePoint p[2], d[2];
        WidthCubic left, right;
        double t[2];
    } cases[] = {
        {{{0, 0}, {10, 10}}, {{1, 0}, {0, 1}}, narrowing, bulge, {0.0, 1.0}},  // turns and bulges
        {{{0, 0}, {10, 0}}, {{1, 0}, {1, 0}}, wave, bulge, {0.1, 0.7}},       // straight, part of the span
        {{{3, 1}, {-4, 6}}, {{-0.8, 0.6}, {0, 1}}, bulge, wave, {1.0 / 3.0, 0.9}},
        {{{0, 0}, {10, 0}}, {{1, 0}, {1, 0}}, constant(-4), constant(4), {0.0, 1.0}},  // one sample
    };
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    for (size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        StrokeRenderContext ctx;
        StrokeLines s(0.05, ctx);
        s.build(c.p, c.d, c.left, c.right, c.t);
        ASSERT_GE(s.sample_count(), 1) << n;
        const Samples plain = run(s);
        // run has used up the samples, so the same piece is built again to read them through the
        // longer form of next.
        s.build(c.p, c.d, c.left, c.right, c.t);
        CurvePoint p, d;
        double t = 0.0, l = 0.0, r = 0.0;
        size_t i = 0;
        while (s.next(p, d, t, l, r)) {
            // Stops the test before plain is read past its end, should this form of next give more
            // samples.
            ASSERT_LT(i, plain.points.size()) << n;
            EXPECT_EQ(t, plain.params[i]) << n << " sample " << i;
            EXPECT_EQ(p.x, plain.points[i].x) << n << " sample " << i;
            EXPECT_EQ(d.y, plain.directions[i].y) << n << " sample " << i;
            // The expected width is evaluated at the very parameter that next reported. A width
            // interpolated between neighbours, or one taken at a slightly different t, would
            // differ in the last bits.
            EXPECT_EQ(bits(l), bits(c.left.at(t))) << n << " sample " << i << " at " << t;
            EXPECT_EQ(bits(r), bits(c.right.at(t))) << n << " sample " << i << " at " << t;
            ++i;
        }
        EXPECT_EQ(i, plain.points.size()) << n;
    }
}

// Comparing bits tells 0.0 from -0.0 and lets a NaN equal itself, neither of which == on doubles
// does.
std::uint64_t bits_of(double v) { return std::bit_cast<std::uint64_t>(v); }

// build takes a piece that passes whole as its one sample without the
// halving: every piece gives the samples, widths and bits the halving gives,
// passing whole or split at the turn, at either edge, or on the NaN that
// passes every test.
TEST(StrokeLines, BuildGivesTheSamplesOfTheHalving) {
    const WidthCubic bulge = WidthCubic::hermite(2.0, 6.0, 2.0, -6.0);
    WidthCubic linear;
    linear.c0 = -1.0;
    linear.c1 = -2.0;
    // The slight turn passes with room to spare: 1 - 0.999 times width 4 is 0.004, against a
    // tolerance of 0.05. The quarter turn at width 10 gives 10 and has to split.
    struct Case {
        const char* name;
        CurvePoint p[2], d[2];
        WidthCubic left, right;
        double t[2];
    } cases[] = {
        {"straight, constant", {{0, 0}, {10, 0}}, {{1, 0}, {1, 0}}, constant(-4), constant(4), {0.0, 1.0}},
        {"slight turn within", {{0, 0}, {10, 1}}, {{1, 0}, {0.999, 0.0447}}, constant(-4), constant(4), {0.2, 0.3}},
        {"turn too wide", {{0, 0}, {10, 10}}, {{1, 0}, {0, 1}}, constant(-10), constant(10), {0.0, 1.0}},
        {"linear edge", {{0, 0}, {10, 0}}, {{1, 0}, {1, 0}}, linear, constant(3), {0.0, 0.5}},
        {"bulging first edge", {{0, 0}, {10, 0}}, {{1, 0}, {1, 0}}, bulge, constant(3), {0.0, 1.0}},
        {"bulging second edge", {{0, 0}, {10, 0}}, {{1, 0}, {1, 0}}, constant(-3), bulge, {0.0, 1.0}},
        {"zero span", {{2, 2}, {2, 2}}, {{0, 1}, {0, 1}}, bulge, bulge, {0.5, 0.5}},
        {"NaN direction", {{0, 0}, {10, 0}}, {{NAN, 0}, {1, 0}}, constant(-4), constant(4), {0.0, 1.0}},
    };
    for (const Case& c : cases) {
        // A context for each builder, so that the depth one leaves behind can be compared with the
        // other's.
        StrokeRenderContext fast_ctx, general_ctx;
        StrokeLines fast(0.05, fast_ctx), general(0.05, general_ctx);
        fast.build(c.p, c.d, c.left, c.right, c.t);
        general.build_by_halving(c.p, c.d, c.left, c.right, c.t);
        EXPECT_EQ(fast.sample_count(), general.sample_count()) << c.name;
        EXPECT_EQ(bits_of(fast.max_width()), bits_of(general.max_width())) << c.name;
        EXPECT_EQ(fast_ctx.depth, general_ctx.depth) << c.name;
        CurvePoint p, d, gp, gd;
        double t = 0.0, l = 0.0, r = 0.0, gt = 0.0, gl = 0.0, gr = 0.0;
        int i = 0;
        // The halving leads the loop: a sample too few from build fails the assertion inside, one
        // too many fails the check after the loop.
        while (general.next(gp, gd, gt, gl, gr)) {
            ASSERT_TRUE(fast.next(p, d, t, l, r)) << c.name << " sample " << i;
            for (const auto& [a, b] : {std::pair{p.x, gp.x}, {p.y, gp.y}, {d.x, gd.x}, {d.y, gd.y}, {t, gt},
                                       {l, gl}, {r, gr}})
                EXPECT_EQ(bits_of(a), bits_of(b)) << c.name << " sample " << i;
            ++i;
        }
        EXPECT_FALSE(fast.next(p, d, t, l, r)) << c.name;
        // A piece handed back whole is the halving's one sample; one split leaves the halving's samples.
        StrokeRenderContext whole_ctx;
        StrokeLines whole(0.05, whole_ctx);
        // build_whole expects its caller to have worked out the widths at both ends, the widest of
        // them and whether both edges are linear. It returns true when the piece passes as it
        // stands and writes the one sample to the last five arguments.
        const bool passed =
            whole.build_whole(c.p[0], c.p[1], c.d[0], c.d[1], c.left, c.right, c.t[0], c.t[1], c.left.at(c.t[0]),
                              c.right.at(c.t[0]), c.left.at(c.t[1]), c.right.at(c.t[1]),
                              StrokeLines::widest(c.left.at(c.t[0]), c.right.at(c.t[0]), c.left.at(c.t[1]),
                                                  c.right.at(c.t[1])),
                              c.left.linear() && c.right.linear(), p, d, t, l, r);
        // The loop above has read all of general's samples, so they are built again.
        general.build_by_halving(c.p, c.d, c.left, c.right, c.t);
        if (passed) {
            // A piece that passes is handed back through the arguments and not stored, so a caller
            // who then calls next would find nothing.
            EXPECT_EQ(whole.sample_count(), 0) << c.name;
            ASSERT_EQ(general.sample_count(), 1) << c.name;
            ASSERT_TRUE(general.next(gp, gd, gt, gl, gr)) << c.name;
            for (const auto& [a, b] : {std::pair{p.x, gp.x}, {p.y, gp.y}, {d.x, gd.x}, {d.y, gd.y}, {t, gt},
                                       {l, gl}, {r, gr}})
                EXPECT_EQ(bits_of(a), bits_of(b)) << c.name << " whole";
        } else {
            // A refusal has to mean a real split; a refused piece with a single sample would show
            // that the quick test and the halving disagree.
            EXPECT_GT(general.sample_count(), 1) << c.name;
            EXPECT_EQ(whole.sample_count(), general.sample_count()) << c.name;
        }
    }
}

// Every field of every sample, as bits.
std::vector<std::uint64_t> sample_bits(StrokeLines& s) {
    std::vector<std::uint64_t> out;
    CurvePoint p, d;
    double t = 0.0, l = 0.0, r = 0.0;
    while (s.next(p, d, t, l, r))
        for (const double v : {p.x, p.y, d.x, d.y, t, l, r}) out.push_back(bits_of(v));
    return out;
}

// Along a flattening each piece is built from the widths the piece before
// ended with: the samples are those of building every piece afresh, to the
// bit, on edges that bulge, narrow and split some pieces but not others.
TEST(StrokeLines, PiecesBuiltFromTheLastEndGiveTheirOwnSamples) {
    const Vector2 curve[4] = {{0, 0}, {0, 40}, {40, 40}, {40, 0}};
    struct Case {
        const char* name;
        WidthCubic left, right;
    } cases[] = {
        {"constant", constant(-3), constant(3)},
        {"bulging second edge", constant(-1), WidthCubic::hermite(2.0, 6.0, 2.0, -6.0)},
        {"narrowing first edge", WidthCubic::hermite(-7.0, 1.0, -1.5, 3.0), WidthCubic::hermite(2.0, 6.0, 2.0, -6.0)},
        // The widest at the start of each piece, where its start width is its widest.
        {"first edge narrowing to the second", WidthCubic::hermite(-9.0, 0.0, -1.0, 0.0), constant(1)},
        {"second edge narrowing to the first", constant(-1), WidthCubic::hermite(9.0, 0.0, 1.0, 0.0)},
    };
    for (const Case& c : cases) {
        StrokeRenderContext ctx;
        const CurveFlattener f(curve, 0.5, ctx);
        ASSERT_GT(f.count(), 4) << c.name;
        StrokeLines chained(0.2, ctx), fresh(0.2, ctx);
        // The first piece has no predecessor, so its start widths are evaluated here.
        double left = c.left.at(f.fraction(0)), right = c.right.at(f.fraction(0));
        int split = 0;
        for (int i = 1; i < f.count(); ++i) {
            const CurvePoint pts[2] = {f.point(i - 1), f.point(i)}, dirs[2] = {f.direction(i - 1), f.direction(i)};
            const double t[2] = {f.fraction(i - 1), f.fraction(i)};
            // left and right must be the edge widths at t[0]. The chain holds because that
            // fraction is the one the piece before ended at.
            chained.build(pts[0], pts[1], dirs[0], dirs[1], c.left, c.right, t[0], t[1], left, right);
            left = chained.end_left();
            right = chained.end_right();
            fresh.build(pts, dirs, c.left, c.right, t);
            // Counted before sample_bits below reads the samples away.
            split += fresh.sample_count() > 1;
            EXPECT_EQ(sample_bits(chained), sample_bits(fresh)) << c.name << " piece " << i;
            EXPECT_EQ(bits_of(chained.max_width()), bits_of(fresh.max_width())) << c.name << " piece " << i;
        }
        // Together with the next check this makes sure that each case has pieces that split and
        // pieces that do not, so widths are carried over from both kinds.
        EXPECT_GT(split, 0) << c.name;
        EXPECT_LT(split, f.count() - 1) << c.name;
    }
}

// With a tolerance of 0 no piece of the bulge 1 + 3t - 3t^2 can pass, because a curved edge always
// leaves its chord a little. Every branch therefore runs down to the depth limit.
TEST(StrokeLines, DepthLimitReportsOnceAndStillEndsAtTheEnd) {
    StrokeRenderContext ctx;
    StrokeLines s(0.0, ctx);
    const CurvePoint p[2] = {{0, 0}, {4, 0}}, d[2] = {{1, 0}, {1, 0}};
    const double t[2] = {0.25, 0.75};
    const WidthCubic bulge = WidthCubic::hermite(1.0, 3.0, 1.0, -3.0);
    std::string err = stderr_of([&] { s.build(p, d, bulge, constant(1), t); });
    const Samples out = run(s);
    // Giving up at the limit must not lose the end of the piece: the last sample still sits
    // exactly at the end parameter and end point.
    EXPECT_EQ(out.params.back(), 0.75);
    EXPECT_EQ(out.points.back().x, 4.0);
    // All branches stop at the same depth, so the count is a full power of two.
    EXPECT_EQ(out.points.size(), size_t{1} << (StrokeLines::kDepthLimit - 1));
    // Each branch reaches the limit, yet the message may appear just once. It is compared whole,
    // including the path and the number in brackets, so a change to either has to be made here as
    // well.
    EXPECT_EQ(err, "kaldra_plugins/vector/render/renderer/src/StrokeLines(242): Depth limit exceeded\n")
        << err;
    // The depth is counted in the shared context and has to be back at 0 even after the limit was
    // hit, or the next build would start partway down.
    EXPECT_EQ(ctx.depth, 0);
}

}  // namespace
