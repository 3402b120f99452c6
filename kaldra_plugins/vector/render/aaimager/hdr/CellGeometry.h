// How a straight edge in 24.8 fixed point crosses the pixel cells of a row:
// its line (CellLine), the classification of one cell into an EdgeCell (side
// first or top first), the columns a horizontal run covers, and the trace of
// the cells between an edge's entry and exit cells in one row.
#pragma once
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "CoverageMasks.h"

// Half away from zero, as lround, inline; for v strictly inside int range.
// v plus the largest double below one half, with v's sign, truncates to the
// rounded value (for |v| < 2^52): a fraction of one half or more carries, one
// just below it does not, where adding 0.5 would round 0.5 - 2^-54 up to 1.
// The sum's rounding is symmetric about zero, as is the truncation.
inline int round_in_range(double v) {
    return static_cast<int>(static_cast<long long>(v + std::copysign(0.49999999999999994, v)));
}
// round_in_range of a v above -0.5, as a cell's crossings tested
// within it are: from -0.5 to 0 either sign's half truncates to 0, so the
// sign need not be copied.
inline int round_above_half(double v) { return static_cast<int>(static_cast<long long>(v + 0.49999999999999994)); }
// Values beyond int range (never made by the scanners) are held to it, NaN is 0.
inline int round_fixed(double v) {
    if (!(v > -2147483648.0 && v < 2147483647.0)) return v > 0 ? INT_MAX : (v < 0 ? INT_MIN : 0);
    return round_in_range(v);
}

#if defined(__SSE2__) && defined(__x86_64__)
// round_in_range of both lanes, as two ints side by side in the result: the
// sum with the signed half and the truncation (of a sum within int range,
// whose 32-bit truncation is the 64-bit one's).
inline long long round_pair_in_range(__m128d v) {
    const __m128d half = _mm_or_pd(_mm_and_pd(v, _mm_set1_pd(-0.0)), _mm_set1_pd(0.49999999999999994));
    return _mm_cvtsi128_si64(_mm_cvttpd_epi32(_mm_add_pd(v, half)));
}
#endif

// Two crossings stepped at once, x[i] += dx[i], and each sum rounded as
// round_in_range rounds it into out[i] (the sums within int range), both at
// once with SSE2.
inline void step_round_pair(double x[2], const double dx[2], int out[2]) {
#if defined(__SSE2__) && defined(__x86_64__)
    const __m128d v = _mm_add_pd(_mm_loadu_pd(x), _mm_loadu_pd(dx));
    _mm_storeu_pd(x, v);
    const long long both = round_pair_in_range(v);
    std::memcpy(out, &both, sizeof both);
#else
    for (int i = 0; i < 2; ++i) out[i] = round_in_range(x[i] += dx[i]);
#endif
}
// A point's coordinates (members x and y, x first, side by side) each as
// std::clamp(v, -limit, limit) holds them (NaN kept), into out. With SSE2
// both at once: a min then a max, each giving its second operand where one
// is NaN. The quad scanners hold every quad's corners so.
template <class In, class Out>
inline void clamp_point(const In& p, double limit, Out& out) {
#if defined(__SSE2__) && defined(__x86_64__)
    static_assert(offsetof(In, y) == offsetof(In, x) + sizeof(double) && offsetof(Out, y) == offsetof(Out, x) + sizeof(double));
    const __m128d v = _mm_min_pd(_mm_set1_pd(limit), _mm_loadu_pd(&p.x));
    _mm_storeu_pd(&out.x, _mm_max_pd(_mm_set1_pd(-limit), v));
#else
    out.x = std::clamp(p.x, -limit, limit);
    out.y = std::clamp(p.y, -limit, limit);
#endif
}
// A point's coordinates in 24.8 fixed point, NaN as 0, each
// round_in_range(v * 256) for |v| within 2^22, into out's int x and y. With
// SSE2 both at once: NaN masked to zero, then the product rounded.
template <class In, class Out>
inline void fixed_point(const In& p, Out& out) {
#if defined(__SSE2__) && defined(__x86_64__)
    static_assert(offsetof(In, y) == offsetof(In, x) + sizeof(double) && offsetof(Out, y) == offsetof(Out, x) + sizeof(int));
    const __m128d v = _mm_loadu_pd(&p.x);
    const long long both = round_pair_in_range(_mm_and_pd(_mm_mul_pd(v, _mm_set1_pd(256.0)), _mm_cmpeq_pd(v, v)));
    std::memcpy(&out.x, &both, sizeof both);
#else
    out.x = p.x == p.x ? round_in_range(p.x * 256.0) : 0;
    out.y = p.y == p.y ? round_in_range(p.y * 256.0) : 0;
#endif
}

