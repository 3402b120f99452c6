#include "PixOpTint.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "PixOpPixels.h"
#include "PixOpTintAVX2.h"
#include "QORColour.h"
#include "QORPixmap.h"
#include "SimdLevel.h"

namespace {

constexpr const char* kSource = "image/pixmap/src/PixOpTint";

// round(v x 65536) half away from zero; 0 when v is not above 0. Capped so that
// the products below stay inside 64 bits for any colour.
int64_t fixed16(double v) {
    if (!(v > 0.0)) return 0;
    const double scaled = std::round(v * 65536.0);
    return scaled >= 2147483647.0 ? 2147483647 : static_cast<int64_t>(scaled);
}

struct Layout {
    int spp;    // samples per pixel
    int r, g, b;
    int alpha;  // -1 without alpha
};

bool layout_for(const QORPixmap& p, Layout& out) {
    switch (p.samples_per_pixel()) {
        case 3: out = {3, 0, 1, 2, -1}; return true;
        case 4:
            if (p.type() == QORPixmap::ABGR8 || p.type() == QORPixmap::ABGR16)
                out = {4, 3, 2, 1, 0};
            else
                out = {4, 0, 1, 2, 3};
            return true;
        default: return false;  // grey: left as it is
    }
}

inline int64_t grey_of(int64_t r, int64_t g, int64_t b) { return (5 * r + 9 * g + 2 * b) >> 4; }

// 8-bit tables in 32 bits: i x K stays below 2^24, and a tint term is capped
// at 2^24 since any sum from there on saturates to 255 (and, premultiplied, to
// alpha) all the same; sums then stay below 2^25.
struct Tables8 {
    uint32_t tc[3][256];
    uint32_t tint[3];  // the components, below 2^31
    uint32_t A;
};

void build_tables8(Tables8& T, const int64_t t[3], int64_t A) {
    constexpr int64_t kCap = int64_t(1) << 24;
    for (int c = 0; c < 3; ++c) T.tint[c] = static_cast<uint32_t>(t[c]);
    T.A = static_cast<uint32_t>(A);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) T.tc[c][i] = static_cast<uint32_t>(std::min(kCap, A * ((i * t[c]) >> 16)));
}

inline uint8_t mix_opaque(uint32_t v, uint32_t K, uint32_t term) {
    const uint32_t s = (v * K + term) >> 16;
    return static_cast<uint8_t>(s > 255 ? 255 : s);
}

inline uint32_t grey8(uint32_t r, uint32_t g, uint32_t b) { return (5 * r + 9 * g + 2 * b) >> 4; }

// One pixel: opaque ones, the bulk of most frames, take the plain mix; the
// rest are unpremultiplied around it.
template <int R, int G, int B, int AL>
inline void tint8_pixel(unsigned char* px, const Tables8& T, uint32_t K) {
    const uint32_t a = AL < 0 ? 255 : px[AL];
    if (a == 255) {
        // Read all three before writing: a byte store may alias the tables.
        const uint32_t r = px[R], gr = px[G], b = px[B];
        const uint32_t g = grey8(r, gr, b);
        const uint8_t o0 = mix_opaque(r, K, T.tc[0][g]), o1 = mix_opaque(gr, K, T.tc[1][g]),
                      o2 = mix_opaque(b, K, T.tc[2][g]);
        px[R] = o0;
        px[G] = o1;
        px[B] = o2;
        return;
    }
    if (a == 0) return;
    const int off[3] = {R, G, B};
    uint32_t u[3];
    // A sample above its alpha is not valid premultiplied colour; keep its
    // straight value inside the tables.
    for (int c = 0; c < 3; ++c) u[c] = std::min<uint32_t>(255, px[off[c]] * 255u / a);
    const uint32_t g = grey8(u[0], u[1], u[2]);
    uint8_t o[3];
    for (int c = 0; c < 3; ++c) {
        const uint32_t v = a * ((u[c] * K + T.tc[c][g]) >> 16) / 255;
        o[c] = static_cast<uint8_t>(std::min(v, a));
    }
    for (int c = 0; c < 3; ++c) px[off[c]] = o[c];
}

