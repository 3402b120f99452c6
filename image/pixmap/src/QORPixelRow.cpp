// Defaults of the pixel row interface, raw span copies, and the 16-bit colour
// and colour ramp values the row operations take.
#include "QORPixelRow.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "ProgramError.h"
#include "QORColour.h"

namespace {
constexpr const char* kSource = "image/pixmap/src/QORPixelRow";

void unsupported(int line) { program_error_stream(kSource, line) << "Program error.\n"; }
}  // namespace

uint16_t RGBAPixel16::from_unit(double c) {
    if (!(c >= 0.0)) return 0;
    if (c >= 1.0) return 65535;
    return static_cast<uint16_t>(std::floor(c * 65536.0));
}

RGBAPixel16::RGBAPixel16(const QORColour& colour) {
    const QORColour p(colour, true);
    red = from_unit(p.red());
    green = from_unit(p.green());
    blue = from_unit(p.blue());
    alpha = from_unit(p.alpha());
}

RGBAPixel16 RGBAPixel16::from_doubles(double r, double g, double b, double a) {
    return {from_unit(r), from_unit(g), from_unit(b), from_unit(a)};
}

RGBAPixel16 RGBAPixel16::over(const RGBAPixel16& b, const RGBAPixel16& t) {
    if (b.alpha == 0 || t.alpha == 65535) return t;
    if (t.alpha == 0) return b;
    const uint32_t ta = t.alpha;
    const uint32_t k = 65535u - ta;
    if (b.alpha == 65535) {
        auto mix = [&](uint32_t tc, uint32_t bc) { return static_cast<uint16_t>((tc * ta + bc * k) >> 16); };
        return {mix(t.red, b.red), mix(t.green, b.green), mix(t.blue, b.blue), 65535};
    }
    const uint32_t ba = b.alpha;
    // Both alphas just below 65535 would give 65536: kept in range.
    const uint32_t h = std::min<uint32_t>(65535u, ta + ba - ((ba * ta + 65534u) >> 16));
    // The integer quotient by h, through a double division (a fraction of the
    // divider's time): a numerator below 2^32 over h not dividing it lies at
    // least 1/h below the next whole number, far above the double's spacing
    // there, so truncation gives the integer quotient exactly. It needs no
    // clamp: (ba * bc) >> 16 is below ba, so the numerator stays below 65536 h.
#if defined(__SSE2__) && defined(__x86_64__)
    // The channels side by side, as 16-bit lanes then 32-bit numerators and
    // doubles; a division is lane-exact, so each lane's quotient has the bits
    // of the scalar one. A numerator may pass 2^31, beyond the packed signed
    // conversion: it is set as the low word of 2^52's double, and 2^52 taken off.
    const __m128i tv = _mm_cvtsi64_si128(std::bit_cast<long long>(t));
    const __m128i bv = _mm_cvtsi64_si128(std::bit_cast<long long>(b));
    // The alphas spread over the lanes from each colour's own alpha lane.
    const __m128i vta = _mm_shufflelo_epi16(tv, 0xff), vba = _mm_shufflelo_epi16(bv, 0xff);
    const __m128i vk = _mm_xor_si128(vta, _mm_set1_epi32(-1));
    const __m128i top = _mm_unpacklo_epi16(_mm_mullo_epi16(tv, vta), _mm_mulhi_epu16(tv, vta));
    const __m128i seen = _mm_mulhi_epu16(bv, vba);
    const __m128i n = _mm_add_epi32(top, _mm_unpacklo_epi16(_mm_mullo_epi16(seen, vk), _mm_mulhi_epu16(seen, vk)));
    const __m128i high = _mm_set1_epi32(0x43300000);
    const __m128d two52 = _mm_set1_pd(4503599627370496.0), dh = _mm_set1_pd(static_cast<double>(h));
    const __m128d red_green = _mm_sub_pd(_mm_castsi128_pd(_mm_unpacklo_epi32(n, high)), two52);
    const __m128d blue_alpha = _mm_sub_pd(_mm_castsi128_pd(_mm_unpackhi_epi32(n, high)), two52);
    __m128i q = _mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_div_pd(red_green, dh)),
                                   _mm_cvttpd_epi32(_mm_div_pd(blue_alpha, dh)));
    // Quotients up to 65535 narrow through the signed pack as their low halves.
    q = _mm_srai_epi32(_mm_slli_epi32(q, 16), 16);
    q = _mm_insert_epi16(_mm_packs_epi32(q, q), static_cast<int>(h), 3);
    return std::bit_cast<RGBAPixel16>(_mm_cvtsi128_si64(q));
