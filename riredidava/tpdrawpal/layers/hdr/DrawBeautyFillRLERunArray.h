// The paint of older drawing files: a plain array of 16-bit region values,
// one per pixel, converted with a one-bit mask into a fill run layer.
#pragma once
#include <cstdint>
#include <vector>

#include "QORObject.h"

class DrawBeautyFillRLERunArray : public QORObject {
    QOR_DECLARE_CLASS(DrawBeautyFillRLERunArray)
public:
    // Pixel counts above this are refused.
    static constexpr long kMaxPixels = 1L << 26;

    DrawBeautyFillRLERunArray(int width, int height);
    // The size as a rectangle, then (count, value) pairs per row until it is
    // full. A count past the row's end is cut there; a stream that fails
    // leaves the rest 0.
    explicit DrawBeautyFillRLERunArray(QORIStream& in);
    // Writes nothing of its own and says so on the error stream.
    void storer(QOROStream& out) const override;

    int width() const { return width_; }
    int height() const { return height_; }
    const std::int16_t* row_values(int y) const { return values_.data() + static_cast<std::size_t>(y) * width_; }
    std::int16_t* row_values(int y) { return values_.data() + static_cast<std::size_t>(y) * width_; }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::int16_t> values_;
};
