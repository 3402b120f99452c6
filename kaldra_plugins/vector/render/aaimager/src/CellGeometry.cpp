#include "CellGeometry.h"

namespace {
// Values far outside a cell are held well inside int range before rounding
// (NaN is 0), in one test for the usual value.
[[gnu::always_inline]] inline int round_held(double v) {
    if (v >= -1e9 && v <= 1e9) return round_in_range(v);
    return v > 1e9 ? 1000000000 : (v < -1e9 ? -1000000000 : 0);
}

bool in(int v, int lo, int hi) { return v >= lo && v <= hi; }

// A crossing (1/256 pixel, unrounded) whose rounding lies in 0..256, or in
// 1..255: tested before rounding, as a crossing off the cell (most of them) is
// never rounded. NaN rounds to 0.
bool within(double v) { return !(v <= -0.5 || v >= 256.5); }
bool inside(double v) { return v >= 0.5 && v < 255.5; }

struct Crossings {
    double yl, yr, xt, xb;
};

// The crossings of the cell's sides (yl, yr) and of its top and bottom (xt, xb),
// each pair made only when a classification reaches it; inline, as a call
// costs as much as the pair.
[[gnu::always_inline]] inline void side_crossings(const CellLine& l, int r, int c, Crossings& k) {
    k.yl = (l.y_at(c) - r) * 256.0;
    k.yr = (l.y_at(c + 1.0) - r) * 256.0;
}
[[gnu::always_inline]] inline void top_crossings(const CellLine& l, int r, int c, Crossings& k) {
    k.xt = (l.x_at(r) - c) * 256.0;
    k.xb = (l.x_at(r + 1.0) - c) * 256.0;
}

// The cell of crossings tested within it (of a line from fixed-point ends,
// never NaN): rounded without holding.
[[gnu::always_inline]] inline EdgeCell cell(int kind, double entry, double exit) {
    EdgeCell e;
    e.kind = kind;
    e.entry = round_in_range(entry);
    e.exit = round_in_range(exit);
    return e;
}

// The side-to-side cell of crossings yl and yr, both within the cell.
[[gnu::always_inline]] inline EdgeCell side_cell(const Crossings& k) {
    const int yl = round_in_range(k.yl), yr = round_in_range(k.yr);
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

}  // namespace

namespace {
// classify_side_first of a horizontal or vertical line, true in flagged for one.
[[gnu::always_inline]] inline bool flagged_side_first(const CellLine& l, int r, int c, EdgeCell& out, bool& flagged) {
    flagged = true;
    if (l.horizontal) {
        if (l.vertical) return false;
        const int e = round_held((-l.c / l.b - r) * 256.0);
        if (!in(e, 0, 256)) return false;
        out = EdgeCell{3, e, e};
        return true;
    }
    if (l.vertical) {
        const int e = round_held((-l.c / l.a - c) * 256.0);
        if (!in(e, 0, 256)) return false;
        out = EdgeCell{1, e, e};
        return true;
    }
    flagged = false;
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
        if (!(within(k.xt) && within(k.xb)) && corner_cell(k, within, out)) return true;
        return false;
    }
    out = cell(1, k.xt, k.xb);
    return true;
}
}  // namespace

bool classify_side_first(const CellLine& l, int r, int c, EdgeCell& out) {
    bool flagged;
    const bool found = flagged_side_first(l, r, c, out, flagged);
    if (flagged) return found;
    return side_first_cell(r, c, l.y_at(c), l.y_at(c + 1.0), [&](double& xt, double& xb) __attribute__((always_inline)) {
        xt = l.x_at(r);
        xb = l.x_at(r + 1.0);
    }, out);
}

bool classify_side_first_pair(const CellLine& l, int r, int c0, int c1, double bottom, EdgeCell& e0, EdgeCell& e1) {
    if (l.horizontal || l.vertical) return classify_side_first(l, r, c0, e0) && (c0 == c1 || classify_side_first(l, r, c1, e1));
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

bool classify_side_first_pair(const CellLine& l, int r, int c0, int c1, EdgeCell& e0, EdgeCell& e1) {
    return classify_side_first_pair(l, r, c0, c1, l.horizontal ? 0.0 : l.x_at(r + 1.0), e0, e1);
}

bool classify_top_first(const CellLine& l, int r, int c, EdgeCell& out) {
    if (l.vertical) {
        if (l.horizontal) return false;
        const int e = round_held((-l.c / l.a - c) * 256.0);
        if (!in(e, 0, 256)) return false;
        out = EdgeCell{1, e, e};
        return true;
    }
    if (l.horizontal) {
        const int e = round_held((-l.c / l.b - r) * 256.0);
        if (!in(e, 0, 256)) return false;
        out = EdgeCell{3, e, e};
        return true;
    }
    Crossings k;
    top_crossings(l, r, c, k);
    if (within(k.xt) && within(k.xb)) return out = cell(1, k.xt, k.xb), true;
    side_crossings(l, r, c, k);
    if (within(k.yl) && within(k.yr)) {
        out = side_cell(k);
        return true;
    }
    return corner_cell(k, within, out);
}
