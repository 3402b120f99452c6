/*
 * Builds 16-bit fixed-point filter weights in which 32768 stands for one. A sinc lobe is sampled
 * and normalised, then either scaled into a row for each grey level or convolved with runs of full
 * pixels, whose results are kept for reuse.
 */
#include "LineKernels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

SincKernel::SincKernel(double width) : width_(width < 0 ? 0.0 : width) {
    radius_ = static_cast<int>(std::floor(width_));
    taps_.assign(static_cast<std::size_t>(size()), 0);
    taps_[static_cast<std::size_t>(radius_)] = 32768;
    std::uint32_t sides = 0;
    // Here x never exceeds pi, so no tap is negative; below width 1 the loop is skipped and the
    // centre stands alone.
    for (int i = 1; i <= radius_; ++i) {
        const double x = std::numbers::pi * i / width_;
        const auto t = static_cast<std::uint16_t>(std::lround(32768.0 * std::sin(x) / x));
        taps_[static_cast<std::size_t>(radius_ - i)] = t;
        taps_[static_cast<std::size_t>(radius_ + i)] = t;
        sides += t;
    }
    // Truncation keeps the total at or below 32768: width 2 gives 0, 9176, 14414, 9176, 0, which
    // sum to 32766.
    const std::uint32_t s = 32768u + 2u * sides;
    for (auto& t : taps_) t = static_cast<std::uint16_t>(std::uint32_t{t} * 32768u / s);
}

ScaledKernelTable::ScaledKernelTable(const SincKernel& k) : radius_(k.radius()), size_(k.size()) {
    values_.resize(static_cast<std::size_t>(256 * size_));
    for (int g = 0; g < 256; ++g) {
        const std::uint32_t f = static_cast<std::uint32_t>(g) * 32768u / 255u;
        for (int i = 0; i < size_; ++i)
            values_[static_cast<std::size_t>(g * size_ + i)] = static_cast<std::uint16_t>(k.tap(i) * f >> 15);
    }
}

BoxKernelCache::BoxKernelCache(const SincKernel& k) : kernel_(k), boxes_(static_cast<std::size_t>(k.size())) {}

const std::uint16_t* BoxKernelCache::box(int n) {
    const int r = kernel_.radius();
    n = std::clamp(n, 0, 2 * r);
    auto& b = boxes_[static_cast<std::size_t>(n)];
    if (b.empty()) {
        std::vector<std::uint32_t> sums(static_cast<std::size_t>(n + 2 * r), 0);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j <= 2 * r; ++j) sums[static_cast<std::size_t>(i + j)] += kernel_.tap(j);
        // At least one element, so that an empty vector still means not yet built.
        b.resize(std::max<std::size_t>(sums.size(), 1));
        for (std::size_t k = 0; k < sums.size(); ++k) b[k] = static_cast<std::uint16_t>(std::min(sums[k], 65535u));
    }
    return b.data();
}
