#include "PixOpPremultiply.h"

#include <memory>

#include "QORPixelRow.h"
#include "QORPixmap.h"

bool PixOpPremultiply::apply(QORPixmap* pixmap) const {
    if (pixmap == nullptr || !pixmap->has_alpha() || !pixmap->is_loaded() || pixmap->data() == nullptr)
        return false;
    // The rows have no 4-bit form, and would take the red of an alpha-first
    // layout for its alpha.
    if (pixmap->bits_per_sample() != 8 && pixmap->bits_per_sample() != 16) return false;
    if (pixmap->type() == QORPixmap::ABGR8 || pixmap->type() == QORPixmap::ABGR16) return false;
    for (int y = 0; y < pixmap->height(); ++y) {
        std::unique_ptr<QORPixelRow> row(pixmap->new_pixel_row(y));
        if (!row) return false;
        row->set_premultiplied(false);
        row->premultiply();
    }
    return true;
}
