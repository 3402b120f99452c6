#include "RegBlurKernel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <new>

#include "MaskDGImage.h"
#include "ProgressMonitor.h"
#include "QORPixmap.h"
#include "RegBlurRows.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kMaxRadius = 1024;

bool aborted_now(ProgressMonitor* abort) { return abort != nullptr && abort->poll(0); }

bool bit_set(const std::uint8_t* bits, int row_bytes, int x, int y) {
    return ((bits[static_cast<size_t>(y) * static_cast<size_t>(row_bytes) + static_cast<size_t>(x >> 3)] >>
             (7 - (x & 7))) & 1) != 0;
}

// sin(a) / a, 1 for angles too small to divide by.
double lobe(int i, int r) {
    if (r == 0) return 1.0;
    const double a = static_cast<double>(i) / r * kPi;
    return std::fabs(a) > 1e-6 ? std::sin(a) / a : 1.0;
}

// Weights scaled to sum 1.0, unless they sum to nothing or to 1.0 already.
void normalise_table(std::vector<std::uint32_t>& t) {
    std::uint64_t s = 0;
    for (std::uint32_t w : t) s += w;
    if (s == 0 || s == RegBlurKernel::kOne) return;
    for (std::uint32_t& w : t) w = static_cast<std::uint32_t>(static_cast<std::uint64_t>(w) * RegBlurKernel::kOne / s);
}

}  // namespace

std::uint8_t reg_blur_renormalised(std::uint64_t acc, int n, int k) {
    // The kernel's own count, not the taps met: near a corner the sum can
    // grow past a byte, and 32 bits overflow for large kernels.
    if (k > 0 && k < n) acc = acc * static_cast<std::uint64_t>(n) / static_cast<std::uint64_t>(n - k);
    acc >>= 15;
    return static_cast<std::uint8_t>(std::min<std::uint64_t>(acc, 255));
}

RegBlurKernel::RegBlurKernel(double rx_in, double ry_in, double ramp) {
    // The radius track allows 1e10; a kernel that wide could not be held, and
    // past the cap it reaches beyond any canvas the op makes.
    auto up = [](double v) {
        if (!(v > 0.0)) return 0;
        return v >= kMaxRadius ? kMaxRadius : static_cast<int>(std::ceil(v));
    };
    rx_ = up(rx_in);
    ry_ = up(ry_in);
    const int f = up(ramp);
    fade_ = f != 0 ? f + 1 : 0;
    size_ = (2 * rx_ + 1) * (2 * ry_ + 1);
    weights_.assign(static_cast<size_t>(size_), 0);
    xw_.assign(static_cast<size_t>(2 * rx_ + 1), 0);
    yw_.assign(static_cast<size_t>(2 * ry_ + 1), 0);
    for (int i = 0; i <= rx_; ++i) {
        for (int j = 0; j <= ry_; ++j) {
            const double w = lobe(i, rx_) * lobe(j, ry_) * kOne;
            const auto v = static_cast<std::uint32_t>(std::max(0.0, std::trunc(w)));
            weights_[index(i, j)] = weights_[index(-i, j)] = weights_[index(i, -j)] = weights_[index(-i, -j)] = v;
            if (j == 0) xw_[static_cast<size_t>(rx_ + i)] = xw_[static_cast<size_t>(rx_ - i)] = v;
            if (i == 0) yw_[static_cast<size_t>(ry_ + j)] = yw_[static_cast<size_t>(ry_ - j)] = v;
        }
    }
    normalise();
}

void RegBlurKernel::normalise() {
    std::uint64_t s = 0;
    for (std::uint32_t w : weights_) s += w;
    if (s == 0 || s == kOne) return;
    normalise_table(weights_);
    normalise_table(xw_);
    normalise_table(yw_);
}

