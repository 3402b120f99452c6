// The scene's camera frame, drawn in the output glyph's coordinates: four
// corner brackets and, as the view's camera switches ask, the 4:3 action-safe
// and title-safe areas and a centre crosshair with an arrowhead pointing up.
#pragma once
#include <array>

#include "Glyph.h"
#include "Rectangle.h"
#include "Vector.h"

class DWGlyphScene;
class GlyphPainter;
class Matrix44;

class DWCameraGlyph : public Glyph {
public:
    explicit DWCameraGlyph(DWGlyphScene* scene);
    ~DWCameraGlyph() override;

    void draw(GlyphPainter* painter) override;
    // The bounds are the camera rectangle.
    void compute_bounds() override;

    // Copies the rectangle and updates the bounds.
    void set_rect(const QORRectangle& rect);
    const QORRectangle& camera_rect() const { return rect_; }
    // (min x, max y), (max x, max y), (max x, min y), (min x, min y).
    std::array<Vector2, 4> corners() const;
    // Width over height.
    double aspect() const;
    // The largest 4:3 rectangle centred in the camera rectangle, scaled by the fraction.
    QORRectangle safe_rect(double fraction) const;
    // The frame as the switches ask, each point mapped by the matrix when one
    // is given (the frame a running drag would give); nothing while the view
    // does not show the camera.
    void draw_camera(GlyphPainter* painter, const Matrix44* matrix);
    void draw_rounded_rect(GlyphPainter* painter, const Matrix44* matrix, const QORRectangle& rect);

private:
    DWGlyphScene* scene_;
    QORRectangle rect_;
};
