// Exact rational mappings from drawing (source) coordinates to destination
// pixels: reduced fractions per axis anchored at a phase and an offset, their
// restatement for halved levels of a layer, and the real-valued counterpart.
#pragma once
#include <cstdint>

#include "Rectangle.h"
#include "Vector.h"

struct Ratio {
    std::int32_t num = 1;
    std::uint32_t den = 1;
    Ratio() = default;
    Ratio(std::int64_t n, std::int64_t d) { set(n, d); }
    // Stored with a positive denominator and reduced; a zero denominator keeps 1.
    void set(std::int64_t n, std::int64_t d);
};

std::uint32_t gcd_unsigned(std::uint32_t a, std::uint32_t b);

class RatioTransform {
public:
    RatioTransform() = default;
    RatioTransform(const Ratio& x, const Ratio& y) : x_scale(x), y_scale(y) {}
    void set_scale(const IntVector2& source_size, const IntVector2& dest_size);
    static RatioTransform from_points(const Ratio& x, const Ratio& y, const IntVector2& p, const IntVector2& q);
    static RatioTransform from_rects(const IntRect& source, const IntRect& dest);
    IntVector2 inq_phase() const { return phase; }
    IntVector2 inq_offset() const { return offset; }
    // Restated for a layer halved level times.
    static RatioTransform at_level(const RatioTransform& t, int level, const IntVector2& source_size);

    Ratio x_scale;
    Ratio y_scale;
    IntVector2 phase{0, 0};
    IntVector2 offset{0, 0};
};

// Each coordinate halved level times, rounding up each time.
IntVector2 halved_size(int level, const IntVector2& size);
// Halvings after which the source is still at least as large as the destination
// in both axes and larger in at least one.
int halvings_for(const IntVector2& source_size, const RatioTransform& t);

class RealRatioTransform {
public:
    explicit RealRatioTransform(const RatioTransform& t, bool scales_only = false);
    Vector2 divide(const Vector2& p) const { return {p.x / x_scale, p.y / y_scale}; }
    Vector2 forward(const Vector2& p) const { return {(p.x - origin.x) * x_scale, (p.y - origin.y) * y_scale}; }
    Vector2 backward(const Vector2& p) const { return {p.x / x_scale + origin.x, p.y / y_scale + origin.y}; }

    double x_scale = 1.0;
    double y_scale = 1.0;
    Vector2 origin{0.0, 0.0};
};