void RegBlurKernel::horizontal_row(const std::uint8_t* s, std::uint8_t* d, int w, bool interior,
                                   std::vector<std::uint8_t>& change) const {
    const int taps = 2 * rx_ + 1;
    // Pixels whose taps all fall inside: the plain sum. Those nearer an end:
    // the sum of the taps inside, renormalised by the count left out.
    const int in0 = rx_;
    const int in1 = w - rx_;  // exclusive
    auto border = [&](int x) {
        const int t0 = std::max(0, rx_ - x);
        const int t1 = std::min(taps, w - x + rx_);  // exclusive
        std::uint64_t a[4] = {0, 0, 0, 0};
        for (int t = t0; t < t1; ++t) {
            const std::uint8_t* p = s + static_cast<size_t>(x - rx_ + t) * 4;
            const std::uint64_t wt = xw_[static_cast<size_t>(t)];
            for (int c = 0; c < 4; ++c) a[c] += p[c] * wt;
        }
        const int k = taps - std::max(0, t1 - t0);
        for (int c = 0; c < 4; ++c) d[static_cast<size_t>(x) * 4 + static_cast<size_t>(c)] = reg_blur_renormalised(a[c], size_, k);
    };
    for (int x = 0; x < std::min(in0, w); ++x) border(x);
    for (int x = std::max(in0, in1); x < w; ++x) border(x);
    // Away from the image's edges a window of equal values keeps its value:
    // pixels x0 .. x1 - 1 of interior rows. The pixels next to the end
    // windows keep their sums.
    const int x0 = rx_ + 1;
    const int x1 = w - rx_ - 1;  // exclusive
    const int span = 2 * rx_;
    const bool keeps = interior && x0 < x1 && span != 0;
    const size_t n = keeps ? static_cast<size_t>(x1 - x0) * 4 : 0;
    const std::uint8_t* rows[2 * kMaxRadius + 1];
    if (keeps && reg_blur_rows::has_flat_form(xw_.data(), taps, n)) {
        for (int t = 0; t < taps; ++t) rows[t] = s + static_cast<size_t>(x0 - rx_ + t) * 4;
        reg_blur_rows::weighted_or_flat(rows, xw_.data(), taps, d + static_cast<size_t>(x0) * 4, n);
        // All their taps are inside: the border sum is the plain one.
        border(x0 - 1);
        border(x1);
        return;
    }
    if (in0 < in1) {
        for (int t = 0; t < taps; ++t) rows[t] = s + static_cast<size_t>(t) * 4;
        reg_blur_rows::weighted(rows, xw_.data(), taps, d + static_cast<size_t>(in0) * 4,
                                static_cast<size_t>(in1 - in0) * 4);
    }
    if (!keeps) return;
    // The equal windows: no change between neighbours at pixels x - rx + 1 ..
    // x + rx, found by or-ing the change flags over windows doubling in
    // length.
    const size_t all = static_cast<size_t>(w) * 4;
    std::uint8_t* ch = change.data();
    std::fill(ch, ch + 4, std::uint8_t(0));
    for (size_t i = 4; i < all; ++i) ch[i] = s[i] != s[i - 4] ? 1 : 0;
    int len = 1;
    while (len * 2 <= span) {
        const size_t step = static_cast<size_t>(len) * 4;
        for (size_t i = 0; i + step < all; ++i) ch[i] |= ch[i + step];
        len *= 2;
    }
    const size_t rest = static_cast<size_t>(span - len) * 4;
    std::uint8_t* out = d + static_cast<size_t>(x0) * 4;
    const std::uint8_t* keep = s + static_cast<size_t>(x0) * 4;
    const std::uint8_t* flags = ch + static_cast<size_t>(x0 - rx_ + 1) * 4;
    reg_blur_rows::keep_unchanged(out, keep, flags, flags + rest, n);
}

