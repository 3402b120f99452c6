// The per-pixel work of PixOpSVRGBAGraph for one sample size: the pixel's
// channels ordered, its saturation and value through their tables, the
// channels rebuilt and passed through their own tables. 8-bit pixmaps divide
// and multiply through the shared byte tables, 16-bit ones in integers.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "ByteTables.h"
#include "PixelMemo.h"
#include "QORPixmap.h"
#include "SVRGBAStepsAVX2.h"
#include "SimdLevel.h"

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

struct Words {
    static constexpr uint32_t kMax = 65535;
    uint32_t product(uint32_t x, uint32_t y) const { return x * y / kMax; }
    // floor(x * kMax / y) by a double division, which the processor pipelines
    // where it does not the integer one, and with no table to keep in the
    // cache. Exact: a quotient of these integers that is not whole lies at
    // least 1 / y < 2^-16 below the next integer, and a double's spacing
    // below 2^32 is at most 2^-20, so rounding never reaches it.
    uint32_t quotient(uint32_t x, uint32_t y) const {
        if (y == 0) return 0;
        const uint32_t v = static_cast<uint32_t>(static_cast<double>(x * kMax) / static_cast<double>(y));
        return v < kMax ? v : kMax;
    }
};

// One pixel through the tables, in three steps whose table reads depend on
// the step before: Staged runs each step across many pixels, so their reads
// overlap.
template <class T, class Arith, bool Alpha>
struct Pixel {
    const Tables<T>& t;
    const Arith m{};

    // A pixel between the steps: straight samples, alpha, and the largest
    // and smallest of them with the saturation and middle fraction.
    struct Split {
        uint32_t c[3];
        uint32_t a, max, min, s, f;
    };

    void operator()(const T* in, T* out) const {
        Split p = split(in);
        rebuild(p);
        finish(p, out);
    }

    Split split(const T* in) const {
        constexpr uint32_t M = Arith::kMax;
        Split p{{in[0], in[1], in[2]}, 0, 0, 0, 0, 0};
        if constexpr (Alpha) {
            p.a = in[3];
            // An opaque pixel is its own straight colour.
            if (p.a != M) {
                p.c[0] = m.quotient(p.c[0], p.a);
                p.c[1] = m.quotient(p.c[1], p.a);
                p.c[2] = m.quotient(p.c[2], p.a);
            }
        }
        // Which channel counts as largest, middle or smallest matters only
        // among equal samples, and equal samples come out equal: the
        // channels are mapped by value, without branches.
        p.max = std::max(p.c[0], std::max(p.c[1], p.c[2]));
        p.min = std::min(p.c[0], std::min(p.c[1], p.c[2]));
        const uint32_t mid = p.c[0] + p.c[1] + p.c[2] - p.max - p.min;
        p.s = m.quotient(p.max - p.min, p.max);
        p.f = m.quotient(p.max - mid, p.max - p.min);
        return p;
    }

    // The saturation and value through their tables, the channels rebuilt.
    void rebuild(Split& p) const {
        constexpr uint32_t M = Arith::kMax;
        const uint32_t s2 = t.saturation[p.s];
        const uint32_t v2 = t.brightness[p.max];
        const uint32_t min2 = m.product(v2, M - s2);
        const uint32_t mid2 = m.product(v2, M - m.product(s2, p.f));
        for (uint32_t& x : p.c) x = x == p.max ? v2 : x == p.min ? min2 : mid2;
    }

