// The AVX2 loops of the pixel engine, built with AVX2 enabled: only reached
// when simd_level() says the processor has it. Nothing here may be shared with
// other files (no inline functions of other headers), or the linker could pick
// an AVX2 copy for every caller.
#include "DGSimdLoops.h"

#if defined(__AVX2__)
#include <cstring>
#include <immintrin.h>

namespace {

// Eight premultiplied source pixels over eight destination pixels, the SSE2
// form's arithmetic: s + d - round(d a / 255) per byte (modulo 256), or with
// Rows the pixel rows' rule, which keeps the source over a clear destination
// and saturates the sum (d - round(d a / 255) is round(d (255 - a) / 255),
// there being no ties); Clear: over a clear destination the source as it is.
// Alpha-0 source pixels are left to the caller.
template <bool Rows, bool Clear = Rows>
inline __m256i over8(__m256i sv, __m256i dv) {
    const __m256i zero = _mm256_setzero_si256(), round = _mm256_set1_epi16(128), low = _mm256_set1_epi16(0xFF);
    const __m256i spread = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7,
                                            6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    const __m256i slo = _mm256_unpacklo_epi8(sv, zero), shi = _mm256_unpackhi_epi8(sv, zero);
    const __m256i dlo = _mm256_unpacklo_epi8(dv, zero), dhi = _mm256_unpackhi_epi8(dv, zero);
    const __m256i alo = _mm256_shuffle_epi8(slo, spread), ahi = _mm256_shuffle_epi8(shi, spread);
    const __m256i tlo = _mm256_add_epi16(_mm256_mullo_epi16(dlo, alo), round);
    const __m256i thi = _mm256_add_epi16(_mm256_mullo_epi16(dhi, ahi), round);
    const __m256i mlo = _mm256_srli_epi16(_mm256_add_epi16(tlo, _mm256_srli_epi16(tlo, 8)), 8);
    const __m256i mhi = _mm256_srli_epi16(_mm256_add_epi16(thi, _mm256_srli_epi16(thi, 8)), 8);
    if constexpr (Rows) {
        const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
        const __m256i r =
            _mm256_adds_epu8(sv, _mm256_packus_epi16(_mm256_sub_epi16(dlo, mlo), _mm256_sub_epi16(dhi, mhi)));
        if constexpr (!Clear) return r;
        return _mm256_blendv_epi8(r, sv, _mm256_cmpeq_epi32(_mm256_and_si256(dv, alpha), zero));
    } else {
        const __m256i rlo = _mm256_and_si256(_mm256_add_epi16(slo, _mm256_sub_epi16(dlo, mlo)), low);
        const __m256i rhi = _mm256_and_si256(_mm256_add_epi16(shi, _mm256_sub_epi16(dhi, mhi)), low);
        return _mm256_packus_epi16(rlo, rhi);
    }
}

// Eight pixels at a time where the processor has AVX2; the same arithmetic as
// the SSE2 form. Swap: the source's red and blue trade places first. Rows: the
// pixel rows' rule. Returns the pixels done.
template <bool Swap, bool Rows = false, bool Clear = Rows>
int over_row_avx2(uint8_t* d, const uint8_t* s, int n) {
    int i = 0;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i swap = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2, 1, 0, 3, 6, 5, 4,
                                          7, 10, 9, 8, 11, 14, 13, 12, 15);
    for (; i + 8 <= n; i += 8) {
        __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * i));
        // Every alpha bit set: eight opaque pixels, copied (one test, the
        // common case of a picture's inside).
        if (_mm256_testc_si256(sv, alpha)) {
            if constexpr (Swap) sv = _mm256_shuffle_epi8(sv, swap);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * i), sv);
            continue;
        }
        if (_mm256_testz_si256(sv, alpha)) continue;  // eight clear pixels
        const __m256i transparent = _mm256_cmpeq_epi32(_mm256_and_si256(sv, alpha), zero);
        const int t_mask = _mm256_movemask_epi8(transparent);
        if constexpr (Swap) sv = _mm256_shuffle_epi8(sv, swap);
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 4 * i));
        __m256i r = over8<Rows, Clear>(sv, dv);
        if (t_mask) r = _mm256_blendv_epi8(r, dv, transparent);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * i), r);
    }
    return i;
}

