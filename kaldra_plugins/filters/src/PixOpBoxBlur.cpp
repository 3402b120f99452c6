#include "PixOpBoxBlur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "BoxBlurRows.h"
#include "QORPixmap.h"
#include "SimdLevel.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace {

// Beyond this the window already covers any row a pixmap can hold.
constexpr double kMaxHalfWindow = 1 << 30;

// The largest window sum of 8-bit samples given a table of results.
constexpr int64_t kMaxTabledSum = 1 << 16;

// Each 8-bit window sum's result, as the general path rounds it.
std::vector<uint8_t> sum_table(int r) {
    const double scale = 1.0 / (2.0 * r + 1.0);
    std::vector<uint8_t> t(size_t(255) * size_t(2 * r + 1) + 1);
    for (size_t s = 0; s < t.size(); ++s) t[s] = static_cast<uint8_t>(double(s) * scale + 0.5);
    return t;
}

// Windows up to this wide divide 16-bit sums by a multiply and a shift.
constexpr int64_t kMaxMultipliedWindow = 40000;
constexpr int kShift = 47;

// The window mean sum / (2r + 1) rounded half up is (sum + r) / (2r + 1): an
// odd divisor never leaves a half. For the window widths above and 16-bit
// sums, (sum + r) ceil(2^47 / (2r + 1)) >> 47 is that quotient exactly and
// stays within 64 bits. 0 where the window is wider.
uint64_t mean_multiplier(int r) {
    const int64_t d = 2 * int64_t(r) + 1;
    return d <= kMaxMultipliedWindow ? ((uint64_t(1) << kShift) + uint64_t(d) - 1) / uint64_t(d) : 0;
}

// How a window sum becomes its mean: looked up, multiplied, or in doubles.
enum class Mean { Table, Multiply, Divide };

// table: the results by window sum (Mean::Table); multiplier: as
// mean_multiplier (Mean::Multiply).
template <typename T, int spp, Mean mean>
void blur_rows(const QORPixmap& src, QORPixmap& out, const IntRect& rect, int r, const uint8_t* table,
               uint64_t multiplier) {
    const int sw = src.width(), sh = src.height(), w = rect.width();
    const double scale = 1.0 / (2.0 * r + 1.0);
    const int64_t x0 = rect.min_x();
    for (int j = 0; j < rect.height(); ++j) {
        T* o = reinterpret_cast<T*>(out.row(j));
        const int sy = sh - rect.max_y() + j;
        if (sy < 0 || sy >= sh) {
            std::memset(o, 0, size_t(w) * size_t(spp) * sizeof(T));
            continue;
        }
        const T* s = reinterpret_cast<const T*>(src.row(sy));
        uint64_t sum[spp] = {};
        const int64_t first = std::max<int64_t>(0, x0 - r), last = std::min<int64_t>(sw, x0 + r);
        for (int64_t x = first; x < last; ++x)
            for (int c = 0; c < spp; ++c) sum[c] += s[x * spp + c];
        // The sums in locals, unrolled: stores through o could alias an array.
        uint64_t s0 = sum[0], s1 = spp > 1 ? sum[1] : 0, s2 = spp > 2 ? sum[2] : 0, s3 = spp > 3 ? sum[3] : 0;
        auto put = [&](T* q, uint64_t v) __attribute__((always_inline)) {
            if constexpr (mean == Mean::Table)
                *q = static_cast<T>(table[v]);
            else if constexpr (mean == Mean::Multiply)
                *q = static_cast<T>(((v + uint64_t(r)) * multiplier) >> kShift);
            else
                *q = static_cast<T>(double(v) * scale + 0.5);  // never negative: truncating rounds
        };
        auto step = [&](int64_t i, bool add_in, bool sub_in) __attribute__((always_inline)) {
            const int64_t x = x0 + i;
            if (add_in) {
                const T* a = s + (x + r) * spp;
                s0 += a[0];
                if constexpr (spp > 1) s1 += a[1];
                if constexpr (spp > 2) s2 += a[2];
                if constexpr (spp > 3) s3 += a[3];
            }
            T* q = o + i * spp;
            put(q, s0);
            if constexpr (spp > 1) put(q + 1, s1);
            if constexpr (spp > 2) put(q + 2, s2);
            if constexpr (spp > 3) put(q + 3, s3);
            if (sub_in) {
                const T* b = s + (x - r) * spp;
                s0 -= b[0];
                if constexpr (spp > 1) s1 -= b[1];
                if constexpr (spp > 2) s2 -= b[2];
                if constexpr (spp > 3) s3 -= b[3];
            }
        };
        box_rows::each_output(x0, r, sw, w, step);
    }
}

