// The drawing object every glyph draws through: it maps the glyph's local
// coordinates to canvas coordinates through its matrix and hands the result to
// the canvas painter. Local points are mapped; canvas points pass unchanged.
#pragma once
#include "Matrix.h"
#include "Rectangle.h"
#include "Vector.h"

class GlyphCanvas;

class GlyphPainter {
public:
    GlyphPainter() = default;
    GlyphPainter(const GlyphPainter&) = delete;
    GlyphPainter& operator=(const GlyphPainter&) = delete;
    virtual ~GlyphPainter();
    virtual void move_to_canvas(const Vector2& canvas_point) = 0;
    virtual void line_to_canvas(const Vector2& canvas_point) = 0;
    // A width x height rectangle in canvas units centred on the mapped point.
    virtual void fill_centred_box(const Vector2& local_point, double width, double height) = 0;
    virtual void stroke_centred_box(const Vector2& local_point, double width, double height) = 0;
    // The canvas painter's point symbol at the mapped point.
    virtual void draw_symbol(const Vector2& local_point, char symbol) = 0;
    // Clips the drawing to a rectangle in canvas coordinates.
    virtual void set_clip(const QORRectangle& canvas_rect) = 0;
    virtual void clear_clip() = 0;

    // The current glyph's local coordinates to canvas coordinates.
    Matrix44 inq_matrix() const { return matrix_; }
    // Takes the cursor's local-to-canvas matrix for the glyph it stands on.
    void set_matrix_from(const GlyphCanvas& cursor);

protected:
    void set_matrix(const Matrix44& m) { matrix_ = m; }

private:
    Matrix44 matrix_;
};
