/*
 * Provides axis-aligned boxes held as a minimum and a maximum corner, and a wrapper that adds an
 * empty state to them. The plain box orders its corners in some constructors and after operations
 * that may cross them; the tests and unions rely on that order. The wrapper checks its empty flag
 * before using the box inside, so an empty one adds nothing to a union and neither contains nor
 * overlaps anything.
 */
#include "Rectangle.h"

#include <algorithm>
#include <cmath>

#include "QORClass.h"

QOR_DEFINE_CLASS(QORRectangle, "QORObject", -1)

// ---- QORRectangle

QORRectangle::QORRectangle(const IntRect& r) : min_(r.inq_min()), max_(r.inq_max()) {}

// Any two opposite corners will do, in either order.
QORRectangle::QORRectangle(const Vector2& a, const Vector2& b) : min_(a), max_(b) { normalise(); }

QORRectangle::QORRectangle(const Vector2& a, const Vector2& b, const Vector2& c, const Vector2& d)
    : min_(std::min({a.x, b.x, c.x, d.x}), std::min({a.y, b.y, c.y, d.y})),
      max_(std::max({a.x, b.x, c.x, d.x}), std::max({a.y, b.y, c.y, d.y})) {}

QORRectangle::QORRectangle(int n, const Vector2* points) {
    // With no points the members keep their default values.
    if (n < 1 || points == nullptr) return;
    // Starting from the first point, not from the default corners, keeps the default position out
    // of the bounds.
    min_ = max_ = points[0];
    for (int i = 1; i < n; ++i) include_point(points[i]);
}

// A negative size extends from p to the left or downwards: p.x 5 with w -3 covers 2 to 5.
QORRectangle::QORRectangle(const Vector2& p, double w, double h) {
    if (w > 0) {
        min_.x = p.x;
        max_.x = p.x + w;
    } else {
        min_.x = p.x + w;
        max_.x = p.x;
    }
    if (h > 0) {
        min_.y = p.y;
        max_.y = p.y + h;
    } else {
        min_.y = p.y + h;
        max_.y = p.y;
    }
}

// Mind the order, bottom before left. The corners are taken as given, so the caller must pass
// bottom at or below top and left at or below right.
QORRectangle::QORRectangle(double bottom, double left, double top, double right)
    : min_(left, bottom), max_(right, top) {}

// The corners are read in place, as the storer wrote them.
QORRectangle::QORRectangle(QORIStream& in) : QORObject(in), min_(in), max_(in) {}

// The base part goes first, then the corners; a change here must be matched in the stream
// constructor.
void QORRectangle::storer(QOROStream& out) const {
    QORObject::storer(out);
    out.store(min_);
    out.store(max_);
}

QORObject* QORRectangle::copy() const { return new (std::nothrow) QORRectangle(*this); }

void QORRectangle::set_from_points(const Vector2& p, const Vector2& q) {
    min_ = Vector2(std::min(p.x, q.x), std::min(p.y, q.y));
    max_ = Vector2(std::max(p.x, q.x), std::max(p.y, q.y));
}

// Each axis is swapped on its own, so a box crossed in x only keeps its y range.
void QORRectangle::normalise() {
    if (min_.x > max_.x) std::swap(min_.x, max_.x);
    if (min_.y > max_.y) std::swap(min_.y, max_.y);
}

void QORRectangle::inflate(double d) {
    min_ -= Vector2(d, d);
    max_ += Vector2(d, d);
    // Only a negative amount can make the corners cross. Shrinking 0 to 4 by 3 gives 3 to 1, which
    // is put back in order as 1 to 3.
    if (d < 0) normalise();
}

void QORRectangle::inflate_by_vector(const Vector2& v) {
    min_ -= v;
    max_ += v;
    if (v.x < 0 || v.y < 0) normalise();
}

void QORRectangle::translate(const Vector2& v) {
    min_ += v;
    max_ += v;
}

Vector2 QORRectangle::centre() const { return 0.5 * (min_ + max_); }

void QORRectangle::centre_on(const Vector2& p) { translate(p - centre()); }

// A value past the opposite edge is silently ignored, here and in the three setters below. The
// order of calls therefore matters: to move 0 to 10 up to 20 to 30, set the maximum first.
void QORRectangle::set_min_x(double v) {
    if (!(v > max_.x)) min_.x = v;
}

void QORRectangle::set_max_x(double v) {
    if (!(v < min_.x)) max_.x = v;
}

void QORRectangle::set_min_y(double v) {
    if (!(v > max_.y)) min_.y = v;
}

void QORRectangle::set_max_y(double v) {
    if (!(v < min_.y)) max_.y = v;
}

// Points on the border count as inside.
bool QORRectangle::contains(const Vector2& p) const {
    return min_.x <= p.x && p.x <= max_.x && min_.y <= p.y && p.y <= max_.y;
}

// Two corners are enough because both boxes are aligned to the axes.
bool QORRectangle::contains_rect(const QORRectangle& r) const {
    return contains(r.min_) && contains(r.max_);
}

// An empty box is reported as not contained.
bool QORRectangle::contains_rect(const BoundRect& r) const {
    return !r.is_empty() && contains_rect(r.rect());
}

Vector2 QORRectangle::clamp_point(const Vector2& p) const {
    return {std::max(min_.x, std::min(p.x, max_.x)), std::max(min_.y, std::min(p.y, max_.y))};
}