struct CellLine {
    // a x + b y + c = 0 in pixels.
    double a = 0, b = 0, c = 0;
    bool horizontal = false;
    bool vertical = false;

    CellLine() = default;
    // Inline: the quad scanners make one for every edge they cut.
    CellLine(int px, int py, int qx, int qy) {
        const double Px = px / 256.0, Py = py / 256.0, Qx = qx / 256.0, Qy = qy / 256.0;
        a = Py - Qy;
        b = Qx - Px;
        c = Px * Qy - Py * Qx;
        horizontal = std::fabs(a) < 1e-10;
        vertical = std::fabs(b) < 1e-10;
    }
    // The line's x at height y and y at abscissa x (pixels); callers keep off the flagged cases.
    double x_at(double y) const { return -(b * y + c) / a; }
    double y_at(double x) const { return -(a * x + c) / b; }
};

// The cell of the line at row r, column c; false when the line gives none there.
bool classify_side_first(const CellLine& line, int r, int c, EdgeCell& out);
bool classify_top_first(const CellLine& line, int r, int c, EdgeCell& out);

// The side-first classification's parts, for the pair's inline body below.
namespace cell_classify {
// A crossing (1/256 pixel, unrounded) whose rounding lies in 0..256, or in
// 1..255: tested before rounding, as a crossing off the cell (most of them) is
// never rounded. NaN rounds to 0.
inline bool within(double v) { return !(v <= -0.5 || v >= 256.5); }
inline bool inside(double v) { return v >= 0.5 && v < 255.5; }

struct Crossings {
    double yl, yr, xt, xb;
};

// The cell of crossings tested within it (of a line from fixed-point ends,
// never NaN): rounded without holding.
[[gnu::always_inline]] inline EdgeCell cell(int kind, double entry, double exit) {
    EdgeCell e;
    e.kind = kind;
    e.entry = round_above_half(entry);
    e.exit = round_above_half(exit);
    return e;
}

// The side-to-side cell of crossings yl and yr, both within the cell.
[[gnu::always_inline]] inline EdgeCell side_cell(const Crossings& k) {
    const int yl = round_above_half(k.yl), yr = round_above_half(k.yr);
    EdgeCell e;
    e.kind = yl <= yr ? 3 : 4;
    e.entry = std::min(yl, yr);
    e.exit = std::max(yl, yr);
    return e;
}

// Corner kinds 0, 5, 2, 6 with the x crossings taken where in_x holds.
template <class InX>
[[gnu::always_inline]] inline bool corner_cell(const Crossings& k, InX in_x, EdgeCell& out) {
    if (within(k.yl)) {
        if (in_x(k.xt)) return out = cell(0, k.xt, k.yl), true;
        if (in_x(k.xb)) return out = cell(5, k.yl, k.xb), true;
    }
    if (within(k.yr)) {
        if (in_x(k.xt)) return out = cell(2, k.xt, k.yr), true;
        if (in_x(k.xb)) return out = cell(6, k.yr, k.xb), true;
    }
    return false;
}

// classify_side_first of a line neither horizontal nor vertical, from its y
// at the cell's sides (yl, yr) and tops(xt, xb), its x at the row's top and
// bottom, asked only where the sides do not decide.
template <class Tops>
[[gnu::always_inline]] inline bool side_first_cell(int r, int c, double yl, double yr, Tops&& tops, EdgeCell& out) {
    Crossings k;
    k.yl = (yl - r) * 256.0;
    k.yr = (yr - r) * 256.0;
    if (within(k.yl) && within(k.yr)) {
        out = side_cell(k);
        return true;
    }
    double xt, xb;
    tops(xt, xb);
    k.xt = (xt - c) * 256.0;
    k.xb = (xb - c) * 256.0;
    if (!(inside(k.xt) && inside(k.xb))) {
        if (corner_cell(k, inside, out)) return true;
        // Both within and no corner found: the edge runs top to bottom within
        // half a unit of a side or corner, its side crossings off the row.
        if (!(within(k.xt) && within(k.xb))) return corner_cell(k, within, out);
    }
    out = cell(1, k.xt, k.xb);
    return true;
}

// classify_side_first of a line neither horizontal nor vertical.
[[gnu::always_inline]] inline bool side_first_slanted(const CellLine& l, int r, int c, EdgeCell& out) {
    return side_first_cell(r, c, l.y_at(c), l.y_at(c + 1.0), [&](double& xt, double& xb) __attribute__((always_inline)) {
        xt = l.x_at(r);
        xb = l.x_at(r + 1.0);
    }, out);
}
}  // namespace cell_classify