#if defined(__x86_64__)
// 16-bit RGBA rows with multiplied means, a pixel's four sums in one register
// (two rows at once with AVX2):
// the sums stay below 2^32 for the windows that multiply, and each mean is
// ((sum + r) multiplier) >> 47 in 64 bits from two 32-bit halves of the
// multiplier, as the plain loop computes it.
void blur_rows_rgba16_sse2(const QORPixmap& src, QORPixmap& out, const IntRect& rect, int r, uint64_t multiplier) {
    const int sw = src.width(), sh = src.height(), w = rect.width();
    const int64_t x0 = rect.min_x();
    const __m128i m_lo = _mm_set1_epi64x(int64_t(multiplier & 0xffffffffu));
    const __m128i m_hi = _mm_set1_epi64x(int64_t(multiplier >> 32));
    const __m128i half = _mm_set1_epi32(r);
    const __m128i zero = _mm_setzero_si128(), bias32 = _mm_set1_epi32(32768), bias16 = _mm_set1_epi16(-32768);
    auto load = [&](const uint16_t* p) __attribute__((always_inline)) {
        return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    };
    // Two 64-bit lanes (low halves of t) times the multiplier, shifted down.
    auto times = [&](__m128i t) __attribute__((always_inline)) {
        const __m128i lo = _mm_mul_epu32(t, m_lo), hi = _mm_mul_epu32(t, m_hi);
        return _mm_srli_epi64(_mm_add_epi64(lo, _mm_slli_epi64(hi, 32)), 47);
    };
    auto put = [&](uint16_t* q, __m128i sum) __attribute__((always_inline)) {
        const __m128i t = _mm_add_epi32(sum, half);
        const __m128i m = _mm_or_si128(times(t), _mm_slli_epi64(times(_mm_srli_epi64(t, 32)), 32));
        // Means up to 65535 to 16 bits through the signed pack.
        const __m128i packed = _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(m, bias32), zero), bias16);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(q), packed);
    };
    const bool pairs = simd_level() >= SimdLevel::AVX2;
    for (int j = 0; j < rect.height(); ++j) {
        uint16_t* o = reinterpret_cast<uint16_t*>(out.row(j));
        const int sy = sh - rect.max_y() + j;
        if (sy < 0 || sy >= sh) {
            std::memset(o, 0, size_t(w) * 4 * sizeof(uint16_t));
            continue;
        }
        const uint16_t* s = reinterpret_cast<const uint16_t*>(src.row(sy));
        if (pairs && j + 1 < rect.height() && sy + 1 < sh) {
            box_rows::blur_row_pair_rgba16_avx2(s, reinterpret_cast<const uint16_t*>(src.row(sy + 1)), o,
                                                reinterpret_cast<uint16_t*>(out.row(j + 1)), sw, x0, w, r, multiplier);
            ++j;
            continue;
        }
        __m128i sum = zero;
        const int64_t first = std::max<int64_t>(0, x0 - r), last = std::min<int64_t>(sw, x0 + r);
        for (int64_t x = first; x < last; ++x) sum = _mm_add_epi32(sum, load(s + x * 4));
        auto step = [&](int64_t i, bool add_in, bool sub_in) __attribute__((always_inline)) {
            const int64_t x = x0 + i;
            if (add_in) sum = _mm_add_epi32(sum, load(s + (x + r) * 4));
            put(o + i * 4, sum);
            if (sub_in) sum = _mm_sub_epi32(sum, load(s + (x - r) * 4));
        };
        box_rows::each_output(x0, r, sw, w, step);
    }
}
#endif

template <typename T, Mean mean>
void blur_rows_by_layout(const QORPixmap& src, QORPixmap& out, const IntRect& rect, int r, const uint8_t* table,
                         uint64_t multiplier) {
    switch (src.samples_per_pixel()) {
        case 1: blur_rows<T, 1, mean>(src, out, rect, r, table, multiplier); break;
        case 2: blur_rows<T, 2, mean>(src, out, rect, r, table, multiplier); break;
        case 3: blur_rows<T, 3, mean>(src, out, rect, r, table, multiplier); break;
        default: blur_rows<T, 4, mean>(src, out, rect, r, table, multiplier); break;
    }
}

template <typename T>
void blur_rows_any(const QORPixmap& src, QORPixmap& out, const IntRect& rect, int r, const uint8_t* table,
                   uint64_t multiplier = 0) {
    if (table != nullptr)
        blur_rows_by_layout<T, Mean::Table>(src, out, rect, r, table, 0);
    else if (multiplier != 0)
        blur_rows_by_layout<T, Mean::Multiply>(src, out, rect, r, nullptr, multiplier);
    else
        blur_rows_by_layout<T, Mean::Divide>(src, out, rect, r, nullptr, 0);
}

}  // namespace

PixOp* PixOpBoxBlur::copy() const { return new (std::nothrow) PixOpBoxBlur(*this); }

int PixOpBoxBlur::half_window(double radius) {
    if (!(radius > 0.0)) return 0;
    return static_cast<int>(std::min(kMaxHalfWindow, std::round(radius)));
}

QORPixmap* PixOpBoxBlur::apply(QORPixmap* pixmap) {
    if (pixmap == nullptr || !pixmap->ensure_loaded() || pixmap->data() == nullptr) return nullptr;
    const int bits = pixmap->bits_per_sample();
    const uint32_t spp = pixmap->samples_per_pixel();
    if ((bits != 8 && bits != 16) || spp < 1 || spp > 4) return nullptr;
    if (rect_.width() <= 0 || rect_.height() <= 0) return nullptr;
    std::unique_ptr<QORPixmap> out(new (std::nothrow)
                                       QORPixmap(rect_.width(), rect_.height(), pixmap->type()));
    if (out == nullptr || !out->allocate_data() || out->data() == nullptr) return nullptr;
    const int r = half_window(radius_);
    if (bits == 16) {
#if defined(__x86_64__)
        const uint64_t multiplier = mean_multiplier(r);
        if (spp == 4 && multiplier != 0 && simd_level() >= SimdLevel::SSE2) {
            blur_rows_rgba16_sse2(*pixmap, *out, rect_, r, multiplier);
            return out.release();
        }
#endif
        blur_rows_any<uint16_t>(*pixmap, *out, rect_, r, nullptr, mean_multiplier(r));
        return out.release();
    }
    // Small windows look their results up; wide ones compute them.
    std::vector<uint8_t> table;
    if (255 * (2 * int64_t(r) + 1) <= kMaxTabledSum) {
        try {
            table = sum_table(r);
        } catch (const std::bad_alloc&) {
            table.clear();
        }
    }
    blur_rows_any<uint8_t>(*pixmap, *out, rect_, r, table.empty() ? nullptr : table.data());
    return out.release();
}
