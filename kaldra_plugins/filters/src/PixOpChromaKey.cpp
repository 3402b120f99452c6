#include "PixOpChromaKey.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "ChromaKeyFour.h"
#include "ProgramError.h"
#include "SimdLevel.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif
#include "ProgressMonitor.h"
#include "QORPixmap.h"

namespace {
constexpr const char* kSource = "\\kaldra_plugins\\filters\\lib\\src\\PixOpChromaKey";
constexpr int kUnsupportedLine = 76;

// std::lround for the non-negative values the key writes, without the
// library call: taking the whole part off leaves the fraction exactly.
inline long round_half_up(double v) {
    long i = static_cast<long>(v);
    if (v - static_cast<double>(i) >= 0.5) ++i;
    return i;
}
// Far pixels are told apart in the premultiplied domain, without a division
// or root: a squared distance at or beyond this, times alpha squared, is far.
// The margin leaves the boundary to the exact test.
inline double far_bound(double tolerance) {
    return tolerance > 0.0 ? 3.0 * tolerance * tolerance * (1.0 + 1e-9) : 0.0;
}

// True when each of the four 8-bit pixels at p is opaque with a channel
// outside its near range, so the key leaves all four alone.
inline bool four_far(const unsigned char* p, const unsigned char* lo, const unsigned char* hi) {
#if defined(__x86_64__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    uint32_t l, h;
    std::memcpy(&l, lo, 4);
    std::memcpy(&h, hi, 4);
    const __m128i in = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi32(int(l))), v),
                                     _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi32(int(h))), v));
    const int m = _mm_movemask_epi8(in);
    // Per pixel the bits are red, green, blue and alpha in range; & rather
    // than && so that the blocks' answers gather without a branch.
    return ((m & 0x8888) == 0x8888) & ((m & (m >> 1) & (m >> 2) & 0x1111) == 0);
#else
    for (int i = 0; i < 4; ++i, p += 4) {
        bool in = true;
        for (int c = 0; c < 3; ++c) in = in && p[c] >= lo[c] && p[c] <= hi[c];
        if (p[3] != 255 || in) return false;
    }
    return true;
#endif
}

#if defined(__x86_64__)
// The distance test and the keyed result of four opaque or translucent 8-bit
// pixels, two at a time in doubles, with the plain loop's operations in its
// order: sums, quotients and roots round alike, so the bytes do too. Leaves
// in p only the pixels that loop would change.
struct KeyFour {
    chroma_key::KeyParams k;

    // round_half_up for two lanes; the int32 results in the low half.
    static __m128i round2(__m128d v) {
        const __m128i i = _mm_cvttpd_epi32(v);
        const __m128d up = _mm_cmpge_pd(_mm_sub_pd(v, _mm_cvtepi32_pd(i)), _mm_set1_pd(0.5));
        return _mm_sub_epi32(i, _mm_shuffle_epi32(_mm_castpd_si128(up), 0x08));
    }