#else
    const double dh = static_cast<double>(h);
    auto mix = [&](uint32_t tc, uint32_t bc) {
        const double v = static_cast<double>(ta * tc + ((ba * bc) >> 16) * k) / dh;
        return static_cast<uint16_t>(static_cast<int32_t>(v));
    };
    return {mix(t.red, b.red), mix(t.green, b.green), mix(t.blue, b.blue), static_cast<uint16_t>(h)};
#endif
}

RGBARamp16::RGBARamp16(const RGBAPixel16& start, const RGBAPixel16& end, int32_t count)
    : current(start), n(count > 0 ? count : 1) {
    const int32_t d[4] = {int32_t(end.red) - start.red, int32_t(end.green) - start.green,
                          int32_t(end.blue) - start.blue, int32_t(end.alpha) - start.alpha};
    for (int i = 0; i < 4; ++i) {
        steps[i] = d[i] / n;
        remainders[i] = d[i] % n;
        if (remainders[i] < 0) {
            remainders[i] += n;
            steps[i] -= 1;
        }
    }
}

void RGBARamp16::step() {
    uint16_t* c[4] = {&current.red, &current.green, &current.blue, &current.alpha};
    for (int i = 0; i < 4; ++i) {
        uint32_t v = static_cast<uint32_t>(*c[i]) + static_cast<uint32_t>(steps[i]);
        accumulator[i] += remainders[i];
        if (accumulator[i] > n) {
            accumulator[i] -= n;
            ++v;
        }
        *c[i] = static_cast<uint16_t>(v);
    }
}

QORPixelRow::~QORPixelRow() = default;

void QORPixelRow::premultiply() { unsupported(__LINE__); }
void QORPixelRow::set_premultiplied(bool) { unsupported(__LINE__); }
bool QORPixelRow::is_premultiplied() const {
    unsupported(__LINE__);
    return false;
}
void QORPixelRow::composite(uint32_t, uint32_t, QORPixelRow&) { unsupported(__LINE__); }
void QORPixelRow::composite(uint32_t, uint32_t, RGBARamp16&) { unsupported(__LINE__); }
void QORPixelRow::composite(uint32_t, uint32_t, const RGBAPixel16&) { unsupported(__LINE__); }
void QORPixelRow::composite(uint32_t, const RGBAPixel16&) { unsupported(__LINE__); }
void QORPixelRow::composite_masked(uint32_t, uint32_t, QORPixelRow&, const QORPixelRow&, bool) {
    unsupported(__LINE__);
}
void QORPixelRow::composite_masked(uint32_t, uint32_t, RGBARamp16&, const QORPixelRow&, bool) {
    unsupported(__LINE__);
}
void QORPixelRow::composite_masked(uint32_t, uint32_t, const RGBAPixel16&, const QORPixelRow&, bool) {
    unsupported(__LINE__);
}
void QORPixelRow::apply_matte(uint32_t, uint32_t, const QORPixelRow&, bool) { unsupported(__LINE__); }
void QORPixelRow::blend(uint32_t, uint32_t, QORPixelRow&, int, double) { unsupported(__LINE__); }
void QORPixelRow::threshold_alpha(double) { unsupported(__LINE__); }

void QORPixelRow::copy_span(uint32_t from, uint32_t to, const QORPixelRow& source) {
    // Rows of another layout would be read or written past their ends.
    if (source.pixel_size() != pixel_size()) {
        unsupported(__LINE__);
        return;
    }
    to = std::min({to, width_, source.width()});
    if (from >= to) return;
    std::memmove(pixel(from), source.pixel(from), static_cast<size_t>(to - from) * pixel_size());
}
