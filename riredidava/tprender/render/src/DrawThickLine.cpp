/*
 * Draws the grey runs of one colour code as a widened line. Runs are resampled to destination
 * pixels and added to a single strip; when a later row begins, advance_to filters the rows now
 * complete, turns their coverage into alpha through gain_ and composites them onto the pixmap.
 * Runs must therefore arrive in order of rising rows, and finish must follow the last one to bring
 * out the rows still held in the strip.
 */
#include "DrawThickLine.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "DrawingRenderer.h"
#include "PaletteLookupTable.h"
#include "PixelRows.h"
#include "QORPixmap.h"
#include "SpanScaler.h"

DrawThickLine::DrawThickLine(DrawingRenderer& renderer, double width, double sharpness, int code, int margin)
    : renderer_(renderer), code_(code), kernel_(width), table_(kernel_), strip_(code, kernel_, renderer.width_),
      gain_(width, sharpness), margin_(margin),
      sample_bytes_(renderer.target_ && renderer.target_->bits_per_sample() == 16 ? 2 : 1) {
    // One row above the first that lies within the radius of pixmap row 0.
    row_ = -kernel_.radius() - 1;
}

void DrawThickLine::add_constant_run(const SpanScaler& s, int row, int start, int end, int g) {
    advance_to(row - margin_);
    const int x0 = s.dest_x(static_cast<std::uint16_t>(start)) - margin_;
    const int x1 = s.dest_x(static_cast<std::uint16_t>(end + 1)) - margin_;
    if (x1 <= x0) return;
    buffer_.assign(static_cast<std::size_t>(x1 - x0), static_cast<std::uint8_t>(g));
    // g has already been through the clamp table in the scaler's step, so no clamps are passed;
    // literal runs bring raw bytes and do pass them.
    strip_.add_grey_run(x0, buffer_.data(), x1 - x0, nullptr, table_);
}

void DrawThickLine::draw_thickline_rnd(const SpanScaler& s, int row, int start, int end, const std::uint8_t* greys,
                                       const std::uint8_t* clamps) {
    advance_to(row - margin_);
    const int x0 = s.dest_x(static_cast<std::uint16_t>(start)) - margin_;
    const int len = s.dest_x(static_cast<std::uint16_t>(end + 1)) - margin_ - x0;
    // Source bytes, both ends included; len counts the destination pixels they cover.
    const int n = end - start + 1;
    if (len <= 0 || n <= 0) return;
    const std::uint8_t* bytes = greys;
    if (len != n) {
        // The buffer may stay longer than len, so the strip is given len and not the buffer's
        // size.
        if (buffer_.size() < static_cast<std::size_t>(len)) buffer_.resize(static_cast<std::size_t>(len) + 64);
        if (len < n) {
            // Picks byte j × n / len without a division per pixel: n = 5 and len = 3 give q = 1,
            // rem = 2 and bytes 0, 1 and 3; the others are skipped.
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
        // Written before the strip advances, while the ring still holds the oldest row that y
        // needs.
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
    const IntRect& area = renderer_.area_;
    // Filtered coverage can reach past the area on both sides, and out's own bounds spare the
    // empty columns.
    const int x0 = std::max(out.lo(), area.min_x()), x1 = std::min(out.hi(), area.max_x());
    if (x0 >= x1) return;
    // The colour stays the same along the row; coverage changes the alpha alone.
    const RenderColour c = renderer_.straight(code_);
    const int n = x1 - x0;
    pixels_.resize(static_cast<std::size_t>(n) * 4 * static_cast<std::size_t>(sample_bytes_));
    bool any = false;
    if (sample_bytes_ == 2) {
        // 8-bit values widened to 16 bits (v × 257).
        const std::uint16_t colour[3] = {static_cast<std::uint16_t>(c.r * 257), static_cast<std::uint16_t>(c.g * 257),
                                         static_cast<std::uint16_t>(c.b * 257)};
        for (int i = 0; i < n; ++i) {
            const std::uint32_t h = out.at(x0 + i);
            const int a = h ? gain_.alpha(h, c.a) : 0;
            const std::uint16_t px[4] = {colour[0], colour[1], colour[2], static_cast<std::uint16_t>(a * 257)};
            std::memcpy(pixels_.data() + static_cast<std::size_t>(i) * 8, px, 8);
            any |= a != 0;
        }
    } else {
        std::uint8_t* q = pixels_.data();
        for (int i = 0; i < n; ++i, q += 4) {
            const std::uint32_t h = out.at(x0 + i);
            const int a = h ? gain_.alpha(h, c.a) : 0;
            q[0] = static_cast<std::uint8_t>(c.r);
            q[1] = static_cast<std::uint8_t>(c.g);
            q[2] = static_cast<std::uint8_t>(c.b);
            q[3] = static_cast<std::uint8_t>(a);
            any |= a != 0;
        }
    }
    // A row whose alphas all came out zero would change nothing, so no pixel rows are made for it.
    if (!any) return;
    // The pixel rows premultiply the straight row, then lay it over the
    // pixmap's row (which carries alpha when the pixmap has it); a pixmap
    // layout they cannot take is reported by them.
    QORPixmap& target = *renderer_.target_;
    const std::unique_ptr<QORPixelRow> source(
        new_pixelrow(sample_bytes_, 4, static_cast<std::uint32_t>(n), pixels_.data()));
    // The target counts its rows from the other end: with height 100, y = 0 is its row 99.
    const std::unique_ptr<QORPixelRow> dest(target.new_pixel_row(renderer_.height_ - 1 - y, x0, n));
    if (!source || !dest) return;
    source->set_premultiplied(false);
    if (renderer_.alpha_) dest->set_premultiplied(true);
    dest->composite(0, static_cast<std::uint32_t>(n), *source);
}
