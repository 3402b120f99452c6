/*
 * Turns a filled outline into antialiased coverage, row by row. Pieces are clipped as doubles,
 * converted to 1/256 pixel units, pointed downwards and queued by the first row in which they
 * cross a subline. Stepping a row carries on the edges under way, starts those now due, gathers
 * their cells in one fill line and renders it. The edges and fill line must be in place before
 * stepping, and rows must come in order without gaps, because an edge under way carries its x from
 * row to row.
 */
#include "AAScanners.h"

#include <algorithm>
#include <cmath>

#include "AAImager.h"
#include "EdgeClip.h"
#include "FillOutlinePrimitive.h"
#include "RowSort.h"

namespace {
constexpr double kMargin = 16.0;

// The negated test also sends NaN to lo, which a plain v < lo would let through to the integer
// cast.
int clamp_int(double v, double lo, double hi) {
    if (!(v > lo)) v = lo;
    if (v > hi) v = hi;
    return static_cast<int>(std::floor(v));
}

int fixed(double v) { return round_fixed(v * 256.0); }
}  // namespace

FillCore::FillCore(AAImager& imager, double min_x, double min_y, double max_x, double max_y) : imager_(imager) {
    const double lim = 1e8;
    left_ = clamp_int(min_x, -lim, lim);
    right_ = clamp_int(max_x, -lim, lim) + 1;
    // Rows are cut to the image: with max_y = -5, bottom_ is -4 against top_ = 0, so has_rows_ is
    // false and add_record drops every edge.
    top_ = std::max(clamp_int(min_y, -lim, lim), 0);
    bottom_ = std::min(clamp_int(max_y, -lim, lim) + 1, imager.height() - 1);
    clip_x0_ = -kMargin;
    clip_x1_ = imager.width() + kMargin;
    clip_y0_ = -kMargin;
    clip_y1_ = imager.height() + kMargin;
    has_rows_ = bottom_ >= top_;
}

void FillCore::add_piece(double ax, double ay, double bx, double by, int sub) {
    clip_piece(ClipBox{clip_x0_, clip_y0_, clip_x1_, clip_y1_}, ax, ay, bx, by,
               [&](double px, double py, double qx, double qy) { add_clipped(px, py, qx, qy, sub); });
}

