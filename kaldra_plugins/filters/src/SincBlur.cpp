#include "SincBlur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "PixOpPremultiply.h"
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

// a[i] += w f[i] for i < n, in blocks of 16 that the compiler vectorises.
template <typename T>
void add_weighted(uint32_t* __restrict a, const T* __restrict f, uint32_t w, int n) {
    int i = 0;
    for (; i + 16 <= n; i += 16)
        for (int q = 0; q < 16; ++q) a[i + q] += w * f[i + q];
    for (; i < n; ++i) a[i] += w * f[i];
}

// out[i] = acc[i] / 32768, rounded.
template <typename T>
void store_rounded(const uint32_t* __restrict acc, T* __restrict out, int n) {
    int i = 0;
    for (; i + 16 <= n; i += 16)
        for (int q = 0; q < 16; ++q) out[i + q] = static_cast<T>((acc[i + q] + 16384) >> 15);
    for (; i < n; ++i) out[i] = static_cast<T>((acc[i] + 16384) >> 15);
}

// One source row filtered horizontally into out (the rectangle's width): tap
// by tap over the row, each tap over the outputs whose window holds it inside
// the source (outside counts as zero). acc: the row's accumulator, n samples.
template <typename T>
void filter_row(const T* s, int spp, int sw, int min_x, int out_w, const std::vector<uint16_t>& kx, uint32_t* acc,
                T* out) {
    const int taps = int(kx.size()), hx = taps / 2, n = out_w * spp;
    std::fill(acc, acc + n, 0u);
    for (int k = 0; k < taps; ++k) {
        // Output x reads source x + min_x - hx + k.
        const int64_t shift = int64_t(min_x) - hx + k;
        const int64_t x0 = std::max<int64_t>(0, -shift), x1 = std::min<int64_t>(out_w, int64_t(sw) - shift);
        if (x0 >= x1) continue;
        add_weighted(acc + x0 * spp, s + (x0 + shift) * spp, kx[size_t(k)], int((x1 - x0) * spp));
    }
    store_rounded(acc, out, n);
}

// The nonzero taps of a kernel window, as the 8-bit loop takes them: rows
// and weights side by side.
struct Taps8 {
    std::vector<const uint8_t*> rows;
    std::vector<int16_t> w;
    void clear() {
        rows.clear();
        w.clear();
    }
    void add(const uint8_t* row, uint16_t weight) {
        if (weight == 0) return;
        rows.push_back(row);
        w.push_back(static_cast<int16_t>(weight));
    }
    // A lone tap of 32768 gives its row back; other weights fit 16 bits signed.
    void sum_into(uint8_t* out, int n) const {
        if (w.empty()) {
            std::memset(out, 0, size_t(n));
        } else if (w.size() == 1 && uint16_t(w[0]) == 32768) {
            std::memcpy(out, rows[0], size_t(n));
        } else {
            sinc_rows::weighted_sum_u8(rows.data(), w.data(), int(w.size()), out, n);
        }
    }
};

// filter_row for 8 bits: the row's reach copied into a zero-padded line, so
// each tap is the line shifted by whole pixels.
void filter_row8(const uint8_t* s, int spp, int sw, int min_x, int out_w, const std::vector<uint16_t>& kx,
                 std::vector<uint8_t>& line, Taps8& taps, uint8_t* out) {
    const int nt = int(kx.size()), hx = nt / 2;
    std::fill(line.begin(), line.end(), uint8_t(0));
    // line pixel j is source pixel min_x - hx + j.
    const int64_t first = int64_t(min_x) - hx, count = int64_t(out_w) + nt - 1;
    const int64_t j0 = std::max<int64_t>(0, -first), j1 = std::min<int64_t>(count, int64_t(sw) - first);
    if (j0 < j1)
        std::memcpy(line.data() + j0 * spp, s + (first + j0) * spp, size_t((j1 - j0) * spp));
    taps.clear();
    for (int k = 0; k < nt; ++k) taps.add(line.data() + k * spp, kx[size_t(k)]);
    taps.sum_into(out, out_w * spp);
}

}  // namespace

template <typename T>
QORPixmap* SincBlur::run_typed(ProgressMonitor* cancel) {
    const int spp = static_cast<int>(source_->samples_per_pixel());
    if (spp < 1 || spp > 4) return nullptr;
    result_.reset(new (std::nothrow) QORPixmap(rect_.width(), rect_.height(), source_->type()));
    if (result_ == nullptr || result_->data() == nullptr) return nullptr;
    std::memset(result_->data(), 0, result_->data_size());
    if (spp == 2 || spp == 4) PixOpPremultiply().apply(source_);

    const int sw = source_->width(), sh = source_->height();
    const int out_w = rect_.width(), n = out_w * spp;
    const int hy = int(kernel_y_.size() / 2);
    // Horizontally filtered source rows, made when first needed and dropped
    // once no later output row reaches them.
    std::vector<std::unique_ptr<T[]>> filtered(size_t(std::max(sh, 0)));
    std::vector<uint32_t> acc(static_cast<size_t>(n));
    Taps8 taps8;
    std::vector<uint8_t> line;
    if constexpr (sizeof(T) == 1) line.resize(size_t(out_w + int(kernel_x_.size()) - 1) * size_t(spp));
    int next_row = sh - rect_.max_y();
    for (int j = 0; j < rect_.height(); ++j, ++next_row) {
        if (cancel != nullptr && cancel->poll(0)) break;
        T* out = reinterpret_cast<T*>(result_->row(j));
        for (int sy = std::max(0, next_row - hy); sy <= std::min(sh - 1, next_row + hy); ++sy) {
            if (filtered[size_t(sy)] != nullptr) continue;
            filtered[size_t(sy)].reset(new (std::nothrow) T[size_t(n)]);
            if (filtered[size_t(sy)] == nullptr) continue;
            if constexpr (sizeof(T) == 1)
                filter_row8(reinterpret_cast<const uint8_t*>(source_->row(sy)), spp, sw, rect_.min_x(), out_w,
                            kernel_x_, line, taps8, filtered[size_t(sy)].get());
            else
                filter_row<T>(reinterpret_cast<const T*>(source_->row(sy)), spp, sw, rect_.min_x(), out_w, kernel_x_,
                              acc.data(), filtered[size_t(sy)].get());
        }
        if constexpr (sizeof(T) == 1) {
            taps8.clear();
            for (int k = 0; k < int(kernel_y_.size()); ++k) {
                const int sy = next_row - hy + k;
                if (sy >= 0 && sy < sh && filtered[size_t(sy)] != nullptr)
                    taps8.add(filtered[size_t(sy)].get(), kernel_y_[size_t(k)]);
            }
            taps8.sum_into(out, n);
            const int done = next_row - hy;
            if (done >= 0 && done < sh) filtered[size_t(done)].reset();
            continue;
        }
        // Tap by tap over the whole row, so the inner loop runs straight.
        std::fill(acc.begin(), acc.end(), 0u);
        for (int k = 0; k < int(kernel_y_.size()); ++k) {
            const int sy = next_row - hy + k;
            if (sy < 0 || sy >= sh || filtered[size_t(sy)] == nullptr) continue;
            add_weighted(acc.data(), filtered[size_t(sy)].get(), kernel_y_[size_t(k)], n);
        }
        store_rounded(acc.data(), out, n);
        const int done = next_row - hy;
        if (done >= 0 && done < sh) filtered[size_t(done)].reset();
    }
    return result_.release();
}
