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

// The two taps across (x0 and x0 + 1) of pixels a and b of one source row:
// left holds a's left tap then b's, right their right taps, as floats.
inline void load_taps(const uint8_t* a, const uint8_t* b, __m256& left, __m256& right) {
    long long wa, wb;
    std::memcpy(&wa, a, 8);
    std::memcpy(&wb, b, 8);
    const __m128i v = _mm_shuffle_epi32(_mm_set_epi64x(wb, wa), _MM_SHUFFLE(3, 1, 2, 0));
    left = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(v));
    right = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_unpackhi_epi64(v, v)));
}

inline void load_taps(const uint16_t* a, const uint16_t* b, __m256& left, __m256& right) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    left = _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm_unpacklo_epi64(va, vb)));
    right = _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm_unpackhi_epi64(va, vb)));
}

// The pixel pointers and weights of one interior sample.
template <class T>
struct Tap {
    const T* p;  // (x0, y0)
    const T* q;  // (x0, y0 + 1)
    float fx, gx, fy, gy;
};

// Pixels a and b, the plain loop's expression lane by lane:
// gy (gx v00 + fx v10) + fy (gx v01 + fx v11), as integers rounded half up (the
// file is built without fused multiply-add, so each product rounds). Adding 0.5
// is exact below 2^22 except for values within 2^-25 of one half, which round
// up: next to a tie, where single precision already may miss by 1.
template <class T>
inline __m256i blend2(const T* pa, const T* qa, const T* pb, const T* qb, __m256 gx, __m256 fx, __m256 gy,
                      __m256 fy) {
    __m256 l, r;
    load_taps(pa, pb, l, r);
    const __m256 top = _mm256_add_ps(_mm256_mul_ps(gx, l), _mm256_mul_ps(fx, r));
    load_taps(qa, qb, l, r);
    const __m256 bottom = _mm256_add_ps(_mm256_mul_ps(gx, l), _mm256_mul_ps(fx, r));
    const __m256 v = _mm256_add_ps(_mm256_mul_ps(gy, top), _mm256_mul_ps(fy, bottom));
    return _mm256_cvttps_epi32(_mm256_add_ps(v, _mm256_set1_ps(0.5f)));
}

// Two blended pixels to the sample width; the packs saturate at the maximum.
template <class T>
inline void store2(__m256i n, T* out) {
    const __m128i s16 = _mm_packus_epi32(_mm256_castsi256_si128(n), _mm256_extracti128_si256(n, 1));
    if constexpr (sizeof(T) == 1) _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(s16, s16));
    else _mm_storeu_si128(reinterpret_cast<__m128i*>(out), s16);
}

// Four blended pixels, n0 holding the first two.
template <class T>
inline void store4(__m256i n0, __m256i n1, T* out) {
    const __m256i s16 = _mm256_packus_epi32(n0, n1);  // pixels 0, 2 | 1, 3
    if constexpr (sizeof(T) == 1) {
        const __m256i s8 = _mm256_packus_epi16(s16, s16);
        const __m256i in_order = _mm256_permutevar8x32_epi32(s8, _mm256_setr_epi32(0, 4, 1, 5, 0, 4, 1, 5));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(in_order));
    } else {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute4x64_epi64(s16, _MM_SHUFFLE(3, 1, 2, 0)));
    }
}

inline __m256 pair(float a, float b) { return _mm256_set_m128(_mm_set1_ps(b), _mm_set1_ps(a)); }

template <class T>
inline void blend2(const Tap<T>& a, const Tap<T>& b, T* out) {
    store2<T>(blend2<T>(a.p, a.q, b.p, b.q, pair(a.gx, b.gx), pair(a.fx, b.fx), pair(a.gy, b.gy), pair(a.fy, b.fy)),
              out);
}

// One pixel through the pair's arithmetic.
template <class T>
inline void blend1(const T* p, const T* q, __m256 gx, __m256 fx, __m256 gy, __m256 fy, T* out) {
    T both[8];
    store2<T>(blend2<T>(p, q, p, q, gx, fx, gy, fy), both);
    std::memcpy(out, both, 4 * sizeof(T));
}

