#include "DrawThickLine.h"

#include <algorithm>

#include "DrawingRenderer.h"
#include "PaletteLookupTable.h"
#include "SpanScaler.h"

DrawThickLine::DrawThickLine(DrawingRenderer& renderer, double width, double sharpness, int code, int margin)
    : renderer_(renderer), code_(code), kernel_(width), table_(kernel_), strip_(code, kernel_, renderer.width_),
      gain_(width, sharpness), margin_(margin) {
    row_ = -kernel_.radius() - 1;
}

void DrawThickLine::add_constant_run(const SpanScaler& s, int row, int start, int end, int g) {
    advance_to(row - margin_);
    const int x0 = s.dest_x(static_cast<std::uint16_t>(start)) - margin_;
    const int x1 = s.dest_x(static_cast<std::uint16_t>(end + 1)) - margin_;
    if (x1 <= x0) return;
    buffer_.assign(static_cast<std::size_t>(x1 - x0), static_cast<std::uint8_t>(g));
    strip_.add_grey_run(x0, buffer_.data(), x1 - x0, nullptr, table_);
}

void DrawThickLine::draw_thickline_rnd(const SpanScaler& s, int row, int start, int end, const std::uint8_t* greys,
                                       const std::uint8_t* clamps) {
    advance_to(row - margin_);
    const int x0 = s.dest_x(static_cast<std::uint16_t>(start)) - margin_;
    const int len = s.dest_x(static_cast<std::uint16_t>(end + 1)) - margin_ - x0;
    const int n = end - start + 1;
    if (len <= 0 || n <= 0) return;
    const std::uint8_t* bytes = greys;
    if (len != n) {
        if (buffer_.size() < static_cast<std::size_t>(len)) buffer_.resize(static_cast<std::size_t>(len) + 64);
        if (len < n) {
            const int q = n / len, rem = n % len;
            int pos = 0, acc = 0;
            for (int j = 0; j < len; ++j) {
                buffer_[static_cast<std::size_t>(j)] = greys[pos];
                pos += q;
                acc += rem;
                if (acc >= len) {
                    acc -= len;
                    ++pos;
                }
            }
        } else {
            // Enlarged: each source byte repeats over its pixels, so the
            // line's anti-aliased edges are kept rather than dropped.
            for (int j = 0; j < len; ++j)
                buffer_[static_cast<std::size_t>(j)] = greys[static_cast<std::int64_t>(j) * n / len];
        }
        bytes = buffer_.data();
    }
    strip_.add_grey_run(x0, bytes, len, clamps, table_);
}

void DrawThickLine::advance_to(int row) {
    const IntRect& area = renderer_.area_;
    while (row_ < row) {
        const int y = row_ - kernel_.radius();
        if (y >= area.min_y() && y < area.max_y()) write_row(y);
        strip_.advance();
        ++row_;
    }
}

void DrawThickLine::finish() { advance_to(kernel_.radius() + renderer_.height_); }

void DrawThickLine::write_row(int y) {
    strip_.vertical_convolution();
    const RowAccumulator& out = strip_.output();
    if (out.empty()) return;
    const RenderColour c = renderer_.straight(code_);
    const IntRect& area = renderer_.area_;
    const int bpp = renderer_.bytes_per_pixel_;
    std::uint8_t* row = renderer_.row(y);
    const int x0 = std::max(out.lo(), area.min_x()), x1 = std::min(out.hi(), area.max_x());
    for (int x = x0; x < x1; ++x) {
        const std::uint32_t h = out.at(x);
        if (h == 0) continue;
        const int a = gain_.alpha(h, c.a);
        if (a == 0) continue;
        std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * bpp;
        // Straight colour at alpha a over the pixel (premultiplied with alpha).
        const int f = 255 - a;
        p[0] = static_cast<std::uint8_t>((c.r * a + p[0] * f + 127) / 255);
        p[1] = static_cast<std::uint8_t>((c.g * a + p[1] * f + 127) / 255);
        p[2] = static_cast<std::uint8_t>((c.b * a + p[2] * f + 127) / 255);
        if (bpp == 4) p[3] = static_cast<std::uint8_t>(a + (p[3] * f + 127) / 255);
    }
}
