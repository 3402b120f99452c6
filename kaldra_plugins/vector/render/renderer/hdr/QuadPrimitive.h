// Flat (kind 3) and shaded (kind 4) quadrilaterals in pixel coordinates, with
// a colour and opacity per corner (a flat one uses corner 0's). The corners run
// clockwise on the screen (y down).
#pragma once
#include <cstring>

#include "ImagePrimitive.h"
#include "ShadeArithmetic.h"
#include "SlotPool.h"
#include "Vector.h"

// A corner position in pixels, plain as the corner colours: strokes make quads by the thousand.
struct QuadCorner {
    double x = 0.0, y = 0.0;
};
// The shoelace sum of four corners in order, unrolled (the loop is not, at
// -O2): not negative for corners clockwise on the screen. From the first
// term, not from a zero: the two differ in a zero's sign alone, which no
// caller reads, and the add cost an instruction for every band quad.
[[gnu::always_inline]] inline double shoelace_sum(const QuadCorner c[4]) {
    const auto term = [](const QuadCorner& a, const QuadCorner& b) { return a.x * b.y - b.x * a.y; };
    double sum = term(c[0], c[1]);
    sum += term(c[1], c[2]);
    sum += term(c[2], c[3]);
    sum += term(c[3], c[0]);
    return sum;
}
inline RGBAPixel16 colour16_of(const QuadColour& c, const QuadOpacity& o) {
    return RGBAPixel16::from_doubles(c.red, c.green, c.blue, o.opacity);
}

class QuadPrimitive : public ImagePrimitive, public Pooled {
public:
    QuadPrimitive(int kind, const Vector2 corners[4], const ColourValue colours[4], const OpacityValue opacities[4]);
    QuadPrimitive(int kind, const Vector2 corners[4], const QuadColour colours[4], const QuadOpacity opacities[4]);
    // finite_corners: the maker has found every coordinate finite, so the quad
    // need not test them again.
    QuadPrimitive(int kind, const QuadCorner corners[4], const QuadColour colours[4], const QuadOpacity opacities[4],
                  bool finite_corners = false);
    // Takes the corners (and their values) in reverse order, corner 3 first.
    struct Reversed {};
    QuadPrimitive(int kind, const QuadCorner corners[4], const QuadColour colours[4], const QuadOpacity opacities[4],
                  Reversed, bool finite_corners = false);
    // One colour and opacity at every corner, as a flat band's quad has them,
    // and the matte it is made under (the others' callers set it after: out
    // of line, the shaded band's constructor took a seventh argument on the
    // stack, dearer than the two stores it saved).
    QuadPrimitive(int kind, const QuadCorner corners[4], const QuadColour& colour, const QuadOpacity& opacity,
                  bool finite_corners, const Matting& matting = {});
    QuadPrimitive(int kind, const QuadCorner corners[4], const QuadColour& colour, const QuadOpacity& opacity,
                  Reversed, bool finite_corners, const Matting& matting = {});
    // Values from anything indexed by corner, as a band reads them from its table.
    template <class C, class O>
    QuadPrimitive(int kind, const QuadCorner corners[4], const C& colours, const O& opacities, bool finite_corners);
    template <class C, class O>
    QuadPrimitive(int kind, const QuadCorner corners[4], const C& colours, const O& opacities, Reversed,
                  bool finite_corners);
    // Final, so that admit answers for every kind of quad without a call through the table.
    int kind() const final { return kind_; }
    bool is_culled(const Imager& imager) const final;
    int first_row() const final;
    Admission admit(const Imager& imager) const final;