// Eight DG_RGBA8 source pixels over eight three-byte pixels (R, G, B): the
// destination widened to words (its pixels 0-3 from the first 16 bytes, 4-7
// from bytes 8-23, so nothing past the 24 is read), laid over as the 4-byte
// rows are and narrowed again. Returns the pixels done.
// Solid: the destination is taken as that widened colour in every pixel, not
// read, and every pixel is written.
template <bool Solid>
int over_rgb_avx2(uint8_t* d, const uint8_t* s, int n, __m256i solid = _mm256_setzero_si256()) {
    int i = 0;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i widen = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 4, 5, 6, -1, 7, 8, 9,
                                           -1, 10, 11, 12, -1, 13, 14, 15, -1);
    const __m256i narrow = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6,
                                            8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * i));
        const __m256i sa = _mm256_and_si256(sv, alpha);
        const __m256i transparent = _mm256_cmpeq_epi32(sa, zero);
        const int t_mask = _mm256_movemask_epi8(transparent);
        if (!Solid && t_mask == -1) continue;
        uint8_t* q = d + 3 * i;
        __m256i r = sv;
        if (Solid && t_mask == -1) {
            r = solid;
        } else if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(sa, alpha)) != -1) {
            __m256i dv = solid;
            if (!Solid)
                dv = _mm256_shuffle_epi8(_mm256_setr_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)),
                                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 8))),
                                         widen);
            r = over8<false>(sv, dv);
            if (t_mask) r = _mm256_blendv_epi8(r, dv, transparent);
        }
        r = _mm256_shuffle_epi8(r, narrow);
        const __m128i lo = _mm256_castsi256_si128(r), hi = _mm256_extracti128_si256(r, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(q), lo);
        const int lo_tail = _mm_extract_epi32(lo, 2), hi_tail = _mm_extract_epi32(hi, 2);
        std::memcpy(q + 8, &lo_tail, 4);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(q + 12), hi);
        std::memcpy(q + 20, &hi_tail, 4);
    }
    return i;
}

// The sums of one sample: its 2 x 2 block's two rows as eight 32-bit lanes
// each, times the block's weights spread over the channels, then the rows'
// halves added: (tl a + tr b + bl c + br d) >> 15 in the low four lanes.
inline __m128i smooth_sums(const uint8_t* base, intptr_t stride, int64_t u, int64_t v, const uint8_t* table) {
    const int64_t k = ((v >> 9) & 127) * 128 + ((u >> 9) & 127);
    // The block's left column and top row: the sample's own, or the one before
    // it when the neighbour lies left or above.
    const int64_t col = (u >> 16) - (((u >> 15) & 1) ^ 1), row = (v >> 16) - (((v >> 15) & 1) ^ 1);
    const uint8_t* p = base + row * stride + col * 4;
    const __m256i w = _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + k * 16)));
    const __m256i wt = _mm256_permutevar8x32_epi32(w, _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1));
    const __m256i wb = _mm256_permutevar8x32_epi32(w, _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3));
    const __m256i top = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    const __m256i bottom = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride)));
    const __m256i sum = _mm256_add_epi32(_mm256_mullo_epi32(top, wt), _mm256_mullo_epi32(bottom, wb));
    return _mm_srli_epi32(_mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1)), 15);
}

