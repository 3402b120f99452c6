// Arithmetic of the typed pixel rows, written once over the sample depth (8 or
// 16 bits) and the layout (colour channels, alpha). The row classes check
// kinds and clip spans, then call these loops over raw pointers.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "DGSimdLoops.h"
#include "PixelRows.h"
#include "SimdLevel.h"

namespace pixel_rows {

// Premultiplied over of RGBA rows, four 8-bit or two 16-bit pixels a step:
// d' = min(M, s + d (M - a) / M) on every sample, s where the destination
// alpha is 0, d where the source alpha is 0. The lanes give exactly the scalar
// products: (t + (t >> 8)) >> 8 with t = x y + 128 is round(x y / 255), and
// (v + 1 + (v >> 16)) >> 16 is floor(v / 65535) for every v up to 65535^2.
// Both answer how many pixels they did; the caller finishes the rest. Where the
// processor has AVX2 the 8-bit rows take the engine's over row, eight pixels a
// step, with this rule.
uint32_t over_rgba8_sse2(uint8_t* d, const uint8_t* s, uint32_t n);
uint32_t over_rgba16_sse2(uint16_t* d, const uint16_t* s, uint32_t n);

inline uint32_t over_rgba8_wide(uint8_t* d, const uint8_t* s, uint32_t n) {
#if defined(__x86_64__)
    const SimdLevel level = simd_level();
    uint32_t i = 0;
    if (level >= SimdLevel::AVX2)
        i = static_cast<uint32_t>(
            dg_simd::over_row_rgba8_rows_avx2(d, s, static_cast<int>(std::min<uint32_t>(n, INT32_MAX))));
    if (level >= SimdLevel::SSE2) i += over_rgba8_sse2(d + 4 * size_t(i), s + 4 * size_t(i), n - i);
    return i;
#endif
    (void)d;
    (void)s;
    (void)n;
    return 0;
}

// The SSE2 loop's answer where the processor has SSE2 (and KALDRA_NO_SIMD is
// not set), else what the plain loop starts from.
template <class R, class Loop>
inline R sse2_or(R plain, Loop sse2_loop) {
#if defined(__x86_64__)
    if (simd_level() >= SimdLevel::SSE2) return sse2_loop();
#else
    (void)sse2_loop;
#endif
    return plain;
}

inline uint32_t over_rgba16_wide(uint16_t* d, const uint16_t* s, uint32_t n) {
    return sse2_or<uint32_t>(0, [&] { return over_rgba16_sse2(d, s, n); });
}

// Samples changing depth along a row of n: 8 to 16 bits (times 257) and 16 to
// 8 (the high byte), sixteen a step; both answer how many they did.
size_t widen_samples_sse2(unsigned char* d, const unsigned char* s, size_t n);
size_t narrow_samples_sse2(unsigned char* d, const unsigned char* s, size_t n);

inline size_t widen_samples_wide(unsigned char* d, const unsigned char* s, size_t n) {
    return sse2_or<size_t>(0, [&] { return widen_samples_sse2(d, s, n); });
}

inline size_t narrow_samples_wide(unsigned char* d, const unsigned char* s, size_t n) {
    return sse2_or<size_t>(0, [&] { return narrow_samples_sse2(d, s, n); });
}

// From pixel x of the middle of three rows of 32-bit pixels, the first of a
// block of four, before end, not all of whose pixels match their eight
// neighbours (end, or x itself where there is no vector loop). The pixels
// from x - 1 to end of each row are read.
size_t skip_uniform_sse2(const uint32_t* above, const uint32_t* at, const uint32_t* below, size_t x, size_t end);

inline size_t skip_uniform_wide(const uint32_t* above, const uint32_t* at, const uint32_t* below, size_t x,
                                size_t end) {
    return sse2_or<size_t>(x, [&] { return skip_uniform_sse2(above, at, below, x, end); });
}

// Straight RGBA rows premultiplied in place by the products of Depth8::mul and
// Depth16::mul, exactly; blocks of only opaque and all-zero pixels are only read. Each
// answers how many pixels it did.
uint32_t premultiply_rgba8_sse2(uint8_t* p, uint32_t n);
uint32_t premultiply_rgba16_sse2(uint16_t* p, uint32_t n);
uint32_t premultiply_rgba8_avx2(uint8_t* p, uint32_t n);
uint32_t premultiply_rgba16_avx2(uint16_t* p, uint32_t n);

inline uint32_t premultiply_rgba_wide(uint8_t* p, uint32_t n) {
#if defined(__x86_64__)
    const SimdLevel level = simd_level();
    uint32_t i = 0;
    if (level >= SimdLevel::AVX2) i = premultiply_rgba8_avx2(p, n);
    if (level >= SimdLevel::SSE2) i += premultiply_rgba8_sse2(p + 4 * size_t(i), n - i);
    return i;
#endif
    (void)p;
    (void)n;
    return 0;
}

inline uint32_t premultiply_rgba_wide(uint16_t* p, uint32_t n) {
#if defined(__x86_64__)
    const SimdLevel level = simd_level();
    uint32_t i = 0;
    if (level >= SimdLevel::AVX2) i = premultiply_rgba16_avx2(p, n);
    if (level >= SimdLevel::SSE2) i += premultiply_rgba16_sse2(p + 4 * size_t(i), n - i);
    return i;
#endif
    (void)p;
    (void)n;
    return 0;
}

struct Depth8 {
    using T = uint8_t;
    static constexpr uint32_t M = 255;
    // round(x * y / 255): the product table's entries, computed without a load.
    static uint32_t mul(uint32_t x, uint32_t y) {
        const uint32_t t = x * y + 128;
        return (t + (t >> 8)) >> 8;
    }
    static uint32_t from16(uint32_t v) { return v >> 8; }
    static uint32_t grey_of(const RGBAPixel16& c) {
        return (5u * c.red + 9u * c.green + 2u * c.blue) >> 12;
    }
    // Towards c by weight w, through the product table.
    static uint32_t mix(uint32_t d, uint32_t c, uint32_t w) {
        return d < c ? d + mul(w, c - d) : d - mul(w, d - c);
    }
};

struct Depth16 {
    using T = uint16_t;
    static constexpr uint32_t M = 65535;
    // x * y / 65535, truncating.
    static uint32_t mul(uint32_t x, uint32_t y) { return x * y / 65535u; }
    static uint32_t from16(uint32_t v) { return v; }
    static uint32_t grey_of(const RGBAPixel16& c) { return grey16_of(c.red, c.green, c.blue); }
    // d + w (c - d) / 65535, the signed quotient truncated towards zero.
    static uint32_t mix(uint32_t d, uint32_t c, uint32_t w) {
        const int64_t diff = static_cast<int64_t>(c) - static_cast<int64_t>(d);
        return static_cast<uint32_t>(static_cast<int64_t>(d) + static_cast<int64_t>(w) * diff / 65535);
    }
};

// c * M / a for 0 < a < M, truncating; at most M.
template <class D>
inline uint32_t unpremultiply(uint32_t c, uint32_t a) {
    return std::min<uint32_t>(D::M, c * D::M / a);
}

template <class D>
inline uint32_t mask_value(const typename D::T* mask, uint32_t i, bool invert) {
    const uint32_t m = mask[i];
    return invert ? D::M - m : m;
}

// C colour channels (1 or 3), HA an alpha sample after them.
template <class D, int C, bool HA>
struct Rows {
    using T = typename D::T;
    static constexpr uint32_t M = D::M;
    static constexpr int P = C + (HA ? 1 : 0);       // samples per pixel
    static constexpr int SP = (C == 1 && HA) ? 2 : 4;  // samples per source pixel

