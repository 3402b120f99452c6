/*
 * Multiplies the colour of a loaded pixmap by its alpha, one pixel row object at a time; the
 * whole-pixmap form is the row form run over the full height.
 */
#include "PixOpPremultiply.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "QORPixelRow.h"
#include "QORPixmap.h"

bool PixOpPremultiply::apply(QORPixmap* pixmap) const {
    return pixmap != nullptr && apply_rows(pixmap, 0, pixmap->height());
}

bool PixOpPremultiply::apply_rows(QORPixmap* pixmap, int first, int count) const {
    if (pixmap == nullptr || !pixmap->has_alpha() || !pixmap->is_loaded() || pixmap->data() == nullptr)
        return false;
    // The rows have no 4-bit form, and would take the red of an alpha-first
    // layout for its alpha.
    if (pixmap->bits_per_sample() != 8 && pixmap->bits_per_sample() != 16) return false;
    if (pixmap->type() == QORPixmap::ABGR8 || pixmap->type() == QORPixmap::ABGR16) return false;
    // The sum is taken in 64 bits so it cannot overflow, and the range is clipped to the pixmap:
    // first = -2 with count = 5 covers rows 0 to 2.
    const int64_t end = std::min<int64_t>(pixmap->height(), int64_t(first) + std::max(count, 0));
    for (int64_t y = std::max(0, first); y < end; ++y) {
        std::unique_ptr<QORPixelRow> row(pixmap->new_pixel_row(int(y)));
        // Rows before the failing one have already been processed, so false does not mean an
        // untouched pixmap.
        if (!row) return false;
        row->set_premultiplied(false);
        row->premultiply();
    }
    return true;
}