void FillCore::add_clipped(double ax, double ay, double bx, double by, int sub) {
    EdgeRecord e;
    int x0 = fixed(ax), y0 = fixed(ay), x1 = fixed(bx), y1 = fixed(by);
    e.sub = sub;
    // A horizontal edge takes the -1 branch; it covers no subline, so start later drops it.
    if (y1 > y0) {
        e.direction = 1;
    } else {
        e.direction = -1;
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    e.x0 = x0;
    e.y0 = y0;
    e.x1 = x1;
    e.y1 = y1;
    add_record(e);
}

void FillCore::add_record(EdgeRecord e) {
    if (!has_rows_) return;
    // A row's eight sublines lie at 16, 48 and so on to 240 of its 256 units, and an edge owns
    // those with y0 < y <= y1, so two edges meeting on a subline count it once. Thus y0 = 239
    // starts in row 0 but 240 in row 1, and y1 = 16 ends in row 0 but 15 in row -1. start and emit
    // repeat this arithmetic and must agree with it.
    int f = ((e.y0 - 240) >> 8) + 1;
    const int l = (e.y1 - 16) >> 8;
    if (l < top_ || f > bottom_) return;
    if (f < top_) {
        // Starts above the first row: begin it at that row's top.
        const int yt = top_ * 256;
        if (e.y1 != e.y0) e.x0 = round_fixed(e.x0 + (double)(e.x1 - e.x0) * (yt - e.y0) / (e.y1 - e.y0));
        e.y0 = yt;
        f = top_;
    }
    edges_.push_back(Pending{f, e});
    edges_sorted_ = false;
}

int FillCore::side_height(const ActiveEdge& a, int r, double xs) const {
    double h = (a.y_at(xs) - r) * 256.0;
    // A nearly vertical line can meet a column's side far from the row, so the height is held
    // within int range before rounding.
    h = std::clamp(h, -1e6, 1e6);
    return round_fixed(h);
}

EdgeCell FillCore::side_cell_first(const ActiveEdge& a, int r, int xt, int c0, bool right) const {
    EdgeCell e;
    // The edge enters through the row's top at xt and leaves by the right side (2) or left side
    // (0). side_cell_last mirrors this, entering by a side and leaving through the bottom.
    e.kind = right ? 2 : 0;
    e.entry = xt - 256 * c0;
    e.exit = side_height(a, r, right ? c0 + 1.0 : static_cast<double>(c0));
    return e;
}

EdgeCell FillCore::side_cell_last(const ActiveEdge& a, int r, int xb, int c1, bool right) const {
    EdgeCell e;
    e.kind = right ? 5 : 6;
    e.entry = side_height(a, r, right ? static_cast<double>(c1) : c1 + 1.0);
    e.exit = xb - 256 * c1;
    return e;
}

// Cells from fixed-point xa to xb in row r: one cell top first; else the end
// cells side first (or the entry as a cell leaving the row's top side).
void FillCore::run_cells(const ActiveEdge& a, int r, int xa, int xb, uint8_t byte, bool top_entry) {
    int c0, c1;
    cell_span(xa, xb, c0, c1);
    const int sub = a.sub, w = a.direction;
    FillLine& line = *line_;
    auto sink = [&](int x, const EdgeCell& cell) { line.add_cell(sub, x, cell, byte, w); };
    const CellLine cells = a.line();
    EdgeCell e0, e1;
    if (c0 == c1) {
        const bool found = classify_top_first(cells, r, c0, e0);
        // Ends rounded onto c0's left side from half a unit short of it: the
        // edge runs down the column to the left, where the classification
        // (rounding each crossing about the cell's sides) finds it top to
        // bottom, and c0 gives at most a corner of no size.
        if ((!found || e0.kind != 1) && xa == xb && (xa & 255) == 0 && classify_top_first(cells, r, c0 - 1, e1) &&
            e1.kind == 1) {
            sink(c0 - 1, e1);
            return;
        }
        if (found) sink(c0, e0);
        return;
    }
    // An edge carried over from the row above must enter where that row left it, so its first cell
    // is built from the rounded xa instead of being classified from the line.
    if (top_entry)
        e0 = side_cell_first(a, r, xa, c0, c1 > c0);
    else if (!classify_side_first(cells, r, c0, e0))
        return;
    if (!classify_side_first(cells, r, c1, e1)) return;
    trace_row(c0, e0, c1, e1, sink);
}

// For a row crossed from top to bottom, the two crossings settle the end cells without
// classification. With xt = 700 and xb = 740 in column 2, the single cell enters at 188 and leaves
// at 228.
void FillCore::middle(const ActiveEdge& a, int r, int xt, int xb, uint8_t byte, bool) {
    int c0, c1;
    cell_span(xt, xb, c0, c1);
    const int sub = a.sub, w = a.direction;
    FillLine& line = *line_;
    auto sink = [&](int x, const EdgeCell& cell) { line.add_cell(sub, x, cell, byte, w); };
    if (c0 == c1) {
        EdgeCell e;
        e.kind = 1;
        e.entry = xt - 256 * c0;
        e.exit = xb - 256 * c0;
        sink(c0, e);
        return;
    }
    const bool right = c1 > c0;
    trace_row(c0, side_cell_first(a, r, xt, c0, right), c1, side_cell_last(a, r, xb, c1, right), sink);
}

// Draws the edge's first row itself and returns true only if later rows remain, which emit then
// draws.
bool FillCore::start(ActiveEdge& a, const EdgeRecord& e, int r) {
    const int first = ((e.y0 - 240) >> 8) + 1, last = (e.y1 - 16) >> 8;
    const CellLine line(e.x0, e.y0, e.x1, e.y1);
    a.set_line(line);
    a.x1 = e.x1;
    a.y1 = e.y1;
    a.sub = e.sub;
    a.direction = static_cast<int8_t>(e.direction);
    if (first > last) return false;
    if (first == last) {
        // An edge can pass between two sublines: y0 = 20 and y1 = 40 give s0 = 1 and s1 = 0, so
        // nothing is drawn.
        const int s0 = ((e.y0 + 16) >> 5) & 7, s1 = ((e.y1 - 16) >> 5) & 7;
        if (s1 < s0) return false;
        const uint8_t byte = subline_range(s0, s1);
        // An end in a neighbouring row, beyond that row's last subline or before its first, is
        // replaced by the line's crossing of row r's top or bottom.
        const int xa = (e.y0 >> 8) < r ? fixed(line.x_at(r)) : e.x0;
        const int xb = (e.y1 >> 8) > r ? fixed(line.x_at(r + 1.0)) : e.x1;
        run_cells(a, r, xa, xb, byte, false);
        return false;
    }
    a.dx = line.horizontal ? 0.0 : -line.b / line.a;
    a.xbot = line.horizontal ? 0.0 : line.x_at(r + 1.0);
    const int bot = fixed(a.xbot);
    if ((e.y0 >> 8) < r)
        middle(a, r, fixed(a.xbot - a.dx), bot, 255, false);
    else
        run_cells(a, r, e.x0, bot, subline_range(((e.y0 + 16) >> 5) & 7, 7), false);
    // The rounded bottom becomes the next row's entry, so the cells of adjoining rows meet
    // exactly; xbot moves on to the next row's bottom.
    a.fixed_top = bot;
    a.xbot += a.dx;
    return true;
}

void FillCore::emit(ActiveEdge& a, int r) {
    if (r < (a.y1 - 16) >> 8) {
        const int bot = fixed(a.xbot);
        middle(a, r, a.fixed_top, bot, 255, false);
        a.fixed_top = bot;
        a.xbot += a.dx;
        return;
    }
    a.done = true;
    // The edge ends in the next row before its first subline, so row r is still crossed whole and
    // is the last one drawn.
    if ((a.y1 >> 8) > r) {
        middle(a, r, a.fixed_top, fixed(a.xbot), 255, true);
        return;
    }
    run_cells(a, r, a.fixed_top, a.x1, subline_range(0, ((a.y1 - 16) >> 5) & 7), true);
}

bool FillCore::step(const RGBAPixel16& colour) {
    const int r = imager_.current_row();
    if (!has_rows_ || r > bottom_) return false;
    line_->clear_span(left_, right_);
    size_t starting = next_edge_;
    if (r >= top_) {
        if (!edges_sorted_) {
            // Stable: edges of one row start in the order they were added.
            sort_by_row(edges_, next_edge_, top_, bottom_, [](const Pending& p) { return p.first; });
            edges_sorted_ = true;
            // Remembering the next starting row lets rows where nothing starts skip the search;
            // INT_MAX means no edge is waiting.
            next_first_ = next_edge_ < edges_.size() ? edges_[next_edge_].first : INT_MAX;
        }
        if (next_first_ <= r) {
            // Edges added for rows already passed start nowhere.
            while (next_edge_ < edges_.size() && edges_[next_edge_].first < r) ++next_edge_;
            starting = next_edge_;
            while (next_edge_ < edges_.size() && edges_[next_edge_].first == r) ++next_edge_;
            next_first_ = next_edge_ < edges_.size() ? edges_[next_edge_].first : INT_MAX;
        }
    }
    // The begun edges, then those beginning here in their order, closing up the done ones.
    size_t kept = 0;
    for (size_t i = 0; i < active_.size(); ++i) {
        ActiveEdge& a = active_[i];
        emit(a, r);
        if (a.done) continue;
        if (kept != i) active_[kept] = a;
        ++kept;
    }
    active_.resize(kept);
    // A fill has a few edges under way at once: room for them at the first, not grown one by one.
    if (starting < next_edge_ && active_.capacity() == 0) active_.reserve(8);
    // This must follow the emit loop: start already draws row r, so an edge made active earlier
    // would be drawn twice.
    for (size_t i = starting; i < next_edge_; ++i) {
        ActiveEdge a;
        if (start(a, edges_[i].e, r)) active_.push_back(a);
    }
    if (next_edge_ == edges_.size()) {
        edges_.clear();
        next_edge_ = 0;
    }
    line_->render(colour);
    return r < bottom_;
}

namespace {
std::unique_ptr<FillLine> make_line(AAImager& imager, bool non_zero, const std::vector<SubFillSpec>& specs, int l,
                                    int r) {
    if (non_zero) return std::make_unique<ZeroFillLine>(imager, imager.width(), specs, l, r);
    return std::make_unique<EOFillLine>(imager, imager.width(), specs, l, r);
}

class AAFillScanner : public Scanner {
public:
    AAFillScanner(AAImager& imager, FillOutlinePrimitive& p)
        : imager_(imager), p_(p), core_(imager, p.bounds.min_x(), p.bounds.min_y(), p.bounds.max_x(), p.bounds.max_y()) {
        std::vector<SubFillSpec> specs;
        size_t pieces = 0;
        // A piece of n points gives n - 1 edges; the empty test keeps the unsigned size() - 1 from
        // wrapping.
        for (const auto& sub : p.subs)
            for (const auto& piece : sub.pieces) pieces += piece.empty() ? 0 : piece.size() - 1;
        core_.reserve_edges(pieces);
        for (size_t s = 0; s < p.subs.size(); ++s) {
            SubFillSpec spec;
            spec.composition = p.subs[s].composition;
            spec.invert = p.subs[s].invert;
            specs.push_back(spec);
            for (const auto& piece : p.subs[s].pieces)
                for (size_t i = 1; i < piece.size(); ++i)
                    core_.add_piece(piece[i - 1].x, piece[i - 1].y, piece[i].x, piece[i].y, static_cast<int>(s));
        }
        core_.set_line(make_line(imager, p.non_zero, specs, core_.left(), core_.right()));
        colour_ = colour16_of(p.colour, p.opacity);
    }
    bool step() override {
        imager_.set_matte(p_.matte, p_.invert != 0);
        return core_.step(colour_);
    }

private:
    AAImager& imager_;
    FillOutlinePrimitive& p_;
    FillCore core_;
    RGBAPixel16 colour_;
};

}  // namespace

std::unique_ptr<Scanner> make_aa_fill_scanner(AAImager& imager, ImagePrimitive& p) {
    auto* f = dynamic_cast<FillOutlinePrimitive*>(&p);
    // Gives null for any other primitive type. The scanner keeps references to imager and p, so
    // both must outlive it.
    if (!f) return nullptr;
    return std::make_unique<AAFillScanner>(imager, *f);
}