    struct Colour {
        uint32_t c[C];
        uint32_t a;
    };

    static Colour colour_of(const RGBAPixel16& v) {
        Colour k{};
        if constexpr (C == 1) {
            k.c[0] = D::grey_of(v);
        } else {
            k.c[0] = D::from16(v.red);
            k.c[1] = D::from16(v.green);
            k.c[2] = D::from16(v.blue);
        }
        k.a = D::from16(v.alpha);
        return k;
    }

    // The colour channels of a source pixel as the destination sees them: a
    // grey destination takes the grey of an RGBA source.
    static void source_colour(const T* s, uint32_t* c) {
        if constexpr (C == 3) {
            c[0] = s[0];
            c[1] = s[1];
            c[2] = s[2];
        } else if constexpr (SP == 4) {
            c[0] = (5u * s[0] + 9u * s[1] + 2u * s[2]) >> 4;
        } else {
            c[0] = s[0];
        }
    }

    static void set(T* p, const uint32_t* c) {
        for (int k = 0; k < C; ++k) p[k] = static_cast<T>(c[k]);
    }

    // The straight rule for one pixel, colour c with alpha a.
    static void straight(T* p, const uint32_t* c, uint32_t a) {
        if (a == 0) return;
        if (a == M) {
            set(p, c);
            if constexpr (HA) p[C] = static_cast<T>(M);
            return;
        }
        if constexpr (!HA) {
            for (int k = 0; k < C; ++k) p[k] = static_cast<T>(D::mix(p[k], c[k], a));
        } else {
            const uint32_t A = p[C];
            if (A == 0) {
                set(p, c);
                p[C] = static_cast<T>(a);
            } else if (A == M) {
                for (int k = 0; k < C; ++k) p[k] = static_cast<T>(D::mix(p[k], c[k], a));
            } else {
                const uint32_t na = a + D::mul(A, M - a);
                for (int k = 0; k < C; ++k) {
                    const uint64_t num = static_cast<uint64_t>(D::mul(p[k], A)) * (M - a) +
                                         static_cast<uint64_t>(c[k]) * a;
                    // Truncated products can push the quotient just past M.
                    p[k] = static_cast<T>(std::min<uint64_t>(M, num / na));
                }
                p[C] = static_cast<T>(std::min(M, na));
            }
        }
    }

