#include "SincBlur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "PixOpPremultiply.h"
#include "ProgressMonitor.h"
#include "QORPixmap.h"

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

template <typename T>
QORPixmap* SincBlur::run_typed(ProgressMonitor* cancel) {
    const int spp = static_cast<int>(source_->samples_per_pixel());
    result_.reset(new (std::nothrow) QORPixmap(rect_.width(), rect_.height(), source_->type()));
    if (result_ == nullptr || result_->data() == nullptr) return nullptr;
    std::memset(result_->data(), 0, result_->data_size());
    if (spp == 2 || spp == 4) PixOpPremultiply().apply(source_);

    const int sw = source_->width(), sh = source_->height();
    const int out_w = rect_.width(), n = out_w * spp;
    const int hx = int(kernel_x_.size() / 2), hy = int(kernel_y_.size() / 2);
    // Horizontally filtered source rows, made when first needed and dropped
    // once no later output row reaches them.
    std::vector<std::unique_ptr<T[]>> filtered(size_t(std::max(sh, 0)));
    auto filter_row = [&](int sy) {
        auto row = std::unique_ptr<T[]>(new (std::nothrow) T[size_t(n)]);
        if (row == nullptr) return row;
        const T* s = reinterpret_cast<const T*>(source_->row(sy));
        for (int x = 0; x < out_w; ++x) {
            const int first = rect_.min_x() + x - hx;
            const int k0 = std::max(0, -first), k1 = std::min(int(kernel_x_.size()), sw - first);
            for (int c = 0; c < spp; ++c) {
                uint32_t sum = 0;
                for (int k = k0; k < k1; ++k) sum += uint32_t(kernel_x_[size_t(k)]) * s[(first + k) * spp + c];
                row[size_t(x * spp + c)] = static_cast<T>((sum + 16384) >> 15);
            }
        }
        return row;
    };
    int next_row = sh - rect_.max_y();
    for (int j = 0; j < rect_.height(); ++j, ++next_row) {
        if (cancel != nullptr && cancel->poll(0)) break;
        T* out = reinterpret_cast<T*>(result_->row(j));
        for (int sy = std::max(0, next_row - hy); sy <= std::min(sh - 1, next_row + hy); ++sy)
            if (filtered[size_t(sy)] == nullptr) filtered[size_t(sy)] = filter_row(sy);
        for (int i = 0; i < n; ++i) {
            uint32_t sum = 0;
            for (int k = 0; k < int(kernel_y_.size()); ++k) {
                const int sy = next_row - hy + k;
                if (sy < 0 || sy >= sh || filtered[size_t(sy)] == nullptr) continue;
                sum += uint32_t(kernel_y_[size_t(k)]) * filtered[size_t(sy)][size_t(i)];
            }
            out[i] = static_cast<T>((sum + 16384) >> 15);
        }
        const int done = next_row - hy;
        if (done >= 0 && done < sh) filtered[size_t(done)].reset();
    }
    return result_.release();
}
