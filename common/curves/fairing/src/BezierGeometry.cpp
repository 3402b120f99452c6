/*
 * Evaluates, cuts and measures cubic Bezier segments and solves the small polynomials that go with
 * them. The nearest-point search turns the perpendicularity condition into a degree-5 Bezier
 * polynomial, isolates its roots by repeated halving with bezier_split, and compares the distances
 * at those roots and at both ends. Lengths are found by integrating the speed |B'|: a fixed Gauss
 * rule for a given range, Simpson panels when the end parameter is the unknown. The only shared
 * state is two constant tables, each built on first use and only read afterwards.
 */
#include "BezierGeometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The constructor below and bezier_point_fast spell this number out as 16384.0, so all three must
// change together.
constexpr int kTableSteps = 16384;
// 2^-23, the single-precision epsilon. The solvers treat a leading coefficient smaller than this
// as zero and drop to a lower degree.
constexpr double kSingleEpsilon = 1.1920928955078125e-7;

// The cubic Bernstein basis at kTableSteps + 1 equal steps, in one block.
struct BernsteinTable {
    // Owns the storage that b0 to b3 point into. A member-wise copy of the table would still point
    // into the original's block, so it is handed out by reference only.
    std::vector<double> block;
    const double* b0;
    const double* b1;
    const double* b2;
    const double* b3;
    BernsteinTable() : block(4 * (kTableSteps + 1)) {
        const int n = kTableSteps + 1;
        double* p = block.data();
        for (int i = 0; i < n; ++i) {
            const double a = i / 16384.0;
            const double b = 1.0 - a;
            p[i] = b * b * b;
            p[n + i] = 3.0 * a * b * b;
            p[2 * n + i] = 3.0 * a * a * b;
            p[3 * n + i] = a * a * a;
        }
        b0 = p;
        b1 = p + n;
        b2 = p + 2 * n;
        b3 = p + 3 * n;
    }
};

const BernsteinTable& bernstein_table() {
    static const BernsteinTable table;
    return table;
}

// The 8-point Gauss-Legendre rule on [0, 1].
struct GaussLegendre8 {
    // Nodes and weights use indices 1 to 8; element 0 is never set. Nodes i and 9 - i mirror each
    // other about 0.5 and share one weight.
    double x[9];
    double w[9];
    GaussLegendre8() {
        const int n = 8;
        for (int i = 1; i <= 4; ++i) {
            // Cosine estimate of the i-th root of the Legendre polynomial P8, close enough for the
            // Newton steps below to converge to that root and not a neighbour.
            double z = std::cos(3.141592654 * (i - 0.25) / (n + 0.5));
            double pp = 0.0;
            for (int iter = 0; iter < 100; ++iter) {
                double p1 = 1.0;
                double p2 = 0.0;
                // Three-term recurrence: after the loop p1 holds P8(z) and p2 holds P7(z), from
                // which pp, the derivative of P8, follows.
                for (int j = 1; j <= n; ++j) {
                    const double p3 = p2;
                    p2 = p1;
                    p1 = ((2.0 * j - 1.0) * z * p2 - (j - 1.0) * p3) / j;
                }
                pp = n * (z * p1 - p2) / (z * z - 1.0);
                const double z1 = z;
                z = z1 - p1 / pp;
                if (std::fabs(z - z1) <= 3e-11) break;
            }
            // Maps the root from [-1, 1] to [0, 1]. The usual weight 2 / ((1 - z^2) pp^2) is
            // halved for the same reason, so the eight weights sum to 1.
            x[i] = 0.5 - 0.5 * z;
            x[9 - i] = 0.5 + 0.5 * z;
            w[i] = w[9 - i] = 1.0 / ((1.0 - z * z) * pp * pp);
        }
    }
};

const GaussLegendre8& gauss_legendre() {
    static const GaussLegendre8 rule;
    return rule;
}

int sign_of(double v) { return v < 0.0 ? -1 : (v > 0.0 ? 1 : 0); }

