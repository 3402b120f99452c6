// Flat (kind 3) and shaded (kind 4) quadrilaterals in pixel coordinates, with
// a colour and opacity per corner (a flat one uses corner 0's). The corners run
// clockwise on the screen (y down).
#pragma once
#include "ImagePrimitive.h"
#include "ShadeValue.h"
#include "Vector.h"

class QuadPrimitive : public ImagePrimitive {
public:
    QuadPrimitive(int kind, const Vector2 corners[4], const ColourValue colours[4], const OpacityValue opacities[4]);
    int kind() const override { return kind_; }
    bool is_culled(const Imager& imager) const override;
    int first_row() const override;

    Vector2 corner[4];
    ColourValue colour[4];
    OpacityValue opacity[4];
    int top = 0;     // index of the corner of least y
    int bottom = 0;  // and of greatest y
    bool finite = true;

private:
    int kind_;
};