    static void clear(T* p, uint32_t n) {
        std::memset(p, HA ? 0 : 0xFF, static_cast<size_t>(n) * P * sizeof(T));
    }

    static void fill_span(T* p, uint32_t from, uint32_t to, const T* pattern) {
        if (to <= from) return;
        bool same = true;
        const auto* bytes = reinterpret_cast<const unsigned char*>(pattern);
        for (size_t i = 1; i < P * sizeof(T); ++i) same = same && bytes[i] == bytes[0];
        if (same) {
            std::memset(p + static_cast<size_t>(from) * P, bytes[0],
                        static_cast<size_t>(to - from) * P * sizeof(T));
            return;
        }
        // One block of pixels laid sample by sample, then copied along: the block stays in cache.
        T* q = p + static_cast<size_t>(from) * P;
        const size_t total = static_cast<size_t>(to - from) * P, block = std::min<size_t>(total, 2048 * P);
        for (size_t i = 0; i < block; i += P)
            for (int k = 0; k < P; ++k) q[i + k] = pattern[k];
        for (size_t done = block; done < total; done += block)
            std::memcpy(q + done, q, std::min(block, total - done) * sizeof(T));
    }

    static void fill(T* p, uint32_t n, const RGBAPixel16& v) {
        const Colour k = colour_of(v);
        T pattern[P];
        for (int i = 0; i < C; ++i) pattern[i] = static_cast<T>(k.c[i]);
        if constexpr (HA) pattern[C] = static_cast<T>(k.a);
        fill_span(p, 0, n, pattern);
    }

    static void premultiply(T* p, uint32_t n) {
        uint32_t i = 0;
        if constexpr (P == 4 && HA) {
            i = premultiply_rgba_wide(p, n);
            p += static_cast<size_t>(i) * P;
        }
        for (; i < n; ++i, p += P) {
            const uint32_t A = p[C];
            if (A == M) continue;
            for (int k = 0; k < C; ++k) p[k] = static_cast<T>(D::mul(p[k], A));
        }
    }

    static void composite_colour(T* p, uint32_t from, uint32_t to, const RGBAPixel16& v) {
        const Colour k = colour_of(v);
        if (k.a == M) {
            T pattern[P];
            for (int i = 0; i < C; ++i) pattern[i] = static_cast<T>(k.c[i]);
            if constexpr (HA) pattern[C] = static_cast<T>(M);
            fill_span(p, from, to, pattern);
            return;
        }
        if (k.a == 0) return;
        for (uint32_t i = from; i < to; ++i) straight(p + static_cast<size_t>(i) * P, k.c, k.a);
    }

    static void composite_ramp(T* p, uint32_t from, uint32_t to, RGBARamp16& ramp) {
        for (uint32_t i = from; i < to; ++i) {
            const Colour k = colour_of(ramp.current);
            straight(p + static_cast<size_t>(i) * P, k.c, k.a);
            ramp.step();
        }
    }

