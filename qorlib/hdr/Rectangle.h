// Axis-aligned rectangles in doubles: QORRectangle (world and canvas areas,
// bounds of glyphs, curves and transformed images) and BoundRect, a rectangle
// with an empty flag that accumulates areas by union. The border counts as
// inside in the point test and as outside in out-codes and overlap tests.
#pragma once
#include "IntRect.h"
#include "QORObject.h"
#include "Vector.h"

class BoundRect;

class QORRectangle : public QORObject {
    QOR_DECLARE_CLASS(QORRectangle)
public:
    QORRectangle() = default;  // zero size at the origin
    QORRectangle(const QORRectangle&) = default;
    QORRectangle& operator=(const QORRectangle&) = default;
    explicit QORRectangle(const IntRect& r);
    // Two corners, normalised.
    QORRectangle(const Vector2& a, const Vector2& b);
    // The bounding rectangle of four points.
    QORRectangle(const Vector2& a, const Vector2& b, const Vector2& c, const Vector2& d);
    // The bounding rectangle of n points (n at least 1; nothing is read for less).
    QORRectangle(int n, const Vector2* points);
    // From a corner and a size; a negative size extends to the other side.
    QORRectangle(const Vector2& p, double width, double height);
    // Minimum y, minimum x, maximum y, maximum x; not normalised.
    QORRectangle(double bottom, double left, double top, double right);
    explicit QORRectangle(QORIStream& in);

    void storer(QOROStream& out) const override;
    QORObject* copy() const override;

    Vector2 inq_min() const { return min_; }
    Vector2 inq_max() const { return max_; }
    Vector2 inq_min_x_max_y() const { return {min_.x, max_.y}; }
    Vector2 inq_max_x_min_y() const { return {max_.x, min_.y}; }
    double min_x() const { return min_.x; }
    double min_y() const { return min_.y; }
    double max_x() const { return max_.x; }
    double max_y() const { return max_.y; }
    double width() const { return max_.x - min_.x; }
    double height() const { return max_.y - min_.y; }
    Vector2 size() const { return {width(), height()}; }

    void set_from_points(const Vector2& p, const Vector2& q);
    void normalise();
    void inflate(double d);
    void inflate_by_vector(const Vector2& v);
    void translate(const Vector2& v);
    Vector2 centre() const;
    void centre_on(const Vector2& p);
    // Each is ignored when it would cross the opposite side.
    void set_min_x(double v);
    void set_max_x(double v);
    void set_min_y(double v);
    void set_max_y(double v);
    void set_width(double w) { set_max_x(min_.x + w); }
    void set_height(double h) { set_max_y(min_.y + h); }

    bool contains(const Vector2& p) const;
    bool contains_rect(const QORRectangle& r) const;
    bool contains_rect(const BoundRect& r) const;
    // The nearest point of the rectangle (border included) to p.
    Vector2 clamp_point(const Vector2& p) const;
    double distance_squared_to(const Vector2& p) const;
    // 1 at or left of the minimum x, 2 at or right of the maximum x, 4 and 8 likewise in y.
    int outcode(const Vector2& p) const;
    // The out-codes of r's two corners share no bit; touching edges do not overlap.
    bool overlaps(const QORRectangle& r) const;
    bool overlaps(const BoundRect& r) const;
    bool intersects(const QORRectangle& r) const { return overlaps(r); }
    bool may_overlap(const QORRectangle& r) const { return overlaps(r); }
    QORRectangle united(const QORRectangle& r) const;
    QORRectangle united(const BoundRect& r) const;
    QORRectangle united_with_bound(const BoundRect& r) const { return united(r); }
    void unite(const QORRectangle& r);
    void unite(const BoundRect& r);
    void include_point(const Vector2& p);
    // Per axis the larger minimum and the smaller maximum, ordered: for apart
    // rectangles that is the gap between them, so test overlaps first.
    QORRectangle intersection(const QORRectangle& r) const;
    void intersect(const QORRectangle& r);
    // Each coordinate within 1e-7.
    bool operator==(const QORRectangle& r) const;
    bool operator!=(const QORRectangle& r) const { return !(*this == r); }

private:
    Vector2 min_;
    Vector2 max_;
};

// A rectangle with an empty flag. Made from a rectangle, it is empty when the
// area is below 1e-7; empty operands give way in unions.
class BoundRect {
public:
    BoundRect() = default;
    explicit BoundRect(const QORRectangle& r);
    explicit BoundRect(const IntRect& r);

    bool is_empty() const { return empty_; }
    const QORRectangle& rect() const { return rect_; }

    BoundRect united(const BoundRect& b) const;
    BoundRect united_with_rect(const QORRectangle& r) const;
    void unite(const BoundRect& b);
    // No area test: an empty bound becomes r.
    void unite_rect(const QORRectangle& r);
    void include_point(const Vector2& p);
    void inflate(double d);
    void inflate_by_vector(const Vector2& v);
    bool contains(const Vector2& p) const;
    bool overlaps(const QORRectangle& r) const;
    bool overlaps(const BoundRect& b) const;
    bool operator==(const BoundRect& b) const;
    bool operator!=(const BoundRect& b) const { return !(*this == b); }

private:
    bool empty_ = true;
    QORRectangle rect_;
};
