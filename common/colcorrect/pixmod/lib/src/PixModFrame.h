// What the black-and-white and tint modifiers share: which pixmaps they
// change, the result pixmap they fill, and rounding half away from zero.
#pragma once
#include <cmath>
#include <cstdint>
#include <new>

#include "HugePages.h"

#include "QORPixmap.h"

namespace pixmod_frame {

// 8- or 16-bit RGB or RGBA with pixels present.
inline bool changes(const QORPixmap* p) {
    if (p == nullptr || p->data() == nullptr || p->width() <= 0 || p->height() <= 0) return false;
    switch (p->type()) {
        case QORPixmap::RGBA8:
        case QORPixmap::RGB8:
        case QORPixmap::RGBA16:
        case QORPixmap::RGB16:
            return true;
        default:
            return false;
    }
}

inline QORPixmap* unchanged_copy(const QORPixmap* p) { return p != nullptr ? new (std::nothrow) QORPixmap(*p) : nullptr; }

// A big result is backed by huge pages before its first write.
inline void prefer_large_pages(QORPixmap& p) { advise_huge_pages(p.data(), p.data_size()); }

// A pixmap of the source's size and type, its resolution, aspect ratio 1;
// null when it cannot be had.
inline QORPixmap* result_for(const QORPixmap& src) {
    auto* r = new (std::nothrow) QORPixmap(src.width(), src.height(), src.type());
    if (r == nullptr) return nullptr;
    if (r->data() == nullptr) {
        delete r;
        return nullptr;
    }
    r->set_dpi_and_aspect(src.dpi(), 1.0);
    prefer_large_pages(*r);
    return r;
}

// Rounded half away from zero and kept within 0..max, as std::lround rounds:
// below max (at most 65535) the fraction v - trunc(v) is exact in a float,
// so comparing it with one half decides as lround does, without its call.
inline uint32_t rounded_sample(float v, uint32_t max) {
    if (!(v > 0.0f)) return 0u;
    if (!(v < static_cast<float>(max))) return max;
    const uint32_t n = static_cast<uint32_t>(v);
    return v - static_cast<float>(n) >= 0.5f ? n + 1 : n;
}

// Every pixel of src into dst (same size and type), samples of type T, by
// f(in, out, samples per pixel).
template <class T, class F>
void for_each_pixel(const QORPixmap& src, QORPixmap& dst, F&& f) {
    const int spp = static_cast<int>(src.samples_per_pixel());
    for (int y = 0; y < src.height(); ++y) {
        const T* in = reinterpret_cast<const T*>(src.row(y));
        T* out = reinterpret_cast<T*>(dst.row(y));
        for (int x = 0; x < src.width(); ++x, in += spp, out += spp) f(in, out);
    }
}

}  // namespace pixmod_frame
