#include "PixOpChromaKey.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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
    // Per pixel the bits are red, green, blue and alpha in range.
    return (m & 0x8888) == 0x8888 && (m & (m >> 1) & (m >> 2) & 0x1111) == 0;
#else
    for (int i = 0; i < 4; ++i, p += 4) {
        bool in = true;
        for (int c = 0; c < 3; ++c) in = in && p[c] >= lo[c] && p[c] <= hi[c];
        if (p[3] != 255 || in) return false;
    }
    return true;
#endif
}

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
    for (int x = 0; x < width; ++x, p += 4) {
        if constexpr (sizeof(T) == 1) {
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