// Eight colour words over eight pixels, the SSE2 form's results: d - round(d a / 255)
// is d - ((d a + 128) * 257 >> 16), never below 0, so the colour is added
// bytewise (modulo 256) after packing.
inline __m256i over_words8(__m256i cv, __m256i dv) {
    const __m256i zero = _mm256_setzero_si256(), round = _mm256_set1_epi16(128), scale = _mm256_set1_epi16(257);
    const __m256i alpha_lo = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1, 3, -1, 3, -1, 3,
                                              -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
    const __m256i alpha_hi = _mm256_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1, 11, -1,
                                              11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
    const __m256i dlo = _mm256_unpacklo_epi8(dv, zero), dhi = _mm256_unpackhi_epi8(dv, zero);
    const __m256i alo = _mm256_shuffle_epi8(cv, alpha_lo), ahi = _mm256_shuffle_epi8(cv, alpha_hi);
    const __m256i mlo = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(dlo, alo), round), scale);
    const __m256i mhi = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(dhi, ahi), round), scale);
    return _mm256_add_epi8(cv, _mm256_packus_epi16(_mm256_sub_epi16(dlo, mlo), _mm256_sub_epi16(dhi, mhi)));
}

}  // namespace

namespace dg_simd {

int over_literal_avx2(uint8_t* d, const uint32_t* block, uint8_t first, const uint8_t* bytes, int n) {
    const __m256i ones = _mm256_cmpeq_epi32(_mm256_setzero_si256(), _mm256_setzero_si256());
    const auto colour = [&](int i) { return static_cast<int>(block[i == 0 ? first : bytes[i - 1]]); };
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        // The eight indices are the bytes from bytes[i - 1] on (bytes[-1] lies
        // in the run's own word), the first of them replaced by `first` at 0.
        uint64_t eight;
        std::memcpy(&eight, bytes + i - 1, 8);
        if (i == 0) eight = (eight & ~uint64_t(0xFF)) | first;
        const __m256i at = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(eight)));
        const __m256i cv = _mm256_i32gather_epi32(reinterpret_cast<const int*>(block), at, 4);
        if (_mm256_testz_si256(cv, cv)) continue;
        __m256i* q = reinterpret_cast<__m256i*>(d + 4 * i);
        // Opaque: every alpha byte (each fourth) is 255.
        if ((~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(cv, ones))) & 0x88888888u) == 0) {
            _mm256_storeu_si256(q, cv);
            continue;
        }
        _mm256_storeu_si256(q, over_words8(cv, _mm256_loadu_si256(q)));
    }
    if (i < n) {  // the last few through masked loads and stores
        const int left = n - i;
        const auto tail = [&](int k) { return k < left ? colour(i + k) : 0; };
        const __m256i cv = _mm256_setr_epi32(tail(0), tail(1), tail(2), tail(3), tail(4), tail(5), tail(6), 0);
        const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(left), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        int* q = reinterpret_cast<int*>(d + 4 * i);
        _mm256_maskstore_epi32(q, mask, over_words8(cv, _mm256_maskload_epi32(q, mask)));
    }
    return n;
}

int smooth_row_rgba8_avx2(uint8_t* out, const uint8_t* base, intptr_t stride, int64_t u, int64_t v, int64_t du,
                          int64_t dv, int n, const void* block_weights) {
    const auto* table = static_cast<const uint8_t*>(block_weights);
    int i = 0;
    for (; i + 2 <= n; i += 2, out += 8) {
        const __m128i a = smooth_sums(base, stride, u, v, table);
        const __m128i b = smooth_sums(base, stride, u + du, v + dv, table);
        u += 2 * du;
        v += 2 * dv;
        const __m128i s16 = _mm_packus_epi32(a, b);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(s16, s16));
    }
    if (i < n) {
        const __m128i a = smooth_sums(base, stride, u, v, table);
        const __m128i s16 = _mm_packus_epi32(a, a);
        const int word = _mm_cvtsi128_si32(_mm_packus_epi16(s16, s16));
        std::memcpy(out, &word, 4);
        ++i;
    }
    return i;
}

