// A one-bit run-length layer of a drawing (its line layer, or a mask) as a
// one-bit image of the pixel engine, for drawing line pixels as ink.
#pragma once
#include "MaskDGImage.h"

class DrawOneBitRLERunArray;

class OneBitDrawingImage : public MaskDGImage {
public:
    // The layer's line runs set their bits; layer rows count up from the
    // bottom, so memory row 0 holds the layer's last row.
    explicit OneBitDrawingImage(const DrawOneBitRLERunArray& layer);
};

// The converters from drawing images and one-bit images to plain 8-bit RGBA
// bitmaps, added to the image converter registry once.
void register_drawing_image_converters();
