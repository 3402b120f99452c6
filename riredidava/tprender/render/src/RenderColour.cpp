/*
 * Looks up a palette code and rounds its colour to 0..255 integers, either straight or with alpha
 * multiplied in.
 */
#include "RenderColour.h"

#include <cmath>

#include "PaletteLookupTable.h"

namespace {
int byte_of(double v) { return static_cast<int>(std::lround(v * 255.0)); }
}  // namespace

RenderColour straight_colour(const PaletteLookupTable& table, int code) {
    const QORColour c = table.colour_of(code);
    return {byte_of(c.red()), byte_of(c.green()), byte_of(c.blue()), byte_of(c.alpha())};
}

// Multiplies before the single rounding: red 1.0 at alpha 0.5 gives 128 for both.
RenderColour premultiplied_colour(const PaletteLookupTable& table, int code) {
    const QORColour c = table.colour_of(code);
    const double a = c.alpha();
    return {byte_of(c.red() * a), byte_of(c.green() * a), byte_of(c.blue() * a), byte_of(a)};
}