// Sign changes along the six control ordinates, an upper bound for the roots inside. Zero counts
// as a sign of its own, so +, 0, - gives two changes; this can only raise the count and cause more
// splitting.
int crossing_count(const Vector2* w) {
    int changes = 0;
    int old_sign = sign_of(w[0].y);
    for (int i = 1; i <= 5; ++i) {
        const int s = sign_of(w[i].y);
        if (s != old_sign) ++changes;
        old_sign = s;
    }
    return changes;
}

// Call only with exactly one sign change: the end ordinates then have different signs, so a is not
// zero and the division by it is defined.
bool control_polygon_flat_enough(const Vector2* w) {
    const double a = w[0].y - w[5].y;
    const double b = w[5].x - w[0].x;
    const double c = w[0].x * w[5].y - w[5].x * w[0].y;
    const double ab2 = a * a + b * b;
    double above = 0.0;
    double below = 0.0;
    for (int i = 1; i <= 4; ++i) {
        double e = a * w[i].x + b * w[i].y + c;
        if (e > 0.0) {
            e = e * e / ab2;
            above = std::max(above, e);
        } else if (e < 0.0) {
            e = -(e * e) / ab2;
            below = std::min(below, e);
        }
    }
    // Where two lines parallel to the chord, shifted by above and below, cross the x axis; half
    // the gap between the crossings is the error tested.
    const double inv = 1.0 / (0.0 - a);
    const double i1 = (c + above - 0.0) * inv;
    const double i2 = (c + below - 0.0) * inv;
    const double error = 0.5 * (std::max(i1, i2) - std::min(i1, i2));
    return error < std::ldexp(1.0, -65);
}

// Depth past which a polygon with several sign changes is no longer split: the
// halves are then narrower than a double can resolve.
constexpr int kMaxRootDepth = 64;

// Appends the roots in ascending order, since the left half is searched first. The abscissas of w
// are curve parameters and are split along with the ordinates, so a root found at any depth is
// already in the parameter of the whole segment. A root exactly on a split point may be added
// twice.
void find_roots(const Vector2* w, int depth, std::vector<double>& roots) {
    const int changes = crossing_count(w);
    if (changes == 0) return;
    if (changes == 1) {
        // Starting from [0, 1], the interval is now 2^-32 wide, about 2.3e-10, so its midpoint
        // serves as the root.
        if (depth >= 32) {
            roots.push_back((w[0].x + w[5].x) * 0.5);
            return;
        }
        if (control_polygon_flat_enough(w)) {
            // Where the chord from w[0] to w[5] crosses the x axis.
            roots.push_back(((w[5].x - w[0].x) * w[0].y - (w[5].y - w[0].y) * w[0].x) /
                            -(w[5].y - w[0].y));
            return;
        }
    } else if (depth >= kMaxRootDepth) {
        roots.push_back((w[0].x + w[5].x) * 0.5);
        return;
    }
    Vector2 left[6];
    Vector2 right[6];
    bezier_split(w, 5, 0.5, left, right);
    find_roots(left, depth + 1, roots);
    find_roots(right, depth + 1, roots);
}

}  // namespace

Vector2 bezier_point(const Vector2& p0, const Vector2& p1, const Vector2& p2, const Vector2& p3,
                     double t) {
    const double s = 1.0 - t;
    const double a = 3.0 * t, b = 3.0 * t * t, c = t * t * t;
    // Coordinate by coordinate, in the order the point operators take: a
    // Vector2 temporary for every term costs an out-of-line destructor.
    return Vector2(((s * p0.x + a * p1.x) * s + b * p2.x) * s + c * p3.x,
                   ((s * p0.y + a * p1.y) * s + b * p2.y) * s + c * p3.y);
}

