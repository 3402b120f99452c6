/*
 * Sums 16-bit runs into a row, of which only [lo_, hi_) holds meaningful values. Cells are zeroed
 * as that range grows, so the whole row needs no clearing; callers must keep runs inside the row.
 */
#include "RowAccumulator.h"

#include <algorithm>

void RowAccumulator::cover(int a, int n) {
    if (empty_) {
        lo_ = a;
        hi_ = a + n;
        std::fill(values_.begin() + lo_, values_.begin() + hi_, 0);
        empty_ = false;
        return;
    }
    const int lo = std::min(lo_, a), hi = std::max(hi_, a + n);
    // Any gap is zeroed too: [10, 20) joined by a run at 30 of length 5 clears 20 to 34.
    std::fill(values_.begin() + lo, values_.begin() + lo_, 0);
    std::fill(values_.begin() + hi_, values_.begin() + hi, 0);
    lo_ = lo;
    hi_ = hi;
}

void RowAccumulator::add(int a, const std::uint16_t* v, int n) {
    if (n <= 0) return;
    cover(a, n);
    std::uint16_t* d = values_.data() + a;
    for (int i = 0; i < n; ++i) d[i] = static_cast<std::uint16_t>(d[i] + v[i]);
}

void RowAccumulator::add_constant(int a, std::uint16_t v, int n) {
    if (n <= 0) return;
    cover(a, n);
    std::uint16_t* d = values_.data() + a;
    for (int i = 0; i < n; ++i) d[i] = static_cast<std::uint16_t>(d[i] + v);
}

// Replaces the old contents and range; f is in 1/32768 units, so 32768 copies unchanged.
void RowAccumulator::scale_from(const RowAccumulator& other, std::uint32_t f) {
    empty_ = other.empty_;
    if (empty_) return;
    lo_ = other.lo_;
    hi_ = other.hi_;
    for (int x = lo_; x < hi_; ++x)
        values_[static_cast<std::size_t>(x)] =
            static_cast<std::uint16_t>(f * other.values_[static_cast<std::size_t>(x)] >> 15);
}
