/*
 * Combines two pixmaps sample by sample, at 8 or 16 bits, writing into the destination. The
 * combine8 and combine16 overrides forward to shared row loops and differ in the rule they pass.
 * Add and Multiply use vector loops with a scalar tail when SSE2 is compiled in, choosing the
 * width from simd_level() at run time; Subtract, Min and Max stay scalar. The vector and scalar
 * rules must give identical results, because the row width decides which of them handles a given
 * sample.
 */
#include "PixOpImgPair.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ArithmeticRowsAVX2.h"
#include "PixelRows.h"
#include "QORPixmap.h"
#include "SimdLevel.h"

namespace {

// Every sample of every row: d = f(d, s). The operand covers the destination.
template <typename T, typename F>
void each_sample(QORPixmap& destination, const QORPixmap& operand, F f) {
    // Counts samples, not bytes: four per pixel, so alpha goes through f like the colours.
    const size_t n = size_t(destination.width()) * 4;
    for (int y = 0; y < destination.height(); ++y) {
        auto* d = reinterpret_cast<T*>(destination.row(y));
        const auto* s = reinterpret_cast<const T*>(operand.row(y));
        for (size_t i = 0; i < n; ++i) d[i] = f(d[i], s[i]);
    }
}

// Colour samples only; every fourth (alpha) is left alone.
template <typename T>
void subtract_colour(QORPixmap& destination, const QORPixmap& operand) {
    for (int y = 0; y < destination.height(); ++y) {
        auto* d = reinterpret_cast<T*>(destination.row(y));
        const auto* s = reinterpret_cast<const T*>(operand.row(y));
        // The comparison comes before the subtraction so the unsigned result cannot wrap: 200 - 50
        // gives 150, while 100 - 200 gives 0.
        for (int x = 0; x < destination.width(); ++x, d += 4, s += 4)
            for (int c = 0; c < 3; ++c) d[c] = s[c] < d[c] ? static_cast<T>(d[c] - s[c]) : T(0);
    }
}

#if defined(__SSE2__)
// Every sample of every row, d = f(d, s): the leading samples through the AVX2
// row loop wide where simd_level() allows it, then sixteen bytes a step
// through vec (four steps at a time while they last), the rest through one;
// all through one at SimdLevel::NONE.
template <typename T, typename Vec, typename One>
void each_sample_vector(QORPixmap& destination, const QORPixmap& operand, size_t (*wide)(T*, const T*, size_t),
                        Vec vec, One one) {
    const SimdLevel level = simd_level();
    // The scalar path uses the same rule as the tail below, so the level affects speed and not
    // results.
    if (level == SimdLevel::NONE) return each_sample<T>(destination, operand, one);
    // Samples per 16-byte step: 16 at 8 bits, 8 at 16 bits.
    constexpr size_t kStep = 16 / sizeof(T);
    const size_t n = size_t(destination.width()) * 4;
    for (int y = 0; y < destination.height(); ++y) {
        auto* d = reinterpret_cast<T*>(destination.row(y));
        const auto* s = reinterpret_cast<const T*>(operand.row(y));
        // wide answers how many leading samples it did, and the loops below continue from there. A
        // row of 17 pixels at 8 bits has 68 samples: AVX2 does 64 and the scalar loop the last 4.
        size_t i = level >= SimdLevel::AVX2 ? wide(d, s, n) : 0;
        // Written out rather than as arrays over the steps, which -O2 keeps on
        // the stack.
        for (; i + 4 * kStep <= n; i += 4 * kStep) {
            auto* dv = reinterpret_cast<__m128i*>(d + i);
            const auto* sv = reinterpret_cast<const __m128i*>(s + i);
            // Unaligned loads and stores, so neither the rows nor the position i needs 16-byte
            // alignment.
            const __m128i a0 = _mm_loadu_si128(dv), a1 = _mm_loadu_si128(dv + 1);
            const __m128i a2 = _mm_loadu_si128(dv + 2), a3 = _mm_loadu_si128(dv + 3);
            const __m128i b0 = _mm_loadu_si128(sv), b1 = _mm_loadu_si128(sv + 1);
            const __m128i b2 = _mm_loadu_si128(sv + 2), b3 = _mm_loadu_si128(sv + 3);
            _mm_storeu_si128(dv, vec(a0, b0));
            _mm_storeu_si128(dv + 1, vec(a1, b1));
            _mm_storeu_si128(dv + 2, vec(a2, b2));
            _mm_storeu_si128(dv + 3, vec(a3, b3));
        }
        for (; i + kStep <= n; i += kStep) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), vec(a, b));
        }
        // Handles the fewer than kStep samples left over, without reading or writing past the
        // row's n samples.
        for (; i < n; ++i) d[i] = one(d[i], s[i]);
    }
}