// classify_side_first of columns c0 and then c1 (once where they are one), as
// a run's end cells ask it, each crossing found once: true when both give a
// cell. bottom is the line's x_at(r + 1) where it is not horizontal. Inline:
// the quad scanners ask it for every edge leaving a corner within its row.
[[gnu::always_inline]] inline bool classify_side_first_pair(const CellLine& l, int r, int c0, int c1, double bottom, EdgeCell& e0,
                                                             EdgeCell& e1) {
    using namespace cell_classify;
    if (l.horizontal || l.vertical) {
        // Into cells of its own: handed to the calls out of line, the caller's
        // would live in memory on every path, set to zero and stored for every edge.
        EdgeCell f0, f1;
        const bool ok = classify_side_first(l, r, c0, f0) && (c0 == c1 || classify_side_first(l, r, c1, f1));
        e0 = f0;
        e1 = f1;
        return ok;
    }
    // Each crossing once, and all at once: the divisions overlap.
    const double top = l.x_at(r);
    auto tops = [&](double& xt, double& xb) __attribute__((always_inline)) {
        xt = top;
        xb = bottom;
    };
    const double y0 = l.y_at(c0), y0n = l.y_at(c0 + 1.0);
    if (c0 == c1) return side_first_cell(r, c0, y0, y0n, tops, e0);
    // Neighbouring cells share a side.
    const double y1 = c1 == c0 + 1 ? y0n : l.y_at(c1), y1n = c1 == c0 - 1 ? y0 : l.y_at(c1 + 1.0);
    return side_first_cell(r, c0, y0, y0n, tops, e0) && side_first_cell(r, c1, y1, y1n, tops, e1);
}

// classify_side_first_pair finding the row's bottom crossing itself.
[[gnu::always_inline]] inline bool classify_side_first_pair(const CellLine& l, int r, int c0, int c1, EdgeCell& e0, EdgeCell& e1) {
    return classify_side_first_pair(l, r, c0, c1, l.horizontal ? 0.0 : l.x_at(r + 1.0), e0, e1);
}

// classify_side_first, inline for a slanted line (the others out of line):
// the quad scanners ask it for every edge reaching a corner within its row.
[[gnu::always_inline]] inline bool classify_side_first_inline(const CellLine& l, int r, int c, EdgeCell& out) {
    if (l.horizontal || l.vertical) {
        // Into a cell of its own, as classify_side_first_pair.
        EdgeCell f;
        const bool ok = classify_side_first(l, r, c, f);
        out = f;
        return ok;
    }
    return cell_classify::side_first_slanted(l, r, c, out);
}