template <int SPP, int R, int G, int B, int AL>
void tint8_rows(QORPixmap& p, const Tables8& T, uint32_t K) {
    const bool wide = SPP == 4 && simd_level() >= SimdLevel::AVX2;
    const int w = p.width();
    for (int y = 0; y < p.height(); ++y) {
        unsigned char* row = p.data() + size_t(y) * p.bytes_per_row();
        if (!wide) {
            for (int x = 0; x < w; ++x) tint8_pixel<R, G, B, AL>(row + size_t(x) * SPP, T, K);
            continue;
        }
        // Runs of opaque blocks in vectors; a block with any other alpha, and
        // the row's tail, pixel by pixel.
        for (int x = 0; x < w;) {
            x = tint_avx2::opaque_run(row, x, w, T.tint, T.A, K, AL == 0);
            const int stop = std::min(w, x + 8);
            for (; x < stop; ++x) tint8_pixel<R, G, B, AL>(row + size_t(x) * SPP, T, K);
        }
    }
}

void tint8(QORPixmap& p, const Layout& L, const int64_t t[3], int64_t A) {
    Tables8 T;
    build_tables8(T, t, A);
    const auto K = static_cast<uint32_t>(65536 - A);
    if (L.spp == 3) tint8_rows<3, 0, 1, 2, -1>(p, T, K);
    else if (L.alpha == 0) tint8_rows<4, 3, 2, 1, 0>(p, T, K);
    else tint8_rows<4, 0, 1, 2, 3>(p, T, K);
}

void tint16(QORPixmap& p, const Layout& L, const int64_t t[3], int64_t A) {
    const int64_t K = 65536 - A;
    const int off[3] = {L.r, L.g, L.b};
    for (int y = 0; y < p.height(); ++y) {
        uint16_t* px = reinterpret_cast<uint16_t*>(p.data() + size_t(y) * p.bytes_per_row());
        for (int x = 0; x < p.width(); ++x, px += L.spp) {
            const int64_t a = L.alpha < 0 ? 65535 : px[L.alpha];
            if (a == 0) continue;
            const int64_t g = grey_of(px[L.r], px[L.g], px[L.b]);
            if (a == 65535) {
                for (int c = 0; c < 3; ++c) {
                    const int64_t v = (px[off[c]] * K + ((t[c] * g) >> 16) * A) >> 16;
                    px[off[c]] = static_cast<uint16_t>(std::min<int64_t>(v, 65535));
                }
            } else {
                for (int c = 0; c < 3; ++c) {
                    const int64_t u = px[off[c]] * int64_t(65535) / a;
                    const int64_t v = a * ((((t[c] * g) >> 16) * A + u * K) >> 16) / 65535;
                    px[off[c]] = static_cast<uint16_t>(std::min<int64_t>(v, a));
                }
            }
        }
    }
}

}  // namespace

PixOpTint::PixOpTint(const QORColour& colour, double amount) {
    tint_[0] = fixed16(colour.red());
    tint_[1] = fixed16(colour.green());
    tint_[2] = fixed16(colour.blue());
    if (!(amount > 0.0)) amount_ = 0;
    else if (amount >= 1.0) amount_ = 65536;
    else amount_ = static_cast<int64_t>(std::round(amount * 65536.0));
}

PixOp* PixOpTint::copy() const { return new (std::nothrow) PixOpTint(*this); }

bool PixOpTint::apply_in_place(QORPixmap* pixmap) {
    if (pixmap == nullptr || !pixmap->ensure_loaded()) return false;
    if (!pixop::supported_or_report(*pixmap, kSource, __LINE__)) return false;
    Layout layout;
    if (!layout_for(*pixmap, layout)) return true;
    if (pixmap->bits_per_sample() == 8) tint8(*pixmap, layout, tint_, amount_);
    else tint16(*pixmap, layout, tint_, amount_);
    return true;
}