template <class T>
inline void blend1(const Tap<T>& a, T* out) {
    blend1<T>(a.p, a.q, _mm256_set1_ps(a.gx), _mm256_set1_ps(a.fx), _mm256_set1_ps(a.gy), _mm256_set1_ps(a.fy), out);
}

// The sample at (px, py) when all four neighbours lie inside.
template <class T>
inline bool interior(const unsigned char* src, size_t stride, int w, int h, double px, double py, Tap<T>& t) {
    const double qx = px - 0.5, qy = py - 0.5;
    if (!(qx >= 0.0 && qx < double(w - 1) && qy >= 0.0 && qy < double(h - 1))) return false;
    const int x0 = static_cast<int>(qx), y0 = static_cast<int>(qy);
    const double fx = qx - x0, fy = qy - y0;
    t.p = reinterpret_cast<const T*>(src + size_t(y0) * stride) + size_t(x0) * 4;
    t.q = reinterpret_cast<const T*>(src + size_t(y0 + 1) * stride) + size_t(x0) * 4;
    t.fx = static_cast<float>(fx);
    t.gx = static_cast<float>(1.0 - fx);
    t.fy = static_cast<float>(fy);
    t.gy = static_cast<float>(1.0 - fy);
    return true;
}

template <class T>
void resample_row_rgba_avx2(const unsigned char* src, size_t stride, int w, int h, double px, double py, double sx,
                            double sy, int W, T* out, Border<T> border) {
    int x = 0;
    Tap<T> a, b;
    for (; x + 2 <= W; x += 2, out += 8) {
        const double ax = px, ay = py;
        px += sx;
        py += sy;
        const double bx = px, by = py;
        px += sx;
        py += sy;
        const bool ia = interior(src, stride, w, h, ax, ay, a), ib = interior(src, stride, w, h, bx, by, b);
        if (ia && ib) {
            blend2<T>(a, b, out);
            continue;
        }
        if (ia) blend1<T>(a, out);
        else border(src, stride, w, h, ax, ay, out);
        if (ib) blend1<T>(b, out + 4);
        else border(src, stride, w, h, bx, by, out + 4);
    }
    if (x < W) {
        if (interior(src, stride, w, h, px, py, a)) blend1<T>(a, out);
        else border(src, stride, w, h, px, py, out);
    }
}

// Pixel x of a level row by itself: the border rule, or the pair's arithmetic
// on rows row0 and row1.
template <class T>
inline void level_pixel(const unsigned char* src, size_t stride, int w, int h, const Columns& cols, double py,
                        const T* row0, const T* row1, __m256 vgy, __m256 vfy, int x, T* out, Border<T> border) {
    const int x0 = cols.x0[x];
    if (x0 < 0) {
        border(src, stride, w, h, cols.px[x], py, out + 4 * size_t(x));
        return;
    }
    blend1<T>(row0 + size_t(x0) * 4, row1 + size_t(x0) * 4, _mm256_set1_ps(cols.gx[x]), _mm256_set1_ps(cols.fx[x]),
              vgy, vfy, out + 4 * size_t(x));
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
    const __m256 vfy = _mm256_set1_ps(static_cast<float>(fy)), vgy = _mm256_set1_ps(static_cast<float>(1.0 - fy));
    const T* row0 = reinterpret_cast<const T*>(src + size_t(y0) * stride);
    const T* row1 = reinterpret_cast<const T*>(src + size_t(y0 + 1) * stride);
    auto one = [&](int x) { level_pixel<T>(src, stride, w, h, cols, py, row0, row1, vgy, vfy, x, out, border); };
    auto pair_at = [&](int x) {
        const float* k = cols.pairs + size_t(x - cols.first) * 8;
        const int xa = cols.x0[x], xb = cols.x0[x + 1];
        return blend2<T>(row0 + size_t(xa) * 4, row1 + size_t(xa) * 4, row0 + size_t(xb) * 4, row1 + size_t(xb) * 4,
                         _mm256_loadu_ps(k), _mm256_loadu_ps(k + 8), vgy, vfy);
    };
    int x = 0;
    for (; x < cols.first; ++x) one(x);
    // The run inside, four pixels a step.
    for (; x + 4 <= cols.end; x += 4) store4<T>(pair_at(x), pair_at(x + 2), out + 4 * size_t(x));
    for (; x < W; ++x) one(x);
}