// Columns of the run from fixed-point x0 to x1: a point on a column boundary
// belongs to the cell the run moves into.
inline void cell_span(int x0, int x1, int& c0, int& c1) {
    if (x1 > x0) {
        c0 = x0 >> 8;
        c1 = (x1 - 1) >> 8;
    } else if (x1 < x0) {
        c0 = (x0 - 1) >> 8;
        c1 = x1 >> 8;
    } else {
        c0 = c1 = x0 >> 8;
    }
}
// cell_span's columns as the lesser and greater, without branches: the
// greater end stepped back one unit where the run moves at all. For the
// quads' whole rows, where every chain asks it on every row and its
// direction changes from quad to quad (the fills' edges, row after row of
// one edge, predict cell_span's branches).
inline void cell_range(int x0, int x1, int& lo, int& hi) {
    // min(x1 - x0, 0) by its sign's mask, in 64 bits: std::min here becomes a
    // branch on the run's direction, which changes from quad to quad.
    const long long d = static_cast<long long>(x1) - x0, m = d & (d >> 63);
    lo = static_cast<int>(x0 + m) >> 8;
    hi = static_cast<int>(x1 - m - (d != 0)) >> 8;
}

// Emits the side-to-side cells of kind strictly between columns c0 and c1,
// their heights stepping linearly from exit0 (leaving c0) to entry1 (entering
// c1), through sink(column, cell); only those in columns lo..hi. in_cell
// where exit0 and entry1 lie in 0..256 (the quad scanners' cells).
template <bool in_cell = false, class Sink>
void trace_between(int c0, int exit0, int c1, int entry1, int kind, int lo, int hi, Sink&& sink) {
    const int dir = c0 < c1 ? 1 : -1;
    const int n = (c1 - c0) * dir - 1;
    if (n <= 0) return;
    // In 1/256 pixel: the heights in pixels scaled by a power of two, whose
    // every product, sum and quotient rounds alike, so the same figures.
    const double start = exit0;
    const double step = static_cast<double>(entry1 - exit0) / n;
    // Between exit0 and entry1: in range, and above -0.5 where both are
    // (in_cell), with no sign to copy.
    auto exit_of = [&](int k) {
        const double v = start + k * step;
        return k == n ? entry1 : (in_cell ? round_above_half(v) : round_in_range(v));
    };
    // The k-th cell between lies in column c0 + dir * k.
    int k0 = 1, k1 = n;
    if (dir > 0) {
        k0 = std::max(k0, lo - c0);
        k1 = std::min(k1, hi - c0);
    } else {
        k0 = std::max(k0, c0 - hi);
        k1 = std::min(k1, c0 - lo);
    }
    if (k0 > k1) return;
    int prev = k0 == 1 ? exit0 : exit_of(k0 - 1);
    for (int k = k0; k <= k1; ++k) {
        EdgeCell m;
        m.kind = kind;
        m.entry = prev;
        m.exit = exit_of(k);
        sink(c0 + dir * k, m);
        prev = m.exit;
    }
}

// Emits e0 at c0, the side-to-side cells between (heights stepping linearly
// from e0's exit to e1's entry), then e1 at c1, through sink(column, cell).
// Of the cells between, only those in columns lo..hi are emitted.
// The end cells of a trace from column c0 to c1 (apart) with their
// side-to-side cells turned to the trace's direction, kind 3 rightwards and 4
// leftwards, entry and exit swapped.
inline void turn_trace_ends(int c0, int c1, EdgeCell& e0, EdgeCell& e1) {
    const int side_kind = c0 < c1 ? 3 : 4;
    const int other = c0 < c1 ? 4 : 3;
    auto turn = [&](EdgeCell& e) {
        if (e.kind == other) {
            const int t = e.entry;
            e.entry = e.exit;
            e.exit = t;
            e.kind = side_kind;
        }
    };
    turn(e0);
    turn(e1);
}

template <bool in_cell = false, class Sink>
void trace_row_within(int c0, EdgeCell e0, int c1, EdgeCell e1, int lo, int hi, Sink&& sink) {
    if (c0 == c1) {
        sink(c0, e0);
        return;
    }
    const int side_kind = c0 < c1 ? 3 : 4;
    turn_trace_ends(c0, c1, e0, e1);
    sink(c0, e0);
    trace_between<in_cell>(c0, e0.exit, c1, e1.entry, side_kind, lo, hi, sink);
    sink(c1, e1);
}

template <class Sink>
void trace_row(int c0, EdgeCell e0, int c1, EdgeCell e1, Sink&& sink) {
    trace_row_within(c0, e0, c1, e1, INT_MIN / 2, INT_MAX / 2, sink);
}
