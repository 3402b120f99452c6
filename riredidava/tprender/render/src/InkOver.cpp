#include "InkOver.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "ExactDivision.h"

namespace ink_over {

// The pixel is read and written whole, so that no byte store forces a
// reload; every value is non-negative, so unsigned arithmetic gives the
// signed rule's results.
void pixel(std::uint8_t* p, unsigned sr, unsigned sg, unsigned sb, unsigned d) {
    std::uint8_t px[4];
    std::memcpy(px, p, 4);
    const unsigned D = px[3];
    const auto low = [](unsigned v) { return static_cast<std::uint8_t>(v > 255 ? 255 : v); };
    // The general rule reduced exactly for a clear and an opaque pixel,
    // without its divisions by E.
    if (D == 0) {
        px[0] = static_cast<std::uint8_t>(sr);
        px[1] = static_cast<std::uint8_t>(sg);
        px[2] = static_cast<std::uint8_t>(sb);
        px[3] = static_cast<std::uint8_t>(d);
    } else if (D == 255) {
        const unsigned f = 256 - d;
        px[0] = low((f * px[0] >> 8) + sr);
        px[1] = low((f * px[1] >> 8) + sg);
        px[2] = low((f * px[2] >> 8) + sb);
    } else {
        const unsigned E = low(D + d - (d * D >> 8));
        const unsigned M = std::max(D, d);
        const unsigned f = 256 - d;
#if defined(__SSE2__)
        // The three channels at once in floats, which hold every step
        // exactly: f × v < 2^17, the quotient by 256 is a power of two, and
        // M × (...) / E <= 510 is rounded by less than 1/E from the true
        // quotient, so truncation gives the integer division.
        const __m128i zero = _mm_setzero_si128();
        std::uint32_t word;
        std::memcpy(&word, px, 4);
        const __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(word)), zero), zero);
        const __m128 scaled = _mm_mul_ps(_mm_cvtepi32_ps(v), _mm_set1_ps(static_cast<float>(f) / 256.0f));
        const __m128i sum =
            _mm_add_epi32(_mm_cvttps_epi32(scaled),
                          _mm_setr_epi32(static_cast<int>(sr), static_cast<int>(sg), static_cast<int>(sb), 0));
        const __m128 q = _mm_div_ps(_mm_mul_ps(_mm_cvtepi32_ps(sum), _mm_set1_ps(static_cast<float>(M))),
                                    _mm_set1_ps(static_cast<float>(E)));
        const __m128i n = _mm_cvttps_epi32(q);
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(n, zero), zero);
        word = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
        std::memcpy(px, &word, 4);
#else
        const auto part = [&](unsigned v, unsigned s) { return low(divide_by_byte(M * ((f * v >> 8) + s), E)); };
        px[0] = part(px[0], sr);
        px[1] = part(px[1], sg);
        px[2] = part(px[2], sb);
#endif
        px[3] = static_cast<std::uint8_t>(M);
    }
    std::memcpy(p, px, 4);
}

void literal_plain(std::uint8_t* p, const std::uint8_t* greys, const std::uint8_t* clamps, int n,
                   const RenderColour& c) {
    const unsigned r = static_cast<unsigned>(c.r), g = static_cast<unsigned>(c.g), b = static_cast<unsigned>(c.b),
                   ca = static_cast<unsigned>(c.a);
    const std::uint8_t solid[4] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                   static_cast<std::uint8_t>(b), 255};
    for (int j = 0; j < n; ++j, p += 4) {
        const unsigned v = clamps ? clamps[greys[j]] : greys[j];
        const unsigned a = v == 255 ? ca : ca * v / 255;
        if (a == 255)
            std::memcpy(p, solid, 4);
        else if (a > 0)
            pixel(p, r * a / 255, g * a / 255, b * a / 255, a);
    }
}

void constant_plain(std::uint8_t* p, int n, const RenderColour& c, int d) {
    const unsigned u = static_cast<unsigned>(d);
    const unsigned sr = static_cast<unsigned>(c.r) * u / 255, sg = static_cast<unsigned>(c.g) * u / 255,
                   sb = static_cast<unsigned>(c.b) * u / 255;
    for (int i = 0; i < n; ++i, p += 4) pixel(p, sr, sg, sb, u);
}

