// The line lookup of QORPixmap::render_line, one loop per sample type, sample
// layout and filter: pixels g..o of an RGBA row from a 20.12 fixed-point line
// through the source, stepped exactly in integers.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pixmap_image {

struct LineSource {
    const unsigned char* data;
    size_t bytes_per_row;
    int width, height;
};

struct LineSteps {
    int x, y;            // fixed-point start
    int qx, qy, rx, ry;  // floor quotients and remainders of (end - start) / n
    int n;
};

// One step along the line: the quotients, and a carry from each remainder.
inline void step_along(const LineSteps& st, int& x, int& y, int& ax, int& ay) {
    x += st.qx;
    y += st.qy;
    ax += st.rx;
    ay += st.ry;
    if (ax >= st.n) {
        ax -= st.n;
        ++x;
    }
    if (ay >= st.n) {
        ay -= st.n;
        ++y;
    }
}

template <typename S, int Spp>
inline void put(S* d, const S* s) {
    constexpr S kMax = static_cast<S>(~S(0));
    if constexpr (Spp == 1) {
        d[0] = d[1] = d[2] = s[0];
        d[3] = kMax;
    } else if constexpr (Spp == 2) {
        d[0] = d[1] = d[2] = s[0];
        d[3] = s[1];
    } else if constexpr (Spp == 3) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = kMax;
    } else {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = s[3];
    }
}

// Filter 0 takes the pixel under the point, filter 1 weighs the four around it.
template <typename S, int Spp, int Filter>
void lookup_line(const LineSource& src, const LineSteps& st, S* out, int count) {
    int x = st.x, y = st.y, ax = 0, ay = 0;
    const unsigned char* base = src.data;
    const size_t bpr = src.bytes_per_row;
    const int xlast = (src.width - 1) * 4096, ylast = (src.height - 1) * 4096;
    for (int i = 0; i < count; ++i, out += 4) {
        if constexpr (Filter == 0) {
            const S* s = reinterpret_cast<const S*>(base + size_t(y >> 12) * bpr) + size_t(x >> 12) * Spp;
            put<S, Spp>(out, s);
        } else {
            int fxp = x - 2048, fyp = y - 2048;
            if (fxp < 0) fxp = 0;
            if (fxp >= xlast) fxp = xlast - 1;
            if (fyp < 0) fyp = 0;
            if (fyp >= ylast) fyp = ylast - 1;
            if (fxp < 0 || fyp < 0) {
                out[0] = out[1] = out[2] = out[3] = 0;
            } else {
                const uint32_t fx = uint32_t(fxp) & 4095u, fy = uint32_t(fyp) & 4095u;
                const uint32_t w10 = ((4096 - fy) * fx + 2048) >> 12;
                const uint32_t w01 = (fy * (4096 - fx) + 2048) >> 12;
                const uint32_t w00 = ((4096 - fy) * (4096 - fx) + 2048) >> 12;
                const uint32_t w11 = 4096 - w00 - w10 - w01;
                const S* s00 = reinterpret_cast<const S*>(base + size_t(fyp >> 12) * bpr) + size_t(fxp >> 12) * Spp;
                const S* s01 = reinterpret_cast<const S*>(reinterpret_cast<const unsigned char*>(s00) + bpr);
                const S* s10 = s00 + Spp;
                const S* s11 = s01 + Spp;
                S v[Spp];
                bool clear = false;
                for (int k = Spp - 1; k >= 0; --k) {
                    const uint32_t sum = w00 * s00[k] + w10 * s10[k] + w01 * s01[k] + w11 * s11[k];
                    // Alpha comes last: a weighted alpha of nothing makes the whole pixel 0.
                    if ((Spp == 2 || Spp == 4) && k == Spp - 1 && sum == 0) {
                        clear = true;
                        break;
                    }
                    v[k] = static_cast<S>((sum + 2048) >> 12);
                }
                if (clear) out[0] = out[1] = out[2] = out[3] = 0;
                else put<S, Spp>(out, v);
            }
        }
        step_along(st, x, y, ax, ay);
    }
}

}  // namespace pixmap_image