// On each axis at most one difference is positive, and 0 wins when p lies within the range. For a
// box 0 to 4 by 0 to 3, the point (7, 7) gives 3 and 4, so 25.
double QORRectangle::distance_squared_to(const Vector2& p) const {
    const double dx = std::max({min_.x - p.x, 0.0, p.x - max_.x});
    const double dy = std::max({min_.y - p.y, 0.0, p.y - max_.y});
    return dx * dx + dy * dy;
}

// Sets one bit for each side the point is on or beyond: 1 left, 2 right, 4 below, 8 above. Unlike
// contains, the border counts as outside.
int QORRectangle::outcode(const Vector2& p) const {
    int code = 0;
    if (p.x <= min_.x) code += 1;
    if (p.x >= max_.x) code += 2;
    if (p.y <= min_.y) code += 4;
    if (p.y >= max_.y) code += 8;
    return code;
}

bool QORRectangle::overlaps(const QORRectangle& r) const {
    // A bit shared by both corners puts all of r on or beyond one side. Boxes that merely touch do
    // not overlap: against 0 to 4, a box from 4 to 6 has bit 2 at both corners. A box that
    // surrounds this one shares no bit and does overlap.
    return (outcode(r.min_) & outcode(r.max_)) == 0;
}

bool QORRectangle::overlaps(const BoundRect& r) const {
    return !r.is_empty() && overlaps(r.rect());
}

QORRectangle QORRectangle::united(const QORRectangle& r) const {
    QORRectangle u(*this);
    u.unite(r);
    return u;
}

QORRectangle QORRectangle::united(const BoundRect& r) const {
    return r.is_empty() ? *this : united(r.rect());
}

void QORRectangle::unite(const QORRectangle& r) {
    min_ = Vector2(std::min(min_.x, r.min_.x), std::min(min_.y, r.min_.y));
    max_ = Vector2(std::max(max_.x, r.max_.x), std::max(max_.y, r.max_.y));
}

void QORRectangle::unite(const BoundRect& r) {
    if (!r.is_empty()) unite(r.rect());
}

void QORRectangle::include_point(const Vector2& p) {
    min_ = Vector2(std::min(min_.x, p.x), std::min(min_.y, p.y));
    max_ = Vector2(std::max(max_.x, p.x), std::max(max_.y, p.y));
}

QORRectangle QORRectangle::intersection(const QORRectangle& r) const {
    QORRectangle i(*this);
    i.intersect(r);
    return i;
}

// Gives the common area only if the boxes overlap, so test that first. For ranges 0 to 2 and 5 to
// 6 the corners come out as 5 and 2, and normalise turns them into the gap, 2 to 5.
void QORRectangle::intersect(const QORRectangle& r) {
    min_ = Vector2(std::max(min_.x, r.min_.x), std::max(min_.y, r.min_.y));
    max_ = Vector2(std::min(max_.x, r.max_.x), std::min(max_.y, r.max_.y));
    normalise();
}

// Each coordinate may differ by less than 1e-7.
bool QORRectangle::operator==(const QORRectangle& r) const {
    auto near = [](double a, double b) { return std::fabs(a - b) < 1e-7; };
    return near(min_.x, r.min_.x) && near(min_.y, r.min_.y) && near(max_.x, r.max_.x) &&
           near(max_.y, r.max_.y);
}

// ---- BoundRect

namespace {

constexpr double kMinArea = 1e-7;

}  // namespace

// A box with less than the minimum area, such as a line or a point, counts as empty. The negated
// comparison also makes a NaN area empty.
BoundRect::BoundRect(const QORRectangle& r)
    : empty_(!(r.height() * r.width() >= kMinArea)), rect_(r) {}

// Emptiness comes from the integer box itself, without the area test.
BoundRect::BoundRect(const IntRect& r) : empty_(r.is_empty()), rect_(r) {}

BoundRect BoundRect::united(const BoundRect& b) const {
    if (empty_) return b;
    if (b.empty_) return *this;
    // Building the result from a plain box applies the area test again, which the in-place unite
    // does not do.
    return BoundRect(rect_.united(b.rect_));
}

BoundRect BoundRect::united_with_rect(const QORRectangle& r) const {
    return empty_ ? BoundRect(r) : BoundRect(rect_.united(r));
}

void BoundRect::unite(const BoundRect& b) {
    if (empty_)
        *this = b;
    else if (!b.empty_)
        rect_.unite(b.rect_);
}

// The first box is taken without an area test, so a line or point added this way makes the bounds
// non-empty.
void BoundRect::unite_rect(const QORRectangle& r) {
    if (empty_) {
        rect_ = r;
        empty_ = false;
    } else {
        rect_.unite(r);
    }
}

void BoundRect::include_point(const Vector2& p) {
    if (empty_) {
        // A single point has no area, so the flag is cleared by hand; later points then grow the
        // box from this one.
        rect_ = QORRectangle(p, p);
        empty_ = false;
    } else {
        rect_.include_point(p);
    }
}

void BoundRect::inflate(double d) {
    if (!empty_) rect_.inflate(d);
}

void BoundRect::inflate_by_vector(const Vector2& v) {
    if (!empty_) rect_.inflate_by_vector(v);
}

bool BoundRect::contains(const Vector2& p) const { return !empty_ && rect_.contains(p); }

bool BoundRect::overlaps(const QORRectangle& r) const { return !empty_ && rect_.overlaps(r); }

bool BoundRect::overlaps(const BoundRect& b) const { return !empty_ && !b.empty_ && rect_.overlaps(b.rect_); }

// Two empty bounds are equal whatever boxes they still hold, and an empty one never equals a
// non-empty one.
bool BoundRect::operator==(const BoundRect& b) const {
    if (empty_ || b.empty_) return empty_ == b.empty_;
    return rect_ == b.rect_;
}
