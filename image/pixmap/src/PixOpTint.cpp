#include "PixOpTint.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "PixOpPixels.h"
#include "QORColour.h"
#include "QORPixmap.h"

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

void tint8(QORPixmap& p, const Layout& L, const int64_t t[3], int64_t A) {
    const int64_t K = 65536 - A;
    int64_t k8[256], tc[3][256];
    for (int i = 0; i < 256; ++i) {
        k8[i] = i * K;
        for (int c = 0; c < 3; ++c) tc[c][i] = A * ((i * t[c]) >> 16);
    }
    const int off[3] = {L.r, L.g, L.b};
    for (int y = 0; y < p.height(); ++y) {
        unsigned char* px = p.data() + size_t(y) * p.bytes_per_row();
        for (int x = 0; x < p.width(); ++x, px += L.spp) {
            const int a = L.alpha < 0 ? 255 : px[L.alpha];
            if (a == 0) continue;
            if (a == 255) {
                const int64_t g = grey_of(px[L.r], px[L.g], px[L.b]);
                for (int c = 0; c < 3; ++c) {
                    const int64_t sum = k8[px[off[c]]] + tc[c][g];
                    px[off[c]] = sum >= (int64_t(1) << 24) ? 255 : static_cast<unsigned char>(sum >> 16);
                }
            } else {
                int u[3];
                // A sample above its alpha is not valid premultiplied colour; keep
                // its straight value inside the tables.
                for (int c = 0; c < 3; ++c) u[c] = std::min(255, px[off[c]] * 255 / a);
                const int64_t g = grey_of(u[0], u[1], u[2]);
                for (int c = 0; c < 3; ++c) {
                    const int64_t v = a * ((k8[u[c]] + tc[c][g]) >> 16) / 255;
                    px[off[c]] = static_cast<unsigned char>(std::min<int64_t>(v, a));
                }
            }
        }
    }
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
