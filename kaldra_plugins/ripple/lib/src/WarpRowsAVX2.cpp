// Built with -mavx2 (never -mfma: a fused product would round differently
// from the plain rows); reached only through simd_level().
#if defined(__x86_64__)
#include <immintrin.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "WarpRows.h"

namespace warp_rows {
namespace {

// The four samples of one pixel as doubles.
inline __m256d widen(const uint8_t* p) {
    int32_t v;
    __builtin_memcpy(&v, p, 4);
    return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(v)));
}

// PlainKernel's sums four channels at once, in the same order.
struct Avx2Kernel {
    using Acc = __m256d;
    static Acc zero() { return _mm256_setzero_pd(); }
    static void add(Acc& acc, const uint8_t* a, const uint8_t* b, double w0, double w1, double w2, double w3) {
        __m256d sum = _mm256_mul_pd(_mm256_set1_pd(w0), widen(a));
        sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_set1_pd(w1), widen(a + 4)));
        sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_set1_pd(w2), widen(b)));
        sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_set1_pd(w3), widen(b + 4)));
        acc = _mm256_add_pd(acc, sum);
    }
    static void to_array(const Acc& acc, double* out) { _mm256_storeu_pd(out, acc); }
    static Acc from_array(const double* in) { return _mm256_loadu_pd(in); }
    static void store(const Acc& acc, uint8_t* dst) {
        const __m256d v = _mm256_min_pd(_mm256_max_pd(_mm256_add_pd(acc, _mm256_set1_pd(0.5)), _mm256_setzero_pd()),
                                        _mm256_set1_pd(255.0));
        const __m128i i = _mm256_cvttpd_epi32(v);
        const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(i, i), _mm_setzero_si128()));
        __builtin_memcpy(dst, &bytes, 4);
    }
};

// One read of each of four pixels from the same level, as plan_read works
// it out lane by lane: the 2x2 blocks' corners and the four weights.
struct Plan4 {
    alignas(32) double w[4][4];  // weight k of lane i at w[k][i]
    alignas(16) int32_t x0[4], y0[4];

    // False when any lane's block is not wholly inside (or a lane is not a
    // number): the group then takes the general row.
    bool make(const Grid& g, __m256d x, __m256d y, __m256d weight) {
        const __m256d half = _mm256_set1_pd(0.5), zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
        const __m256d u = _mm256_sub_pd(x, half);
        const __m256d v = _mm256_sub_pd(_mm256_sub_pd(_mm256_set1_pd(g.height), y), half);
        const __m256d in = _mm256_and_pd(
            _mm256_and_pd(_mm256_cmp_pd(u, zero, _CMP_GE_OQ), _mm256_cmp_pd(v, zero, _CMP_GE_OQ)),
            _mm256_and_pd(_mm256_cmp_pd(u, _mm256_set1_pd(g.last_x), _CMP_LT_OQ),
                          _mm256_cmp_pd(v, _mm256_set1_pd(g.last_y), _CMP_LT_OQ)));
        if (_mm256_movemask_pd(in) != 15) return false;
        const __m128i xi = _mm256_cvttpd_epi32(u), yi = _mm256_cvttpd_epi32(v);
        const __m256d s = _mm256_sub_pd(u, _mm256_cvtepi32_pd(xi)), t = _mm256_sub_pd(v, _mm256_cvtepi32_pd(yi));
        const __m256d ms = _mm256_sub_pd(one, s), mt = _mm256_sub_pd(one, t);
        _mm256_store_pd(w[0], _mm256_mul_pd(weight, _mm256_mul_pd(ms, mt)));
        _mm256_store_pd(w[1], _mm256_mul_pd(weight, _mm256_mul_pd(s, mt)));
        _mm256_store_pd(w[2], _mm256_mul_pd(weight, _mm256_mul_pd(ms, t)));
        _mm256_store_pd(w[3], _mm256_mul_pd(weight, _mm256_mul_pd(s, t)));
        _mm_store_si128(reinterpret_cast<__m128i*>(x0), xi);
        _mm_store_si128(reinterpret_cast<__m128i*>(y0), yi);
        return true;
    }

    // Adds lane i's weighted block into acc.
    void add(const Grid& g, int i, __m256d& acc) const {
        const uint8_t* a = g.data + static_cast<ptrdiff_t>(y0[i]) * g.stride + 4 * x0[i];
        Avx2Kernel::add(acc, a, a + g.stride, w[0][i], w[1][i], w[2][i], w[3][i]);
    }
};

