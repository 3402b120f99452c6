/*
 * Expands the run-coded rows of an old fill format into a flat array with one 16-bit value per
 * pixel. Reading takes the size from a stored rectangle, checks it before allocating, then fills
 * each row from the left until its width is covered. Storing writes no runs, only the base part,
 * and prints a message.
 */
#include "DrawBeautyFillRLERunArray.h"

#include <algorithm>
#include <iostream>

#include "IntRect.h"
#include "QORClass.h"

QOR_DEFINE_CLASS(DrawBeautyFillRLERunArray, "QORObject", 55)

DrawBeautyFillRLERunArray::DrawBeautyFillRLERunArray(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {
    // The product is formed in 64 bits so that it cannot overflow; a size over the limit gives an
    // empty array.
    if (static_cast<long long>(width_) * height_ > kMaxPixels) width_ = height_ = 0;
    values_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
}

DrawBeautyFillRLERunArray::DrawBeautyFillRLERunArray(QORIStream& in) : QORObject(in) {
    const IntRect bounds(in);
    const long long w = static_cast<long long>(bounds.max_x()) - bounds.min_x();
    const long long h = static_cast<long long>(bounds.max_y()) - bounds.min_y();
    if (in.error() != 0) return;
    if (w < 0 || h < 0 || w > 0xffff || h > 0xffff || w * h > kMaxPixels) {
        in.set_error_if_none(STREAM_BAD_READ_BASIC_TYPE_ERROR);
        return;
    }
    width_ = static_cast<int>(w);
    height_ = static_cast<int>(h);
    values_.assign(static_cast<std::size_t>(w * h), 0);
    for (int y = 0; y < height_ && in.error() == 0; ++y) {
        std::int16_t* row = row_values(y);
        for (int x = 0; x < width_;) {
            int count = 0, value = 0;
            in >> count >> value;
            if (in.error() != 0) break;
            // A count below 1 still paints one pixel so that the loop moves on, and a long one
            // stops at the row's end: at x = 7 of 10, a count of 5 paints 3.
            const int n = std::min(std::max(count, 1), width_ - x);
            std::fill(row + x, row + x + n, static_cast<std::int16_t>(value));
            x += n;
        }
    }
}

void DrawBeautyFillRLERunArray::storer(QOROStream& out) const {
    QORObject::storer(out);
    std::cerr << "DrawBeautyFillRLERunArray::storer(QOROStream&): " << "cannot store old format" << std::endl;
}