bool RegBlurKernel::separable_pass(const std::uint8_t* src, std::uint8_t* dst, int w, int h,
                                   ProgressMonitor* abort) const {
    if (w <= 0 || h <= 0) return true;
    const size_t stride = static_cast<size_t>(w) * 4;
    // The horizontal rows the vertical taps still need, in a ring: the
    // window's rows and the one before it, which the runs compare with.
    const int taps = 2 * ry_ + 1;
    const int slots = std::min(h, taps + 1);
    std::vector<std::uint8_t> ring(stride * static_cast<size_t>(slots));
    std::vector<std::uint8_t> change(stride);
    auto hrow = [&](int y) { return ring.data() + stride * static_cast<size_t>(y % slots); };
    // The pass down the columns covers pixels with ry <= x <= w - ry - 2 and
    // ry < y < h - ry, no border samples; elsewhere the rows pass through.
    const int y0 = ry_ + 1;
    const int y1 = h - ry_;  // exclusive
    const int xa = ry_;
    const int xb = w - ry_ - 1;  // exclusive
    const bool down = ry_ > 0 && y0 < y1 && xa < xb;
    const size_t off = static_cast<size_t>(std::max(0, xa)) * 4;
    const size_t n = down ? static_cast<size_t>(xb - xa) * 4 : 0;
    // Where the vertical taps fold, the equal-window rule goes into the sums;
    // elsewhere per sample how many rows up to the newest one have its value,
    // counted up to the window's length only: that is all the test needs.
    // Bytes while the window is short enough.
    const bool flat = down && reg_blur_rows::has_flat_form(yw_.data(), taps, n);
    const bool counts = down && !flat;
    const bool narrow = taps < 255;
    std::vector<std::uint8_t> run8(counts && narrow ? n : 0, 1);
    std::vector<std::uint16_t> run16(counts && !narrow ? n : 0, 1);
    const auto cap = static_cast<std::uint16_t>(taps);
    std::vector<std::uint8_t> sum(counts ? n : 0);
    std::vector<const std::uint8_t*> rows(static_cast<size_t>(taps));
    for (int r = 0; r < h; ++r) {
        if (aborted_now(abort)) {
            // The rows not made yet are the source's.
            const size_t made = static_cast<size_t>(std::max(0, r - ry_));
            std::memcpy(dst + stride * made, src + stride * made, stride * (static_cast<size_t>(h) - made));
            return false;
        }
        const std::uint8_t* s = src + stride * static_cast<size_t>(r);
        std::uint8_t* hr = hrow(r);
        horizontal_row(s, hr, w, ry_ < r && r < h - ry_, change);
        if (counts) {
            const std::uint8_t* last = hrow(r > 0 ? r - 1 : 0) + off;
            if (narrow) {
                reg_blur_rows::step_runs(run8.data(), hr + off, last, static_cast<std::uint8_t>(cap), n);
            } else {
                reg_blur_rows::step_runs(run16.data(), hr + off, last, cap, n);
            }
        }
        const int y = r - ry_;
        if (y < 0) continue;
        std::uint8_t* d = dst + stride * static_cast<size_t>(y);
        const std::uint8_t* across = hrow(y);
        if (!down || y < y0) {
            std::memcpy(d, across, stride);
            continue;
        }
        for (int t = 0; t < taps; ++t) rows[static_cast<size_t>(t)] = hrow(y - ry_ + t) + off;
        if (flat) {
            // The columns outside the taps' reach pass through.
            std::memcpy(d, across, off);
            std::memcpy(d + off + n, across + off + n, stride - off - n);
            reg_blur_rows::weighted_or_flat(rows.data(), yw_.data(), taps, d + off, n);
            continue;
        }
        std::memcpy(d, across, stride);
        reg_blur_rows::weighted(rows.data(), yw_.data(), taps, sum.data(), n);
        if (narrow) {
            reg_blur_rows::take_short_runs(d + off, sum.data(), run8.data(), static_cast<std::uint8_t>(cap), n);
        } else {
            reg_blur_rows::take_short_runs(d + off, sum.data(), run16.data(), cap, n);
        }
    }
    for (int y = std::max(0, h - ry_); y < h; ++y) std::memcpy(dst + stride * static_cast<size_t>(y), hrow(y), stride);
    return true;
}

void RegBlurKernel::trace_ray(int cx, int cy, int x, int y, int w, int h, const std::uint8_t* bits, int row_bytes,
                              std::vector<std::uint8_t>& visited) {
    const int n = std::max(std::abs(cx), std::abs(cy));
    if (n == 0) return;
    const auto sx = static_cast<std::int32_t>(std::trunc(static_cast<double>(cx) / n * 65536.0 + 0.5));
    const auto sy = static_cast<std::int32_t>(std::trunc(static_cast<double>(cy) / n * 65536.0 + 0.5));
    std::int32_t ax = 0;
    std::int32_t ay = 0;
    visited[static_cast<size_t>(index(0, 0))] = 1;
    bool blocking = false;
    std::uint32_t a = 0;
    for (int step = 0; step < n; ++step) {
        ax += sx;
        ay += sy;
        const int ox = std::clamp(ax >> 16, -rx_, rx_);
        const int oy = std::clamp(ay >> 16, -ry_, ry_);
        const size_t e = static_cast<size_t>(index(ox, oy));
        if (visited[e] == 0) {
            visited[e] = 1;
            const int px = x + ox;
            const int py = y + oy;
            const bool on_line = px >= 0 && px < w && py >= 0 && py < h && bit_set(bits, row_bytes, px, py);
            if (!blocking && !on_line) continue;
            ++a;
            const auto c = static_cast<std::uint32_t>(fade_);
            weights_[e] = c != 0 && a < c ? static_cast<std::uint32_t>(static_cast<std::uint64_t>(weights_[e]) * (c - a) / c) : 0;
            blocking = true;
        } else if (weights_[e] == 0) {
            blocking = true;
        }
    }
}

void RegBlurKernel::cut(int x, int y, int w, int h, const std::uint8_t* bits, int row_bytes) {
    std::vector<std::uint8_t> visited(static_cast<size_t>(size_), 0);
    for (int dx = -rx_; dx <= rx_; ++dx) trace_ray(dx, -ry_, x, y, w, h, bits, row_bytes, visited);
    for (int dx = -rx_; dx <= rx_; ++dx) trace_ray(dx, ry_, x, y, w, h, bits, row_bytes, visited);
    for (int dy = -ry_ + 1; dy <= ry_ - 1; ++dy) trace_ray(-rx_, dy, x, y, w, h, bits, row_bytes, visited);
    for (int dy = -ry_ + 1; dy <= ry_ - 1; ++dy) trace_ray(rx_, dy, x, y, w, h, bits, row_bytes, visited);
    normalise();
}