// Four pixels from mapped and stretch (at the group's first) into dst, lanes
// side by side where read_footprint would read the same levels for all: each
// lane level 0 alone, or all those above a footprint of 1 level f and f + 1
// (f = 0 when some lane reads level 0 alone). False, with dst untouched, for
// any other group.
bool filter_group(const Grid* grids, const Levels& lv, const double* mapped, const double* stretch,
                  double oversampling, uint8_t* dst) {
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d f = _mm256_mul_pd(_mm256_loadu_pd(stretch), _mm256_set1_pd(oversampling));
    // footprint(), four at a time.
    const __m256d scale = _mm256_blendv_pd(
        one, f,
        _mm256_and_pd(_mm256_cmp_pd(f, _mm256_setzero_pd(), _CMP_GT_OQ),
                      _mm256_cmp_pd(f, _mm256_set1_pd(kOutside), _CMP_LT_OQ)));
    // x0 y0 x1 y1 and x2 y2 x3 y3 into x0..x3 and y0..y3.
    const __m256d p01 = _mm256_loadu_pd(mapped), p23 = _mm256_loadu_pd(mapped + 4);
    const __m256d x = _mm256_permute4x64_pd(_mm256_unpacklo_pd(p01, p23), 0xD8);
    const __m256d y = _mm256_permute4x64_pd(_mm256_unpackhi_pd(p01, p23), 0xD8);
    const int above = _mm256_movemask_pd(_mm256_cmp_pd(scale, one, _CMP_GT_OQ));
    Plan4 first, second;
    if (above == 0) {
        if (!first.make(grids[0], x, y, one)) return false;
        for (int i = 0; i < 4; ++i, dst += 4) {
            __m256d acc = Avx2Kernel::zero();
            first.add(grids[0], i, acc);
            Avx2Kernel::store(acc, dst);
        }
        return true;
    }
    alignas(32) double s[4], t[4] = {0.0, 0.0, 0.0, 0.0};
    _mm256_store_pd(s, scale);
    int level = -1;
    for (int i = 0; i < 4; ++i) {
        if (!(above >> i & 1)) continue;
        const double l = std::log2(s[i]);
        const int fl = static_cast<int>(std::floor(l));
        if (level >= 0 && fl != level) return false;
        level = fl;
        t[i] = l - fl;
    }
    if (level >= lv.count - 1 || (above != 15 && level != 0)) return false;
    const __m256d k = _mm256_set1_pd(lv.scales[level]);
    const __m256d tv = _mm256_load_pd(t);
    const __m256d xk = _mm256_mul_pd(x, k), yk = _mm256_mul_pd(y, k);
    // Lanes at level 0 alone weigh 1 (at f = 0 their x k is x).
    const __m256d lanes = _mm256_cmp_pd(scale, one, _CMP_GT_OQ);
    const __m256d half = _mm256_set1_pd(0.5);
    if (!first.make(grids[level], xk, yk, _mm256_blendv_pd(one, _mm256_sub_pd(one, tv), lanes)) ||
        !second.make(grids[level + 1], _mm256_mul_pd(xk, half), _mm256_mul_pd(yk, half), tv))
        return false;
    for (int i = 0; i < 4; ++i, dst += 4) {
        __m256d acc = Avx2Kernel::zero();
        first.add(grids[level], i, acc);
        if (above >> i & 1) second.add(grids[level + 1], i, acc);
        Avx2Kernel::store(acc, dst);
    }
    return true;
}

}  // namespace

void filter_row_rgba8_avx2(const QORPixmap* const* pixmaps, const double* scales, int levels, const double* mapped,
                           const double* stretch, double oversampling, int count, uint8_t* dst) {
    Grid grids[kMaxLevels];
    const Levels lv{pixmaps, scales, make_grids(Levels{pixmaps, scales, levels}, grids)};
    // Groups that do not qualify gather into spans for the general row.
    int pending = 0;
    auto flush = [&](int end) {
        if (end > pending) {
            const size_t c = static_cast<size_t>(pending);
            filter_row_rgba8<Avx2Kernel>(lv, mapped + 2 * c, stretch + c, oversampling, end - pending, dst + 4 * c);
        }
    };
    int col = 0;
    for (; col + 4 <= count; col += 4) {
        const size_t c = static_cast<size_t>(col);
        if (filter_group(grids, lv, mapped + 2 * c, stretch + c, oversampling, dst + 4 * c)) {
            flush(col);
            pending = col + 4;
        }
    }
    flush(count);
}

}  // namespace warp_rows
#endif
