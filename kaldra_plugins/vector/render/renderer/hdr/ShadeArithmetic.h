// Component-wise arithmetic on colour and opacity values, as profiles and
// regions blend them, with the tolerance tests that decide flatness.
#pragma once
#include <cmath>
#include <type_traits>

#include "ShadeValue.h"

// A colour and opacity as plain numbers, for quad corners and the band
// regions of piece tables: strokes make quads by the thousand, and a shade
// value object costs a constructor and an out-of-line destructor each.
struct QuadColour {
    double red = 0.0, green = 0.0, blue = 0.0;
};
struct QuadOpacity {
    double opacity = 1.0;
};
inline QuadColour quad_colour(const ColourValue& c) { return {c.red, c.green, c.blue}; }
inline QuadOpacity quad_opacity(const OpacityValue& o) { return {o.opacity}; }

// In place and channel by channel, for regions stepped along a piece (a value
// temporary costs an out-of-line destructor) and for their plain forms, which
// must round as the shade values do, operation by operation.
template <class C>
concept ThreeChannels = std::is_same_v<C, ColourValue> || std::is_same_v<C, QuadColour>;
template <class O>
concept OneOpacity = std::is_same_v<O, OpacityValue> || std::is_same_v<O, QuadOpacity>;

template <ThreeChannels C>
C& operator+=(C& a, const C& b) {
    a.red += b.red;
    a.green += b.green;
    a.blue += b.blue;
    return a;
}
template <ThreeChannels C>
C& operator*=(C& a, double f) {
    a.red *= f;
    a.green *= f;
    a.blue *= f;
    return a;
}
// a += b * f, rounding as the product's temporary would.
template <ThreeChannels C>
C& add_product(C& a, const C& b, double f) {
    a.red += b.red * f;
    a.green += b.green * f;
    a.blue += b.blue * f;
    return a;
}
template <OneOpacity O>
O& operator+=(O& a, const O& b) {
    a.opacity += b.opacity;
    return a;
}
template <OneOpacity O>
O& operator*=(O& a, double f) {
    a.opacity *= f;
    return a;
}
template <OneOpacity O>
O& add_product(O& a, const O& b, double f) {
    a.opacity += b.opacity * f;
    return a;
}


inline ColourValue operator+(const ColourValue& a, const ColourValue& b) {
    ColourValue r(a);
    r += b;
    return r;
}
inline ColourValue operator-(const ColourValue& a, const ColourValue& b) {
    return ColourValue(a.red - b.red, a.green - b.green, a.blue - b.blue);
}
inline ColourValue operator-(const ColourValue& a) { return ColourValue(-a.red, -a.green, -a.blue); }
inline ColourValue operator*(const ColourValue& a, double f) {
    ColourValue r(a);
    r *= f;
    return r;
}
inline ColourValue operator*(double f, const ColourValue& a) { return a * f; }
inline ColourValue operator*(const ColourValue& a, const OpacityValue& o) { return a * o.opacity; }
inline ColourValue operator*(const OpacityValue& o, const ColourValue& a) { return a * o.opacity; }

inline OpacityValue operator+(const OpacityValue& a, const OpacityValue& b) {
    OpacityValue r(a);
    r += b;
    return r;
}
inline OpacityValue operator-(const OpacityValue& a, const OpacityValue& b) { return OpacityValue(a.opacity - b.opacity); }
inline OpacityValue operator-(const OpacityValue& a) { return OpacityValue(-a.opacity); }
inline OpacityValue operator*(const OpacityValue& a, const OpacityValue& b) { return OpacityValue(a.opacity * b.opacity); }
inline OpacityValue operator*(const OpacityValue& a, double f) {
    OpacityValue r(a);
    r *= f;
    return r;
}
inline OpacityValue operator*(double f, const OpacityValue& a) { return OpacityValue(a.opacity * f); }

// Every component strictly below tolerance in absolute value.
inline bool shade_is_small(const ColourValue& v, double tol = 1e-6) {
    return std::fabs(v.red) < tol && std::fabs(v.green) < tol && std::fabs(v.blue) < tol;
}
inline bool shade_is_small(const OpacityValue& v, double tol = 1e-6) { return std::fabs(v.opacity) < tol; }
template <class V>
bool shade_near(const V& a, const V& b, double tol = 1e-6) {
    return shade_is_small(a - b, tol);
}

inline QuadColour operator+(const QuadColour& a, const QuadColour& b) {
    return {a.red + b.red, a.green + b.green, a.blue + b.blue};
}
inline QuadColour operator-(const QuadColour& a, const QuadColour& b) {
    return {a.red - b.red, a.green - b.green, a.blue - b.blue};
}
inline QuadColour operator-(const QuadColour& a) { return {-a.red, -a.green, -a.blue}; }
inline bool shade_is_small(const QuadColour& v, double tol = 1e-6) {
    return std::fabs(v.red) < tol && std::fabs(v.green) < tol && std::fabs(v.blue) < tol;
}

inline QuadOpacity operator+(const QuadOpacity& a, const QuadOpacity& b) { return {a.opacity + b.opacity}; }
inline QuadOpacity operator-(const QuadOpacity& a, const QuadOpacity& b) { return {a.opacity - b.opacity}; }
inline QuadOpacity operator-(const QuadOpacity& a) { return {-a.opacity}; }
inline bool shade_is_small(const QuadOpacity& v, double tol = 1e-6) { return std::fabs(v.opacity) < tol; }