// Rows of a level map from (py) down in steps of sy. Each source row's blend
// across, gx v0 + fx v1, is the same for every output row that reads it, so it
// is found once into one of two slots of scratch and each output row blends
// two slots down: the per-row loop's operations on the same values.
template <class T>
void resample_level_rows_rgba_avx2(const unsigned char* src, size_t stride, int w, int h, const Columns& cols,
                                   double py, double sy, int W, int H, unsigned char* out, size_t out_stride,
                                   float* scratch, Border<T> border) {
    const int run = (cols.end - cols.first) / 4 * 4;  // the pixels the per-row loop takes four at a time
    float* slot[2] = {scratch, scratch + 4 * size_t(W)};
    int64_t slot_row[2] = {-1, -1};
    // Row y's blend across, filling the slot that does not hold row keep.
    auto across = [&](int64_t y, int64_t keep) -> const float* {
        for (int k = 0; k < 2; ++k)
            if (slot_row[k] == y) return slot[k];
        const int k = slot_row[0] == keep ? 1 : 0;
        const T* row = reinterpret_cast<const T*>(src + size_t(y) * stride);
        float* f = slot[k];
        for (int i = 0; i < run; i += 2) {
            const float* wts = cols.pairs + size_t(i) * 8;
            const int xa = cols.x0[cols.first + i], xb = cols.x0[cols.first + i + 1];
            __m256 l, r;
            load_taps(row + size_t(xa) * 4, row + size_t(xb) * 4, l, r);
            _mm256_storeu_ps(f + size_t(i) * 4, _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(wts), l),
                                                              _mm256_mul_ps(_mm256_loadu_ps(wts + 8), r)));
        }
        slot_row[k] = y;
        return f;
    };
    for (int y = 0; y < H; ++y, py += sy) {
        T* o = reinterpret_cast<T*>(out + size_t(y) * out_stride);
        const double qy = py - 0.5;
        if (!(qy >= 0.0 && qy < double(h - 1))) {
            resample_level_row_rgba_avx2<T>(src, stride, w, h, cols, py, W, o, border);
            continue;
        }
        const int y0 = static_cast<int>(qy);
        const double fy = qy - y0;
        const __m256 vfy = _mm256_set1_ps(static_cast<float>(fy)), vgy = _mm256_set1_ps(static_cast<float>(1.0 - fy));
        const float* top = across(y0, y0 + 1);
        const float* bottom = across(y0 + 1, y0);
        const T* row0 = reinterpret_cast<const T*>(src + size_t(y0) * stride);
        const T* row1 = reinterpret_cast<const T*>(src + size_t(y0 + 1) * stride);
        auto one = [&](int x) { level_pixel<T>(src, stride, w, h, cols, py, row0, row1, vgy, vfy, x, o, border); };
        auto down = [&](size_t i) {
            const __m256 v = _mm256_add_ps(_mm256_mul_ps(vgy, _mm256_loadu_ps(top + i)),
                                           _mm256_mul_ps(vfy, _mm256_loadu_ps(bottom + i)));
            return _mm256_cvttps_epi32(_mm256_add_ps(v, _mm256_set1_ps(0.5f)));
        };
        int x = 0;
        for (; x < cols.first; ++x) one(x);
        for (int i = 0; i < run; i += 4, x += 4) store4<T>(down(size_t(i) * 4), down(size_t(i) * 4 + 8), o + 4 * size_t(x));
        for (; x < W; ++x) one(x);
    }
}

}  // namespace

namespace resample_avx2 {

void level_rows_rgba(const unsigned char* src, size_t stride, int w, int h, const Columns& cols, double py,
                     double sy, int W, int H, unsigned char* out, size_t out_stride, float* scratch,
                     Border<uint8_t> border) {
    resample_level_rows_rgba_avx2<uint8_t>(src, stride, w, h, cols, py, sy, W, H, out, out_stride, scratch, border);
}
void level_rows_rgba(const unsigned char* src, size_t stride, int w, int h, const Columns& cols, double py,
                     double sy, int W, int H, unsigned char* out, size_t out_stride, float* scratch,
                     Border<uint16_t> border) {
    resample_level_rows_rgba_avx2<uint16_t>(src, stride, w, h, cols, py, sy, W, H, out, out_stride, scratch, border);
}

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
