#include "CellGeometry.h"

using namespace cell_classify;

namespace {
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

// Values far outside a cell are held well inside int range before rounding
// (NaN is 0), in one test for the usual value.
[[gnu::always_inline]] inline int round_held(double v) {
    if (v >= -1e9 && v <= 1e9) return round_in_range(v);
    return v > 1e9 ? 1000000000 : (v < -1e9 ? -1000000000 : 0);
}

bool in(int v, int lo, int hi) { return v >= lo && v <= hi; }

// The cell of a horizontal or vertical line, which both classifications give
// alike (none for a line that is both, of no length).
[[gnu::always_inline]] inline bool flagged_cell(const CellLine& l, int r, int c, EdgeCell& out) {
    if (l.horizontal) {
        if (l.vertical) return false;
        const int e = round_held((-l.c / l.b - r) * 256.0);
        if (!in(e, 0, 256)) return false;
        out = EdgeCell{3, e, e};
        return true;
    }
    const int e = round_held((-l.c / l.a - c) * 256.0);
    if (!in(e, 0, 256)) return false;
    out = EdgeCell{1, e, e};
    return true;
}
}  // namespace

bool classify_side_first(const CellLine& l, int r, int c, EdgeCell& out) {
    if (l.horizontal || l.vertical) return flagged_cell(l, r, c, out);
    return side_first_slanted(l, r, c, out);
}

bool classify_top_first(const CellLine& l, int r, int c, EdgeCell& out) {
    if (l.horizontal || l.vertical) return flagged_cell(l, r, c, out);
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
