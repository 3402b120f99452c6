/*
 * Stores colours and opacities as ints in steps of 1/4096, after the base's own data, and reads
 * them back in the same order through take_stored.
 */
#include "ShadeValue.h"

#include <cmath>
#include <limits>

#include "QORClass.h"
#include "QORIStream.h"
#include "QOROStream.h"

QOR_DEFINE_ABSTRACT_CLASS(ShadeValue, "QORObject", -1)
QOR_DEFINE_CLASS(ColourValue, "ShadeValue", -1)
QOR_DEFINE_CLASS(OpacityValue, "ShadeValue", -1)

namespace {
// v x 4096 rounded half away from zero; out-of-range and NaN values saturate
// so that a damaged value cannot overflow the int.
int to_fixed(double v) {
    // 0.5 becomes 2048, while 0.0001 gives 0.4096 and is stored as 0.
    const double s = v * 4096.0;
    // Only NaN differs from itself; it would pass both limit tests below and reach lround.
    if (!(s == s)) return 0;
    constexpr double lim = static_cast<double>(std::numeric_limits<int>::max());
    // A double holds this limit exactly, so what passes both tests still fits after rounding.
    if (s >= lim) return std::numeric_limits<int>::max();
    if (s <= -lim) return -std::numeric_limits<int>::max();
    return static_cast<int>(std::lround(s));
}
}  // namespace

ColourValue::ColourValue(QORIStream& in) : ShadeValue(in) {
    int v[kStoredInts] = {0, 0, 0};
    in >> v[0] >> v[1] >> v[2];
    take_stored(v);
}

void ColourValue::storer(QOROStream& out) const {
    ShadeValue::storer(out);
    out << to_fixed(red) << to_fixed(green) << to_fixed(blue);
}

OpacityValue::OpacityValue(QORIStream& in) : ShadeValue(in) {
    int v[kStoredInts] = {0};
    in >> v[0];
    take_stored(v);
}

void OpacityValue::storer(QOROStream& out) const {
    ShadeValue::storer(out);
    out << to_fixed(opacity);
}
