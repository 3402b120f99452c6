/*
 * Checks the Bezier, root-finding and planar routines against values worked out by hand and
 * against slower numeric oracles. Dense Simpson sums judge arc length, and sampling with
 * golden-section search judges the nearest point. Random segments come from fixed seeds, so a
 * failure repeats with the same standard library. Nearest-point tests use arbitrary control
 * points, while length and stepping use gentle ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "BezierGeometry.h"

namespace {

// Symmetric about x = 2. At t = 0.5 the inner points weigh 3/8 each, so y = 2 * 3/8 + 2 * 3/8 =
// 1.5, the top at (2, 1.5) used throughout.
const Vector2 kArch[4] = {{0, 0}, {1, 2}, {3, 2}, {4, 0}};
// Evenly spaced control points give x(t) = 3t, so speed is constant and a parameter span of s has
// length 3s.
const Vector2 kLine[4] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};

void expect_near(const Vector2& a, const Vector2& b, double eps, const char* what = "") {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
}

// Arc length by dense composite Simpson, the oracle of the quadrature.
double dense_length(const Vector2* v, double t0, double t1, int n = 20000) {
    // bezier_derivative_third leaves out the factor 3 of a cubic's derivative, so it is restored
    // here.
    auto speed = [&](double t) { return 3.0 * bezier_derivative_third(v[0], v[1], v[2], v[3], t).length(); };
    const double h = (t1 - t0) / n;
    double s = speed(t0) + speed(t1);
    // Simpson weights: 4 for odd samples, 2 for inner even ones. n has to be even.
    for (int i = 1; i < n; ++i) s += (i % 2 ? 4.0 : 2.0) * speed(t0 + i * h);
    return s * h / 3.0;
}

// Control points are independent, so loops and sharp turns can occur.
std::vector<std::array<Vector2, 4>> random_segments(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> coord(-10.0, 10.0);
    std::vector<std::array<Vector2, 4>> out;
    for (int i = 0; i < n; ++i) {
        std::array<Vector2, 4> s;
        for (auto& p : s) p = Vector2(coord(gen), coord(gen));
        out.push_back(s);
    }
    return out;
}

// Segments without cusps or loops: handles near the thirds of the chord, as
// drawn curves have them. The fixed quadrature and the stepper are meant for these.
std::vector<std::array<Vector2, 4>> gentle_segments(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> coord(-10.0, 10.0);
    std::uniform_real_distribution<double> wobble(-0.25, 0.25);
    std::vector<std::array<Vector2, 4>> out;
    for (int i = 0; i < n; ++i) {
        const Vector2 a(coord(gen), coord(gen)), b(coord(gen), coord(gen));
        const Vector2 chord = b - a;
        const Vector2 side(-chord.y, chord.x);
        // side is as long as the chord, so each handle strays from it by at most a quarter of the
        // chord length.
        out.push_back({a, a + chord / 3.0 + wobble(gen) * side, a + 2.0 * chord / 3.0 + wobble(gen) * side, b});
    }
    return out;
}

}  // namespace

TEST(BezierGeometry, EvaluationAndDerivativeMatchHandValues) {
    expect_near(bezier_point(kArch, 0.5), Vector2(2, 1.5), 1e-15);
    expect_near(bezier_point(kArch, 0.0), kArch[0], 0.0);
    expect_near(bezier_point(kArch, 1.0), kArch[3], 1e-15);
    // No clamping: t = 2 extends the cubic (x(2) = 8 - 12*... computed by hand: (-1)^3*0 + 3*2*1*1 + 3*4*(-1)*3 + 8*4 = 6 - 36 + 32).
    EXPECT_NEAR(bezier_point(kArch, 2.0).x, 2.0, 1e-12);
    // A third of the derivative at 0.5 is 0.25 * (1, 2) + 0.5 * (2, 0) + 0.25 * (1, -2) = (1.5,
    // 0).
    expect_near(bezier_derivative_third(kArch[0], kArch[1], kArch[2], kArch[3], 0.5), Vector2(1.5, 0), 1e-15);
    expect_near(bezier_derivative_third(kArch[0], kArch[1], kArch[2], kArch[3], 0.0), kArch[1] - kArch[0], 1e-15);
}

// One step is 1/16384, so 0.50003 lies at about 8192.49 and reads entry 8192. The result is the
// value at 0.5 itself, hence the exact comparisons. NaN reads the first entry.
TEST(BezierGeometry, TableEvaluationReadsTheStepStart) {
    struct Case {
        double t;
        Vector2 expected;
    } cases[] = {
        {1.0, kArch[3]},          // entry 16384 is exactly P3
        {0.5, {2, 1.5}},          // entry 8192
        {0.50003, {2, 1.5}},      // still inside the step that starts at 0.5
        {0.0, kArch[0]},
        {1.5, kArch[3]},          // beyond the table: held at its ends
        {-0.25, kArch[0]},
        {std::nan(""), kArch[0]},
    };
    for (const Case& c : cases) {
        const Vector2 p = bezier_point_fast(kArch[0], kArch[1], kArch[2], kArch[3], c.t);
        EXPECT_EQ(p.x, c.expected.x) << c.t;
        EXPECT_EQ(p.y, c.expected.y) << c.t;
    }
}

TEST(BezierGeometry, SplitAndSubCurveKeepTheShape) {
    Vector2 left[4], right[4];
    // Repeated midpoints give the expected points: (0.5, 1) and (2, 2) average to (1.25, 1.5), the
    // left part's second handle.
    const Vector2 mid = bezier_split(kArch, 3, 0.5, left, right);
    expect_near(mid, Vector2(2, 1.5), 1e-15);
    const Vector2 want_left[4] = {{0, 0}, {0.5, 1}, {1.25, 1.5}, {2, 1.5}};
    const Vector2 want_right[4] = {{2, 1.5}, {2.75, 1.5}, {3.5, 1}, {4, 0}};
    for (int i = 0; i < 4; ++i) {
        expect_near(left[i], want_left[i], 1e-15, "left");
        expect_near(right[i], want_right[i], 1e-15, "right");
    }
    // bezier_sub_curve overwrites its control points, so it works on a copy of kArch.
    Vector2 p[4] = {kArch[0], kArch[1], kArch[2], kArch[3]};
    bezier_sub_curve(p[0], p[1], p[2], p[3], 0.25, 0.75);
    for (int i = 0; i <= 10; ++i) {
        const double u = i / 10.0;
        // The piece's own u maps to 0.25 + 0.5u on the whole curve, so u = 1 must meet t = 0.75.
        expect_near(bezier_point(p, u), bezier_point(kArch, 0.25 + 0.5 * u), 1e-12, "sub-curve");
    }
}

TEST(BezierGeometry, NearestPoint) {
    NearestOnCurve start = bezier_nearest_point(kArch[0], kArch);
    EXPECT_EQ(start.t, 0.0);
    EXPECT_EQ(start.distance_squared, 0.0);
    // (2, 5) is straight above the top at height 1.5, so the distance is 3.5.
    NearestOnCurve top = bezier_nearest_point(Vector2(2, 5), kArch);
    EXPECT_NEAR(top.t, 0.5, 1e-9);
    EXPECT_NEAR(top.distance_squared, 3.5 * 3.5, 1e-9);
    expect_near(top.point, Vector2(2, 1.5), 1e-9);
    NearestOnCurve end = bezier_nearest_point(Vector2(9, -1), kArch);
    EXPECT_EQ(end.t, 1.0);

    // Oracle: dense sampling refined by golden-section search around the best sample.
    for (const auto& s : random_segments(200, 7)) {
        // Derived from the segment itself, which keeps the points repeatable and within 12 units
        // of either axis.
        const Vector2 q(std::sin(s[0].x) * 12.0, std::cos(s[1].y) * 12.0);
        auto dist = [&](double t) { return (bezier_point(s.data(), t) - q).length_squared(); };
        int best_i = 0;
        const int n = 4000;
        for (int i = 1; i <= n; ++i) {
            if (dist(double(i) / n) < dist(double(best_i) / n)) best_i = i;
        }
        // The minimum is sought between the neighbours of the best sample, cut off at the ends of
        // the curve.
        double lo = std::max(0.0, (best_i - 1.0) / n), hi = std::min(1.0, (best_i + 1.0) / n);
        // Each round keeps about 0.618 of the interval, so 100 rounds shrink it to rounding level.
        for (int k = 0; k < 100; ++k) {
            const double m1 = lo + (hi - lo) * 0.382, m2 = lo + (hi - lo) * 0.618;
            (dist(m1) < dist(m2) ? hi : lo) = dist(m1) < dist(m2) ? m2 : m1;
        }
        const double oracle = dist(0.5 * (lo + hi));
        const NearestOnCurve got = bezier_nearest_point(q, s.data());
        // One-sided on purpose: sampling may settle in the wrong dip, so the routine may beat the
        // oracle but must not lose to it.
        EXPECT_LE(got.distance_squared, oracle * (1 + 1e-9) + 1e-12);
        // The reported distance must also belong to the reported t.
        EXPECT_NEAR(got.distance_squared, dist(got.t), 1e-9 * (1 + got.distance_squared));
    }
}

TEST(BezierGeometry, ArcLength) {
    EXPECT_NEAR(bezier_arc_length(kLine[0], kLine[1], kLine[2], kLine[3], 0, 1), 3.0, 1e-12);
    EXPECT_NEAR(bezier_arc_length(kLine[0], kLine[1], kLine[2], kLine[3], 0.25, 0.75), 1.5, 1e-12);
    // An empty span must give exactly 0, not a small residue.
    EXPECT_EQ(bezier_arc_length(kArch[0], kArch[1], kArch[2], kArch[3], 0.4, 0.4), 0.0);
    // x grows as 3t^2 - 2t^3 (speed a quadratic, no sign change): exact.
    EXPECT_NEAR(bezier_arc_length(Vector2(0, 0), Vector2(0, 0), Vector2(3, 0), Vector2(3, 0), 0, 1), 3.0, 1e-12);
    for (const auto& s : gentle_segments(100, 11)) {
        const double want = dense_length(s.data(), 0, 1);
        EXPECT_NEAR(bezier_arc_length(s[0], s[1], s[2], s[3], 0, 1), want, 1e-6 * want);
        const double part = dense_length(s.data(), 0.2, 0.7);
        EXPECT_NEAR(bezier_arc_length(s[0], s[1], s[2], s[3], 0.2, 0.7), part, 1e-6 * part);
    }
}

// d goes in as the distance to walk. If the segment is long enough it comes back unchanged;
// otherwise t is 1 and d is what remains. From 0.5 on kLine only 1.5 is left, so asking for 5
// returns 3.5.
TEST(BezierGeometry, StepAlong) {
    struct Case {
        const char* what;
        double t0;
        double d;
        bool reached;
        double t;
        double d_after;
    } cases[] = {
        {"half a straight segment", 0.0, 1.5, true, 0.5, 1.5},
        {"from the middle", 0.5, 0.75, true, 0.75, 0.75},
        {"past the end", 0.5, 5.0, false, 1.0, 3.5},
        {"from the end", 1.0, 2.0, false, 1.0, 2.0},
    };
    // A segment of one point has no length to walk: the whole segment, nothing used.
    double t = -1, d = 1.0;
    EXPECT_FALSE(bezier_step_along(Vector2(1, 1), Vector2(1, 1), Vector2(1, 1), Vector2(1, 1), 0.0, t, d));
    EXPECT_EQ(t, 1.0);
    EXPECT_EQ(d, 1.0);
    for (const Case& c : cases) {
        // -1 is no valid parameter, so a t that was never written fails the check.
        double t = -1, d = c.d;
        EXPECT_EQ(bezier_step_along(kLine[0], kLine[1], kLine[2], kLine[3], c.t0, t, d), c.reached) << c.what;
        EXPECT_NEAR(t, c.t, 1e-9) << c.what;
        EXPECT_NEAR(d, c.d_after, 1e-9) << c.what;
    }
    // Oracle: the length from t0 to the parameter reached is the distance asked for.
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const auto& s : gentle_segments(300, 5)) {
        const double t0 = unit(gen) * 0.9;
        const double rest = bezier_arc_length(s[0], s[1], s[2], s[3], t0, 1);
        // At most 99% of what is left, so the walk has to end inside the segment and return true.
        double d = unit(gen) * 0.99 * rest;
        const double asked = d;
        double t = 0;
        // Distances this small are skipped.
        if (!(asked > 1e-6)) continue;
        ASSERT_TRUE(bezier_step_along(s[0], s[1], s[2], s[3], t0, t, d));
        EXPECT_EQ(d, asked);
        EXPECT_NEAR(bezier_arc_length(s[0], s[1], s[2], s[3], t0, t), asked, 1e-4 * (1 + asked));
    }
}

TEST(BezierGeometry, PolynomialRoots) {
    double r1 = -9, r2 = -9, r3 = -9;
    // Roots come larger first. Order matters to callers such as fairing_solve_x, which prefers r1
    // when several roots fit.
    EXPECT_EQ(solve_quadratic(1, -3, 2, r1, r2), 2);
    EXPECT_DOUBLE_EQ(r1, 2);
    EXPECT_DOUBLE_EQ(r2, 1);
    EXPECT_EQ(solve_quadratic(1, 0, 1, r1, r2), 0);
    // Without a square term the equation is linear, 2x - 4 = 0, and has one root.
    EXPECT_EQ(solve_quadratic(0, 2, -4, r1, r2), 1);
    EXPECT_DOUBLE_EQ(r1, 2);
    EXPECT_EQ(solve_quadratic(0, 0, 1, r1, r2), 0);

    struct Case {
        const char* what;
        double a, b, c, d;
        int count;
        double roots[3];
    } cases[] = {
        {"triple root", 1, -3, 3, -1, 1, {1, 0, 0}},
        {"three distinct, in solver order", 1, -6, 11, -6, 3, {3, 2, 1}},
        {"one real", 1, 0, 1, 2, 1, {-1, 0, 0}},
        {"no cubic term", 0, 1, -3, 2, 2, {2, 1, 0}},
        {"no constant term", 1, -3, 2, 0, 3, {0, 2, 1}},
        {"double root reported twice", 1, 0, -3, -2, 3, {2, -1, -1}},
    };
    // The number returned counts filled slots, not distinct roots: (x - 2)(x + 1)^2 gives 3 with
    // -1 twice, yet a triple root gives 1. When d is 0 the zero root comes first, ahead of the
    // larger 2.
    for (const Case& c : cases) {
        r1 = r2 = r3 = 0;
        // Fatal on mismatch, because the count decides how many slots are compared below.
        ASSERT_EQ(solve_cubic(c.a, c.b, c.c, c.d, r1, r2, r3), c.count) << c.what;
        const double got[3] = {r1, r2, r3};
        for (int i = 0; i < c.count; ++i) EXPECT_NEAR(got[i], c.roots[i], 1e-7) << c.what << " root " << i;
    }
    EXPECT_DOUBLE_EQ(cube_root(-27), -3);
    EXPECT_DOUBLE_EQ(cube_root(8), 2);
    // The bound of 1e-9 is strict on both sides.
    EXPECT_TRUE(is_zero(9.9e-10));
    EXPECT_FALSE(is_zero(1e-9));
    EXPECT_FALSE(is_zero(-1e-9));
}

TEST(BezierGeometry, PlanarPredicates) {
    EXPECT_EQ(cross(Vector2(1, 0), Vector2(0, 1)), 1.0);
    EXPECT_EQ(dot(Vector2(1, 2), Vector2(3, 4)), 11.0);
    struct Case {
        Vector2 p0, p1, p2;
        int turn;
    } turns[] = {
        {{0, 0}, {1, 0}, {0, 1}, 1},
        {{0, 0}, {0, 1}, {1, 0}, -1},
        {{0, 0}, {1, 0}, {2, 0}, 1},   // collinear, p2 beyond p1
        {{0, 0}, {2, 0}, {1, 0}, 0},   // p2 between
        {{0, 0}, {1, 0}, {-1, 0}, -1}, // p0 between
    };
    // A left turn gives 1 and a right turn -1. For points on one line the result tells where p2
    // lies, and in these cases 0 means it is between the other two.
    for (const Case& c : turns) EXPECT_EQ(ccw(c.p0, c.p1, c.p2), c.turn);

    struct Pair {
        const char* what;
        Vector2 a, b, c, d;
        bool meet;
    } pairs[] = {
        {"crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true},
        {"shared end point", {0, 0}, {1, 1}, {1, 1}, {3, 0}, true},
        {"collinear disjoint", {0, 0}, {1, 0}, {2, 0}, {3, 0}, false},
        {"parallel", {0, 0}, {1, 0}, {0, 1}, {1, 1}, false},
        {"apart", {0, 0}, {1, 1}, {3, 0}, {4, -2}, false},
    };
    // Touching at an end point counts as meeting, while lying on the same line with a gap does
    // not.
    for (const Pair& p : pairs) EXPECT_EQ(segments_intersect(p.a, p.b, p.c, p.d), p.meet) << p.what;
}
