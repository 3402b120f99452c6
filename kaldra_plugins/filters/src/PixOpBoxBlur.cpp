#include "PixOpBoxBlur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "QORPixmap.h"

namespace {

// Beyond this the window already covers any row a pixmap can hold.
constexpr double kMaxHalfWindow = 1 << 30;

template <typename T, int spp>
void blur_rows(const QORPixmap& src, QORPixmap& out, const IntRect& rect, int r) {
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
        for (int i = 0; i < w; ++i) {
            const int64_t x = x0 + i;
            const int64_t add = x + r, sub = x - r;
            if (add >= 0 && add < sw)
                for (int c = 0; c < spp; ++c) sum[c] += s[add * spp + c];
            // The sums are never negative: truncating after adding a half rounds.
            for (int c = 0; c < spp; ++c) o[i * spp + c] = static_cast<T>(double(sum[c]) * scale + 0.5);
            if (sub >= 0 && sub < sw)
                for (int c = 0; c < spp; ++c) sum[c] -= s[sub * spp + c];
        }
    }
}

template <typename T>
void blur_rows_any(const QORPixmap& src, QORPixmap& out, const IntRect& rect, int r) {
    switch (src.samples_per_pixel()) {
        case 1: blur_rows<T, 1>(src, out, rect, r); break;
        case 2: blur_rows<T, 2>(src, out, rect, r); break;
        case 3: blur_rows<T, 3>(src, out, rect, r); break;
        default: blur_rows<T, 4>(src, out, rect, r); break;
    }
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
    if (bits == 16)
        blur_rows_any<uint16_t>(*pixmap, *out, rect_, r);
    else
        blur_rows_any<uint8_t>(*pixmap, *out, rect_, r);
    return out.release();
}