    // Premultiplied over of a premultiplied source of the same layout, every
    // sample by one formula; the shortcuts of source alpha 0 and destination
    // alpha 0 are selects, so the loop stays straight-line.
    static void over_premultiplied(T* p, const T* s, uint32_t from, uint32_t to) {
        T* d = p + static_cast<size_t>(from) * P;
        const T* q = s + static_cast<size_t>(from) * P;
        const uint32_t n = to - from;
        uint32_t i = 0;
        if constexpr (P == 4 && sizeof(T) == 1) i = over_rgba8_wide(d, q, n);
        if constexpr (P == 4 && sizeof(T) == 2) i = over_rgba16_wide(d, q, n);
        for (; i < n; ++i) {
            const uint32_t a = q[i * P + C];
            const uint32_t A = d[i * P + C];
            const uint32_t ia = M - a;
            for (int k = 0; k < P; ++k) {
                const uint32_t dv = d[i * P + k];
                const uint32_t sv = q[i * P + k];
                uint32_t r = std::min(M, sv + D::mul(dv, ia));
                r = (A == 0) ? sv : r;
                r = (a == 0) ? dv : r;
                d[i * P + k] = static_cast<T>(r);
            }
        }
    }

    static void composite_row(T* p, uint32_t from, uint32_t to, const T* s, bool premultiplied) {
        if constexpr (HA) {
            if (premultiplied) {
                over_premultiplied(p, s, from, to);
                return;
            }
        }
        for (uint32_t i = from; i < to; ++i) {
            T* d = p + static_cast<size_t>(i) * P;
            const T* q = s + static_cast<size_t>(i) * SP;
            const uint32_t a = q[SP - 1];
            if (a == 0) continue;
            uint32_t c[C];
            source_colour(q, c);
            if constexpr (HA) {
                if (a == M) {
                    set(d, c);
                    d[C] = static_cast<T>(M);
                    continue;
                }
                for (int k = 0; k < C; ++k) c[k] = unpremultiply<D>(c[k], a);
                straight(d, c, a);
            } else {
                if (a == M) {
                    set(d, c);
                    continue;
                }
                for (int k = 0; k < C; ++k) d[k] = static_cast<T>(std::min(M, c[k] + D::mul(d[k], M - a)));
            }
        }
    }

    static uint32_t effective_alpha(uint32_t a, uint32_t m) {
        if (m == M) return a;
        if (a == M) return m;
        return D::mul(a, m);
    }

    static void composite_masked_colour(T* p, uint32_t from, uint32_t to, const RGBAPixel16& v,
                                        const T* mask, bool invert) {
        const Colour k = colour_of(v);
        for (uint32_t i = from; i < to; ++i) {
            const uint32_t e = effective_alpha(k.a, mask_value<D>(mask, i, invert));
            if (e != 0) straight(p + static_cast<size_t>(i) * P, k.c, e);
        }
    }

    static void composite_masked_ramp(T* p, uint32_t from, uint32_t to, RGBARamp16& ramp,
                                      const T* mask, bool invert) {
        for (uint32_t i = from; i < to; ++i) {
            const Colour k = colour_of(ramp.current);
            const uint32_t e = effective_alpha(k.a, mask_value<D>(mask, i, invert));
            if (e != 0) straight(p + static_cast<size_t>(i) * P, k.c, e);
            ramp.step();
        }
    }

