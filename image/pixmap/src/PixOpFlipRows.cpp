/*
 * Turns a pixmap upside down in place by swapping whole rows from both ends towards the middle.
 * Rows move as raw bytes, so the sample layout does not matter.
 */
#include "PixOpFlipRows.h"

#include <cstring>
#include <memory>
#include <new>

#include "QORPixmap.h"

PixOp* PixOpFlipRows::copy() const { return new (std::nothrow) PixOpFlipRows(*this); }

bool PixOpFlipRows::apply_in_place(QORPixmap* pixmap) {
    if (pixmap == nullptr || !pixmap->ensure_loaded()) return false;
    const size_t row_bytes = pixmap->bytes_per_row();
    const int h = pixmap->height();
    if (h < 2 || row_bytes == 0) return true;
    // Rows are exchanged in pairs through one row of scratch space.
    std::unique_ptr<unsigned char[]> scratch(new (std::nothrow) unsigned char[row_bytes]);
    if (!scratch) return false;
    // With an odd height the middle row stays put: for h = 5, rows 0 and 4, then 1 and 3 swap.
    for (int top = 0, bottom = h - 1; top < bottom; ++top, --bottom) {
        unsigned char* a = pixmap->row(top);
        unsigned char* b = pixmap->row(bottom);
        std::memcpy(scratch.get(), a, row_bytes);
        std::memcpy(a, b, row_bytes);
        std::memcpy(b, scratch.get(), row_bytes);
    }
    return true;
}