void smooth_sample_rgba8_avx2(uint8_t* out, const uint8_t* base, intptr_t stride, int64_t u, int64_t v,
                              const void* block_weights) {
    const __m128i a = smooth_sums(base, stride, u, v, static_cast<const uint8_t*>(block_weights));
    const __m128i s16 = _mm_packus_epi32(a, a);
    const int word = _mm_cvtsi128_si32(_mm_packus_epi16(s16, s16));
    std::memcpy(out, &word, 4);
}

int smooth_shift_row_rgba8_avx2(uint8_t* out, const uint8_t* base, intptr_t stride, int64_t u, int64_t v, int n) {
    // Every sample has the fractions of the first, so the block weights of the
    // table, 2 x (128 - fx | fx) x (128 - fy | fy) over 32768, split into a
    // horizontal pass of byte weights and a vertical one: the same sums over
    // 16384, exactly. A column weight of 128 (fx = 0) does not fit a signed
    // byte: it is halved, and the row weights doubled.
    const int64_t bu = u - 32768, bv = v - 32768;
    const int fx = static_cast<int>((bu >> 9) & 127), fy = static_cast<int>((bv >> 9) & 127);
    int wl = 128 - fx, wt = 128 - fy, wb = fy;
    if (fx == 0) wl = 64, wt *= 2, wb *= 2;
    const __m256i wx = _mm256_set1_epi16(static_cast<int16_t>(wl | (fx << 8)));
    const __m256i wy = _mm256_set1_epi32(wt | (wb << 16));
    const uint8_t* top = base + (bv >> 16) * stride + (bu >> 16) * 4;
    const uint8_t* bottom = top + stride;
    int i = 0;
    for (; i + 8 <= n; i += 8, out += 32) {
        const auto at = [&](const uint8_t* p) {
            return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 4 * i));
        };
        const __m256i t0 = at(top), t1 = at(top + 4), b0 = at(bottom), b1 = at(bottom + 4);
        // Each channel's left and right taps side by side, weighted and summed.
        const __m256i tlo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(t0, t1), wx);
        const __m256i thi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(t0, t1), wx);
        const __m256i blo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(b0, b1), wx);
        const __m256i bhi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(b0, b1), wx);
        // Then each channel's top and bottom sums, weighted by rows.
        const auto down = [&](__m256i tb) { return _mm256_srli_epi32(_mm256_madd_epi16(tb, wy), 14); };
        const __m256i r0 = down(_mm256_unpacklo_epi16(tlo, blo)), r1 = down(_mm256_unpackhi_epi16(tlo, blo));
        const __m256i r2 = down(_mm256_unpacklo_epi16(thi, bhi)), r3 = down(_mm256_unpackhi_epi16(thi, bhi));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_packus_epi16(_mm256_packus_epi32(r0, r1), _mm256_packus_epi32(r2, r3)));
    }
    return i;
}

int over_row_rgba8_avx2(uint8_t* d, const uint8_t* s, int n, bool swap_red_blue) {
    return swap_red_blue ? over_row_avx2<true>(d, s, n) : over_row_avx2<false>(d, s, n);
}

int over_row_rgba8_rows_avx2(uint8_t* d, const uint8_t* s, int n) { return over_row_avx2<false, true>(d, s, n); }

int over_row_rgba8_saturating_avx2(uint8_t* d, const uint8_t* s, int n) {
    return over_row_avx2<false, true, false>(d, s, n);
}

int over_row_rgb_avx2(uint8_t* d, const uint8_t* s, int n) { return over_rgb_avx2<false>(d, s, n); }

int over_solid_row_rgb_avx2(uint8_t* d, const uint8_t* s, int n, const uint8_t* solid) {
    const int word = solid[0] | solid[1] << 8 | solid[2] << 16;
    return over_rgb_avx2<true>(d, s, n, _mm256_set1_epi32(word));
}

}  // namespace dg_simd
#endif
