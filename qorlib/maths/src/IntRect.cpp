/*
 * Computes with integer rectangles held as a minimum and a maximum corner, y growing from bottom
 * to top. The pixel operations include_pixel, outcode and overlaps treat the maximum edges as
 * outside, so x 2..5 covers pixels 2, 3 and 4, while include_point and contains count those edges
 * in. Building from four edges or setting one edge swaps crossed edges, so code that combines
 * edges has to rule out crossing first. BoundIntRect adds an emptiness flag, which its operations
 * test before they look at the rectangle.
 */
#include "IntRect.h"

#include <algorithm>
#include <cmath>

#include "QORClass.h"
#include "Rectangle.h"

QOR_DEFINE_CLASS(IntRect, "QORObject", -1)

// ---- IntRect

IntRect::IntRect(int top, int bottom, int left, int right) : min_(left, bottom), max_(right, top) {
    normalise();
}

IntRect::IntRect(const IntVector2& a, const IntVector2& b, int mode) {
    if (mode == 1) {
        // Both arguments are pixels here and must be covered whole: a (2, 3) and b (5, 1) start as
        // (2, 3)-(3, 4) and grow to (2, 1)-(6, 4).
        min_ = a;
        max_ = IntVector2(a.x + 1, a.y + 1);
        include_pixel(b);
    } else {
        min_ = IntVector2(std::min(a.x, b.x), std::min(a.y, b.y));
        max_ = IntVector2(std::max(a.x, b.x), std::max(a.y, b.y));
    }
}

IntRect::IntRect(const IntVector2& p, int w, int h) {
    // A negative size extends from p towards smaller coordinates: p.x 10 with w -4 gives 6..10.
    // The corners thus come out ordered without normalise.
    if (w <= 0) {
        min_.x = p.x + w;
        max_.x = p.x;
    } else {
        min_.x = p.x;
        max_.x = p.x + w;
    }
    if (h <= 0) {
        min_.y = p.y + h;
        max_.y = p.y;
    } else {
        min_.y = p.y;
        max_.y = p.y + h;
    }
}

IntRect::IntRect(const IntVector2& a, const IntVector2& b, const IntVector2& c, const IntVector2& d)
    : min_(std::min({a.x, b.x, c.x, d.x}), std::min({a.y, b.y, c.y, d.y})),
      max_(std::max({a.x, b.x, c.x, d.x}), std::max({a.y, b.y, c.y, d.y})) {}

// The corners are read in place, as the storer wrote them.
IntRect::IntRect(QORIStream& in) : QORObject(in), min_(in), max_(in) {}

void IntRect::storer(QOROStream& out) const {
    QORObject::storer(out);
    out.store(min_);
    out.store(max_);
}

QORObject* IntRect::copy() const { return new (std::nothrow) IntRect(*this); }

IntRect IntRect::enclosing(const QORRectangle& r) {
    // Rounding outwards keeps all of r covered: x from 1.2 to 3.7 becomes 1..4.
    return IntRect(IntVector2::floor_of(r.inq_min()), IntVector2::ceiling_of(r.inq_max()), 0);
}

void IntRect::normalise() {
    if (min_.x > max_.x) std::swap(min_.x, max_.x);
    if (min_.y > max_.y) std::swap(min_.y, max_.y);
}

bool IntRect::operator==(const IntRect& r) const {
    return min_.x == r.min_.x && min_.y == r.min_.y && max_.x == r.max_.x && max_.y == r.max_.y;
}

void IntRect::inflate_by_vector(const IntVector2& v) {
    min_ = min_ - v;
    max_ = max_ + v;
}

void IntRect::translate(const IntVector2& v) {
    min_ = min_ + v;
    max_ = max_ + v;
}

void IntRect::set_min_x(int v) {
    // A value beyond the opposite edge turns that edge into the minimum: setting 12 on 0..10 gives
    // 10..12.
    min_.x = v;
    normalise();
}

void IntRect::set_max_x(int v) {
    max_.x = v;
    normalise();
}

void IntRect::set_min_y(int v) {
    min_.y = v;
    normalise();
}

void IntRect::set_max_y(int v) {
    max_.y = v;
    normalise();
}

void IntRect::include_pixel(const IntVector2& p) {
    // A pixel at max_ is still outside, hence the >= and the + 1 that brings it in.
    if (p.x < min_.x)
        min_.x = p.x;
    else if (p.x >= max_.x)
        max_.x = p.x + 1;
    if (p.y < min_.y)
        min_.y = p.y;
    else if (p.y >= max_.y)
        max_.y = p.y + 1;
}

void IntRect::include_point(const IntVector2& p) {
    if (p.x < min_.x)
        min_.x = p.x;
    else if (p.x >= max_.x)
        max_.x = p.x;
    if (p.y < min_.y)
        min_.y = p.y;
    else if (p.y >= max_.y)
        max_.y = p.y;
}