    QuadCorner corner[4];
    QuadColour colour[4];
    QuadOpacity opacity[4];
    int top = 0;     // index of the corner of least y
    int bottom = 0;  // and of greatest y
    bool finite = true;

private:
    void set_up(bool finite_corners = false);
    // Spelt out: the loop is not unrolled at -O2, and it runs for most band quads.
    template <class T, class S>
    static void reversed_copy(T (&to)[4], const S& from) {
        to[0] = from[3];
        to[1] = from[2];
        to[2] = from[1];
        to[3] = from[0];
    }
    // v - v is 0 for a finite v and NaN otherwise, so the sum is 0 just when every coordinate is finite.
    static bool corners_finite(const QuadCorner c[4]) {
        double zero = 0.0;
        for (int i = 0; i < 4; ++i) zero += (c[i].x - c[i].x) + (c[i].y - c[i].y);
        return zero == 0.0;
    }

    int kind_;
};

// The plain-corner constructors inline: strokes make their band quads through them by the thousand.
inline QuadPrimitive::QuadPrimitive(int kind, const QuadCorner corners[4], const QuadColour colours[4],
                                    const QuadOpacity opacities[4], bool finite_corners)
    : kind_(kind) {
    // Fixed-size copies are inlined; the loop was turned into three memmove calls, for every stroke quad.
    std::memcpy(corner, corners, sizeof corner);
    std::memcpy(colour, colours, sizeof colour);
    std::memcpy(opacity, opacities, sizeof opacity);
    set_up(finite_corners);
}

inline QuadPrimitive::QuadPrimitive(int kind, const QuadCorner corners[4], const QuadColour colours[4],
                                    const QuadOpacity opacities[4], Reversed, bool finite_corners)
    : kind_(kind) {
    reversed_copy(corner, corners);
    reversed_copy(colour, colours);
    reversed_copy(opacity, opacities);
    set_up(finite_corners);
}

inline QuadPrimitive::QuadPrimitive(int kind, const QuadCorner corners[4], const QuadColour& c, const QuadOpacity& o,
                                    bool finite_corners, const Matting& matting)
    : ImagePrimitive(matting), kind_(kind) {
    std::memcpy(corner, corners, sizeof corner);
    colour[0] = colour[1] = colour[2] = colour[3] = c;
    opacity[0] = opacity[1] = opacity[2] = opacity[3] = o;
    set_up(finite_corners);
}

inline QuadPrimitive::QuadPrimitive(int kind, const QuadCorner corners[4], const QuadColour& c, const QuadOpacity& o,
                                    Reversed, bool finite_corners, const Matting& matting)
    : ImagePrimitive(matting), kind_(kind) {
    reversed_copy(corner, corners);
    colour[0] = colour[1] = colour[2] = colour[3] = c;
    opacity[0] = opacity[1] = opacity[2] = opacity[3] = o;
    set_up(finite_corners);
}

template <class C, class O>
QuadPrimitive::QuadPrimitive(int kind, const QuadCorner corners[4], const C& colours, const O& opacities,
                             bool finite_corners)
    : kind_(kind) {
    std::memcpy(corner, corners, sizeof corner);
    for (int i = 0; i < 4; ++i) {
        colour[i] = colours[i];
        opacity[i] = opacities[i];
    }
    set_up(finite_corners);
}

template <class C, class O>
QuadPrimitive::QuadPrimitive(int kind, const QuadCorner corners[4], const C& colours, const O& opacities, Reversed,
                             bool finite_corners)
    : kind_(kind) {
    reversed_copy(corner, corners);
    reversed_copy(colour, colours);
    reversed_copy(opacity, opacities);
    set_up(finite_corners);
}

inline void QuadPrimitive::set_up(bool finite_corners) {
    // In locals: the members would be stored and read back on every step, for every quad.
    const bool all_finite = finite_corners || corners_finite(corner);
    int t = 0, b = 0;
    double ty = corner[0].y, by = ty;
    const auto step = [&](int i) {
        const double y = corner[i].y;
        if (y < ty) {
            t = i;
            ty = y;
        }
        if (y > by) {
            b = i;
            by = y;
        }
    };
    // Spelt out, as the loop is not unrolled.
    step(1);
    step(2);
    step(3);
    finite = finite && all_finite;
    top = t;
    bottom = b;
}