    // Two pixels' channels; answers their lanes keyed (bits 0 and 1) and
    // sets out to their results, four int32 channels packed as bytes.
    int two(__m128d r, __m128d g, __m128d b, __m128d a, __m128i* out) const {
        const __m128d zero = _mm_setzero_pd();
        const __m128d er = _mm_sub_pd(r, _mm_mul_pd(_mm_set1_pd(k.kr), a));
        const __m128d eg = _mm_sub_pd(g, _mm_mul_pd(_mm_set1_pd(k.kg), a));
        const __m128d eb = _mm_sub_pd(b, _mm_mul_pd(_mm_set1_pd(k.kb), a));
        const __m128d sum = _mm_add_pd(_mm_add_pd(_mm_mul_pd(er, er), _mm_mul_pd(eg, eg)), _mm_mul_pd(eb, eb));
        __m128d live = _mm_andnot_pd(_mm_cmpeq_pd(a, zero),
                                     _mm_cmplt_pd(sum, _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(k.reject), a), a)));
        if (_mm_movemask_pd(live) == 0) return 0;
        // Lanes already out may divide by zero; their results are dropped.
        const __m128d qr = _mm_div_pd(r, a), qg = _mm_div_pd(g, a), qb = _mm_div_pd(b, a);
        const __m128d dr = _mm_sub_pd(qr, _mm_set1_pd(k.kr)), dg = _mm_sub_pd(qg, _mm_set1_pd(k.kg)),
                      db = _mm_sub_pd(qb, _mm_set1_pd(k.kb));
        const __m128d d = _mm_sqrt_pd(_mm_div_pd(
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(dr, dr), _mm_mul_pd(dg, dg)), _mm_mul_pd(db, db)), _mm_set1_pd(3.0)));
        live = _mm_and_pd(live, _mm_cmplt_pd(d, _mm_set1_pd(k.tolerance)));
        const int keyed = _mm_movemask_pd(live);
        if (keyed == 0) return 0;
        const __m128d band = _mm_cmpge_pd(d, _mm_set1_pd(k.inner));
        const __m128d t = _mm_div_pd(_mm_sub_pd(d, _mm_set1_pd(k.inner)), _mm_set1_pd(k.tolerance - k.inner));
        const __m128d f = _mm_and_pd(band, _mm_mul_pd(_mm_div_pd(a, _mm_set1_pd(255.0)), t));
        const __m128d keep = _mm_sub_pd(_mm_set1_pd(1.0), t);
        auto spill = [&](__m128d q, double kc) {
            const __m128d off = _mm_max_pd(_mm_sub_pd(q, _mm_mul_pd(_mm_set1_pd(kc), keep)), zero);
            return _mm_or_pd(_mm_and_pd(band, off), _mm_andnot_pd(band, q));
        };
        const __m128d na = _mm_mul_pd(f, _mm_set1_pd(255.0));
        const __m128i mask = _mm_set1_epi32(255);
        const __m128i cr = _mm_and_si128(round2(_mm_mul_pd(na, spill(qr, k.kr))), mask);
        const __m128i cg = _mm_and_si128(round2(_mm_mul_pd(na, spill(qg, k.kg))), mask);
        const __m128i cb = _mm_and_si128(round2(_mm_mul_pd(na, spill(qb, k.kb))), mask);
        const __m128i ca = _mm_and_si128(round2(na), mask);
        *out = _mm_or_si128(_mm_or_si128(cr, _mm_slli_epi32(cg, 8)),
                            _mm_or_si128(_mm_slli_epi32(cb, 16), _mm_slli_epi32(ca, 24)));
        return keyed;
    }

    // The four pixels at p keyed in place.
    void operator()(unsigned char* p) const {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i byte = _mm_set1_epi32(255);
        const __m128i ir = _mm_and_si128(v, byte), ig = _mm_and_si128(_mm_srli_epi32(v, 8), byte),
                      ib = _mm_and_si128(_mm_srli_epi32(v, 16), byte), ia = _mm_srli_epi32(v, 24);
        for (int h = 0; h < 2; ++h) {
            // Lanes 0 and 1, then 2 and 3, to doubles.
            auto half = [h](__m128i c) { return _mm_cvtepi32_pd(h == 0 ? c : _mm_shuffle_epi32(c, 0xEE)); };
            __m128i out;
            const int keyed = two(half(ir), half(ig), half(ib), half(ia), &out);
            if (keyed == 0) continue;
            uint32_t px[4];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(px), out);
            for (int i = 0; i < 2; ++i)
                if (keyed >> i & 1) std::memcpy(p + 8 * h + 4 * i, &px[i], 4);
        }
    }
};
#endif

}  // namespace

template <class T>
void PixOpChromaKey::key_row(T* p, int width, double full, const double* opaque_squares,
                             const unsigned char* near_lo, const unsigned char* near_hi) const {
    const double kr = key_.red(), kg = key_.green(), kb = key_.blue();
    const double reject = far_bound(tolerance_);
    const double opaque_reject = reject * 255.0 * 255.0;
    // The last pixel keyed and what it became: flat colour areas repeat a
    // pixel many times over, and the result depends on the pixel alone.
    T last_in[4] = {0, 0, 0, 0}, last_out[4] = {0, 0, 0, 0};
    int x = 0;
#if defined(__x86_64__)
    if constexpr (sizeof(T) == 1) {
        if (near_lo != nullptr) {
            // With vectors, whole blocks of four: which are not far is found
            // for 64 blocks at a time without a branch (far and near mix at
            // random in busy areas), then only those are keyed, reusing the
            // result of a block repeating the last.
            const chroma_key::KeyParams params{kr, kg, kb, reject, tolerance_, inner_};
            const KeyFour key_four{params};
            const bool avx2 = simd_level() >= SimdLevel::AVX2;
            __m128i block_in = _mm_setzero_si128(), block_out = _mm_setzero_si128();
            const int blocks = width / 4;
            for (int first = 0; first < blocks; first += 64) {
                unsigned char* base = p + 16 * static_cast<size_t>(first);
                const int n = std::min(64, blocks - first);
                uint64_t near = 0;
                for (int i = 0; i < n; ++i)
                    near |= static_cast<uint64_t>(!four_far(base + 16 * i, near_lo, near_hi)) << i;
                for (; near != 0; near &= near - 1) {
                    unsigned char* b = base + 16 * std::countr_zero(near);
                    __m128i* q = reinterpret_cast<__m128i*>(b);
                    const __m128i v = _mm_loadu_si128(q);
                    if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, block_in)) == 0xFFFF) {
                        _mm_storeu_si128(q, block_out);
                        continue;
                    }
                    if (avx2)
                        chroma_key::key_four_avx2(params, b);
                    else
                        key_four(b);
                    block_in = v;
                    block_out = _mm_loadu_si128(q);
                }
            }
            x = 4 * blocks;
            p += 16 * static_cast<size_t>(blocks);
        }
    }