void RegBlurKernel::convolve_at(const std::uint8_t* src, int w, int h, int x, int y, std::uint8_t* out) const {
    std::uint64_t acc[4] = {0, 0, 0, 0};
    int k = 0;
    const int cols = 2 * rx_ + 1;
    for (int dy = -ry_; dy <= ry_; ++dy) {
        const int py = y + dy;
        if (py < 0 || py >= h) {
            k += cols;
            continue;
        }
        const std::uint8_t* row = src + static_cast<size_t>(py) * static_cast<size_t>(w) * 4;
        const std::uint32_t* kw = &weights_[static_cast<size_t>((ry_ + dy) * cols)];
        for (int dx = -rx_; dx <= rx_; ++dx) {
            const int px = x + dx;
            if (px < 0 || px >= w) {
                ++k;
                continue;
            }
            const std::uint32_t wt = kw[rx_ + dx];
            if (wt == 0) continue;
            const std::uint8_t* p = row + static_cast<size_t>(px) * 4;
            for (int c = 0; c < 4; ++c) acc[c] += static_cast<std::uint64_t>(p[c]) * wt;
        }
    }
    for (int c = 0; c < 4; ++c) out[c] = reg_blur_renormalised(acc[c], size_, k);
}

QORPixmap* RegBlurKernel::apply(QORPixmap& image, const MaskDGImage& matte, ProgressMonitor* abort) const {
    if (!image.ensure_loaded() || image.type() != QORPixmap::RGBA8 || image.data() == nullptr) return nullptr;
    const int w = image.width();
    const int h = image.height();
    auto* result = new (std::nothrow) QORPixmap(image);
    if (result == nullptr || result->data() == nullptr) {
        delete result;
        return nullptr;
    }
    // The pass walks packed rows; a padded source is packed first.
    const size_t packed = static_cast<size_t>(w) * 4;
    std::vector<std::uint8_t> src(packed * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) std::memcpy(src.data() + packed * static_cast<size_t>(y), image.row(y), packed);
    std::vector<std::uint8_t> out(src.size());
    std::cerr << "Starting reg blur\n" << "convolve_no_reg\n";
    bool go = separable_pass(src.data(), out.data(), w, h, abort);
    std::cerr << "Searching\n";
    const bool cuts = matte.width() == w && matte.height() == h && matte.bits() != nullptr;
    std::vector<std::uint8_t> near;
    if (go && cuts) {
        near.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        // Per kernel row, the reach of its non-zero entries: the lobes fall
        // off from the centre, so each row's support is one interval.
        std::vector<int> reach(static_cast<size_t>(2 * ry_ + 1), -1);
        for (int dy = -ry_; dy <= ry_; ++dy)
            for (int dx = -rx_; dx <= rx_; ++dx)
                if (weight(dx, dy) != 0) reach[static_cast<size_t>(ry_ + dy)] = std::max(reach[static_cast<size_t>(ry_ + dy)], std::abs(dx));
        for (int y = 0; y < h && go; ++y) {
            if (aborted_now(abort)) {
                go = false;
                break;
            }
            for (int x = 0; x < w; ++x) {
                if (!bit_set(matte.bits(), matte.row_bytes(), x, y)) continue;
                for (int dy = -ry_; dy <= ry_; ++dy) {
                    const int r = reach[static_cast<size_t>(ry_ + dy)];
                    const int py = y + dy;
                    if (r < 0 || py < 0 || py >= h) continue;
                    const int a = std::max(0, x - r);
                    const int b = std::min(w - 1, x + r);
                    std::memset(near.data() + static_cast<size_t>(py) * static_cast<size_t>(w) + static_cast<size_t>(a), 1,
                                static_cast<size_t>(b - a + 1));
                }
            }
        }
    }
    std::cerr << "Applying modified kernel\n";
    if (go && cuts) {
        for (int y = 0; y < h; ++y) {
            if (aborted_now(abort)) break;
            for (int x = 0; x < w; ++x) {
                if (near[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] == 0) continue;
                RegBlurKernel k(*this);
                k.cut(x, y, w, h, matte.bits(), matte.row_bytes());
                k.convolve_at(src.data(), w, h, x, y, out.data() + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4);
            }
        }
    }
    for (int y = 0; y < h; ++y) std::memcpy(result->row(y), out.data() + packed * static_cast<size_t>(y), packed);
    std::cerr << "Finished reg blur\n";
    return result;
}
