// The blur tests' sources: an opaque RGBA pixmap whose colour varies from
// pixel to pixel, and one of a single (premultiplied) colour.
#pragma once
#include "QORPixmap.h"

template <typename T>
QORPixmap* opaque_pattern(int w, int h) {
    auto* p = new QORPixmap(w, h, sizeof(T) == 2 ? QORPixmap::RGBA16 : QORPixmap::RGBA8);
    const unsigned max = sizeof(T) == 2 ? 65535 : 255;
    for (int y = 0; y < h; ++y) {
        T* r = reinterpret_cast<T*>(p->row(y));
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) r[x * 4 + c] = static_cast<T>((x * 37 + y * 91 + c * 53) * 7919 % (max + 1));
            r[x * 4 + 3] = static_cast<T>(max);
        }
    }
    return p;
}

// Every pixel the four 8-bit samples, widened by 257 at 16 bits.
template <typename T>
QORPixmap* flat_colour(int w, int h, const unsigned (&rgba)[4]) {
    auto* p = new QORPixmap(w, h, sizeof(T) == 2 ? QORPixmap::RGBA16 : QORPixmap::RGBA8);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w * 4; ++i)
            reinterpret_cast<T*>(p->row(y))[i] = static_cast<T>(rgba[i % 4] * (sizeof(T) == 2 ? 257 : 1));
    return p;
}
