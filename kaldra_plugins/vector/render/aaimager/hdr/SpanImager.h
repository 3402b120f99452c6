// The point-sampled imager: the same primitives walked down the image row by
// row, each pixel sampled once at its centre, whole spans written straight into
// the output row (flat colour, colour ramp or image row) with no masks or
// fragments.
#pragma once
#include <algorithm>
#include <memory>

#include "Imager.h"
#include "QORPixelRow.h"
#include "StraightRows.h"

class SpanImager : public ListImager {
public:
    explicit SpanImager(const ImagerSettings* settings) : ListImager(settings) {}
    ~SpanImager() override;

    void image_row_span(int start, int end, QORPixelRow& row) override;
    bool render_row(QORPixelRow& row) override;
    double resolution() const override { return 0.5; }
    void composite_row_span(int start, int end, QORPixelRow& source, int mode) override;
    bool make_scanner(ImagePrimitive& p) override;

    // Over [start, end) of the output row, through the current matte.
    void fill_span(int start, int end, const RGBAPixel16& colour) {
        // Most spans of a frame: unmatted, over an 8-bit straight row as wide as the image.
        if (straight8_ != nullptr && matte_ == nullptr) {
            start = std::max(start, 0);
            end = std::min(end, width());
            if (start < end) composite_straight8_span(straight8_, start, end, colour);
            return;
        }
        fill_span_general(start, end, colour);
    }
    void ramp_span(int start, int end, RGBARamp16& ramp);

private:
    // The matte row for the current row; false when the span is to be left alone.
    bool matte_row(const QORPixelRow*& row);
    void fill_span_general(int start, int end, const RGBAPixel16& colour);
    // The output row's samples while it is an 8-bit straight row at least as wide as the image.
    unsigned char* straight8_ = nullptr;
    std::unique_ptr<QORPixelRow> matte_scratch_;
};
