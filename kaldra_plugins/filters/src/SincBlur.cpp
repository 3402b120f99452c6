#include "SincBlur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "ProgressMonitor.h"
#include "QORPixmap.h"
#include "SincRows.h"

std::vector<uint16_t> SincBlur::kernel(double radius) {
    const int half = radius >= 1.0 && std::isfinite(radius) ? static_cast<int>(std::floor(radius)) : 0;
    std::vector<uint32_t> w(size_t(2 * half + 1), 0);
    w[size_t(half)] = 32768;
    uint32_t sum = 0;
    for (int i = 1; i <= half; ++i) {
        const double t = M_PI * i / radius;
        const double v = std::floor(32768.0 * std::sin(t) / t);
        const uint32_t tap = v > 0 ? static_cast<uint32_t>(std::min(32768.0, v)) : 0;
        w[size_t(half + i)] = w[size_t(half - i)] = tap;
        sum += 2 * tap;
    }
    std::vector<uint16_t> taps(w.size());
    uint32_t total = 0;
    for (size_t k = 0; k < w.size(); ++k) {
        const uint32_t t = std::min<uint32_t>(32768, uint32_t((uint64_t(w[k]) * 32768) / (sum + 32768)));
        taps[k] = static_cast<uint16_t>(t);
        total += t;
    }
    taps[size_t(half)] = static_cast<uint16_t>(taps[size_t(half)] + (32768 - total));
    return taps;
}

SincBlur::SincBlur(QORPixmap* source, double radius_x, double radius_y, const IntRect& rect)
    : source_(source), rect_(rect), kernel_x_(kernel(radius_x)), kernel_y_(kernel(radius_y)) {}

SincBlur::~SincBlur() = default;

QORPixmap* SincBlur::run(ProgressMonitor* cancel) {
    if (source_ == nullptr || !source_->ensure_loaded() || source_->data() == nullptr) return nullptr;
    if (rect_.width() <= 0 || rect_.height() <= 0) return nullptr;
    if (source_->bits_per_sample() == 16) return run_typed<uint16_t>(cancel);
    if (source_->bits_per_sample() == 8) return run_typed<uint8_t>(cancel);
    return nullptr;
}

namespace {

// The nonzero taps of a kernel window, as the row loops take them: rows and
// weights side by side (8 bits: weights as 16-bit signed for pmaddwd).
template <typename T>
struct Taps {
    using Weight = std::conditional_t<sizeof(T) == 1, int16_t, uint16_t>;
    std::vector<const T*> rows;
    std::vector<Weight> w;
    void clear() {
        rows.clear();
        w.clear();
    }
    void add(const T* row, uint16_t weight) {
        if (weight == 0) return;
        rows.push_back(row);
        w.push_back(static_cast<Weight>(weight));
    }
    // A lone tap of 32768 gives its row back; no other weight reaches 32768.
    bool lone_full_tap() const { return w.size() == 1 && uint16_t(w[0]) == 32768; }
    void sum_into(T* out, int n) const {
        if (w.empty()) {
            std::memset(out, 0, size_t(n) * sizeof(T));
        } else if (lone_full_tap()) {
            std::memcpy(out, rows[0], size_t(n) * sizeof(T));
        } else if constexpr (sizeof(T) == 1) {
            sinc_rows::weighted_sum_u8(rows.data(), w.data(), int(w.size()), out, n);
        } else {
            sinc_rows::weighted_sum_u16(rows.data(), w.data(), int(w.size()), out, n);
        }
    }
};

// One source row filtered horizontally to the rectangle's width, each tap the
// row shifted by whole pixels. Where every nonzero tap's reach lies inside the
// source the taps read the row itself; else a line holding the row's reach,
// zero-padded (outside counts as zero); line starts zero and serves one
// rectangle. Answers the filtered samples: in out,
// or the source row itself where the filter is a lone full tap read in place.
template <typename T>
const T* filter_row(const T* s, int spp, int sw, int min_x, int out_w, const std::vector<uint16_t>& kx,
                    std::vector<T>& line, Taps<T>& taps, T* out) {
    const int nt = int(kx.size()), hx = nt / 2;
    // line pixel j is source pixel min_x - hx + j.
    const int64_t first = int64_t(min_x) - hx, count = int64_t(out_w) + nt - 1;
    const int64_t j0 = std::max<int64_t>(0, -first), j1 = std::min<int64_t>(count, int64_t(sw) - first);
    int k_lo = nt, k_hi = -1;
    for (int k = 0; k < nt; ++k)
        if (kx[size_t(k)] != 0) k_lo = std::min(k_lo, k), k_hi = std::max(k_hi, k);
    taps.clear();
    if (k_hi >= 0 && k_lo >= j0 && k_hi + int64_t(out_w) <= j1) {
        for (int k = k_lo; k <= k_hi; ++k) taps.add(s + (first + k) * spp, kx[size_t(k)]);
        if (taps.lone_full_tap()) return taps.rows[0];
    } else {
        // Every row copies the same span, so the pads outside it stay as the
        // line was made: zero.
        T* l = line.data();
        if (j0 < j1) std::memcpy(l + j0 * spp, s + (first + j0) * spp, size_t((j1 - j0) * spp) * sizeof(T));
        for (int k = 0; k < nt; ++k) taps.add(l + k * spp, kx[size_t(k)]);
    }
    taps.sum_into(out, out_w * spp);
    return out;
}

}  // namespace