Vector2 bezier_point_fast(const Vector2& p0, const Vector2& p1, const Vector2& p2, const Vector2& p3,
                          double t) {
    const BernsteinTable& tb = bernstein_table();
    // Out-of-range (or not-a-number) parameters would read outside the table.
    int i = 0;
    // Not-a-number fails both comparisons and keeps index 0, giving p0. Inside the range the index
    // is truncated: t = 0.3 gives 4915.2, so entry 4915, which is t = 0.299988.
    if (t >= 1.0) {
        i = kTableSteps;
    } else if (t > 0.0) {
        i = static_cast<int>(16384.0 * t);
    }
    return tb.b0[i] * p0 + tb.b1[i] * p1 + tb.b2[i] * p2 + tb.b3[i] * p3;
}

Vector2 bezier_derivative_third(const Vector2& p0, const Vector2& p1, const Vector2& p2,
                                const Vector2& p3, double t) {
    const double s = 1.0 - t;
    // The four weights sum to zero, so moving the whole segment leaves the result unchanged.
    // Callers that need B' itself multiply by 3.
    const double a = -(s * s), b = 1.0 - 4.0 * t + 3.0 * t * t, c = t * (2.0 - 3.0 * t), d = t * t;
    // In plain numbers, as bezier_point.
    return Vector2(((a * p0.x + b * p1.x) + c * p2.x) + d * p3.x, ((a * p0.y + b * p1.y) + c * p2.y) + d * p3.y);
}

Vector2 bezier_split(const Vector2* v, int n, double t, Vector2* left, Vector2* right) {
    if (n < 0) return Vector2();
    // Keeps the indices inside the 6 by 6 table; points past the sixth are ignored.
    n = std::min(n, 5);
    Vector2 table[6][6];
    // The input is copied before anything is written, so left or right may be the same array as v.
    for (int j = 0; j <= n; ++j) table[0][j] = v[j];
    for (int i = 1; i <= n; ++i) {
        for (int j = 0; j <= n - i; ++j) {
            table[i][j] = (1.0 - t) * table[i - 1][j] + t * table[i - 1][j + 1];
        }
    }
    // The first column of the triangle is the left polygon and its last diagonal the right one;
    // both contain table[n][0], the point at t, where the halves join.
    if (left) {
        for (int j = 0; j <= n; ++j) left[j] = table[j][0];
    }
    if (right) {
        for (int j = 0; j <= n; ++j) right[j] = table[n - j][j];
    }
    return table[n][0];
}

void bezier_sub_curve(Vector2& p0, Vector2& p1, Vector2& p2, Vector2& p3, double t1, double t2) {
    const Vector2 m = bezier_point(p0, p1, p2, p3, t1);
    // Cutting at t1 first leaves a curve whose own parameter runs over [t1, 1], so t2 is rescaled:
    // from 0.25 to 0.75 becomes 0.5 / 0.75 = 2/3. At t1 = 1 the division is skipped, and the rest
    // collapses to p3 anyway.
    if (t1 < 1.0) t2 = (t2 - t1) / (1.0 - t1);
    const double r = 1.0 - t1;
    const Vector2 q0 = m;
    const Vector2 q1 = (r * r) * p1 + (2.0 * t1 * r) * p2 + (t1 * t1) * p3;
    const Vector2 q2 = r * p2 + t1 * p3;
    const Vector2 q3 = p3;
    const double s = 1.0 - t2;
    const Vector2 n = bezier_point(q0, q1, q2, q3, t2);
    const Vector2 l1 = s * q0 + t2 * q1;
    const Vector2 l2 = s * l1 + t2 * (s * q1 + t2 * q2);
    // Written last because the parameters are references that the steps above still read.
    p0 = q0;
    p1 = l1;
    p2 = l2;
    p3 = n;
}