    // The channels through their curves, premultiplied by the new opacity.
    void finish(const Split& p, T* out) const {
        const uint32_t r = t.red[p.c[0]], g = t.green[p.c[1]], b = t.blue[p.c[2]];
        if constexpr (Alpha) {
            const uint32_t a2 = t.opacity[p.a];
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

// Pixel's results for up to kBatch pixels given as pixel_memo keys, packed
// the same way: each step over all of them before the next, so the table
// reads of different pixels, which miss the cache at 16 bits, wait together.
template <class T, class Arith, bool Alpha>
struct Staged {
    static constexpr int kSpp = Alpha ? 4 : 3;
    static constexpr size_t kBatch = pixel_memo::Missed<T, kSpp, Staged>::kBatch;
    using Key = typename pixel_memo::Packed<T, kSpp>::Key;
    const Pixel<T, Arith, Alpha> pixel;

    void operator()(const Key* keys, size_t n, Key* results) const {
        typename Pixel<T, Arith, Alpha>::Split p[kBatch];
        for (size_t j = 0; j < n; ++j) {
            T in[kSpp];
            std::memcpy(in, &keys[j], sizeof in);
            p[j] = pixel.split(in);
        }
        for (size_t j = 0; j < n; ++j) pixel.rebuild(p[j]);
        for (size_t j = 0; j < n; ++j) {
            T out[kSpp];
            pixel.finish(p[j], out);
            results[j] = pixel_memo::Packed<T, kSpp>::load(out);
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

// The 8-bit steps with what depends on few inputs tabled once per call: the
// new value, smallest sample and saturation by (largest, smallest) sample,
// and for opaque pixels the colour curves with their opacity applied. The
// same integers as Pixel, fewer steps per colour.
template <bool Alpha>
struct TabledBytes {
    const Tables<uint8_t>& t;
    std::unique_ptr<uint32_t[]> sv;  // [max * 256 + min]: V' | min' << 8 | S' << 16
    uint8_t opaque[3][256];
    const Bytes m{};

    explicit TabledBytes(const Tables<uint8_t>& tables)
        : t(tables), sv(new (std::nothrow) uint32_t[256 * 256]) {
        if (sv == nullptr) return;
        for (uint32_t max = 0; max < 256; ++max) {
            const uint32_t v2 = t.brightness[max];
            for (uint32_t min = 0; min <= max; ++min) {
                const uint32_t s2 = t.saturation[m.quotient(max - min, max)];
                sv[max * 256 + min] = v2 | m.product(v2, 255 - s2) << 8 | s2 << 16;
            }
        }
        const uint32_t a2 = t.opacity[255];
        for (uint32_t x = 0; x < 256; ++x) {
            opaque[0][x] = static_cast<uint8_t>(m.product(t.red[x], a2));
            opaque[1][x] = static_cast<uint8_t>(m.product(t.green[x], a2));
            opaque[2][x] = static_cast<uint8_t>(m.product(t.blue[x], a2));
        }
    }

    // The same tables for svrgba_avx2::pixels.
    svrgba_avx2::Lanes lanes() const {
        return {sv.get(), t.red, t.green, t.blue, Alpha ? t.opacity : nullptr, {opaque[0], opaque[1], opaque[2]}};
    }

    void operator()(const uint8_t* in, uint8_t* out) const {
        uint32_t c[3] = {in[0], in[1], in[2]};
        const uint32_t a = Alpha ? in[3] : 255;
        if (a != 255) {
            c[0] = m.quotient(c[0], a);
            c[1] = m.quotient(c[1], a);
            c[2] = m.quotient(c[2], a);
        }
        const uint32_t max = std::max(c[0], std::max(c[1], c[2]));
        const uint32_t min = std::min(c[0], std::min(c[1], c[2]));
        const uint32_t mid = c[0] + c[1] + c[2] - max - min;
        const uint32_t e = sv[max * 256 + min];
        const uint32_t v2 = e & 255, min2 = (e >> 8) & 255, s2 = e >> 16;
        const uint32_t mid2 = m.product(v2, 255 - m.product(s2, m.quotient(max - mid, max - min)));
        for (uint32_t& x : c) x = x == max ? v2 : x == min ? min2 : mid2;
        if constexpr (Alpha) {
            if (a == 255) {
                out[0] = opaque[0][c[0]];
                out[1] = opaque[1][c[1]];
                out[2] = opaque[2][c[2]];
                out[3] = t.opacity[255];
                return;
            }
            const uint32_t a2 = t.opacity[a];
            out[0] = static_cast<uint8_t>(m.product(t.red[c[0]], a2));
            out[1] = static_cast<uint8_t>(m.product(t.green[c[1]], a2));
            out[2] = static_cast<uint8_t>(m.product(t.blue[c[2]], a2));
            out[3] = static_cast<uint8_t>(a2);
        } else {
            out[0] = t.red[c[0]];
            out[1] = t.green[c[1]];
            out[2] = t.blue[c[2]];
        }
    }
};

// The same result as run, each repeated colour looked up instead of computed
// again, the new ones gathered along the row (at 8 bits through TabledBytes,
// in eight lanes where the processor has AVX2; else through Staged).
template <class T, class Arith, bool Alpha>
void run_remembered(const QORPixmap& src, QORPixmap& dst, const Tables<T>& t) {
    if constexpr (sizeof(T) == 1) {
        const TabledBytes<Alpha> tabled(t);
        if (tabled.sv != nullptr) {
#if defined(__SSE2__)
            if (simd_level() >= SimdLevel::AVX2) {
                const svrgba_avx2::Lanes lanes = tabled.lanes();
                pixel_memo::for_each_pixel_batched<T, Alpha ? 4 : 3>(
                    src, dst, tabled,
                    [&](const uint32_t* keys, size_t n, uint32_t* results) { svrgba_avx2::pixels(keys, n, lanes, results); });
                return;
            }
#endif
            pixel_memo::for_each_pixel<T, Alpha ? 4 : 3>(src, dst, tabled);
            return;
        }
    }
    const Pixel<T, Arith, Alpha> pixel{t};
    pixel_memo::for_each_pixel_batched<T, Alpha ? 4 : 3>(src, dst, pixel, Staged<T, Arith, Alpha>{pixel});
}

}  // namespace svrgba
