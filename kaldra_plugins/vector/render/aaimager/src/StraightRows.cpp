#include "StraightRows.h"

#include <algorithm>
#include <cstring>

namespace {
// floor(2^32 / d) + 1: (n * r[d]) >> 32 is n / d, truncated, for n below 2^16.
struct Reciprocals {
    uint64_t r[256];
    Reciprocals() {
        r[0] = 0;
        for (uint64_t d = 1; d < 256; ++d) r[d] = (uint64_t{1} << 32) / d + 1;
    }
};
const Reciprocals kReciprocals;

// round(x * y / 255).
inline uint32_t mul8(uint32_t x, uint32_t y) {
    const uint32_t t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}
}  // namespace

void composite_straight8(unsigned char* samples, int from, int to, const RGBAPixel16& colour) {
    if (to <= from) return;
    const uint32_t a = colour.alpha >> 8;
    const uint32_t c[3] = {uint32_t(colour.red >> 8), uint32_t(colour.green >> 8), uint32_t(colour.blue >> 8)};
    unsigned char* p = samples + 4 * static_cast<size_t>(from);
    const size_t n = static_cast<size_t>(to - from);
    if (a == 0) return;
    if (a == 255) {
        const uint32_t v = c[0] | c[1] << 8 | c[2] << 16 | 0xFFu << 24;
        for (size_t i = 0; i < n; ++i) std::memcpy(p + 4 * i, &v, 4);
        return;
    }
    const uint32_t ia = 255 - a;
    const uint32_t ca[3] = {c[0] * a, c[1] * a, c[2] * a};
    const uint64_t* r = kReciprocals.r;
    for (size_t i = 0; i < n; ++i, p += 4) {
        const uint32_t A = p[3];
        if (A == 0) {
            p[0] = static_cast<unsigned char>(c[0]);
            p[1] = static_cast<unsigned char>(c[1]);
            p[2] = static_cast<unsigned char>(c[2]);
            p[3] = static_cast<unsigned char>(a);
        } else if (A == 255) {
            for (int k = 0; k < 3; ++k) {
                const uint32_t d = p[k];
                p[k] = static_cast<unsigned char>(d < c[k] ? d + mul8(a, c[k] - d) : d - mul8(a, d - c[k]));
            }
        } else {
            const uint32_t na = std::min<uint32_t>(255, a + mul8(A, ia));
            const uint64_t q = r[na];
            for (int k = 0; k < 3; ++k) {
                const uint32_t num = mul8(p[k], A) * ia + ca[k];
                p[k] = static_cast<unsigned char>(std::min<uint64_t>(255, (num * q) >> 32));
            }
            p[3] = static_cast<unsigned char>(na);
        }
    }
}
