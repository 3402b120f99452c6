#include "PixOpImgPair.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "PixelRows.h"
#include "QORPixmap.h"

namespace {

// Every sample of every row: d = f(d, s). The operand covers the destination.
template <typename T, typename F>
void each_sample(QORPixmap& destination, const QORPixmap& operand, F f) {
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
        for (int x = 0; x < destination.width(); ++x, d += 4, s += 4)
            for (int c = 0; c < 3; ++c) d[c] = s[c] < d[c] ? static_cast<T>(d[c] - s[c]) : T(0);
    }
}

// Saturating add of every sample, sixteen bytes a step where the vector unit
// has a saturating add of the sample's width.
template <typename T>
void add_saturating(QORPixmap& destination, const QORPixmap& operand) {
    constexpr unsigned kMax = sizeof(T) == 1 ? 255u : 65535u;
    const size_t n = size_t(destination.width()) * 4;
    for (int y = 0; y < destination.height(); ++y) {
        auto* d = reinterpret_cast<T*>(destination.row(y));
        const auto* s = reinterpret_cast<const T*>(operand.row(y));
        size_t i = 0;
#if defined(__SSE2__)
        constexpr size_t kStep = 16 / sizeof(T);
        auto adds = [](__m128i a, __m128i b) { return sizeof(T) == 1 ? _mm_adds_epu8(a, b) : _mm_adds_epu16(a, b); };
        for (; i + 4 * kStep <= n; i += 4 * kStep) {
            __m128i a[4], b[4];
            for (int k = 0; k < 4; ++k) {
                a[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + k * kStep));
                b[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + k * kStep));
            }
            for (int k = 0; k < 4; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + k * kStep), adds(a[k], b[k]));
        }
        for (; i + kStep <= n; i += kStep) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), adds(a, b));
        }
#endif
        for (; i < n; ++i) d[i] = static_cast<T>(std::min(kMax, unsigned(d[i]) + s[i]));
    }
}

}  // namespace

PixOp* PixOpImgAdd::copy() const { return new (std::nothrow) PixOpImgAdd(*this); }
void PixOpImgAdd::combine8(QORPixmap& d, const QORPixmap& s) const { add_saturating<uint8_t>(d, s); }
void PixOpImgAdd::combine16(QORPixmap& d, const QORPixmap& s) const { add_saturating<uint16_t>(d, s); }

PixOp* PixOpImgSub::copy() const { return new (std::nothrow) PixOpImgSub(*this); }
void PixOpImgSub::combine8(QORPixmap& d, const QORPixmap& s) const { subtract_colour<uint8_t>(d, s); }
void PixOpImgSub::combine16(QORPixmap& d, const QORPixmap& s) const { subtract_colour<uint16_t>(d, s); }

PixOp* PixOpImgMul::copy() const { return new (std::nothrow) PixOpImgMul(*this); }
void PixOpImgMul::combine8(QORPixmap& d, const QORPixmap& s) const {
    const uint8_t* product = product_table();
    each_sample<uint8_t>(d, s, [product](uint8_t a, uint8_t b) { return product[(unsigned(a) << 8) | b]; });
}
void PixOpImgMul::combine16(QORPixmap& d, const QORPixmap& s) const {
    each_sample<uint16_t>(d, s, [](uint16_t a, uint16_t b) { return static_cast<uint16_t>(uint32_t(a) * b / 65535u); });
}

PixOp* PixOpImgMin::copy() const { return new (std::nothrow) PixOpImgMin(*this); }
void PixOpImgMin::combine8(QORPixmap& d, const QORPixmap& s) const {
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
