/*
 * Maps source to destination coordinates with exact fractions, so no rounding error builds up
 * along a row or column. A transform is a scale per axis plus one matching pair of points, the
 * phase in the source and the offset in the destination. halvings_for picks how often the source
 * can be halved first, and at_level restates the transform for that smaller source.
 */
#include "RatioTransform.h"

#include <cstdlib>

#include "IntRect.h"

std::uint32_t gcd_unsigned(std::uint32_t a, std::uint32_t b) {
    while (a != 0) {
        const std::uint32_t t = b % a;
        b = a;
        a = t;
    }
    return b;
}

// Keeps den positive and the fraction in lowest terms: 6 over -4 becomes -3 over 2. A zero divisor
// counts as 1, and a zero numerator reduces to 0 over 1.
void Ratio::set(std::int64_t n, std::int64_t d) {
    if (d == 0) d = 1;
    if (d < 0) {
        n = -n;
        d = -d;
    }
    const std::uint32_t g = gcd_unsigned(static_cast<std::uint32_t>(n < 0 ? -n : n), static_cast<std::uint32_t>(d));
    if (g > 1) {
        n /= static_cast<std::int64_t>(g);
        d /= static_cast<std::int64_t>(g);
    }
    num = static_cast<std::int32_t>(n);
    den = static_cast<std::uint32_t>(d);
}

void RatioTransform::set_scale(const IntVector2& s, const IntVector2& d) {
    x_scale.set(d.x, s.x);
    y_scale.set(d.y, s.y);
}

namespace {

// The phase of p within whole steps of den source units (0 to den - 1, also
// left of the origin: steps are counted down), and q less those steps' num
// destination units, wrapped to an int.
void anchor(std::int64_t p, std::int64_t q, const Ratio& r, int& phase, int& offset) {
    // Rounds down for negative p too: p = -3 with den = 4 gives steps = -1, so phase is 1 and
    // offset is q + num.
    const std::int64_t den = r.den, steps = p >= 0 ? p / den : -((-p + den - 1) / den);
    phase = static_cast<int>(p - steps * den);
    offset = static_cast<int>(static_cast<std::uint32_t>(q - steps * r.num));
}

}  // namespace

RatioTransform RatioTransform::from_points(const Ratio& x, const Ratio& y, const IntVector2& p, const IntVector2& q) {
    RatioTransform t(x, y);
    anchor(p.x, q.x, x, t.phase.x, t.offset.x);
    anchor(p.y, q.y, y, t.phase.y, t.offset.y);
    return t;
}

RatioTransform RatioTransform::from_rects(const IntRect& source, const IntRect& dest) {
    return from_points(Ratio(dest.width(), source.width()), Ratio(dest.height(), source.height()), source.inq_min(),
                       dest.inq_min());
}

// Rounds up, so 5 goes to 3, 2, 1 and a positive size never reaches 0.
IntVector2 halved_size(int level, const IntVector2& size) {
    IntVector2 s = size;
    for (int i = 0; i < level; ++i) {
        s.x = (s.x + 1) / 2;
        s.y = (s.y + 1) / 2;
    }
    return s;
}

int halvings_for(const IntVector2& source_size, const RatioTransform& t) {
    const std::int64_t w_target = std::llabs(t.x_scale.num) * static_cast<std::int64_t>(source_size.x);
    const std::int64_t h_target = std::llabs(t.y_scale.num) * static_cast<std::int64_t>(source_size.y);
    const std::int64_t xden = t.x_scale.den;
    const std::int64_t yden = t.y_scale.den;
    std::int64_t wk = source_size.x;
    std::int64_t hk = source_size.y;
    int k = 0;
    while (wk > 1 || hk > 1) {
        wk = (wk + 1) / 2;
        hk = (hk + 1) / 2;
        if (xden * wk < w_target) break;
        // Another halving counts while the halved source is still larger than the target. For 100
        // by 100 at scale 1/4, 50 is kept but 25 would match the target exactly, so the result is
        // 1.
        if (yden * hk > h_target || (xden * wk > w_target && yden * hk >= h_target)) {
            ++k;
            continue;
        }
        break;
    }
    return k;
}

RatioTransform RatioTransform::at_level(const RatioTransform& t, int level, const IntVector2& size) {
    if (level < 0) return t;
    const IntVector2 k = halved_size(level, size);
    // The scale grows by size / k to keep the total extent: size 5 at 1/2 has k = 3 after one
    // halving and scale 5/6, and both give 2.5.
    const Ratio x(static_cast<std::int64_t>(size.x) * t.x_scale.num, static_cast<std::int64_t>(k.x) * t.x_scale.den);
    const Ratio y(static_cast<std::int64_t>(size.y) * t.y_scale.num, static_cast<std::int64_t>(k.y) * t.y_scale.den);
    const int px = size.x > 0 ? static_cast<int>(static_cast<std::int64_t>(k.x) * t.phase.x / size.x) : 0;
    const int py = size.y > 0 ? static_cast<int>(static_cast<std::int64_t>(k.y) * t.phase.y / size.y) : 0;
    return from_points(x, y, IntVector2(px, py), t.offset);
}

RealRatioTransform::RealRatioTransform(const RatioTransform& t, bool scales_only)
    : x_scale(static_cast<double>(t.x_scale.num) / t.x_scale.den),
      y_scale(static_cast<double>(t.y_scale.num) / t.y_scale.den) {
    // The origin is the source position that lands on destination 0. A zero scale has none and
    // would divide by zero.
    if (!scales_only && x_scale != 0.0 && y_scale != 0.0)
        origin = Vector2(t.phase.x - t.offset.x / x_scale, t.phase.y - t.offset.y / y_scale);
}
