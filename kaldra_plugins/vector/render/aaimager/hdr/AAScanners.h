// The anti-aliased imager's scanners: the fill scanner of outline sets (edge
// table sorted by first row, active edges cut into edge cells, a fill line
// per row) and the factory of the quadrilateral scanners (two boundary chains
// cut into a mask row), which live in their own file.
#pragma once
#include <climits>
#include <cstring>
#include <memory>
#include <vector>
#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "CellGeometry.h"
#include "FillLines.h"
#include "ImagePrimitive.h"

class AAImager;

// One straight piece in 24.8 fixed point, upper end first.
struct EdgeRecord {
    int x0, y0, x1, y1;
    int direction;  // +1 downwards in outline order, -1 upwards (and horizontal)
    int sub;
};

// The edges of one primitive, rows top..bottom, and the row loop over them.
class FillCore {
public:
    FillCore(AAImager& imager, double min_x, double min_y, double max_x, double max_y);
    // A piece in pixels; parts far off the image are cut (above, below) or laid
    // along a column just outside it (left, right), which changes no pixel.
    void add_piece(double ax, double ay, double bx, double by, int sub);
    void set_line(std::unique_ptr<FillLine> line) { line_ = std::move(line); }
    // Room for n pieces' edges, as many as an outline set brings unclipped.
    void reserve_edges(size_t n) { edges_.reserve(n); }
    // Renders the current row; false once the last row is done.
    bool step(const RGBAPixel16& colour);
    int left() const { return left_; }
    int right() const { return right_; }
    int top() const { return top_; }
    int bottom() const { return bottom_; }

private:
    // An edge that has begun: what each of its rows reads, in one cache line
    // (the row walks every edge of every fill reaching it). Its line
    // a x + b y + c = 0 in pixels, its x at the bottom of the row being emitted
    // and its step per row, its lower end, and the fixed-point x where it
    // enters the row (the row above's bottom, kept rather than rounded again).
    struct alignas(64) ActiveEdge {
        double a = 0, b = 0, c = 0;
        double xbot = 0, dx = 0;
        int x1 = 0, y1 = 0;
        int fixed_top = 0;
        int sub = 0;
        int8_t direction = 1;
        bool done = false;
        bool horizontal = false, vertical = false;
        void set_line(const CellLine& l) {
            a = l.a;
            b = l.b;
            c = l.c;
            horizontal = l.horizontal;
            vertical = l.vertical;
        }
        CellLine line() const {
            CellLine l;
            l.a = a;
            l.b = b;
            l.c = c;
            l.horizontal = horizontal;
            l.vertical = vertical;
            return l;
        }
        // CellLine::y_at's value.
        double y_at(double x) const { return -(a * x + c) / b; }
    };
    void add_record(EdgeRecord e);
    void add_clipped(double ax, double ay, double bx, double by, int sub);
    // An edge's first row, from its record: false when it is done with it.
    bool start(ActiveEdge& a, const EdgeRecord& e, int r);
    // A further row of a begun edge.
    void emit(ActiveEdge& a, int r);
    void run_cells(const ActiveEdge& a, int r, int xa, int xb, uint8_t byte, bool side_first_entry);
    void middle(const ActiveEdge& a, int r, int xa, int xb, uint8_t byte, bool last_row);
    EdgeCell side_cell_first(const ActiveEdge& a, int r, int xt, int c0, bool right) const;
    EdgeCell side_cell_last(const ActiveEdge& a, int r, int xb, int c1, bool right) const;
    int side_height(const ActiveEdge& a, int r, double xs) const;

    AAImager& imager_;
    int left_, top_, right_, bottom_;
    double clip_x0_, clip_x1_, clip_y0_, clip_y1_;
    // The edge table: records with their first row, sorted by it (stably) when
    // a step finds new ones; next_edge_ is the first not yet started.
    struct Pending {
        int first;
        EdgeRecord e;
    };
    std::vector<Pending> edges_;
    size_t next_edge_ = 0;
    // The first row of edges_[next_edge_] once sorted, past every row where
    // none is left: a row with no edge beginning reads no record.
    int next_first_ = INT_MAX;
    bool edges_sorted_ = true;
    bool has_rows_ = false;
    std::vector<ActiveEdge> active_;
    std::unique_ptr<FillLine> line_;
};

// A shaded quad's colour at u along its row: each channel base + step * u
// through from_unit, as RGBAPixel16::from_doubles gives it, the terms in the
// order red, blue, green, alpha. With SSE2 two channels at a time: the same
// products and sums, and from_unit as a clamp to [0, 65535 / 65536] (NaN to
// 0) before the exact scaling and truncation; red and blue's 32-bit results
// then lie where the pixel's red and blue go, green and alpha's one shift from
// theirs. Inline: the shaded quads ask it for every pixel they deposit.
inline RGBAPixel16 shade_at(const double base[4], const double step[4], double u) {
#if defined(__SSE2__) && defined(__x86_64__)
    const __m128d uu = _mm_set1_pd(u), top = _mm_set1_pd(65535.0 / 65536.0), scale = _mm_set1_pd(65536.0);
    auto channels = [&](int i) __attribute__((always_inline)) {
        const __m128d v = _mm_add_pd(_mm_loadu_pd(base + i), _mm_mul_pd(_mm_loadu_pd(step + i), uu));
        // max gives its second operand where the first is NaN.
        return _mm_cvttpd_epi32(_mm_mul_pd(_mm_min_pd(_mm_max_pd(v, _mm_setzero_pd()), top), scale));
    };
    const long long bits = _mm_cvtsi128_si64(_mm_or_si128(channels(0), _mm_slli_epi64(channels(2), 16)));
    RGBAPixel16 out;
    std::memcpy(static_cast<void*>(&out), &bits, sizeof out);
    return out;
#else
    return RGBAPixel16::from_doubles(base[0] + step[0] * u, base[2] + step[2] * u, base[1] + step[1] * u,
                                     base[3] + step[3] * u);
#endif
}

// shade_at at no step: the colour of terms that do not change along the row
// (a flat quad's, a narrow row's), as from_doubles gives it.
inline RGBAPixel16 shade_of(const double terms[4]) {
    const double none[4] = {0, 0, 0, 0};
    return shade_at(terms, none, 0.0);
}

std::unique_ptr<Scanner> make_aa_fill_scanner(AAImager& imager, ImagePrimitive& p);
std::unique_ptr<Scanner> make_aa_quad_scanner(AAImager& imager, ImagePrimitive& p);
// Whether the shaded quads made from now on take the rows their chains cross
// whole in a few columns straight to the imager (on, as at start, and as the
// flat quads always do) or through the mask row as their other rows: the
// same pixels either way, which tests compare.
void set_aa_quad_short_rows(bool on);
