// Image quadrilaterals (kind 5): a quad textured by an image, with the image
// position of each corner, an opacity, and the source that samples the image
// along a row.
#pragma once
#include "QuadPrimitive.h"

class QORPixelRow;

// Fills a pixel row with samples of an image, from a start position in image
// coordinates and a step per pixel.
class ImageRowSource {
public:
    virtual ~ImageRowSource() = default;
    // `flag` is 1 from the anti-aliased imager and 0 from the point-sampled
    // one; false when the row could not be filled.
    virtual bool fill_row(QORPixelRow& row, const Vector2& start, const Vector2& step, int flag) = 0;
};

class ImageQuadPrimitive : public QuadPrimitive {
public:
    // The source is not owned.
    ImageQuadPrimitive(const Vector2 corners[4], const Vector2 image_positions[4], double opacity,
                       ImageRowSource* source);

    Vector2 image_position[4];
    double image_opacity = 1.0;
    ImageRowSource* source = nullptr;
};
