// The fixed-point kernels of the line effects (32768 is full coverage): a
// truncated sinc, its copies scaled per coverage level, and its sums over runs
// of fully covered pixels.
#pragma once
#include <cstdint>
#include <vector>

class SincKernel {
public:
    explicit SincKernel(double width);
    double width() const { return width_; }
    int radius() const { return radius_; }
    int size() const { return 2 * radius_ + 1; }
    const std::uint16_t* taps() const { return taps_.data(); }
    std::uint16_t tap(int i) const { return taps_[static_cast<std::size_t>(i)]; }

private:
    double width_;
    int radius_;
    std::vector<std::uint16_t> taps_;
};

// Copy g is what one source pixel of coverage g adds.
class ScaledKernelTable {
public:
    explicit ScaledKernelTable(const SincKernel& k);
    int radius() const { return radius_; }
    const std::uint16_t* copy(int g) const { return values_.data() + static_cast<std::size_t>(g & 255) * size_; }

private:
    int radius_;
    int size_;
    std::vector<std::uint16_t> values_;
};

// Box kernel n (n up to 2r) has n + 2r values: what a run of n fully covered
// pixels adds, starting r pixels left of the run. Built on first use.
class BoxKernelCache {
public:
    explicit BoxKernelCache(const SincKernel& k);
    const SincKernel& kernel() const { return kernel_; }
    const std::uint16_t* box(int n);

private:
    const SincKernel& kernel_;
    std::vector<std::vector<std::uint16_t>> boxes_;
};
