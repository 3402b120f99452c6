#include "DrawBlend.h"

#include <algorithm>

#include "DrawingRenderer.h"
#include "PaletteLookupTable.h"
#include "SpanScaler.h"

DrawBlend::DrawBlend(DrawingRenderer& renderer, double width, int margin)
    : renderer_(renderer), kernel_(width), strips_(kernel_, *renderer.table_, renderer.width_), margin_(margin) {}

void DrawBlend::add_span(const SpanScaler& s, int row, int start, int end, int code) {
    advance_to(row - margin_);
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

void DrawBlend::finish() { advance_to(strips_.radius() + renderer_.height_); }

void DrawBlend::write_row(int y, const std::uint16_t* out) {
    const IntRect& area = renderer_.area_;
    const int bpp = renderer_.bytes_per_pixel_;
    std::uint8_t* row = renderer_.row(y);
    const RenderColour& bg = renderer_.background_;
    const std::vector<int>& b = strips_.output_mask().bounds();
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
        const int x0 = std::max(b[i], area.min_x()), x1 = std::min(b[i + 1], area.max_x());
        for (int x = x0; x < x1; ++x) {
            const std::uint16_t* v = out + static_cast<std::size_t>(x) * 4;
            const int a = v[3] >> 8;
            if (a == 0) continue;
            std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * bpp;
            if (bpp == 4) {
                for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(v[k] >> 8);
            } else if (a == 255) {
                for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(v[k] >> 8);
            } else {
                const int bgc[3] = {bg.r, bg.g, bg.b};
                for (int k = 0; k < 3; ++k)
                    p[k] = static_cast<std::uint8_t>(std::min(255, (v[k] >> 8) + bgc[k] * (255 - a) / 255));
            }
        }
    }
}
