// A fill outline set as the imagers take it: closed sub-outlines of flattened
// pieces in pixel coordinates, each with its composition and invert flag, a
// shade record, the fill rule and the bounding rectangle.
#pragma once
#include <vector>

#include "ImagePrimitive.h"
#include "Matrix.h"
#include "Rectangle.h"
#include "ShadeValue.h"

struct SubOutline {
    // Each piece is a run of points; consecutive points make the straight edges.
    std::vector<std::vector<Vector2>> pieces;
    int composition = 0;  // 0 exclusive or, 1 union, 2 intersection
    bool invert = false;
    // 1: non-zero winding for the point-sampled imager; other values even-odd.
    int fill_rule = 0;
};

class FillOutlinePrimitive : public ImagePrimitive {
public:
    FillOutlinePrimitive() = default;
    // One closed sub-outline from a point list.
    FillOutlinePrimitive(const std::vector<Vector2>& points, const ColourValue& c, const OpacityValue& o,
                         bool non_zero);
    void add_sub_outline(SubOutline s) { subs.push_back(std::move(s)); }
    // Call once the outlines are in: the bounds, and whether every point is finite.
    void finish();

    int kind() const override { return kFillOutline; }
    // Culled off the image, and when a point is not finite.
    bool is_culled(const Imager& imager) const override;
    int first_row() const override;

    std::vector<SubOutline> subs;
    ColourValue colour;
    OpacityValue opacity;
    bool non_zero = false;
    QORRectangle bounds;
    bool finite = true;
};

// Appends the cubic's points after its first, flattened to the tolerance (in the
// cubic's units) by splitting half way along the control polygon; answers the
// sum of the accepted chords. Splitting stops at a fixed depth, so a curve with
// points that are not finite ends in a bounded number of points.
double flatten_cubic(const Vector2 cubic[4], double tolerance, std::vector<Vector2>& piece);

// Points of paint space mapped through a view matrix into pixels.
std::vector<Vector2> to_pixels(const Matrix33& view, const std::vector<Vector2>& points);
