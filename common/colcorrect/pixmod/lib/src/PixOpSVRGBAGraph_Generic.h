// The per-pixel work of PixOpSVRGBAGraph for one sample size: the pixel's
// channels ordered, its saturation and value through their tables, the
// channels rebuilt and passed through their own tables. 8-bit pixmaps divide
// and multiply through the shared byte tables, 16-bit ones in integers.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "ByteTables.h"
#include "PixelMemo.h"
#include "QORPixmap.h"

namespace svrgba {

template <class T>
struct Tables {
    const T* saturation;
    const T* brightness;
    const T* red;
    const T* green;
    const T* blue;
    const T* opacity;
};

// Indices of the largest, middle and smallest of three, by strict comparisons.
inline void order(uint32_t r, uint32_t g, uint32_t b, int& imax, int& imid, int& imin) {
    if (r < g) {
        if (g < b) {
            imax = 2; imid = 1; imin = 0;
        } else {
            imax = 1;
            if (r < b) { imid = 2; imin = 0; } else { imid = 0; imin = 2; }
        }
    } else {
        if (r < b) {
            imax = 2; imid = 0; imin = 1;
        } else {
            imax = 0;
            if (g < b) { imid = 2; imin = 1; } else { imid = 1; imin = 2; }
        }
    }
}

// floor(x * y / 255) for 8-bit x and y, exactly the shared product table's
// entry, without its memory traffic.
inline uint32_t product_255(uint32_t x, uint32_t y) {
    const uint32_t n = x * y;
    return (n + 1 + (n >> 8)) >> 8;
}

struct Bytes {
    static constexpr uint32_t kMax = 255;
    const unsigned char* q = byte_quotient_table();
    uint32_t product(uint32_t x, uint32_t y) const { return product_255(x, y); }
    uint32_t quotient(uint32_t x, uint32_t y) const { return q[(x << 8) | y]; }
};

// floor(n / d) for n < 2^32 and 0 < d < 2^16 by one multiplication: with
// m = floor(2^48 / d) + 1 the error of n * m / 2^48 is below n / 2^48, which
// is below 1 / d, the least distance of n / d from the next integer above.
struct Reciprocals {
    uint64_t m[65536];
    Reciprocals() {
        m[0] = 0;
        for (uint32_t d = 1; d < 65536; ++d) m[d] = (uint64_t(1) << 48) / d + 1;
    }
    uint32_t divide(uint32_t n, uint32_t d) const {
        return static_cast<uint32_t>((static_cast<unsigned __int128>(n) * m[d]) >> 48);
    }
};

// Built once for the process (static initialisation is thread-safe).
inline const Reciprocals& reciprocals() {
    static const Reciprocals r;
    return r;
}

struct Words {
    static constexpr uint32_t kMax = 65535;
    const Reciprocals& r = reciprocals();
    uint32_t product(uint32_t x, uint32_t y) const { return x * y / kMax; }
    uint32_t quotient(uint32_t x, uint32_t y) const {
        if (y == 0) return 0;
        const uint32_t v = r.divide(x * kMax, y);
        return v < kMax ? v : kMax;
    }
};

// One pixel through the tables.
template <class T, class Arith, bool Alpha>
struct Pixel {
    const Tables<T>& t;
    const Arith m{};

    void operator()(const T* in, T* out) const {
        constexpr uint32_t M = Arith::kMax;
        uint32_t c[3] = {in[0], in[1], in[2]};
        uint32_t a = 0;
        if constexpr (Alpha) {
            a = in[3];
            // An opaque pixel is its own straight colour.
            if (a != M) {
                c[0] = m.quotient(c[0], a);
                c[1] = m.quotient(c[1], a);
                c[2] = m.quotient(c[2], a);
            }
        }
        // Which channel counts as largest, middle or smallest matters only
        // among equal samples, and equal samples come out equal: the
        // channels are mapped by value, without branches.
        const uint32_t max = std::max(c[0], std::max(c[1], c[2]));
        const uint32_t min = std::min(c[0], std::min(c[1], c[2]));
        const uint32_t mid = c[0] + c[1] + c[2] - max - min;
        const uint32_t s = m.quotient(max - min, max);
        const uint32_t f = m.quotient(max - mid, max - min);
        const uint32_t s2 = t.saturation[s];
        const uint32_t v2 = t.brightness[max];
        const uint32_t min2 = m.product(v2, M - s2);
        const uint32_t mid2 = m.product(v2, M - m.product(s2, f));
        for (uint32_t& x : c) x = x == max ? v2 : x == min ? min2 : mid2;
        const uint32_t r = t.red[c[0]], g = t.green[c[1]], b = t.blue[c[2]];
        if constexpr (Alpha) {
            const uint32_t a2 = t.opacity[a];
            out[0] = static_cast<T>(m.product(r, a2));
            out[1] = static_cast<T>(m.product(g, a2));
            out[2] = static_cast<T>(m.product(b, a2));
            out[3] = static_cast<T>(a2);
        } else {
            out[0] = static_cast<T>(r);
            out[1] = static_cast<T>(g);
            out[2] = static_cast<T>(b);
        }
    }
};

// Every pixel computed in turn.
template <class T, class Arith, bool Alpha>
void run(const QORPixmap& src, QORPixmap& dst, const Tables<T>& t) {
    constexpr int kSpp = Alpha ? 4 : 3;
    const Pixel<T, Arith, Alpha> pixel{t};
    for (int y = 0; y < src.height(); ++y) {
        const T* in = reinterpret_cast<const T*>(src.row(y));
        T* out = reinterpret_cast<T*>(dst.row(y));
        for (int x = 0; x < src.width(); ++x, in += kSpp, out += kSpp) pixel(in, out);
    }
}

// The same result, each repeated colour looked up instead of computed again.
template <class T, class Arith, bool Alpha>
void run_remembered(const QORPixmap& src, QORPixmap& dst, const Tables<T>& t) {
    pixel_memo::for_each_pixel<T, Alpha ? 4 : 3>(src, dst, Pixel<T, Arith, Alpha>{t});
}

}  // namespace svrgba
