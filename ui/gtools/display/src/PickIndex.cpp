/*
 * Narrows a list of graphics to those worth asking in a pick at a point with squared reach t.
 * Graphics whose bounds can be relied on go into a uniform grid, or into a separate list when they
 * cover many cells; the rest are loose and are returned by every gather. Entry numbers follow list
 * order, which the output keeps. The index is built on demand, and a few moved graphics are turned
 * loose before a full rebuild is due.
 */
#include "PickIndex.h"

#include <algorithm>
#include <cmath>

#include "DisplayGraphic.h"
#include "Rectangle.h"

namespace {
constexpr int kMaxCells = 1024;     // per side
constexpr long kLargeSpan = 16;     // cells; larger graphics are checked one by one
constexpr std::size_t kMaxMoved = 64;  // moved graphics asked one by one before a rebuild

// Scaled by the inverse cell size: monotonic like a division, and far cheaper.
int cell_of(double v, double origin, double inverse, int count) {
    const double q = std::floor((v - origin) * inverse);
    // Values outside the grid, and NaN, land in an edge cell, and the clamping comes before the
    // cast to int. Entries and queries are clamped alike, so their cell ranges still meet.
    if (!(q >= 0.0)) return 0;
    if (q >= count - 1) return count - 1;
    return static_cast<int>(q);
}

bool finite(const QORRectangle& r) {
    return std::isfinite(r.min_x()) && std::isfinite(r.min_y()) && std::isfinite(r.max_x()) &&
           std::isfinite(r.max_y());
}

// The squared distance as QORRectangle::distance_squared_to answers it.
double distance_squared(double x0, double y0, double x1, double y1, const Vector2& p) {
    // Zero between the two sides, else the gap to the nearer one: for a box from 0 to 10 on both
    // axes, the point (13, 14) gives 3 and 4, so 25.
    const double dx = std::max({x0 - p.x, 0.0, p.x - x1});
    const double dy = std::max({y0 - p.y, 0.0, p.y - y1});
    return dx * dx + dy * dy;
}

int clamp_cells(double n) { return n >= kMaxCells ? kMaxCells : (n >= 1.0 ? static_cast<int>(n) : 1); }
}  // namespace

void PickIndex::rebuild(DisplayGraphic* first) {
    entries_.clear();
    loose_.clear();
    large_.clear();
    cell_start_.clear();
    cell_items_.clear();
    cols_ = rows_ = 0;
    stamp_ = 0;
    moved_ = 0;
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    std::size_t trusted = 0;
    for (DisplayGraphic* g = first; g; g = g->next()) {
        const auto i = static_cast<std::uint32_t>(entries_.size());
        const QORRectangle& b = g->bounds();
        const bool trusted_here = g->keeps_hits_near_bounds() && finite(b);
        entries_.push_back({g, b.min_x(), b.min_y(), b.max_x(), b.max_y(), 0, trusted_here});
        // Lets graphic_changed find the entry without a search.
        g->pick_slot_ = i;
        if (!trusted_here) {
            loose_.push_back(i);
            continue;
        }
        const double lx = std::min(b.min_x(), b.max_x()), hx = std::max(b.min_x(), b.max_x());
        const double ly = std::min(b.min_y(), b.max_y()), hy = std::max(b.min_y(), b.max_y());
        // The first graphic sets the area, so that the initial zeros do not stretch it to the
        // origin.
        if (trusted++ == 0) {
            x0 = lx, y0 = ly, x1 = hx, y1 = hy;
        } else {
            x0 = std::min(x0, lx), y0 = std::min(y0, ly), x1 = std::max(x1, hx), y1 = std::max(y1, hy);
        }
    }
    valid_ = true;
    if (trusted == 0) return;

    // About one graphic per cell, the cells shaped like the covered area.
    const double w = x1 - x0, h = y1 - y0, n = static_cast<double>(trusted);
    int cols = 1, rows = 1;
    if (std::isfinite(w) && std::isfinite(h)) {
        if (w > 0.0 && h > 0.0) {
            // 100 graphics over an area of 200 by 50 give sqrt(100 * 4) = 20 columns and 100 / 20
            // = 5 rows.
            cols = clamp_cells(std::sqrt(n * (w / h)));
            rows = clamp_cells(n / cols);
        } else if (w > 0.0) {
            cols = clamp_cells(n);
        } else if (h > 0.0) {
            rows = clamp_cells(n);
        }
    }
    cols_ = cols, rows_ = rows;
    grid_x_ = x0, grid_y_ = y0;
    // More than one column implies a positive width, so the division is sound; with a single
    // column the factor does not matter.
    inv_w_ = cols > 1 ? cols / w : 1.0;
    inv_h_ = rows > 1 ? rows / h : 1.0;

    cell_start_.assign(static_cast<std::size_t>(cols) * rows + 1, 0);
    std::vector<Span>& spans = spans_;
    // The default span is empty, so the filling pass below skips loose and large entries.
    spans.assign(entries_.size(), Span{0, -1, 0, -1});
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        if (!e.trusted) continue;
        Span s{cell_of(std::min(e.min_x, e.max_x), grid_x_, inv_w_, cols_),
               cell_of(std::max(e.min_x, e.max_x), grid_x_, inv_w_, cols_),
               cell_of(std::min(e.min_y, e.max_y), grid_y_, inv_h_, rows_),
               cell_of(std::max(e.min_y, e.max_y), grid_y_, inv_h_, rows_)};
        if (static_cast<long>(s.c1 - s.c0 + 1) * (s.r1 - s.r0 + 1) > kLargeSpan) {
            large_.push_back(i);
            continue;
        }
        spans[i] = s;
        for (int r = s.r0; r <= s.r1; ++r)
            for (int c = s.c0; c <= s.c1; ++c) ++cell_start_[static_cast<std::size_t>(r) * cols_ + c + 1];
    }
    // Each count was stored one place after its cell, so the running sum yields start offsets:
    // counts 2, 0, 3 become 0, 2, 2, 5, and the last is the total.
    for (std::size_t k = 1; k < cell_start_.size(); ++k) cell_start_[k] += cell_start_[k - 1];
    cell_items_.resize(cell_start_.back());
    std::vector<std::uint32_t>& fill = fill_;
    // A separate copy advances as cells fill, leaving cell_start_ intact for the queries.
    fill.assign(cell_start_.begin(), cell_start_.end() - 1);
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
        const Span& s = spans[i];
        for (int r = s.r0; r <= s.r1; ++r)
            for (int c = s.c0; c <= s.c1; ++c) cell_items_[fill[static_cast<std::size_t>(r) * cols_ + c]++] = i;
    }
}

