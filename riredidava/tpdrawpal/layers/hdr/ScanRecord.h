// What a scan leaves for a new drawing: the image, its alignment, the
// scanner's orientation code and two scan bytes. The image is given up to
// whoever builds the drawing's grayscale from it.
#pragma once
#include <memory>

#include "BitmapAlignment.h"
#include "QORImage_VBC.h"

class ScanRecord {
public:
    ScanRecord(std::unique_ptr<QORImage_VBC> image, const BitmapAlignment& alignment, int orientation,
               unsigned char byte_1 = 128, unsigned char byte_2 = 128)
        : image_(std::move(image)), alignment_(alignment), orientation_(orientation), byte_1_(byte_1), byte_2_(byte_2) {}
    virtual ~ScanRecord() = default;

    const QORImage_VBC* image() const { return image_.get(); }
    std::unique_ptr<QORImage_VBC> take_image() { return std::move(image_); }
    BitmapAlignment& alignment() { return alignment_; }
    int orientation() const { return orientation_; }
    unsigned char byte_1() const { return byte_1_; }
    unsigned char byte_2() const { return byte_2_; }

private:
    std::unique_ptr<QORImage_VBC> image_;
    BitmapAlignment alignment_;
    int orientation_;
    unsigned char byte_1_, byte_2_;
};
