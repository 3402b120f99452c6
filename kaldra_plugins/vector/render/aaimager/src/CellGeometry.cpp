#include "CellGeometry.h"

namespace {
// Values far outside a cell are held well inside int range before rounding
// (NaN is 0), in one test for the usual value.
int round_held(double v) {
    if (v >= -1e9 && v <= 1e9) return round_in_range(v);
    return v > 1e9 ? 1000000000 : (v < -1e9 ? -1000000000 : 0);
}

bool in(int v, int lo, int hi) { return v >= lo && v <= hi; }

struct Crossings {
    int yl, yr, xt, xb;
};

// The crossings of the cell's sides (yl, yr) and of its top and bottom (xt, xb),
// each pair made only when a classification reaches it; inline, as a call
// costs as much as the pair.
[[gnu::always_inline]] inline void side_crossings(const CellLine& l, int r, int c, Crossings& k) {
    k.yl = round_held((l.y_at(c) - r) * 256.0);
    k.yr = round_held((l.y_at(c + 1.0) - r) * 256.0);
}
[[gnu::always_inline]] inline void top_crossings(const CellLine& l, int r, int c, Crossings& k) {
    k.xt = round_held((l.x_at(r) - c) * 256.0);
    k.xb = round_held((l.x_at(r + 1.0) - c) * 256.0);
}

EdgeCell cell(int kind, int entry, int exit) {
    EdgeCell e;
    e.kind = kind;
    e.entry = entry;
    e.exit = exit;
    return e;
}

// Corner kinds 0, 5, 2, 6 with the x crossings taken in [lo, hi].
bool corner_cell(const Crossings& k, int lo, int hi, EdgeCell& out) {
    if (in(k.yl, 0, 256)) {
        if (in(k.xt, lo, hi)) return out = cell(0, k.xt, k.yl), true;
        if (in(k.xb, lo, hi)) return out = cell(5, k.yl, k.xb), true;
    }
    if (in(k.yr, 0, 256)) {
        if (in(k.xt, lo, hi)) return out = cell(2, k.xt, k.yr), true;
        if (in(k.xb, lo, hi)) return out = cell(6, k.yr, k.xb), true;
    }
    return false;
}

}  // namespace

CellLine::CellLine(int px, int py, int qx, int qy) {
    const double Px = px / 256.0, Py = py / 256.0, Qx = qx / 256.0, Qy = qy / 256.0;
    a = Py - Qy;
    b = Qx - Px;
    c = Px * Qy - Py * Qx;
    horizontal = std::fabs(a) < 1e-10;
    vertical = std::fabs(b) < 1e-10;
}

bool classify_side_first(const CellLine& l, int r, int c, EdgeCell& out) {
    if (l.horizontal) {
        if (l.vertical) return false;
        const int e = round_held((-l.c / l.b - r) * 256.0);
        if (!in(e, 0, 256)) return false;
        out = cell(3, e, e);
        return true;
    }
    if (l.vertical) {
        const int e = round_held((-l.c / l.a - c) * 256.0);
        if (!in(e, 0, 256)) return false;
        out = cell(1, e, e);
        return true;
    }
    Crossings k;
    side_crossings(l, r, c, k);
    if (in(k.yl, 0, 256) && in(k.yr, 0, 256)) {
        out = k.yl <= k.yr ? cell(3, k.yl, k.yr) : cell(4, k.yr, k.yl);
        return true;
    }
    top_crossings(l, r, c, k);
    if (!(in(k.xt, 1, 255) && in(k.xb, 1, 255))) {
        if (corner_cell(k, 1, 255, out)) return true;
        if (!(in(k.xt, 0, 256) && in(k.xb, 0, 256)) && corner_cell(k, 0, 256, out)) return true;
        return false;
    }
    out = cell(1, k.xt, k.xb);
    return true;
}

bool classify_top_first(const CellLine& l, int r, int c, EdgeCell& out) {
    if (l.vertical) {
        if (l.horizontal) return false;
        const int e = round_held((-l.c / l.a - c) * 256.0);
        if (!in(e, 0, 256)) return false;
        out = cell(1, e, e);
        return true;
    }
    if (l.horizontal) {
        const int e = round_held((-l.c / l.b - r) * 256.0);
        if (!in(e, 0, 256)) return false;
        out = cell(3, e, e);
        return true;
    }
    Crossings k;
    top_crossings(l, r, c, k);
    if (in(k.xt, 0, 256) && in(k.xb, 0, 256)) return out = cell(1, k.xt, k.xb), true;
    side_crossings(l, r, c, k);
    if (in(k.yl, 0, 256) && in(k.yr, 0, 256)) {
        out = k.yl <= k.yr ? cell(3, k.yl, k.yr) : cell(4, k.yr, k.yl);
        return true;
    }
    return corner_cell(k, 0, 256, out);
}