void PickIndex::graphic_changed(const DisplayGraphic* g) {
    if (!valid_) return;
    const std::uint32_t i = g->pick_slot_;
    // The graphic comparison rejects a slot number that does not belong to this index's entry; an
    // entry already loose needs no further work.
    if (i >= entries_.size() || entries_[i].graphic != g || !entries_[i].trusted) return;
    if (++moved_ > kMaxMoved) {
        valid_ = false;
        return;
    }
    entries_[i].trusted = false;
    // Kept in ascending order, which the merge in gather relies on. The grid still lists the
    // entry, but consider passes over it.
    loose_.insert(std::lower_bound(loose_.begin(), loose_.end(), i), i);
}

void PickIndex::consider(std::uint32_t i, const Vector2& p, double t) {
    Entry& e = entries_[i];
    // A graphic spanning several cells is met several times in one query; the stamp lets it
    // through once.
    if (e.stamp == stamp_ || !e.trusted) return;  // a moved graphic is among the loose
    e.stamp = stamp_;
    if (distance_squared(e.min_x, e.min_y, e.max_x, e.max_y, p) < t) found_.push_back(i);
}

void PickIndex::gather(DisplayGraphic* first, const Vector2& p, double t, std::vector<DisplayGraphic*>& out) {
    if (!valid_) rebuild(first);
    out.clear();
    found_.clear();
    // A trusted graphic cannot answer below t when t is not positive (or NaN).
    if (cols_ > 0 && t > 0.0) {
        // When the counter wraps to 0, old stamps are cleared so that none can match a new query's
        // number.
        if (++stamp_ == 0) {
            for (Entry& e : entries_) e.stamp = 0;
            stamp_ = 1;
        }
        for (std::uint32_t i : large_) consider(i, p, t);
        // Slightly widened: the grid only has to miss no graphic within reach.
        const double r = std::sqrt(t) * (1.0 + 1e-9);
        const int c0 = cell_of(p.x - r, grid_x_, inv_w_, cols_), c1 = cell_of(p.x + r, grid_x_, inv_w_, cols_);
        const int r0 = cell_of(p.y - r, grid_y_, inv_h_, rows_), r1 = cell_of(p.y + r, grid_y_, inv_h_, rows_);
        for (int row = r0; row <= r1; ++row)
            for (int c = c0; c <= c1; ++c) {
                const std::size_t k = static_cast<std::size_t>(row) * cols_ + c;
                for (std::uint32_t j = cell_start_[k]; j < cell_start_[k + 1]; ++j) consider(cell_items_[j], p, t);
            }
        // Large entries and cells were visited in their own order; sorting restores list order.
        std::sort(found_.begin(), found_.end());
    }
    out.reserve(found_.size() + loose_.size());
    auto a = found_.begin(), b = loose_.begin();
    while (a != found_.end() || b != loose_.end()) {
        // Merges two sorted lists with no entry in common: found 1, 4 and loose 2 come out as 1,
        // 2, 4.
        const bool take_a = b == loose_.end() || (a != found_.end() && *a < *b);
        out.push_back(entries_[take_a ? *a++ : *b++].graphic);
    }
}
