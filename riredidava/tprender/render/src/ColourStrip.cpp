/*
 * Filters one colour's coverage in two steps. Runs are widened sideways by the kernel as they are
 * added to the ring's current row, and vertical_convolution then weighs the ring's rows into
 * output_. advance must come between rows, as it turns the oldest slot into the empty newest one.
 */
#include "ColourStrip.h"

#include <algorithm>

ColourStrip::ColourStrip(int code, const SincKernel& kernel, int width)
    : code_(static_cast<std::uint16_t>(code)), kernel_(kernel), size_(kernel.size()),
      ring_(static_cast<std::size_t>(kernel.size()), RowAccumulator(width)), output_(width), scratch_(width) {}

ColourStrip::~ColourStrip() = default;

void ColourStrip::advance() {
    pos_ = (pos_ + 1) % size_;
    ring_[static_cast<std::size_t>(pos_)].clear();
}

void ColourStrip::vertical_convolution() {
    output_.clear();
    for (int i = 0; i < size_; ++i) {
        // Oldest row first: with size_ 5 and pos_ 2 the taps meet slots 3, 4, 0, 1, 2.
        const RowAccumulator& row = ring_[static_cast<std::size_t>((pos_ + 1 + i) % size_)];
        scratch_.scale_from(row, kernel_.tap(i));
        if (!scratch_.empty()) output_.add(scratch_.lo(), scratch_.data() + scratch_.lo(), scratch_.hi() - scratch_.lo());
    }
}

namespace {
// Adds v[0 .. n) at a, clipped to [0, width).
void add_clipped(RowAccumulator& row, int a, const std::uint16_t* v, int n) {
    int skip = a < 0 ? -a : 0;
    const int end = std::min(a + n, row.width());
    // A run wholly off either side stops here, before v + skip could point past its n values.
    if (a + skip >= end) return;
    row.add(a + skip, v + skip, end - a - skip);
}
}  // namespace

void ColourStrip::add_constant_run(int a, int n, BoxKernelCache& boxes) {
    if (n <= 0) return;
    const int r = kernel_.radius();
    RowAccumulator& row = current();
    if (2 * r < n) {
        // A long run needs just the two edges of one cached box: with r = 2, a = 20 and n = 10 the
        // rise covers 18 to 21, full coverage 22 to 27 and the fall 28 to 31.
        const std::uint16_t* b = boxes.box(2 * r);
        add_clipped(row, a - r, b, 2 * r);
        const int lo = std::max(a + r, 0), hi = std::min(a + n - r, row.width());
        if (lo < hi) row.add_constant(lo, 32768, hi - lo);
        add_clipped(row, a + n - r, b + 2 * r, 2 * r);
    } else {
        add_clipped(row, a - r, boxes.box(n), n + 2 * r);
    }
}

void ColourStrip::add_grey_run(int a, const std::uint8_t* greys, int n, const std::uint8_t* clamps,
                               const ScaledKernelTable& table) {
    const int r = table.radius();
    RowAccumulator& row = current();
    for (int i = 0; i < n; ++i) {
        const int g = clamps ? clamps[greys[i]] : greys[i];
        add_clipped(row, a + i - r, table.copy(g), 2 * r + 1);
    }
}
