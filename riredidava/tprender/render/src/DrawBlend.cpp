/*
 * Feeds a drawing's colour spans through a BlendStripSet and writes the blended rows to the
 * pixmap. Adding a span first advances the strips to its row, which writes out the rows whose
 * filter window is complete, so spans must come in order of rising rows. After the last span,
 * finish pushes out the rows still held back.
 */
#include "DrawBlend.h"

#include <algorithm>
#include <cstring>

#include "DrawingRenderer.h"
#include "PaletteLookupTable.h"
#include "ProgramError.h"
#include "QORPixmap.h"
#include "SpanScaler.h"

namespace {
constexpr const char* kSource = "riredidava\\tprender\\render\\src\\DrawBlend";
}

DrawBlend::DrawBlend(DrawingRenderer& renderer, double width, int margin)
    : renderer_(renderer), layout_(Layout::Other), kernel_(width),
      strips_(kernel_, *renderer.table_, renderer.width_), margin_(margin) {
    if (const QORPixmap* p = renderer.target_) {
        const int bits = p->bits_per_sample();
        const unsigned samples = p->samples_per_pixel();
        // A target that matches none of these layouts stays Other, which write_row reports instead
        // of drawing.
        if (bits == 8 && samples == 3) layout_ = Layout::Rgb8;
        else if (bits == 8 && samples == 4) layout_ = Layout::Rgba8;
        else if (bits == 16 && samples == 4) layout_ = Layout::Rgba16;
    }
}

void DrawBlend::add_span(const SpanScaler& s, int row, int start, int end, int code) {
    advance_to(row - margin_);
    // The scaler works in coordinates raised by margin_; taking it off can give a negative column,
    // which is clipped later. end is inclusive, hence end + 1, and a span that shrinks to no
    // pixels is dropped.
    const int x0 = s.dest_x(static_cast<std::uint16_t>(start)) - margin_;
    const int x1 = s.dest_x(static_cast<std::uint16_t>(end + 1)) - margin_;
    if (x1 > x0) strips_.add_span(x0, x1 - x0, code);
}

void DrawBlend::advance_to(int row) {
    const IntRect& area = renderer_.area_;
    while (strips_.current_row() < row) {
        const int y = strips_.current_row() - strips_.radius();
        if (y >= area.min_y() && y < area.max_y()) {
            if (const std::uint16_t* out = strips_.make_output_row()) write_row(y, out);
        }
        strips_.advance();
    }
}

// With radius 3 and height 100 the loop stops at row 103, having written row 99 while row 102 was
// current.
void DrawBlend::finish() { advance_to(strips_.radius() + renderer_.height_); }

void DrawBlend::write_row(int y, const std::uint16_t* out) {
    if (layout_ == Layout::Other) {
        program_error_stream(kSource, 209) << "Program error.\n";
        return;
    }
    const IntRect& area = renderer_.area_;
    std::uint8_t* row = renderer_.row(y);
    const RenderColour& bg = renderer_.background_;
    // make_output_row has clipped this mask to the width; colour that the filter carried beyond
    // the painted spans is not drawn.
    const std::vector<int>& b = strips_.output_mask().bounds();
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
        const int x0 = std::max(b[i], area.min_x()), x1 = std::min(b[i + 1], area.max_x());
        for (int x = x0; x < x1; ++x) {
            const std::uint16_t* v = out + static_cast<std::size_t>(x) * 4;
            if (layout_ == Layout::Rgba16) {
                // The accumulators are the 16-bit premultiplied pixel itself.
                if (v[3] != 0) std::memcpy(row + static_cast<std::ptrdiff_t>(x) * 8, v, 8);
                continue;
            }
            const int a = v[3] >> 8;
            if (a == 0) continue;
            if (layout_ == Layout::Rgba8) {
                std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * 4;
                for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(v[k] >> 8);
                continue;
            }
            std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * 3;
            if (a == 255) {
                for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(v[k] >> 8);
            } else {
                const int bgc[3] = {bg.r, bg.g, bg.b};
                // Laid over the background colour, not over the pixel already there: 100 at alpha
                // 128 over 200 gives 100 + 99 = 199.
                for (int k = 0; k < 3; ++k)
                    p[k] = static_cast<std::uint8_t>(std::min(255, (v[k] >> 8) + bgc[k] * (255 - a) / 255));
            }
        }
    }
}