#if defined(__SSE2__)
namespace {
// x / 255 in each 16-bit lane, exact for x < 2^16.
inline __m128i div255(__m128i x) {
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}

// Four pixels at alphas a (32-bit lanes, 0..255) in straight colour (r, g, b)
// given as 32-bit lanes of each: every lane gives the bytes pixel() would,
// with the same float steps. Over an opaque pixel the general rule is that
// branch exactly (E = M = 255, and 255 × s / 255 is s in floats), so only the
// clear pixel needs its own result.
[[gnu::always_inline]] inline void four(std::uint8_t* p, __m128i a, __m128i r, __m128i g, __m128i b) {
    const __m128i bytes = _mm_set1_epi32(255);
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i D = _mm_srli_epi32(px, 24);
    // Products below 2^16 stay in the low halves of the lanes.
    const __m128i sr = div255(_mm_mullo_epi16(r, a)), sg = div255(_mm_mullo_epi16(g, a)),
                  sb = div255(_mm_mullo_epi16(b, a));
    const __m128i E =
        _mm_min_epi16(_mm_sub_epi32(_mm_add_epi32(D, a), _mm_srli_epi32(_mm_mullo_epi16(a, D), 8)), bytes);
    const __m128i M = _mm_max_epi16(D, a);
    const __m128i f = _mm_sub_epi32(_mm_set1_epi32(256), a);
    const __m128 Mf = _mm_cvtepi32_ps(M), Ef = _mm_cvtepi32_ps(E);
    const auto channel = [&](__m128i v, __m128i s) {
        // f × v < 2^16, and its quotient by 256 is the float step's.
        const __m128i sum = _mm_add_epi32(_mm_srli_epi32(_mm_mullo_epi16(v, f), 8), s);
        return _mm_min_epi16(_mm_cvttps_epi32(_mm_div_ps(_mm_mul_ps(_mm_cvtepi32_ps(sum), Mf), Ef)), bytes);
    };
    const __m128i out_r = channel(_mm_and_si128(px, bytes), sr);
    const __m128i out_g = channel(_mm_and_si128(_mm_srli_epi32(px, 8), bytes), sg);
    const __m128i out_b = channel(_mm_srli_epi32(_mm_slli_epi32(px, 8), 24), sb);
    const auto pack = [](__m128i x, __m128i y, __m128i z, __m128i w) {
        return _mm_or_si128(_mm_or_si128(x, _mm_slli_epi32(y, 8)),
                            _mm_or_si128(_mm_slli_epi32(z, 16), _mm_slli_epi32(w, 24)));
    };
    const auto pick = [](__m128i mask, __m128i yes, __m128i no) {
        return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
    };
    __m128i out = pack(out_r, out_g, out_b, M);
    out = pick(_mm_cmpeq_epi32(D, _mm_setzero_si128()), pack(sr, sg, sb, a), out);
    // Opaque ink is the colour itself; clear ink leaves the pixel.
    out = pick(_mm_cmpeq_epi32(a, bytes), pack(r, g, b, bytes), out);
    out = pick(_mm_cmpeq_epi32(a, _mm_setzero_si128()), px, out);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), out);
}

// The steps of four() in 256-bit lanes; lambdas would not take the target.
#define KALDRA_AVX2 [[gnu::target("avx2"), gnu::always_inline]] inline
KALDRA_AVX2 __m256i div255_8(__m256i x) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(static_cast<short>(0x8081))), 7);
}
KALDRA_AVX2 __m256i channel_8(__m256i v, __m256i s, __m256i f, __m256 Mf, __m256 Ef) {
    const __m256i sum = _mm256_add_epi32(_mm256_srli_epi32(_mm256_mullo_epi16(v, f), 8), s);
    return _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_div_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(sum), Mf), Ef)),
                            _mm256_set1_epi32(255));
}
KALDRA_AVX2 __m256i pack_8(__m256i x, __m256i y, __m256i z, __m256i w) {
    return _mm256_or_si256(_mm256_or_si256(x, _mm256_slli_epi32(y, 8)),
                           _mm256_or_si256(_mm256_slli_epi32(z, 16), _mm256_slli_epi32(w, 24)));
}

// Eight pixels as four() does them.
KALDRA_AVX2 void eight(std::uint8_t* p, __m256i a, __m256i r, __m256i g, __m256i b) {
    const __m256i bytes = _mm256_set1_epi32(255);
    const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i D = _mm256_srli_epi32(px, 24);
    const __m256i sr = div255_8(_mm256_mullo_epi16(r, a)), sg = div255_8(_mm256_mullo_epi16(g, a)),
                  sb = div255_8(_mm256_mullo_epi16(b, a));
    const __m256i E = _mm256_min_epi32(
        _mm256_sub_epi32(_mm256_add_epi32(D, a), _mm256_srli_epi32(_mm256_mullo_epi16(a, D), 8)), bytes);
    const __m256i M = _mm256_max_epi32(D, a);
    const __m256i f = _mm256_sub_epi32(_mm256_set1_epi32(256), a);
    const __m256 Mf = _mm256_cvtepi32_ps(M), Ef = _mm256_cvtepi32_ps(E);
    const __m256i out_r = channel_8(_mm256_and_si256(px, bytes), sr, f, Mf, Ef);
    const __m256i out_g = channel_8(_mm256_and_si256(_mm256_srli_epi32(px, 8), bytes), sg, f, Mf, Ef);
    const __m256i out_b = channel_8(_mm256_srli_epi32(_mm256_slli_epi32(px, 8), 24), sb, f, Mf, Ef);
    __m256i out = pack_8(out_r, out_g, out_b, M);
    out = _mm256_blendv_epi8(out, pack_8(sr, sg, sb, a), _mm256_cmpeq_epi32(D, _mm256_setzero_si256()));
    out = _mm256_blendv_epi8(out, pack_8(r, g, b, bytes), _mm256_cmpeq_epi32(a, bytes));
    out = _mm256_blendv_epi8(out, px, _mm256_cmpeq_epi32(a, _mm256_setzero_si256()));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), out);
}
#undef KALDRA_AVX2