#endif
    for (; x < width; ++x, p += 4) {
        if constexpr (sizeof(T) == 1) {
            // Without vectors (the tail of a row with them), far blocks alone.
            if (near_lo != nullptr && x + 4 <= width && four_far(p, near_lo, near_hi)) {
                x += 3;
                p += 12;
                continue;
            }
        }
        if (p[0] == last_in[0] && p[1] == last_in[1] && p[2] == last_in[2] && p[3] == last_in[3]) {
            for (int c = 0; c < 4; ++c) p[c] = last_out[c];
            continue;
        }
        for (int c = 0; c < 4; ++c) last_in[c] = last_out[c] = p[c];
        const double a = p[3];
        if (a == 0) continue;
        if (opaque_squares != nullptr && p[3] == 255) {
            // The same squares and sum as below, looked up.
            const double* sq = opaque_squares;
            if (sq[p[0]] + sq[256 + p[1]] + sq[512 + p[2]] >= opaque_reject) continue;
        } else {
            const double er = p[0] - kr * a, eg = p[1] - kg * a, eb = p[2] - kb * a;
            if (er * er + eg * eg + eb * eb >= reject * a * a) continue;
        }
        double r = p[0] / a, g = p[1] / a, b = p[2] / a;
        const double d = std::sqrt(((r - kr) * (r - kr) + (g - kg) * (g - kg) + (b - kb) * (b - kb)) / 3.0);
        if (!(d < tolerance_)) continue;
        double f = 0.0;
        if (d >= inner_) {
            // inner < tolerance here, so the band has a width.
            const double t = (d - inner_) / (tolerance_ - inner_);
            f = (a / full) * t;
            r = std::max(0.0, r - kr * (1.0 - t));
            g = std::max(0.0, g - kg * (1.0 - t));
            b = std::max(0.0, b - kb * (1.0 - t));
        }
        const double na = f * full;
        p[0] = static_cast<T>(round_half_up(na * r));
        p[1] = static_cast<T>(round_half_up(na * g));
        p[2] = static_cast<T>(round_half_up(na * b));
        p[3] = static_cast<T>(round_half_up(na));
        for (int c = 0; c < 4; ++c) last_out[c] = p[c];
    }
}

void PixOpChromaKey::apply(QORPixmap* pixmap, ProgressMonitor* cancel) const {
    if (pixmap == nullptr || !pixmap->ensure_loaded() || pixmap->data() == nullptr) return;
    const int bits = pixmap->bits_per_sample();
    if (pixmap->samples_per_pixel() != 4 || (bits != 8 && bits != 16) || pixmap->type() == QORPixmap::ABGR8 ||
        pixmap->type() == QORPixmap::ABGR16) {
        program_error_stream(kSource, kUnsupportedLine) << "Unsupported image type.\n";
        return;
    }
    // For opaque 8-bit pixels the far test's squared differences, per channel value.
    double squares[3 * 256];
    const double keys[3] = {key_.red(), key_.green(), key_.blue()};
    for (int c = 0; c < 3; ++c) {
        for (int v = 0; v < 256; ++v) {
            const double e = v - keys[c] * 255.0;
            squares[256 * c + v] = e * e;
        }
    }
    // A sum of squares reaches the far bound once any one of them does, and
    // each channel's squares fall and rise once over its values: the values
    // whose square stays below the bound form one range (empty as 1 to 0).
    const double opaque_reject = far_bound(tolerance_) * 255.0 * 255.0;
    unsigned char near_lo[4] = {1, 1, 1, 255}, near_hi[4] = {0, 0, 0, 255};
    for (int c = 0; c < 3; ++c) {
        int lo = 0;
        while (lo < 256 && !(squares[256 * c + lo] < opaque_reject)) ++lo;
        int hi = lo;
        while (hi + 1 < 256 && squares[256 * c + hi + 1] < opaque_reject) ++hi;
        if (lo < 256) {
            near_lo[c] = static_cast<unsigned char>(lo);
            near_hi[c] = static_cast<unsigned char>(hi);
        }
    }
    const bool blocks = simd_level() >= SimdLevel::SSE2;
    for (int y = 0; y < pixmap->height(); ++y) {
        if (cancel != nullptr && cancel->poll(0)) return;
        if (bits == 8) {
            key_row(pixmap->row(y), pixmap->width(), 255.0, squares, blocks ? near_lo : nullptr, near_hi);
        } else {
            key_row(reinterpret_cast<uint16_t*>(pixmap->row(y)), pixmap->width(), 65535.0, nullptr, nullptr,
                    nullptr);
        }
    }
}
