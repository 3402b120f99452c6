#include "PixOpResample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "PixOpResampleAVX2.h"
#include "ProgramError.h"
#include "QORPixmap.h"
#include "SimdLevel.h"
#include "Vector.h"

namespace {

constexpr const char* kSource = "image/pixmap/src/PixOpResample";

// Half away from zero for 0 <= v < 2^31, exact where floor(v + 0.5) is not
// (0.49999999999999994 + 0.5 rounds up to 1 in doubles).
inline uint32_t round_half_up(double v) {
    const int32_t t = static_cast<int32_t>(v);
    return static_cast<uint32_t>(t + (v - t >= 0.5 ? 1 : 0));
}

// floor for |v| < 2^31 without a library call.
inline int32_t floor_int(double v) {
    const int32_t t = static_cast<int32_t>(v);
    return t - (static_cast<double>(t) > v ? 1 : 0);
}

// One output pixel sampled at (px, py) in row coordinates (y down). The
// channel count is a template argument so the channel loop unrolls.
template <class T, int SPP>
inline void sample_at(const unsigned char* src, size_t stride, int w, int h, double px, double py, T* out) {
    constexpr uint32_t kMax = sizeof(T) == 1 ? 255 : 65535;
    const double qx = px - 0.5, qy = py - 0.5;
    // Negated so that NaN positions land here too; the range also keeps the
    // integer conversions below defined.
    if (!(qx >= -1.0 && qx < double(w) && qy >= -1.0 && qy < double(h))) {
        for (int c = 0; c < SPP; ++c) out[c] = 0;
        return;
    }
    const int x0 = floor_int(qx), y0 = floor_int(qy);
    const double fx = qx - x0, fy = qy - y0;
    const double gx = 1.0 - fx, gy = 1.0 - fy;
    if (x0 >= 0 && x0 < w - 1 && y0 >= 0 && y0 < h - 1) {
        const T* p = reinterpret_cast<const T*>(src + size_t(y0) * stride) + size_t(x0) * SPP;
        const T* q = reinterpret_cast<const T*>(src + size_t(y0 + 1) * stride) + size_t(x0) * SPP;
        for (int c = 0; c < SPP; ++c) {
            const double v = gy * (gx * p[c] + fx * p[c + SPP]) + fy * (gx * q[c] + fx * q[c + SPP]);
            out[c] = static_cast<T>(std::min(kMax, round_half_up(v)));
        }
        return;
    }
    // At the border each neighbour outside the source counts as 0.
    const bool left = x0 >= 0, right = x0 + 1 < w, top = y0 >= 0, bottom = y0 + 1 < h;
    const T* p = top ? reinterpret_cast<const T*>(src + size_t(y0) * stride) : nullptr;
    const T* q = bottom ? reinterpret_cast<const T*>(src + size_t(y0 + 1) * stride) : nullptr;
    for (int c = 0; c < SPP; ++c) {
        const double v00 = p && left ? p[size_t(x0) * SPP + c] : 0.0;
        const double v10 = p && right ? p[size_t(x0 + 1) * SPP + c] : 0.0;
        const double v01 = q && left ? q[size_t(x0) * SPP + c] : 0.0;
        const double v11 = q && right ? q[size_t(x0 + 1) * SPP + c] : 0.0;
        const double v = gy * (gx * v00 + fx * v10) + fy * (gx * v01 + fx * v11);
        out[c] = static_cast<T>(std::min(kMax, round_half_up(v)));
    }
}

// One output row: W samples from (px, py), stepped by (sx, sy) by addition.
template <class T, int SPP>
void resample_row(const unsigned char* src, size_t stride, int w, int h, double px, double py, double sx,
                  double sy, int W, T* out) {
    for (int x = 0; x < W; ++x, out += SPP) {
        sample_at<T, SPP>(src, stride, w, h, px, py, out);
        px += sx;
        py += sy;
    }
}

#if defined(__x86_64__)
// Border pixels out of line, so the vector loop keeps its registers.
template <class T>
__attribute__((noinline)) void sample_at_border(const unsigned char* src, size_t stride, int w, int h, double px,
                                                double py, T* out) {
    sample_at<T, 4>(src, stride, w, h, px, py, out);
}

// Maps whose rows are level and whose columns stay put (plain scaling and
// moving): every row steps through the same columns, so the column positions,
// indices and weights are found once, by the row loop's operations in its order.
template <class T>
struct ColumnTable {
    std::vector<double> px;
    std::vector<float> fx, gx;
    std::vector<int> x0;  // -1 where the pixel needs the border rule
    int first = 0, end = 0;  // the run of columns inside, and their weights by pairs
    std::vector<float> pairs;
    resample_avx2::Columns view() const {
        return {px.data(), fx.data(), gx.data(), x0.data(), first, end, pairs.data()};
    }
};

// The columns of a level map: positions from px by repeated addition of sx.
template <class T>
bool build_column_table(ColumnTable<T>& cols, int w, double px, double sx, int W) {
    try {
        cols.px.resize(size_t(W));
        cols.fx.resize(size_t(W));
        cols.gx.resize(size_t(W));
        cols.x0.resize(size_t(W));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int x = 0; x < W; ++x) {
        const double qx = px - 0.5;
        cols.px[size_t(x)] = px;
        if (qx >= 0.0 && qx < double(w - 1)) {
            const int x0 = static_cast<int>(qx);
            cols.x0[size_t(x)] = x0;
            cols.fx[size_t(x)] = static_cast<float>(qx - x0);
            cols.gx[size_t(x)] = static_cast<float>(1.0 - (qx - x0));
        } else {
            cols.x0[size_t(x)] = -1;
        }
        px += sx;
    }
    // The positions are monotone, so the columns inside form one run.
    while (cols.first < W && cols.x0[size_t(cols.first)] < 0) ++cols.first;
    cols.end = cols.first;
    while (cols.end < W && cols.x0[size_t(cols.end)] >= 0) ++cols.end;
    try {
        cols.pairs.resize(size_t(cols.end - cols.first) / 2 * 16);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (size_t k = 0; k < cols.pairs.size() / 16; ++k) {
        const size_t x = size_t(cols.first) + 2 * k;
        for (size_t c = 0; c < 4; ++c) {
            cols.pairs[16 * k + c] = cols.gx[x];
            cols.pairs[16 * k + 4 + c] = cols.gx[x + 1];
            cols.pairs[16 * k + 8 + c] = cols.fx[x];
            cols.pairs[16 * k + 12 + c] = cols.fx[x + 1];
        }
    }
    return true;
}
#endif

template <class T, int SPP>
void resample(const QORPixmap& s, QORPixmap& o, Vector2 a, Vector2 b, Vector2 c, Vector2 d) {
    const int w = s.width(), h = s.height(), W = o.width(), H = o.height();
    const unsigned char* src = s.data();
    const size_t stride = s.bytes_per_row();
    const Vector2 sL((c.x - a.x) / H, (c.y - a.y) / H), sR((d.x - b.x) / H, (d.y - b.y) / H);
    double lx = a.x + sL.x / 2, ly = a.y + sL.y / 2, rx = b.x + sR.x / 2, ry = b.y + sR.y / 2;
#if defined(__x86_64__)
    const bool wide = SPP == 4 && simd_level() >= SimdLevel::AVX2;
    // Level rows and fixed columns: every row has sy = 0 and the same columns.
    if (wide && sL.x == 0.0 && sR.x == 0.0 && ly == ry && sL.y == sR.y) {
        ColumnTable<T> cols;
        const double sx = (rx - lx) / W;
        if (build_column_table(cols, w, lx + sx / 2, sx, W)) {
            const resample_avx2::Columns view = cols.view();
            // Enlarging down the rows: neighbouring output rows read the same
            // source rows, whose blends across are then found once.
            if (std::fabs(sL.y) < 1.0) {
                std::vector<float> scratch;
                try {
                    scratch.resize(size_t(W) * 8);
                } catch (const std::bad_alloc&) {
                    scratch.clear();
                }
                if (!scratch.empty()) {
                    resample_avx2::level_rows_rgba(src, stride, w, h, view, ly, sL.y, W, H, o.data(),
                                                   o.bytes_per_row(), scratch.data(), &sample_at_border<T>);
                    return;
                }
            }
            for (int y = 0; y < H; ++y) {
                // sy is 0, so the row's sample points all lie at y = ly.
                resample_avx2::level_row_rgba(src, stride, w, h, view, ly, W, reinterpret_cast<T*>(o.row(y)),
                                              &sample_at_border<T>);
                ly += sL.y;
            }
            return;
        }
    }
#endif
    for (int y = 0; y < H; ++y) {
        const double sx = (rx - lx) / W, sy = (ry - ly) / W;
        const double px = lx + sx / 2, py = ly + sy / 2;
        T* out = reinterpret_cast<T*>(o.row(y));
#if defined(__x86_64__)
        if (wide)
            resample_avx2::row_rgba(src, stride, w, h, px, py, sx, sy, W, out, &sample_at_border<T>);
        else
#endif
            resample_row<T, SPP>(src, stride, w, h, px, py, sx, sy, W, out);
        lx += sL.x;
        ly += sL.y;
        rx += sR.x;
        ry += sR.y;
    }
}

// A map that moves the source by whole pixels at scale 1 puts every sample
// point on a pixel centre, where the interpolation gives that pixel back
// exactly and 0 outside the source: such a map is a copy of rows. Corners in
// row coordinates; false when the map is not of that kind.
bool copy_whole_pixel_shift(const QORPixmap& s, QORPixmap& o, const Vector2& a, const Vector2& b, const Vector2& c,
                            const Vector2& d) {
    const int W = o.width(), H = o.height();
    constexpr double kLimit = 1 << 30;
    if (a.x != c.x || b.x != d.x || a.y != b.y || c.y != d.y || b.x - a.x != double(W) || c.y - a.y != double(H))
        return false;
    if (!(std::fabs(a.x) < kLimit && std::fabs(a.y) < kLimit) || a.x != std::floor(a.x) || a.y != std::floor(a.y))
        return false;
    const int64_t x0 = int64_t(a.x), y0 = int64_t(a.y);
    const size_t px = size_t(s.samples_per_pixel()) * size_t(s.bits_per_sample() / 8);
    const int64_t lo = std::clamp<int64_t>(-x0, 0, W), hi = std::clamp<int64_t>(int64_t(s.width()) - x0, lo, W);
    for (int y = 0; y < H; ++y) {
        unsigned char* out = o.row(y);
        const int64_t sy = y0 + y;
        if (sy < 0 || sy >= s.height() || lo == hi) {
            std::memset(out, 0, size_t(W) * px);
            continue;
        }
        std::memset(out, 0, size_t(lo) * px);
        std::memcpy(out + size_t(lo) * px, s.data() + size_t(sy) * s.bytes_per_row() + size_t(x0 + lo) * px,
                    size_t(hi - lo) * px);
        std::memset(out + size_t(hi) * px, 0, size_t(W - hi) * px);
    }
    return true;
}

template <class T>
void resample_any(const QORPixmap& s, QORPixmap& o, const Vector2& a, const Vector2& b, const Vector2& c,
                  const Vector2& d) {
    switch (s.samples_per_pixel()) {
        case 1: resample<T, 1>(s, o, a, b, c, d); return;
        case 2: resample<T, 2>(s, o, a, b, c, d); return;
        case 3: resample<T, 3>(s, o, a, b, c, d); return;
        default: resample<T, 4>(s, o, a, b, c, d); return;
    }
}

}  // namespace

QORPixmap* PixOpResample::apply(QORPixmap* source, const Vector2& a, const Vector2& b, const Vector2& c,
                                const Vector2& d) const {
    if (source == nullptr || !source->ensure_loaded()) return nullptr;
    const int bits = source->bits_per_sample();
    if (bits != 8 && bits != 16) {
        program_error_stream(kSource, __LINE__) << "Unsupported type conversion.\n";
        return nullptr;
    }
    const uint32_t spp = source->samples_per_pixel();
    const int w = source->width(), h = source->height();
    // Rows shorter than the width would be read past their end.
    if (width_ < 0 || height_ < 0 || spp < 1 || spp > 4 || w < 0 || h < 0 ||
        uint64_t(source->bytes_per_row()) < uint64_t(w) * spp * (bits / 8) ||
        source->data_size() < uint64_t(source->bytes_per_row()) * uint64_t(h))
        return nullptr;

    auto* out = new (std::nothrow) QORPixmap(width_, height_, source->type());
    if (out == nullptr) return nullptr;
    if (!out->is_loaded() || (out->data() == nullptr && out->data_size() > 0)) {
        delete out;
        return nullptr;
    }
    if (width_ == 0 || height_ == 0) return out;
    // Corner y values become row coordinates, counted down from the top.
    auto rows = [h](const Vector2& p) { return Vector2(p.x, h - p.y); };
    if (copy_whole_pixel_shift(*source, *out, rows(a), rows(b), rows(c), rows(d))) return out;
    if (bits == 8)
        resample_any<uint8_t>(*source, *out, rows(a), rows(b), rows(c), rows(d));
    else
        resample_any<uint16_t>(*source, *out, rows(a), rows(b), rows(c), rows(d));
    return out;
}