// Four or eight coverage bytes, through the clamps when there are some.
inline std::uint64_t coverage_bytes(const std::uint8_t* greys, const std::uint8_t* clamps, int n) {
    std::uint8_t v[8] = {};
    if (clamps)
        for (int i = 0; i < n; ++i) v[i] = clamps[greys[i]];
    else
        std::memcpy(v, greys, static_cast<std::size_t>(n));
    std::uint64_t word;
    std::memcpy(&word, v, 8);
    return word;
}
}  // namespace

bool has_eight() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

void literal_four(std::uint8_t* p, const std::uint8_t* greys, const std::uint8_t* clamps, int n,
                  const RenderColour& c) {
    const __m128i r = _mm_set1_epi32(c.r), g = _mm_set1_epi32(c.g), b = _mm_set1_epi32(c.b), ca = _mm_set1_epi32(c.a);
    const bool opaque = c.a == 255;
    int j = 0;
    for (; j + 4 <= n; j += 4, p += 16) {
        const int word = static_cast<int>(coverage_bytes(greys + j, clamps, 4));
        // Four coverage bytes, one to a lane; ca × v / 255 is ca at v = 255.
        const __m128i zero = _mm_setzero_si128();
        __m128i a = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
        if (!opaque) a = div255(_mm_mullo_epi16(a, ca));
        four(p, a, r, g, b);
    }
    if (j < n) literal_plain(p, greys + j, clamps, n - j, c);
}

[[gnu::target("avx2")]] void literal_eight(std::uint8_t* p, const std::uint8_t* greys, const std::uint8_t* clamps,
                                           int n, const RenderColour& c) {
    const __m256i r = _mm256_set1_epi32(c.r), g = _mm256_set1_epi32(c.g), b = _mm256_set1_epi32(c.b),
                  ca = _mm256_set1_epi32(c.a);
    const bool opaque = c.a == 255;
    int j = 0;
    for (; j + 8 <= n; j += 8, p += 32) {
        const auto word = static_cast<long long>(coverage_bytes(greys + j, clamps, 8));
        __m256i a = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(word));
        if (!opaque) a = div255_8(_mm256_mullo_epi16(a, ca));
        eight(p, a, r, g, b);
    }
    if (j < n) literal_four(p, greys + j, clamps, n - j, c);
}

void literal(std::uint8_t* p, const std::uint8_t* greys, const std::uint8_t* clamps, int n, const RenderColour& c) {
    // Ink runs along a row: the pixels a few runs on are asked for now.
    __builtin_prefetch(p + 1024, 1);
    if (n >= 8 && has_eight())
        literal_eight(p, greys, clamps, n, c);
    else
        literal_four(p, greys, clamps, n, c);
}

void constant_four(std::uint8_t* p, int n, const RenderColour& c, int d) {
    const __m128i r = _mm_set1_epi32(c.r), g = _mm_set1_epi32(c.g), b = _mm_set1_epi32(c.b), a = _mm_set1_epi32(d);
    int i = 0;
    for (; i + 4 <= n; i += 4, p += 16) four(p, a, r, g, b);
    if (i < n) constant_plain(p, n - i, c, d);
}

[[gnu::target("avx2")]] void constant_eight(std::uint8_t* p, int n, const RenderColour& c, int d) {
    const __m256i r = _mm256_set1_epi32(c.r), g = _mm256_set1_epi32(c.g), b = _mm256_set1_epi32(c.b),
                  a = _mm256_set1_epi32(d);
    int i = 0;
    for (; i + 8 <= n; i += 8, p += 32) eight(p, a, r, g, b);
    if (i < n) constant_four(p, n - i, c, d);
}

void constant(std::uint8_t* p, int n, const RenderColour& c, int d) {
    if (n >= 8 && has_eight())
        constant_eight(p, n, c, d);
    else
        constant_four(p, n, c, d);
}
#else
bool has_eight() { return false; }
void literal_four(std::uint8_t* p, const std::uint8_t* greys, const std::uint8_t* clamps, int n,
                  const RenderColour& c) {
    literal_plain(p, greys, clamps, n, c);
}
void literal_eight(std::uint8_t* p, const std::uint8_t* greys, const std::uint8_t* clamps, int n,
                   const RenderColour& c) {
    literal_plain(p, greys, clamps, n, c);
}
void literal(std::uint8_t* p, const std::uint8_t* greys, const std::uint8_t* clamps, int n, const RenderColour& c) {
    literal_plain(p, greys, clamps, n, c);
}
void constant_four(std::uint8_t* p, int n, const RenderColour& c, int d) { constant_plain(p, n, c, d); }
void constant_eight(std::uint8_t* p, int n, const RenderColour& c, int d) { constant_plain(p, n, c, d); }
void constant(std::uint8_t* p, int n, const RenderColour& c, int d) { constant_plain(p, n, c, d); }
#endif

}  // namespace ink_over