// round(a * b / 255) of eight 16-bit lanes each below 256: exact for every
// product up to 255 * 255, so equal to the product table.
inline __m128i mul255_epu16(__m128i a, __m128i b) {
    // Example: 100 * 100 + 128 = 10128; adding 10128 >> 8 = 39 gives 10167, and 10167 >> 8 = 39.
    // The largest case, 65025 + 128 + 254 = 65407, still fits in 16 bits, so no lane wraps.
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}
#endif

// Saturating add of every sample.
template <typename T>
void add_saturating(QORPixmap& destination, const QORPixmap& operand) {
    // The sum is formed as unsigned int, wide enough not to wrap before the cap: 200 + 100 = 300
    // becomes 255, and 60000 + 10000 becomes 65535.
    auto one = [](T a, T b) { return static_cast<T>(std::min(sizeof(T) == 1 ? 255u : 65535u, unsigned(a) + b)); };
#if defined(__SSE2__)
    size_t (*wide)(T*, const T*, size_t) = nullptr;
    // if constexpr is needed because the two row functions have different pointer types; only the
    // one matching T may be assigned.
    if constexpr (sizeof(T) == 1)
        wide = arith_rows::add8_avx2;
    else
        wide = arith_rows::add16_avx2;
    each_sample_vector<T>(
        destination, operand, wide,
        [](__m128i a, __m128i b) { return sizeof(T) == 1 ? _mm_adds_epu8(a, b) : _mm_adds_epu16(a, b); }, one);
#else
    each_sample<T>(destination, operand, one);
#endif
}

// The product is taken in 32 unsigned bits, where even 65535 * 65535 = 4294836225 fits. The
// division truncates: 1000 * 1000 / 65535 gives 15.
inline uint16_t mul65535(uint16_t a, uint16_t b) { return static_cast<uint16_t>(uint32_t(a) * b / 65535u); }

void multiply8(QORPixmap& destination, const QORPixmap& operand) {
    const uint8_t* product = product_table();
    // The table is indexed with a in the high byte and b in the low byte.
    auto one = [product](uint8_t a, uint8_t b) { return product[(unsigned(a) << 8) | b]; };
#if defined(__SSE2__)
    each_sample_vector<uint8_t>(
        destination, operand, arith_rows::multiply8_avx2,
        [](__m128i a, __m128i b) {
            const __m128i z = _mm_setzero_si128();
            // Interleaving with zero widens the bytes to 16-bit lanes, low eight and high eight
            // apart. The pack at the end restores the byte order, and its saturation never acts
            // because the lanes stay at 255 or below.
            const __m128i lo = mul255_epu16(_mm_unpacklo_epi8(a, z), _mm_unpacklo_epi8(b, z));
            const __m128i hi = mul255_epu16(_mm_unpackhi_epi8(a, z), _mm_unpackhi_epi8(b, z));
            return _mm_packus_epi16(lo, hi);
        },
        one);
#else
    each_sample<uint8_t>(destination, operand, one);
#endif
}