void IntRect::include_rect(const IntRect& r) {
    // include_point widens each axis on its own, so two opposite corners do for all four.
    include_point(r.inq_min_x_max_y());
    include_point(r.bottom_right());
}

bool IntRect::contains(const IntVector2& p) const {
    return min_.x <= p.x && p.x <= max_.x && min_.y <= p.y && p.y <= max_.y;
}

bool IntRect::contains_rect(const IntRect& r) const {
    // contains accepts the maximum edges, so r may share them and a non-empty rectangle contains
    // itself.
    return !r.is_empty() && contains(r.min_) && contains(r.max_);
}

int IntRect::outcode(const IntVector2& p) const {
    int code = 0;
    // Bits 1, 2, 4 and 8 mean left, right, below and above; 0 means p is a pixel of the rectangle.
    // For 0..10 on both axes, (10, -1) gives 2 + 4 = 6.
    if (p.x < min_.x) code += 1;
    if (p.x >= max_.x) code += 2;
    if (p.y < min_.y) code += 4;
    if (p.y >= max_.y) code += 8;
    return code;
}

// Tested on the pixels themselves rather than on the out-codes of r's corners:
// r's maximum corner lies outside r, so the out-code test would take a
// rectangle that touches this one on its left or bottom edge for an overlap
// (and answer differently with the operands swapped).
bool IntRect::overlaps(const IntRect& r) const {
    // An empty range such as x 5..5 inside 0..10 would pass the comparisons below.
    if (is_empty() || r.is_empty()) return false;
    return r.min_.x < max_.x && min_.x < r.max_.x && r.min_.y < max_.y && min_.y < r.max_.y;
}

IntRect IntRect::united(const IntRect& r) const {
    IntRect u(*this);
    u.unite(r);
    return u;
}

void IntRect::unite(const IntRect& r) {
    // An empty rectangle must not stretch the result to its position.
    if (r.is_empty()) return;
    if (is_empty()) {
        *this = r;
        return;
    }
    *this = IntRect(std::max(max_.y, r.max_.y), std::min(min_.y, r.min_.y),
                    std::min(min_.x, r.min_.x), std::max(max_.x, r.max_.x));
}

IntRect IntRect::intersected(const IntRect& r) const {
    IntRect i(*this);
    i.intersect(r);
    return i;
}

void IntRect::intersect(const IntRect& r) {
    // Without overlap the limits would cross and the constructor would swap them: x 0..4 and 6..9
    // would yield 4..6.
    if (!overlaps(r)) {
        *this = IntRect();
        return;
    }
    *this = IntRect(std::min(max_.y, r.max_.y), std::max(min_.y, r.min_.y),
                    std::max(min_.x, r.min_.x), std::min(max_.x, r.max_.x));
}

IntRect operator+(const IntRect& a, const IntRect& b) { return a.united(b); }

// ---- BoundIntRect

BoundIntRect BoundIntRect::united(const BoundIntRect& b) const {
    BoundIntRect u(*this);
    u.unite(b);
    return u;
}

void BoundIntRect::unite(const BoundIntRect& b) {
    if (b.empty_) return;
    if (empty_) {
        *this = b;
        return;
    }
    rect_.unite(b.rect_);
}

BoundIntRect BoundIntRect::intersection(const BoundIntRect& b) const {
    BoundIntRect i(*this);
    i.intersect(b);
    return i;
}

void BoundIntRect::intersect(const BoundIntRect& b) {
    if (empty_ || b.empty_) {
        *this = BoundIntRect();
        return;
    }
    // b's rectangle clipped to this one, side by side: top, bottom, left, right.
    int top = std::min(b.rect_.max_y(), rect_.max_y());
    int bottom = b.rect_.min_y();
    int left = b.rect_.min_x();
    int right = b.rect_.max_x();
    // Each limit is tested once it is tightened, before the IntRect constructor could swap crossed
    // edges; limits that only touch count as empty.
    bool empty = top <= bottom;
    if (!empty) {
        bottom = std::max(bottom, rect_.min_y());
        empty = top <= bottom;
    }
    if (!empty) {
        left = std::max(left, rect_.min_x());
        empty = right <= left;
    }
    if (!empty) {
        right = std::min(right, rect_.max_x());
        empty = right <= left;
    }
    if (empty) {
        *this = BoundIntRect();
        return;
    }
    *this = BoundIntRect(IntRect(top, bottom, left, right));
}

void BoundIntRect::inflate_by_vector(const IntVector2& v) {
    if (!empty_) rect_.inflate_by_vector(v);
}

bool BoundIntRect::operator==(const BoundIntRect& b) const {
    // Two empty bounds are equal whatever their rectangles hold; an empty and a non-empty one
    // differ.
    if (empty_ || b.empty_) return empty_ == b.empty_;
    return rect_ == b.rect_;
}
