#include "WarpRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "PixmapMipmap.h"
#include "ProgressMonitor.h"
#include "QORPixmap.h"
#include "WarpMap.h"

namespace {

// Far beyond any pixmap, yet safely converted to int.
constexpr double kOutside = 1e9;

inline int floor_int(double v) {
    const int i = static_cast<int>(v);
    return i > v ? i - 1 : i;
}

// A footprint that the mipmap can use: 1 for anything not a positive number.
double footprint(double f) { return f > 0.0 && f < kOutside ? f : 1.0; }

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

// Area-filtered reads of a mipmap: the level matching the footprint, blended
// with the next coarser one between powers of two.
class MipmapReader {
public:
    MipmapReader(QORPixmap& source) : mipmap_(&source, false) {
        levels_.resize(static_cast<size_t>(std::max(mipmap_.level_count(), 1)));
        for (size_t k = 0; k < levels_.size(); ++k) {
            QORPixmap* p = k == 0 ? &source : mipmap_.level(static_cast<int>(k));
            if (p == nullptr || p->data() == nullptr) {
                levels_.resize(k);
                break;
            }
            levels_[k] = LevelReader{p, static_cast<int>(p->samples_per_pixel()), p->bits_per_sample() == 16};
        }
    }
    bool ready() const { return !levels_.empty(); }

    void read(double x, double y, double scale, double* acc) const {
        const int last = static_cast<int>(levels_.size()) - 1;
        if (scale <= 1.0) {
            levels_[0].add(x, y, 1.0, acc);
            return;
        }
        const double l = std::log2(scale);
        const int f = static_cast<int>(std::floor(l));
        if (f >= last) {
            const double k = std::ldexp(1.0, -last);
            levels_[static_cast<size_t>(last)].add(x * k, y * k, 1.0, acc);
            return;
        }
        const double t = l - f;
        const double k = std::ldexp(1.0, -f);
        levels_[static_cast<size_t>(f)].add(x * k, y * k, 1.0 - t, acc);
        levels_[static_cast<size_t>(f) + 1].add(x * k * 0.5, y * k * 0.5, t, acc);
    }

private:
    PixmapMipmap mipmap_;
    std::vector<LevelReader> levels_;
};

template <class Sample>
void store(const double* acc, int samples, double max, unsigned char* dst) {
    auto* out = reinterpret_cast<Sample*>(dst);
    for (int i = 0; i < samples; ++i) out[i] = static_cast<Sample>(std::clamp(acc[i] + 0.5, 0.0, max));
}

// The source pixel under each mapped point, or zero outside; Bytes is the
// pixel size when known at compile time, 0 to take bytes.
template <size_t Bytes>
void copy_nearest(const double* mapped, int count, const QORPixmap& source, unsigned char* dst, size_t bytes = Bytes) {
    const double sw = source.width(), sh = source.height();
    // The bottom row's address, stepped up by whole rows.
    const unsigned char* bottom = source.row(source.height() - 1);
    const ptrdiff_t stride = static_cast<ptrdiff_t>(source.bytes_per_row());
    const size_t n = Bytes != 0 ? Bytes : bytes;
    for (int col = 0; col < count; ++col, dst += n) {
        const double mx = mapped[2 * col], my = mapped[2 * col + 1];
        if (!(mx >= 0.0 && mx < sw && my >= 0.0 && my < sh)) {
            std::memset(dst, 0, n);
            continue;
        }
        const unsigned char* from =
            bottom - stride * static_cast<int>(my) + n * static_cast<size_t>(static_cast<int>(mx));
        std::memcpy(dst, from, n);
    }
}

}  // namespace

WarpRenderer::WarpRenderer(const WarpMap& map, const QORRectangle& area, int width, int height, bool filtered,
                           double oversampling)
    : map_(&map),
      area_(area),
      width_(width > 0 ? width : 1),
      height_(height > 0 ? height : 1),
      filtered_(filtered),
      oversampling_(oversampling) {}

QORPixmap* WarpRenderer::render(QORPixmap& source, ProgressMonitor* progress) const {
    if (!source.ensure_loaded() || source.data() == nullptr) return nullptr;
    bool ok = false;
    const uint32_t type = QORPixmap::type_for(source.samples_per_pixel(), source.bits_per_sample(), &ok);
    if (!ok) return nullptr;
    auto* out = new (std::nothrow) QORPixmap(width_, height_, type);
    if (out == nullptr) return nullptr;
    if (out->data() == nullptr) {
        delete out;
        return nullptr;
    }
    const double step_x = (area_.max_x() - area_.min_x()) / width_;
    const double step_y = (area_.max_y() - area_.min_y()) / height_;
    const double x0 = area_.min_x() + step_x / 2.0;
    const size_t bytes = (source.samples_per_pixel() * static_cast<size_t>(source.bits_per_sample()) + 7) / 8;
    std::unique_ptr<MipmapReader> mipmap;
    if (filtered_ && (source.bits_per_sample() == 8 || source.bits_per_sample() == 16)) {
        mipmap.reset(new (std::nothrow) MipmapReader(source));
        if (mipmap != nullptr && !mipmap->ready()) mipmap.reset();
    }
    const int samples = static_cast<int>(source.samples_per_pixel());
    const bool wide = source.bits_per_sample() == 16;
    const bool nearest = !filtered_ || mipmap == nullptr;
    // One row of mapped points (and stretches) at a time.
    std::vector<double> mapped;
    std::vector<double> stretch;
    try {
        mapped.resize(2 * static_cast<size_t>(width_));
        if (!nearest) stretch.resize(static_cast<size_t>(width_));
    } catch (const std::bad_alloc&) {
        delete out;
        return nullptr;
    }
    bool stopped = false;
    for (int row = 0; row < height_ && !stopped; ++row) {
        if (progress != nullptr && progress->poll(0)) {
            stopped = true;
            break;
        }
        const double y = area_.max_y() - step_y / 2.0 - row * step_y;
        unsigned char* dst = out->row(row);
        map_->map_row(x0, step_x, y, width_, mapped.data(), nearest ? nullptr : stretch.data());
        if (nearest) {
            if (bytes == 4) {
                copy_nearest<4>(mapped.data(), width_, source, dst);
            } else {
                copy_nearest<0>(mapped.data(), width_, source, dst, bytes);
            }
            continue;
        }
        for (int col = 0; col < width_; ++col, dst += bytes) {
            double acc[4] = {0.0, 0.0, 0.0, 0.0};
            const size_t c = static_cast<size_t>(col);
            mipmap->read(mapped[2 * c], mapped[2 * c + 1], footprint(stretch[c] * oversampling_), acc);
            if (wide) {
                store<uint16_t>(acc, samples, 65535.0, dst);
            } else if (samples == 4) {
                store<uint8_t>(acc, 4, 255.0, dst);
            } else {
                store<uint8_t>(acc, samples, 255.0, dst);
            }
        }
    }
    if (stopped || (progress != nullptr && progress->poll(0))) {
        delete out;
        return nullptr;
    }
    return out;
}
