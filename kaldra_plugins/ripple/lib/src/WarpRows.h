// The filtered warp's reads of a mipmap, one output row at a time: the level
// for each pixel's footprint, bilinear within it, blended with the next
// coarser level between powers of two. The RGBA8 row is written once over a
// kernel (the four-pixel weighted sum and the store), so the plain build and
// the AVX2 one do the same arithmetic in the same order. Everything here has
// internal linkage on purpose: the AVX2 unit's copies must never stand in for
// the plain ones at link time.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "QORPixmap.h"

namespace warp_rows {
namespace {

// Far beyond any pixmap, yet safely converted to int.
constexpr double kOutside = 1e9;

inline int floor_int(double v) {
    const int i = static_cast<int>(v);
    return i > v ? i - 1 : i;
}

// A footprint that the mipmap can use: 1 for anything not a positive number.
inline double footprint(double f) { return f > 0.0 && f < kOutside ? f : 1.0; }

// Bilinear reads of one mipmap level, pixel centres at half-integer points
// counted up from the bottom row; neighbours outside count as transparent.
struct LevelReader {
    const QORPixmap* p = nullptr;
    int samples = 4;
    bool wide = false;

    // Adds weight x the sample at (x, y), level pixels, into acc.
    void add(double x, double y, double weight, double* acc) const {
        const double u = x - 0.5;
        const double v = (p->height() - y) - 0.5;
        if (!(std::fabs(u) < kOutside && std::fabs(v) < kOutside)) return;
        // Within kOutside truncation toward zero is floor once corrected.
        const int x0 = floor_int(u), y0 = floor_int(v);
        const double s = u - x0, t = v - y0;
        const double w[4] = {(1 - s) * (1 - t), s * (1 - t), (1 - s) * t, s * t};
        if (samples == 4 && !wide && x0 >= 0 && y0 >= 0 && x0 + 1 < p->width() && y0 + 1 < p->height()) {
            // All four inside: the common case of 8-bit RGBA, without the checks.
            const unsigned char* a = p->data() + static_cast<ptrdiff_t>(y0) * p->bytes_per_row() + 4 * x0;
            const unsigned char* b = a + p->bytes_per_row();
            const double w0 = weight * w[0], w1 = weight * w[1], w2 = weight * w[2], w3 = weight * w[3];
            // Summed in locals: stores through acc could alias the bytes.
            double sum[4];
            for (int i = 0; i < 4; ++i) sum[i] = w0 * a[i] + w1 * a[4 + i] + w2 * b[i] + w3 * b[4 + i];
            for (int i = 0; i < 4; ++i) acc[i] += sum[i];
            return;
        }
        for (int k = 0; k < 4; ++k) {
            const int xx = x0 + (k & 1), yy = y0 + (k >> 1);
            if (xx < 0 || yy < 0 || xx >= p->width() || yy >= p->height()) continue;
            const double wk = weight * w[k];
            const unsigned char* q = p->row(yy);
            if (samples == 4 && !wide) {
                const unsigned char* q8 = q + 4 * static_cast<size_t>(xx);
                acc[0] += wk * q8[0];
                acc[1] += wk * q8[1];
                acc[2] += wk * q8[2];
                acc[3] += wk * q8[3];
            } else if (wide) {
                const auto* q16 = reinterpret_cast<const uint16_t*>(q) + static_cast<size_t>(xx) * samples;
                for (int i = 0; i < samples; ++i) acc[i] += wk * q16[i];
            } else {
                const unsigned char* q8 = q + static_cast<size_t>(xx) * samples;
                for (int i = 0; i < samples; ++i) acc[i] += wk * q8[i];
            }
        }
    }
};

// The levels an RGBA8 row reads: pixmaps[k] is level k, scales[k] = 2^-k.
struct Levels {
    const QORPixmap* const* pixmaps;
    const double* scales;
    int count;
};

// The level f and the blend t towards level f + 1 for a footprint: both
// levels read (f + 1 with weight t) unless f is the last, read alone.
template <class Read>
__attribute__((always_inline)) inline void read_footprint(const Levels& lv, double x, double y, double scale, Read&& read) {
    const int last = lv.count - 1;
    if (scale <= 1.0) {
        read(0, x, y, 1.0);
        return;
    }
    const double l = std::log2(scale);
    const int f = static_cast<int>(std::floor(l));
    if (f >= last) {
        const double k = lv.scales[last];
        read(last, x * k, y * k, 1.0);
        return;
    }
    const double t = l - f;
    const double k = lv.scales[f];
    read(f, x * k, y * k, 1.0 - t);
    read(f + 1, x * k * 0.5, y * k * 0.5, t);
}

// One level's layout as the RGBA8 row reads it.
struct Grid {
    const uint8_t* data;
    ptrdiff_t stride;
    double height;
    double last_x, last_y;  // width - 1, height - 1: the last top-left corner is below
    const QORPixmap* p;
};

// One bilinear read, worked out ahead of its sums: the 2x2 block's top-left
// byte and row stride with the four weights; or, for a point whose block is
// not wholly inside (top-left null), the point, weight and level for
// LevelReader itself.
struct Read {
    const uint8_t* a;
    ptrdiff_t stride;  // the level, for the general read
    double w[4];       // x, y and weight for the general read
};

// The read of weight x the bilinear sample at (x, y) of level g, as
// LevelReader::add weighs it.
__attribute__((always_inline)) inline Read plan_read(const Grid& g, int level, double x, double y, double weight) {
    const double u = x - 0.5;
    const double v = (g.height - y) - 0.5;
    // Both at least 0 and below the last index: floor is truncation, and the
    // 2x2 block lies inside (not a number fails and takes the general read).
    if (u >= 0.0 && v >= 0.0 && u < g.last_x && v < g.last_y) {
        const int x0 = static_cast<int>(u), y0 = static_cast<int>(v);
        const double s = u - x0, t = v - y0;
        return {g.data + static_cast<ptrdiff_t>(y0) * g.stride + 4 * x0,
                g.stride,
                {weight * ((1 - s) * (1 - t)), weight * (s * (1 - t)), weight * ((1 - s) * t), weight * (s * t)}};
    }
    return {nullptr, level, {x, y, weight, 0.0}};
}

// One RGBA8 row through Kernel: Kernel::Acc holds the four sums;
// Kernel::add (acc, top-left, below it, w0..w3) adds the weighted 2x2 block;
// to_array / from_array cross to the general read at the edges; store
// rounds and clamps into the four bytes. The reads of a run of pixels are
// planned first and summed after, so neither waits on the other's chain.
// A level count never exceeds the bits of an int's size.
constexpr int kMaxLevels = 64;

// The levels' layouts into grids (kMaxLevels of them); answers how many.
inline int make_grids(const Levels& lv, Grid* grids) {
    const int levels = std::min(lv.count, kMaxLevels);
    for (int k = 0; k < levels; ++k) {
        const QORPixmap* p = lv.pixmaps[k];
        grids[k] = {p->data(), static_cast<ptrdiff_t>(p->bytes_per_row()), static_cast<double>(p->height()),
                    p->width() - 1.0, p->height() - 1.0, p};
    }
    return levels;
}

template <class Kernel>
void filter_row_rgba8(const Levels& lv, const double* mapped, const double* stretch, double oversampling, int count,
                      uint8_t* dst) {
    Grid grids[kMaxLevels];
    const Levels bounded{lv.pixmaps, lv.scales, make_grids(lv, grids)};
    constexpr int kRun = 64;
    Read reads[2 * kRun];
    int8_t per_pixel[kRun];
    for (int start = 0; start < count; start += kRun) {
        const int run = std::min(kRun, count - start);
        int planned = 0;
        for (int col = 0; col < run; ++col) {
            const size_t c = static_cast<size_t>(start + col);
            const int before = planned;
            read_footprint(bounded, mapped[2 * c], mapped[2 * c + 1], footprint(stretch[c] * oversampling),
                           [&](int level, double x, double y, double weight) __attribute__((always_inline)) {
                               reads[planned++] = plan_read(grids[level], level, x, y, weight);
                           });
            per_pixel[col] = static_cast<int8_t>(planned - before);
        }
        const Read* r = reads;
        for (int col = 0; col < run; ++col, dst += 4) {
            typename Kernel::Acc acc = Kernel::zero();
            for (int k = 0; k < per_pixel[col]; ++k, ++r) {
                if (r->a != nullptr) {
                    Kernel::add(acc, r->a, r->a + r->stride, r->w[0], r->w[1], r->w[2], r->w[3]);
                    continue;
                }
                double sums[4];
                Kernel::to_array(acc, sums);
                LevelReader{grids[r->stride].p, 4, false}.add(r->w[0], r->w[1], r->w[2], sums);
                acc = Kernel::from_array(sums);
            }
            Kernel::store(acc, dst);
        }
    }
}

// The plain kernel: LevelReader::add's sums, pixel by pixel.
struct PlainKernel {
    struct Acc {
        double v[4];
    };
    static Acc zero() { return {{0.0, 0.0, 0.0, 0.0}}; }
    static void add(Acc& acc, const uint8_t* a, const uint8_t* b, double w0, double w1, double w2, double w3) {
        for (int i = 0; i < 4; ++i) acc.v[i] += w0 * a[i] + w1 * a[4 + i] + w2 * b[i] + w3 * b[4 + i];
    }
    static void to_array(const Acc& acc, double* out) { std::copy(acc.v, acc.v + 4, out); }
    static Acc from_array(const double* in) { return {{in[0], in[1], in[2], in[3]}}; }
    static void store(const Acc& acc, uint8_t* dst) {
        for (int i = 0; i < 4; ++i) dst[i] = static_cast<uint8_t>(std::clamp(acc.v[i] + 0.5, 0.0, 255.0));
    }
};

}  // namespace

// The RGBA8 row for processors with AVX2 (levels as in Levels); called only
// where they have it.
void filter_row_rgba8_avx2(const QORPixmap* const* pixmaps, const double* scales, int levels, const double* mapped,
                           const double* stretch, double oversampling, int count, uint8_t* dst);

}  // namespace warp_rows
