/*
 * Renders a warped copy of a pixmap by asking a WarpMap, row by row, where each output pixel comes
 * from in the source. Without filtering, or when no mipmap can be had, the nearest source pixel is
 * copied. Otherwise the map's stretches become footprints, the mipmap levels they need are made,
 * and each pixel is averaged from them. 8-bit pixels of four samples take a dedicated row routine,
 * while other filtered formats go through MipmapReader::read.
 */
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
#include "SimdLevel.h"
#include "WarpMap.h"
#include "WarpRows.h"

namespace {

using warp_rows::LevelReader;

// Area-filtered reads of a mipmap: the level matching the footprint, blended
// with the next coarser one between powers of two. Levels are made as rows
// first need them (a render rarely reads the coarse ones).
class MipmapReader {
public:
    // Scales for all levels are filled in at once, but only level 0, the source itself, is fetched
    // here. If that fails, readers_ stays empty and ready() is false.
    MipmapReader(QORPixmap& source)
        : source_(&source), mipmap_(&source, false), count_(std::max(mipmap_.level_count(), 1)) {
        readers_.reserve(static_cast<size_t>(count_));
        pixmaps_.reserve(static_cast<size_t>(count_));
        scales_.reserve(static_cast<size_t>(count_));
        for (int k = 0; k < count_; ++k) scales_.push_back(std::ldexp(1.0, -k));
        make_through(0);
    }
    bool ready() const { return !readers_.empty(); }

    // Makes sure the levels read for footprints up to scale exist; false
    // when one cannot be made (the reads then stop at the last made).
    void prepare(double scale) {
        int want = 0;
        // The margin covers a footprint's level rounding above the largest's.
        if (scale > 1.0) want = std::min(static_cast<int>(std::floor(std::log2(scale) + 1e-9)) + 1, count_ - 1);
        if (want >= static_cast<int>(readers_.size())) make_through(want);
    }
    // The count reflects the levels made so far, so fetch this after prepare, not before.
    warp_rows::Levels levels() const { return {pixmaps_.data(), scales_.data(), static_cast<int>(readers_.size())}; }

    // Reads within the levels prepared: a footprint beyond the last level
    // reads the last, as with every level made up front.
    void read(double x, double y, double scale, double* acc) const {
        warp_rows::read_footprint(levels(), x, y, scale, [&](int level, double lx, double ly, double weight) {
            readers_[static_cast<size_t>(level)].add(lx, ly, weight, acc);
        });
    }

private:
    void make_through(int last) {
        // A failure is remembered, so later rows do not try again and keep reading the levels
        // already made.
        if (failed_) return;
        for (int k = static_cast<int>(readers_.size()); k <= last; ++k) {
            QORPixmap* p = k == 0 ? source_ : mipmap_.level(k);
            if (p == nullptr || p->data() == nullptr) {
                failed_ = true;
                return;
            }
            readers_.push_back(LevelReader{p, static_cast<int>(p->samples_per_pixel()), p->bits_per_sample() == 16});
            pixmaps_.push_back(p);
        }
    }

    QORPixmap* source_;
    PixmapMipmap mipmap_;
    int count_;
    bool failed_ = false;
    std::vector<LevelReader> readers_;
    std::vector<const QORPixmap*> pixmaps_;
    std::vector<double> scales_;
};

// Adding a half before the truncating cast rounds to nearest: 3.6 becomes 4.1 and is stored as 4.
// max must fit in Sample.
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
    // With Bytes set, n is a compile-time constant and the copies below have a fixed size.
    const size_t n = Bytes != 0 ? Bytes : bytes;
    for (int col = 0; col < count; ++col, dst += n) {
        const double mx = mapped[2 * col], my = mapped[2 * col + 1];
        // Written as a negation so that NaN also counts as outside. Past this test both
        // coordinates are non-negative, so the casts below act as floor.
        if (!(mx >= 0.0 && mx < sw && my >= 0.0 && my < sh)) {
            std::memset(dst, 0, n);
            continue;
        }
        // Mapped y counts upwards from the bottom while rows are numbered from the top: in a
        // source 100 high, my = 2.7 reads row 97.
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

// The caller owns the returned pixmap. Null means that loading or allocation failed, the format
// has no type, or progress asked to stop.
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
    // Sampling happens at pixel centres: an area from 0 to 100 over 50 pixels has a step of 2 and
    // starts at 1.
    const double step_x = (area_.max_x() - area_.min_x()) / width_;
    const double step_y = (area_.max_y() - area_.min_y()) / height_;
    const double x0 = area_.min_x() + step_x / 2.0;
    // Bits are rounded up to whole bytes: four samples of 8 bits give 4.
    const size_t bytes = (source.samples_per_pixel() * static_cast<size_t>(source.bits_per_sample()) + 7) / 8;
    std::unique_ptr<MipmapReader> mipmap;
    // Other sample depths are not filtered; they leave mipmap null and so use the nearest pixel.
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
        // Row 0 is the top of the area, so y falls from max_y as row grows.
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
        double widest = 1.0;
        for (int col = 0; col < width_; ++col) {
            // The widest footprint of the row decides which levels must exist before its pixels
            // are read. footprint turns unusable values into 1.
            widest = std::max(widest, warp_rows::footprint(stretch[static_cast<size_t>(col)] * oversampling_));
        }
        mipmap->prepare(widest);
        if (samples == 4 && !wide) {
            const warp_rows::Levels levels = mipmap->levels();
            // The AVX2 routine may run only on processors that have those instructions, hence the
            // check at run time.
            if (simd_level() >= SimdLevel::AVX2) {
                warp_rows::filter_row_rgba8_avx2(levels.pixmaps, levels.scales, levels.count, mapped.data(),
                                                 stretch.data(), oversampling_, width_, dst);
            } else {
                warp_rows::filter_row_rgba8<warp_rows::PlainKernel>(levels, mapped.data(), stretch.data(),
                                                                    oversampling_, width_, dst);
            }
            continue;
        }
        for (int col = 0; col < width_; ++col, dst += bytes) {
            // Reads add into acc, so it has to start from zero for each pixel.
            double acc[4] = {0.0, 0.0, 0.0, 0.0};
            const size_t c = static_cast<size_t>(col);
            mipmap->read(mapped[2 * c], mapped[2 * c + 1], warp_rows::footprint(stretch[c] * oversampling_), acc);
            if (wide) {
                store<uint16_t>(acc, samples, 65535.0, dst);
            } else {
                store<uint8_t>(acc, samples, 255.0, dst);
            }
        }
    }
    // The extra poll catches a stop requested during the last row; a stopped render is discarded
    // whole.
    if (stopped || (progress != nullptr && progress->poll(0))) {
        delete out;
        return nullptr;
    }
    return out;
}
