// An opaque RGBA pixmap whose colour varies from pixel to pixel, so that
// premultiplying leaves it as it is: the blur tests' source.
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