template <typename T>
QORPixmap* SincBlur::run_typed(ProgressMonitor* cancel) {
    const int spp = static_cast<int>(source_->samples_per_pixel());
    if (spp < 1 || spp > 4) return nullptr;
    result_.reset(new (std::nothrow) QORPixmap(rect_.width(), rect_.height(), source_->type()));
    if (result_ == nullptr || result_->data() == nullptr) return nullptr;

    const int sw = source_->width(), sh = source_->height();
    const int out_w = rect_.width(), n = out_w * spp;
    const size_t row_bytes = result_->bytes_per_row(), used = size_t(n) * sizeof(T);
    const int hy = int(kernel_y_.size() / 2);
    // Horizontally filtered source rows, made when first needed and dropped
    // once no later output row reaches them: in buffers of their own, or the
    // source rows themselves. Dropped buffers are kept for the next rows.
    std::vector<const T*> filtered(size_t(std::max(sh, 0)), nullptr);
    std::vector<std::unique_ptr<T[]>> owned(size_t(std::max(sh, 0)));
    std::vector<std::unique_ptr<T[]>> spare;
    Taps<T> taps;
    std::vector<T> line(size_t(out_w + int(kernel_x_.size()) - 1) * size_t(spp));
    // The source is a scene image, premultiplied already: its samples are
    // blurred as they are.
    int next_row = sh - rect_.max_y();
    int j = 0;
    for (; j < rect_.height(); ++j, ++next_row) {
        if (cancel != nullptr && cancel->poll(0)) break;
        auto* out = reinterpret_cast<T*>(result_->row(j));
        for (int sy = std::max(0, next_row - hy); sy <= std::min(sh - 1, next_row + hy); ++sy) {
            if (filtered[size_t(sy)] != nullptr) continue;
            std::unique_ptr<T[]> buffer;
            if (!spare.empty()) {
                buffer = std::move(spare.back());
                spare.pop_back();
            } else {
                buffer.reset(new (std::nothrow) T[size_t(n)]);
                if (buffer == nullptr) continue;
            }
            filtered[size_t(sy)] = filter_row<T>(reinterpret_cast<const T*>(source_->row(sy)), spp, sw, rect_.min_x(),
                                                 out_w, kernel_x_, line, taps, buffer.get());
            if (filtered[size_t(sy)] == buffer.get())
                owned[size_t(sy)] = std::move(buffer);
            else
                spare.push_back(std::move(buffer));
        }
        taps.clear();
        for (int k = 0; k < int(kernel_y_.size()); ++k) {
            const int sy = next_row - hy + k;
            if (sy >= 0 && sy < sh && filtered[size_t(sy)] != nullptr) taps.add(filtered[size_t(sy)], kernel_y_[size_t(k)]);
        }
        taps.sum_into(out, n);
        if (row_bytes > used) std::memset(reinterpret_cast<unsigned char*>(out) + used, 0, row_bytes - used);
        const int done = next_row - hy;
        if (done >= 0 && done < sh) {
            filtered[size_t(done)] = nullptr;
            if (owned[size_t(done)] != nullptr) spare.push_back(std::move(owned[size_t(done)]));
        }
    }
    // Rows a cancellation left unmade stay clear.
    for (; j < rect_.height(); ++j) std::memset(result_->row(j), 0, row_bytes);
    return result_.release();
}
