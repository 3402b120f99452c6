/*
 * Holds periodic lookup tables in one and two dimensions, read with Catmull-Rom interpolation.
 * periodic_taps turns a phase into four sample indices and a fraction, and value_with combines the
 * samples. Taps found once can serve other tables of the same size and period.
 */
#include "RippleTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Floor without a library call, for values an int64 holds.
inline double quick_floor(double x) {
    if (!(std::fabs(x) < 1e15)) return std::floor(x);
    const double t = static_cast<double>(static_cast<int64_t>(x));
    return t > x ? t - 1.0 : t;
}

}  // namespace

PeriodicTaps periodic_taps(double x, double period, double scale, int n) {
    // Not a number or out of any period's reach: read as phase 0.
    if (!std::isfinite(x)) x = 0.0;
    double wrapped = period == 1.0 ? x - quick_floor(x) : x - quick_floor(x / period) * period;
    if (!std::isfinite(wrapped)) wrapped = 0.0;
    // Rounding can leave the wrapped phase a hair outside one period.
    const double u = std::clamp(wrapped * scale, 0.0, static_cast<double>(n - 1));
    const double hf = quick_floor(u);
    int h = static_cast<int>(hf);
    PeriodicTaps t;
    t.g = u - hf;
    if (h > 0 && h < n - 2) {
        t.i[0] = h - 1;
        t.i[1] = h;
        t.i[2] = h + 1;
        t.i[3] = h + 2;
        return t;
    }
    if (h >= n - 1) h += 1 - n;
    t.i[1] = h;
    // The last sample repeats the first, so wrapping skips one of the two. With n = 50, h = 48
    // gives taps 47, 48, 49, 1, and h = 0 gives 48, 0, 1, 2.
    t.i[0] = h < 1 ? h + n - 2 : h - 1;
    t.i[2] = h >= n - 1 ? h + 2 - n : h + 1;
    t.i[3] = h >= n - 2 ? h + 3 - n : h + 2;
    return t;
}

// Four taps need at least four samples. scale_ is computed from count_ and period_, so the class
// must declare both before it.
RippleTable::RippleTable(int n, double period)
    : count_(std::max(n, 4)),
      period_(period > 0.0 ? period : 1.0),
      values_(static_cast<size_t>(count_), 0.0f),
      scale_((count_ - 1) / period_) {}

// Indices out of range are ignored. Samples 0 and count_ - 1 share a phase, so they need equal
// values for a seamless period.
void RippleTable::set(int k, double v) {
    if (k >= 0 && k < count_) values_[static_cast<size_t>(k)] = static_cast<float>(v);
}

PeriodicTaps RippleTable::taps(double x) const { return periodic_taps(x, period_, scale_, count_); }

double RippleTable::value_at(double x) const { return value_with(taps(x)); }

double RippleTable::value_with(const PeriodicTaps& t) const {
    return catmull_rom(values_[static_cast<size_t>(t.i[0])], values_[static_cast<size_t>(t.i[1])],
                       values_[static_cast<size_t>(t.i[2])], values_[static_cast<size_t>(t.i[3])], t.g);
}

void RippleTable::segment_cubic(int h, double* c) const {
    // A phase inside the segment gives its taps, wrap-around included.
    const PeriodicTaps t = taps((h + 0.5) / scale_);
    const double p0 = values_[static_cast<size_t>(t.i[0])], p1 = values_[static_cast<size_t>(t.i[1])];
    const double p2 = values_[static_cast<size_t>(t.i[2])], p3 = values_[static_cast<size_t>(t.i[3])];
    // catmull_rom's terms; halving is exact, so the values agree to the bit.
    c[0] = p1;
    c[1] = (p2 - p0) / 2;
    c[2] = p0 - 2.5 * p1 + 2 * p2 - 0.5 * p3;
    c[3] = (3 * (p1 - p2) + p3 - p0) / 2;
}

RippleTable2D::RippleTable2D(int n, int m, double p1, double p2)
    : period_(p2 > 0.0 ? p2 : 1.0), count_(std::max(m, 4)), scale_((count_ - 1) / period_) {
    rows_.reserve(static_cast<size_t>(count_));
    for (int j = 0; j < count_; ++j) rows_.emplace_back(n, p1);
}

void RippleTable2D::set(int k, int j, double v) {
    if (j >= 0 && j < count_) rows_[static_cast<size_t>(j)].set(k, v);
}

PeriodicTaps RippleTable2D::taps(double y) const { return periodic_taps(y, period_, scale_, count_); }

double RippleTable2D::value_at(double x, double y) const { return value_with(row_taps(x), taps(y)); }

double RippleTable2D::value_with(const PeriodicTaps& tx, const PeriodicTaps& ty) const {
    double q[4];
    // Interpolates along x in four rows first, then across them in y.
    for (int k = 0; k < 4; ++k) q[k] = rows_[static_cast<size_t>(ty.i[k])].value_with(tx);
    return catmull_rom(q[0], q[1], q[2], q[3], ty.g);
}
