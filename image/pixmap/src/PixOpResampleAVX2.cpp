// The AVX2 loops of the resampling, built with AVX2 enabled: only reached when
// simd_level() says the processor has it. Nothing here may be shared with
// other files (no inline functions of other headers), or the linker could pick
// an AVX2 copy for every caller.
#include "PixOpResampleAVX2.h"

#if defined(__AVX2__)
#include <cstring>
#include <immintrin.h>

namespace {

using namespace resample_avx2;

// Four samples of a pixel as four doubles.
template <class T>
inline __m256d load4(const T* p) {
    __m128i v;
    if constexpr (sizeof(T) == 1) {
        int32_t word;
        std::memcpy(&word, p, 4);
        v = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(word));
    } else {
        v = _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    }
    return _mm256_cvtepi32_pd(v);
}

// One RGBA pixel from the 2 x 2 neighbours at p (row y0) and q (row y0 + 1),
// weighted (gx, fx) across and (gy, fy) down, rounded half up to the sample width.
template <class T>
inline void blend4(const T* p, const T* q, __m256d vgx, __m256d vfx, __m256d vgy, __m256d vfy, T* out) {
    constexpr double kMax = sizeof(T) == 1 ? 255.0 : 65535.0;
    const __m256d top = _mm256_add_pd(_mm256_mul_pd(vgx, load4(p)), _mm256_mul_pd(vfx, load4(p + 4)));
    const __m256d bottom = _mm256_add_pd(_mm256_mul_pd(vgx, load4(q)), _mm256_mul_pd(vfx, load4(q + 4)));
    const __m256d v = _mm256_add_pd(_mm256_mul_pd(vgy, top), _mm256_mul_pd(vfy, bottom));
    const __m256d t = _mm256_round_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256d up = _mm256_and_pd(_mm256_cmp_pd(_mm256_sub_pd(v, t), _mm256_set1_pd(0.5), _CMP_GE_OQ),
                                     _mm256_set1_pd(1.0));
    const __m128i r = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_add_pd(t, up), _mm256_set1_pd(kMax)));
    if constexpr (sizeof(T) == 1) {
        const int32_t word = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(r, r), r));
        std::memcpy(out, &word, 4);
    } else {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi32(r, r));
    }
}

// The RGBA row with the four channels of a pixel in one vector: the same
// operations in the same order as sample_at, so the same results (no fused
// multiply-add in this target). Pixels at the border take the plain rule.
template <class T>
void resample_row_rgba_avx2(const unsigned char* src, size_t stride, int w, int h, double px, double py, double sx,
                            double sy, int W, T* out, Border<T> border) {
    for (int x = 0; x < W; ++x, out += 4) {
        const double qx = px - 0.5, qy = py - 0.5;
        if (qx >= 0.0 && qx < double(w - 1) && qy >= 0.0 && qy < double(h - 1)) {
            const int x0 = static_cast<int>(qx), y0 = static_cast<int>(qy);
            const double fx = qx - x0, fy = qy - y0;
            const T* p = reinterpret_cast<const T*>(src + size_t(y0) * stride) + size_t(x0) * 4;
            const T* q = reinterpret_cast<const T*>(src + size_t(y0 + 1) * stride) + size_t(x0) * 4;
            blend4<T>(p, q, _mm256_set1_pd(1.0 - fx), _mm256_set1_pd(fx), _mm256_set1_pd(1.0 - fy),
                      _mm256_set1_pd(fy), out);
        } else {
            border(src, stride, w, h, px, py, out);
        }
        px += sx;
        py += sy;
    }
}

template <class T>
void resample_level_row_rgba_avx2(const unsigned char* src, size_t stride, int w, int h, const Columns& cols,
                                  double py, int W, T* out, Border<T> border) {
    const double qy = py - 0.5;
    if (!(qy >= 0.0 && qy < double(h - 1))) {
        for (int x = 0; x < W; ++x, out += 4) border(src, stride, w, h, cols.px[x], py, out);
        return;
    }
    const int y0 = static_cast<int>(qy);
    const double fy = qy - y0;
    const __m256d vfy = _mm256_set1_pd(fy), vgy = _mm256_set1_pd(1.0 - fy);
    const T* row0 = reinterpret_cast<const T*>(src + size_t(y0) * stride);
    const T* row1 = reinterpret_cast<const T*>(src + size_t(y0 + 1) * stride);
    for (int x = 0; x < W; ++x, out += 4) {
        const int x0 = cols.x0[x];
        if (x0 < 0) {
            border(src, stride, w, h, cols.px[x], py, out);
            continue;
        }
        const T* p = row0 + size_t(x0) * 4;
        const T* q = row1 + size_t(x0) * 4;
        blend4<T>(p, q, _mm256_broadcast_sd(&cols.gx[x]), _mm256_broadcast_sd(&cols.fx[x]), vgy, vfy, out);
    }
}

}  // namespace

namespace resample_avx2 {

void row_rgba(const unsigned char* src, size_t stride, int w, int h, double px, double py, double sx, double sy,
              int W, uint8_t* out, Border<uint8_t> border) {
    resample_row_rgba_avx2<uint8_t>(src, stride, w, h, px, py, sx, sy, W, out, border);
}
void row_rgba(const unsigned char* src, size_t stride, int w, int h, double px, double py, double sx, double sy,
              int W, uint16_t* out, Border<uint16_t> border) {
    resample_row_rgba_avx2<uint16_t>(src, stride, w, h, px, py, sx, sy, W, out, border);
}
void level_row_rgba(const unsigned char* src, size_t stride, int w, int h, const Columns& cols, double py, int W,
                    uint8_t* out, Border<uint8_t> border) {
    resample_level_row_rgba_avx2<uint8_t>(src, stride, w, h, cols, py, W, out, border);
}
void level_row_rgba(const unsigned char* src, size_t stride, int w, int h, const Columns& cols, double py, int W,
                    uint16_t* out, Border<uint16_t> border) {
    resample_level_row_rgba_avx2<uint16_t>(src, stride, w, h, cols, py, W, out, border);
}

}  // namespace resample_avx2
#endif