NearestOnCurve bezier_nearest_point(Vector2 p, const Vector2 v[4]) {
    // Factors C(2,j) C(3,i) / C(5,i+j) that arise when a quadratic and a cubic in Bernstein form
    // are multiplied into a quintic.
    static const double z[3][4] = {
        {1.0, 0.6, 0.3, 0.1},
        {0.4, 0.6, 0.6, 0.4},
        {0.1, 0.3, 0.6, 1.0},
    };
    Vector2 c[4];
    Vector2 d[3];
    for (int i = 0; i < 4; ++i) c[i] = v[i] - p;
    for (int i = 0; i < 3; ++i) d[i] = 3.0 * (v[i + 1] - v[i]);
    double cd[3][4];
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 4; ++i) cd[j][i] = dot(d[j], c[i]);
    }
    Vector2 w[6];
    // Evenly spaced abscissas 0, 0.2 ... 1 make the x of this polygon equal to t, which find_roots
    // relies on.
    for (int k = 0; k <= 5; ++k) w[k] = Vector2(k * 0.2, 0.0);
    for (int k = 0; k <= 5; ++k) {
        // These bounds keep i within 0 to 3 and j = k - i within 0 to 2.
        const int lb = std::max(0, k - 2);
        const int ub = std::min(k, 3);
        for (int i = lb; i <= ub; ++i) {
            const int j = k - i;
            w[i + j].y += cd[j][i] * z[j][i];
        }
    }
    std::vector<double> roots;
    find_roots(w, 0, roots);

    // The roots include farthest points as well as nearest ones, and the minimum may lie at an end
    // where the condition does not hold, so every candidate is compared by distance. On a tie the
    // smaller t wins.
    double best_t = 0.0;
    double best = (p - v[0]).length_squared();
    for (double r : roots) {
        const Vector2 q = bezier_split(v, 3, r);
        const double dist = (p - q).length_squared();
        if (dist < best) {
            best = dist;
            best_t = r;
        }
    }
    const double end = (p - v[3]).length_squared();
    if (end < best) {
        best = end;
        best_t = 1.0;
    }
    NearestOnCurve result;
    result.point = bezier_point(v, best_t);
    result.t = best_t;
    result.distance_squared = best;
    return result;
}

double bezier_arc_length(const Vector2& p0, const Vector2& p1, const Vector2& p2, const Vector2& p3,
                         double t0, double t1) {
    const GaussLegendre8& g = gauss_legendre();
    Vector2 a = 3.0 * (p1 - p0);
    Vector2 b = 6.0 * (p0 - 2.0 * p1 + p2);
    Vector2 d = 3.0 * (-p0 + 3.0 * p1 - 3.0 * p2 + p3);
    const double delta = t1 - t0;
    if (t0 != 0.0 || t1 != 1.0) {
        // Substitutes t = t0 + delta * x so that x runs over [0, 1]. The order matters: a needs
        // the old b and d, and b needs the old d.
        a = a + t0 * (b + t0 * d);
        b = (b + (2.0 * t0) * d) * delta;
        d = d * (delta * delta);
    }
    auto speed = [&](double x) { return (a + x * (b + x * d)).length(); };
    double sum = 0.0;
    for (int i = 1; i <= 4; ++i) sum += g.w[i] * (speed(g.x[i]) + speed(g.x[9 - i]));
    // Carries the sign of delta, so t1 below t0 gives a negative length.
    return delta * sum;
}

