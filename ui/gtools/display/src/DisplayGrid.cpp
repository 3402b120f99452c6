/*
 * Draws a grid of minor and major lines and rounds points to it. The requested spacing and the
 * spacing in use are held apart: update_spacing multiplies the first by a power of 2 that suits
 * the canvas's current view, and draw and snap read only the result. A new spacing or view
 * therefore takes effect once update_spacing has run again.
 */
#include "DisplayGrid.h"

#include <algorithm>
#include <cmath>

#include "GraphicCanvas.h"
#include "GraphicCanvasPainter.h"
#include "ProgramError.h"

namespace {
constexpr const char* kSource = "\\ui\\gtools\\display\\src\\DisplayGrid";

// The power of 2 (at least 1) that keeps lines 5 pixels apart.
double multiplier(double world_extent, double spacing, double device_extent) {
    // With 1000 units across 500 pixels and a spacing of 1, a cell takes 0.5 pixels, need is 10
    // and the loop stops at 16, which leaves 8 pixels between lines.
    const double cells = world_extent / spacing;
    const double pixels_per_cell = device_extent / cells;
    const double need = 5.0 / pixels_per_cell;
    // A view with no extent gives no finite need: keep the spacing.
    if (!(need > 1.0) || !std::isfinite(need)) return 1.0;
    double m = 2.0;
    while (m < need) m *= 2.0;
    return m;
}

bool multiple_of(long long i, int n) { return i % n == 0; }
}  // namespace

DisplayGrid::DisplayGrid()
    : minor_(0.8333, 0.8333, 0.9167), major_(0.6667, 0.6667, 0.8333) {}

void DisplayGrid::attached() {
    if (GraphicCanvas* c = inq_canvas()) bounds() = c->inq_world_rect();
}

void DisplayGrid::update_spacing() {
    GraphicCanvas* c = inq_canvas();
    if (!c) return;
    const QORRectangle w = c->inq_world_rect();
    const QORRectangle d = c->inq_device_rect();
    // The tighter axis decides for both, so the ratio of x to y spacing stays as requested.
    const double m = std::max(multiplier(w.width(), spacing_.x, d.width()),
                              multiplier(w.height(), spacing_.y, d.height()));
    effective_ = Vector2(spacing_.x * m, spacing_.y * m);
}

void DisplayGrid::set_spacing(const Vector2& s) {
    // The negated comparisons turn away NaN as well as zero and negatives; a refused value leaves
    // the old spacing in place.
    if (!(s.x > 0.0) || !(s.y > 0.0) || !std::isfinite(s.x) || !std::isfinite(s.y)) {
        program_error_stream(kSource, __LINE__) << "Illegal grid spacing value.\n";
        return;
    }
    spacing_ = s;
}

void DisplayGrid::set_colours(const QORColour& minor, const QORColour& major) {
    minor_ = minor;
    major_ = major;
}

void DisplayGrid::set_major_interval(int n) {
    // Zero must not get through, because multiple_of divides by the interval.
    if (n > 0) {
        major_interval_ = n;
        return;
    }
    program_error_stream(kSource, __LINE__) << "Illegal grid spacing value.\n";
}

Vector2 DisplayGrid::snap(const Vector2& p) const {
    return Vector2(std::round(p.x / effective_.x) * effective_.x, std::round(p.y / effective_.y) * effective_.y);
}

void DisplayGrid::inq_colours(QORColour& minor, QORColour& major) const {
    minor = minor_;
    major = major_;
}

void DisplayGrid::draw(const QORRectangle& r) {
    if (!visible_) return;
    attached();
    GraphicCanvasPainter* p = inq_painter();
    if (!p) return;
    const double ex = effective_.x, ey = effective_.y;
    // From 3 to 17 at spacing 5 the indices run from 1 to 3, for lines at 5, 10 and 15.
    const double i0 = std::ceil(r.min_x() / ex), i1 = std::floor(r.max_x() / ex);
    const double j0 = std::ceil(r.min_y() / ey), j1 = std::floor(r.max_y() / ey);
    // Lines stay at least 5 pixels apart, so a visible area holds few; a
    // rectangle far outside any view is not walked line by line.
    constexpr double kMostLines = 1e6;
    // Written as a negation so that a NaN count also returns here, before the casts to integer.
    if (!(i1 - i0 < kMostLines) || !(j1 - j0 < kMostLines)) return;
    for (long long i = static_cast<long long>(i0); i <= static_cast<long long>(i1); ++i) {
        p->set_colour(multiple_of(i, major_interval_) ? major_ : minor_);
        p->move_to(i * ex, r.min_y());
        p->line_to(i * ex, r.max_y());
        p->stroke_path();
    }
    for (long long j = static_cast<long long>(j0); j <= static_cast<long long>(j1); ++j) {
        p->set_colour(multiple_of(j, major_interval_) ? major_ : minor_);
        p->move_to(r.min_x(), j * ey);
        p->line_to(r.max_x(), j * ey);
        p->stroke_path();
    }
}
