// Built with -mavx2 (never -mfma: a fused product would round differently
// from the plain rows); reached only through simd_level().
#if defined(__x86_64__)
#include <immintrin.h>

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

}  // namespace

void filter_row_rgba8_avx2(const QORPixmap* const* pixmaps, const double* scales, int levels, const double* mapped,
                           const double* stretch, double oversampling, int count, uint8_t* dst) {
    filter_row_rgba8<Avx2Kernel>(Levels{pixmaps, scales, levels}, mapped, stretch, oversampling, count, dst);
}

}  // namespace warp_rows
#endif