bool bezier_step_along(const Vector2& p0, const Vector2& p1, const Vector2& p2, const Vector2& p3,
                       double t0, double& t, double& d) {
    if (t0 >= 1.0) {
        t = 1.0;
        return false;
    }
    // Written as a negation so that a not-a-number distance also stays at t0.
    if (!(d > 0.0)) {
        t = t0;
        return true;
    }
    const Vector2 b = 6.0 * (p0 - 2.0 * p1 + p2);
    const Vector2 dd = 3.0 * (-p0 + 3.0 * p1 - 3.0 * p2 + p3);
    const double span = 1.0 - t0;
    // Simpson panels of width 2h, each at most 1/12 wide: a full segment gets 13 with h = 1/26, a
    // walk from t0 = 0.5 gets 7.
    const int steps = static_cast<int>(std::floor(12.0 * span)) + 1;
    double h = span / (2.0 * steps);

    // Speed samples by forward differences of the quadratic B'.
    Vector2 v_start = 3.0 * bezier_derivative_third(p0, p1, p2, p3, t0);
    Vector2 f2d = (2.0 * h * h) * dd;
    Vector2 f1_start = h * (b + dd * (2.0 * t0 + h));
    Vector2 v_mid;
    Vector2 f1_mid;
    // The sums leave out Simpson's common factor h / 3, so the distance is scaled into the same
    // unit.
    double target = 3.0 * d / h;
    double sum = 0.0;
    double sum_prev = 0.0;
    double cur = t0;
    double f0 = v_start.length();
    double f1 = 0.0;
    double f2 = 0.0;
    int used = 0;
    while (sum < target) {
        if (used == steps) {
            d -= sum * h * (1.0 / 3.0);
            t = 1.0;
            return false;
        }
        if (used > 0) {
            // The previous panel's end starts this one.
            v_start = v_mid + f1_mid;
            f1_start = f1_mid + f2d;
            f0 = f2;
        }
        sum_prev = sum;
        v_mid = v_start + f1_start;
        f1_mid = f1_start + f2d;
        f1 = v_mid.length();
        f2 = (v_mid + f1_mid).length();
        sum = sum_prev + f0 + 4.0 * f1 + f2;
        cur += 2.0 * h;
        ++used;
    }
    // Halves the panel holding the target up to twice, keeping the half that contains it. The sums
    // are in units of h / 3, so halving h doubles sum_prev and target; the second difference goes
    // with h squared and drops to a quarter.
    for (int halving = 0; halving < 2 && sum > target; ++halving) {
        cur -= h;
        h *= 0.5;
        f2d = 0.25 * f2d;
        sum_prev *= 2.0;
        target *= 2.0;
        // Half-step difference derived from the full-step one; it needs f2d already reduced to the
        // new step.
        const Vector2 f1_start_half = 0.5 * (f1_start - f2d);
        const Vector2 v_quarter = v_start + f1_start_half;
        const double fq = v_quarter.length();
        const double s1 = sum_prev + f0 + 4.0 * fq + f1;
        if (s1 > target) {
            f2 = f1;
            f1 = fq;
            sum = s1;
            f1_start = f1_start_half;
            v_mid = v_quarter;
            f1_mid = f1_start_half + f2d;
        } else {
            const Vector2 f1_mid_half = 0.5 * (f1_mid - f2d);
            const Vector2 v_three = v_mid + f1_mid_half;
            const double fr = v_three.length();
            sum_prev = s1;
            sum = s1 + f1 + 4.0 * fr + f2;
            f0 = f1;
            f1 = fr;
            v_start = v_mid;
            f1_start = f1_mid_half;
            v_mid = v_three;
            f1_mid = f1_mid_half + f2d;
            cur += 2.0 * h;
        }
    }
    // Trapezoid estimate at the panel's middle; the target is then interpolated linearly within
    // one half. At constant speed 1 the panel adds 6 and its half 3, so a target 2 above sum_prev
    // lands 2h/3 past the panel's start.
    const double s_half = sum_prev + 1.5 * (f0 + f1);
    double hi, lo, end;
    if (target < s_half) {
        hi = s_half;
        lo = sum_prev;
        end = cur - h;
    } else {
        hi = sum;
        lo = s_half;
        end = cur;
    }
    // A panel of zero speed has no length to interpolate over.
    t = hi > lo ? end + (target - hi) / (hi - lo) * h : end;
    return true;
}

// std::pow gives not-a-number for a negative base with a fractional exponent, hence the split by
// sign.
double cube_root(double x) {
    return x >= 0.0 ? std::pow(x, 1.0 / 3.0) : -std::pow(-x, 1.0 / 3.0);
}

bool is_zero(double x) { return -1e-9 < x && x < 1e-9; }

