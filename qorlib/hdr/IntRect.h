// Pixel rectangles: IntRect (minimum corner inclusive, maximum corner exclusive
// in out-codes, intersections and pixel inclusion, but inclusive in the point
// test) and BoundIntRect, an IntRect with an empty flag that grows by union.
#pragma once
#include "QORObject.h"
#include "Vector.h"

class QORRectangle;

class IntRect : public QORObject {
    QOR_DECLARE_CLASS(IntRect)
public:
    IntRect() = default;
    // Maximum y, minimum y, minimum x, maximum x; then normalised.
    IntRect(int top, int bottom, int left, int right);
    // Mode 1: the rectangle covering the pixels a and b; otherwise a and b are corners.
    IntRect(const IntVector2& a, const IntVector2& b, int mode);
    // From a corner and a size; a size of 0 or below extends to the other side.
    IntRect(const IntVector2& p, int width, int height);
    // The bounding rectangle of four points (no +1).
    IntRect(const IntVector2& a, const IntVector2& b, const IntVector2& c, const IntVector2& d);
    IntRect(const IntRect&) = default;
    IntRect& operator=(const IntRect&) = default;
    explicit IntRect(QORIStream& in);

    void storer(QOROStream& out) const override;
    QORObject* copy() const override;

    // Floor of r's minimum corner and ceiling of its maximum corner.
    static IntRect enclosing(const QORRectangle& r);

    IntVector2 inq_min() const { return min_; }
    IntVector2 inq_max() const { return max_; }
    IntVector2 inq_min_x_max_y() const { return {min_.x, max_.y}; }
    IntVector2 bottom_right() const { return {max_.x, min_.y}; }
    IntVector2 inq_max_x_min_y() const { return bottom_right(); }
    int min_x() const { return min_.x; }
    int min_y() const { return min_.y; }
    int max_x() const { return max_.x; }
    int max_y() const { return max_.y; }
    int width() const { return max_.x - min_.x; }
    int height() const { return max_.y - min_.y; }

    void normalise();
    bool operator==(const IntRect& r) const;
    bool operator!=(const IntRect& r) const { return !(*this == r); }

    // Minimum corner moves by -v, maximum by +v; never normalised.
    void inflate(int d) { inflate_by_vector(IntVector2(d, d)); }
    void inflate_by_vector(const IntVector2& v);
    void translate(const IntVector2& v);
    void set_min_x(int v);
    void set_max_x(int v);
    void set_min_y(int v);
    void set_max_y(int v);

    bool is_empty() const { return width() == 0 || height() == 0; }
    void include_pixel(const IntVector2& p);
    void include_point(const IntVector2& p);
    void include_rect(const IntRect& r);
    // The maximum edge counts as inside.
    bool contains(const IntVector2& p) const;
    bool is_outside(const IntVector2& p) const { return !contains(p); }
    bool contains_rect(const IntRect& r) const;
    // 1 left of, 2 at or right of the maximum x, 4 below, 8 at or above the maximum y.
    int outcode(const IntVector2& p) const;
    // True when the two share at least one pixel.
    bool overlaps(const IntRect& r) const;
    IntRect united(const IntRect& r) const;
    void unite(const IntRect& r);
    // The shared pixels, or the all-zero rectangle when there are none.
    IntRect intersected(const IntRect& r) const;
    void intersect(const IntRect& r);

private:
    IntVector2 min_;
    IntVector2 max_;
};

IntRect operator+(const IntRect& a, const IntRect& b);  // the union

// An IntRect with an empty flag; empty operands give way in unions.
class BoundIntRect {
public:
    BoundIntRect() = default;
    // Not empty, whatever the rectangle's size.
    explicit BoundIntRect(const IntRect& r) : empty_(false), rect_(r) {}

    bool is_empty() const { return empty_; }
    const IntRect& rect() const { return rect_; }

    BoundIntRect united(const BoundIntRect& b) const;
    void unite(const BoundIntRect& b);
    // Empty when either is empty or they share no pixel (touching is empty).
    BoundIntRect intersection(const BoundIntRect& b) const;
    void intersect(const BoundIntRect& b);
    void inflate_by_vector(const IntVector2& v);
    bool operator==(const BoundIntRect& b) const;
    bool operator!=(const BoundIntRect& b) const { return !(*this == b); }

private:
    bool empty_ = true;
    IntRect rect_;
};