    static void composite_masked_row(T* p, uint32_t from, uint32_t to, const T* s, const T* mask,
                                     bool invert) {
        for (uint32_t i = from; i < to; ++i) {
            T* d = p + static_cast<size_t>(i) * P;
            const T* q = s + static_cast<size_t>(i) * SP;
            const uint32_t m = mask_value<D>(mask, i, invert);
            const uint32_t a = q[SP - 1];
            if (m == 0 || a == 0) continue;
            uint32_t c[C];
            source_colour(q, c);
            if constexpr (HA) {
                if (a == M) {
                    if (m == M) {
                        set(d, c);
                        d[C] = static_cast<T>(M);
                    } else {
                        straight(d, c, m);
                    }
                    continue;
                }
                for (int k = 0; k < C; ++k) c[k] = unpremultiply<D>(c[k], a);
                const uint32_t e = (m == M) ? a : D::mul(a, m);
                if (e != 0) straight(d, c, e);
            } else {
                if (m == M) {
                    if (a == M) {
                        set(d, c);
                    } else {
                        for (int k = 0; k < C; ++k)
                            d[k] = static_cast<T>(std::min(M, c[k] + D::mul(d[k], M - a)));
                    }
                    continue;
                }
                const uint32_t g = D::mul(a, m);
                if (g == 0) continue;
                for (int k = 0; k < C; ++k) {
                    const uint64_t num = static_cast<uint64_t>(d[k]) * (M - g) + static_cast<uint64_t>(m) * c[k];
                    d[k] = static_cast<T>(std::min<uint64_t>(M, num / M));
                }
            }
        }
    }

    static void apply_matte(T* p, uint32_t from, uint32_t to, const T* mask, bool invert, bool premultiplied) {
        for (uint32_t i = from; i < to; ++i) {
            const uint32_t m = mask_value<D>(mask, i, invert);
            if (m >= M) continue;
            T* d = p + static_cast<size_t>(i) * P;
            if (premultiplied)
                for (int k = 0; k < C; ++k) d[k] = static_cast<T>(D::mul(d[k], m));
            d[C] = static_cast<T>(D::mul(d[C], m));
        }
    }

    static uint32_t to_sample(double v) {
        if (!(v > 0.0)) return 0;
        if (v >= static_cast<double>(M)) return M;
        return static_cast<uint32_t>(v);
    }

    static void blend(T* p, uint32_t from, uint32_t to, const T* s, int mode, double power, bool premultiplied) {
        if (!(power > 0.0) || mode < 1 || mode > 4) return;
        constexpr double unit = 1.0 / static_cast<double>(M);
        const double Md = static_cast<double>(M);
        for (uint32_t i = from; i < to; ++i) {
            T* d = p + static_cast<size_t>(i) * P;
            const T* q = s + static_cast<size_t>(i) * SP;
            const uint32_t a_raw = q[SP - 1];
            if (a_raw == 0) continue;
            uint32_t c[C];
            source_colour(q, c);
            const double a = a_raw * unit;
            bool pre = false;
            double A = 1.0;
            if constexpr (HA) {
                pre = premultiplied;
                A = d[C] * unit;
                if (pre && d[C] == 0) continue;
            }
            for (int k = 0; k < C; ++k) {
                const double dv = d[k];
                const double sv = c[k] * unit;
                double r = dv;
                switch (mode) {
                case 1:
                    r = pre ? A * (Md - std::pow(1.0 - sv, power) * (Md - dv / A))
                            : Md - std::pow(1.0 - sv, power) * (Md - dv);
                    break;
                case 2:
                    r = std::pow(sv + 1.0 - a, power) * dv;
                    break;
                case 3:
                    r = pre ? A * static_cast<double>(to_sample(std::pow(1.0 + sv, power) * dv / A))
                            : std::min(Md, std::pow(1.0 + sv, power) * dv);
                    break;
                case 4:
                    r = pre ? A * static_cast<double>(to_sample(dv / A + power * c[k]))
                            : std::min(Md, dv + power * c[k]);
                    break;
                }
                d[k] = static_cast<T>(to_sample(r));
            }
        }
    }

    static void threshold_alpha(T* p, uint32_t n, double level, bool premultiplied) {
        double v = level * static_cast<double>(M);
        if (!(v > -1e9 && v < 1e9)) v = 0.0;
        const uint32_t t = static_cast<uint32_t>(static_cast<int64_t>(std::round(v))) & M;
        for (uint32_t i = 0; i < n; ++i, p += P) {
            const uint32_t A = p[C];
            if (A < t) {
                p[C] = 0;
                continue;
            }
            if (premultiplied && A != 0 && A != M)
                for (int k = 0; k < C; ++k) p[k] = static_cast<T>(unpremultiply<D>(p[k], A));
            p[C] = static_cast<T>(M);
        }
    }
};

// Clips [from, to) to a row width; false when nothing is left.
inline bool clip_span(uint32_t& from, uint32_t& to, uint32_t width) {
    if (to > width) to = width;
    return from < to;
}

}  // namespace pixel_rows