int solve_quadratic(double a, double b, double c, double& r1, double& r2) {
    const double disc = b * b - 4.0 * a * c;
    if (disc < 0.0) return 0;
    if (std::fabs(a) > kSingleEpsilon) {
        const double root = std::sqrt(disc);
        const double q1 = root - b;
        const double q2 = -b - root;
        // Since q1 * q2 = 4ac, each root has two equal forms, and the one with the larger divisor
        // is taken. For x^2 - 3x + 2, q1 = 4 and q2 = 2 give r1 = 4 / 2 = 2 and r2 = 4 / 4 = 1. A
        // double root is returned twice.
        r1 = std::fabs(a) >= std::fabs(q2) ? q1 / (2.0 * a) : 2.0 * c / q2;
        r2 = std::fabs(a) >= std::fabs(q1) ? q2 / (2.0 * a) : 2.0 * c / q1;
        return 2;
    }
    if (std::fabs(b) > kSingleEpsilon) {
        r1 = -c / b;
        return 1;
    }
    return 0;
}

int solve_cubic(double a, double b, double c, double d, double& r1, double& r2, double& r3) {
    if (std::fabs(a) < kSingleEpsilon) return solve_quadratic(b, c, d, r1, r2);
    if (std::fabs(d) < kSingleEpsilon) {
        r1 = 0.0;
        return 1 + solve_quadratic(a, b, c, r2, r3);
    }
    // Substituting x = y - aa / 3 gives y^3 + 3py + 2q = 0; the sign of q^2 + p^3 then decides the
    // number of real roots.
    const double aa = b / a;
    const double bb = c / a;
    const double p = (bb - aa * aa / 3.0) / 3.0;
    const double q = (aa * aa * aa * 2.0 / 27.0 - aa * bb / 3.0 + d / a) * 0.5;
    const double disc = q * q + p * p * p;
    // A triple root is returned once, but a double root fills both r2 and r3: x^3 - 3x + 2 has p =
    // -1 and q = 1, giving -2, 1, 1.
    if (is_zero(disc)) {
        if (is_zero(q)) {
            r1 = -aa / 3.0;
            return 1;
        }
        const double u = cube_root(-q);
        r1 = 2.0 * u - aa / 3.0;
        r2 = r3 = -u - aa / 3.0;
        return 3;
    }
    // Three distinct real roots. A negative disc implies p < 0, so both square roots are real. For
    // x^3 - 7x + 6 the results are 2, 1, -3.
    if (disc < 0.0) {
        // Rounding can carry the cosine just outside [-1, 1].
        const double c = std::clamp(-q / std::sqrt(-p * p * p), -1.0, 1.0);
        const double phi = std::acos(c) / 3.0;
        const double m = 2.0 * std::sqrt(-p);
        r1 = m * std::cos(phi) - aa / 3.0;
        r2 = -m * std::cos(phi + M_PI / 3.0) - aa / 3.0;
        r3 = -m * std::cos(phi - M_PI / 3.0) - aa / 3.0;
        return 3;
    }
    // One real root by Cardano's formula; r2 and r3 are left untouched.
    const double root = std::sqrt(disc);
    r1 = cube_root(root - q) - cube_root(root + q) - aa / 3.0;
    return 1;
}

int ccw(const Vector2& p0, const Vector2& p1, const Vector2& p2) {
    const double dx1 = p1.x - p0.x;
    const double dy1 = p1.y - p0.y;
    const double dx2 = p2.x - p0.x;
    const double dy2 = p2.y - p0.y;
    const double first = dx1 * dy2;
    const double second = dx2 * dy1;
    if (first > second) return 1;
    // Collinear points are told apart by position, which segments_intersect depends on. With p0 =
    // (0,0) and p1 = (2,0), p2 = (1,0) gives 0, (3,0) gives 1 and (-1,0), behind p0, gives -1.
    if (first == second && dx1 * dx2 >= 0.0 && dy1 * dy2 >= 0.0) {
        return dx2 * dx2 + dy2 * dy2 > dx1 * dx1 + dy1 * dy1 ? 1 : 0;
    }
    return -1;
}

bool segments_intersect(const Vector2& p1, const Vector2& p2, const Vector2& p3, const Vector2& p4) {
    // Each product is positive when both ends of one segment lie on the same side of the other.
    // Both tests are needed, because one segment may straddle the other's line beyond its ends.
    return ccw(p1, p2, p3) * ccw(p1, p2, p4) <= 0 && ccw(p3, p4, p1) * ccw(p3, p4, p2) <= 0;
}