void multiply16(QORPixmap& destination, const QORPixmap& operand) {
#if defined(__SSE2__)
    each_sample_vector<uint16_t>(
        destination, operand, arith_rows::multiply16_avx2,
        // floor(a * b / 65535): a * b = hi * 65536 + lo = hi * 65535 + (hi + lo)
        // and hi + lo stays below 2 * 65535, so it is hi, plus one unless
        // 65535 - hi > lo (unsigned, a signed compare of both biased).
        [](__m128i a, __m128i b) {
            const __m128i hi = _mm_mulhi_epu16(a, b);
            const __m128i lo = _mm_mullo_epi16(a, b);
            // Xor of hi with 0x7fff forms 65535 - hi and the sign bias in one step. The mask is -1
            // where the compare holds, cancelling the added one. For 1000 * 1000, hi = 15 and lo =
            // 16960: 65520 > 16960, so the result is 15. For 65535 * 32768, hi = 32767 and lo =
            // 32768: 32768 > 32768 fails, so it is 32768.
            const __m128i short_of_carry =
                _mm_cmpgt_epi16(_mm_xor_si128(hi, _mm_set1_epi16(0x7fff)), _mm_xor_si128(lo, _mm_set1_epi16(-32768)));
            return _mm_add_epi16(_mm_add_epi16(hi, _mm_set1_epi16(1)), short_of_carry);
        },
        mul65535);
#else
    each_sample<uint16_t>(destination, operand, mul65535);
#endif
}

}  // namespace

// Clones through the copy constructor, so the operand set in the base travels along; null when the
// allocation fails.
PixOp* PixOpImgAdd::copy() const { return new (std::nothrow) PixOpImgAdd(*this); }
void PixOpImgAdd::combine8(QORPixmap& d, const QORPixmap& s) const { add_saturating<uint8_t>(d, s); }
void PixOpImgAdd::combine16(QORPixmap& d, const QORPixmap& s) const { add_saturating<uint16_t>(d, s); }

PixOp* PixOpImgSub::copy() const { return new (std::nothrow) PixOpImgSub(*this); }
// The one combination that leaves the destination's alpha as it was.
void PixOpImgSub::combine8(QORPixmap& d, const QORPixmap& s) const { subtract_colour<uint8_t>(d, s); }
void PixOpImgSub::combine16(QORPixmap& d, const QORPixmap& s) const { subtract_colour<uint16_t>(d, s); }

PixOp* PixOpImgMul::copy() const { return new (std::nothrow) PixOpImgMul(*this); }
void PixOpImgMul::combine8(QORPixmap& d, const QORPixmap& s) const { multiply8(d, s); }
void PixOpImgMul::combine16(QORPixmap& d, const QORPixmap& s) const { multiply16(d, s); }

PixOp* PixOpImgMin::copy() const { return new (std::nothrow) PixOpImgMin(*this); }
void PixOpImgMin::combine8(QORPixmap& d, const QORPixmap& s) const {
    // Alpha is compared like the colour samples, so the result's alpha may come from the other
    // image than its colours.
    each_sample<uint8_t>(d, s, [](uint8_t a, uint8_t b) { return std::min(a, b); });
}
void PixOpImgMin::combine16(QORPixmap& d, const QORPixmap& s) const {
    each_sample<uint16_t>(d, s, [](uint16_t a, uint16_t b) { return std::min(a, b); });
}

PixOp* PixOpImgMax::copy() const { return new (std::nothrow) PixOpImgMax(*this); }
void PixOpImgMax::combine8(QORPixmap& d, const QORPixmap& s) const {
    each_sample<uint8_t>(d, s, [](uint8_t a, uint8_t b) { return std::max(a, b); });
}
void PixOpImgMax::combine16(QORPixmap& d, const QORPixmap& s) const {
    each_sample<uint16_t>(d, s, [](uint16_t a, uint16_t b) { return std::max(a, b); });
}
