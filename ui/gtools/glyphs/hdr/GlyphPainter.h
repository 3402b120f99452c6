// The drawing object every glyph draws through: it maps the glyph's local
// coordinates to canvas coordinates through its matrix and hands the result to
// the canvas painter. Local points are mapped; canvas points pass unchanged.
// Without a canvas (or its painter) nothing is drawn.
#pragma once
#include "Matrix.h"
#include "QORString.h"
#include "Rectangle.h"
#include "Vector.h"

class GlyphCanvas;
class GlyphFont;
class GlyphGraphicCanvas;
class GraphicCanvasPainter;
class QORColour;
class QORPixmap;

class GlyphPainter {
public:
    explicit GlyphPainter(GlyphGraphicCanvas* canvas = nullptr);
    GlyphPainter(const GlyphPainter&) = delete;
    GlyphPainter& operator=(const GlyphPainter&) = delete;
    virtual ~GlyphPainter();

    virtual void set_colour(const QORColour& colour);
    virtual void set_grey(double level);
    virtual void set_font(GlyphFont* font);
    virtual void close_path();
    virtual void stroke_path();
    virtual void move_to(const Vector2& local_point);
    virtual void line_to(const Vector2& local_point);
    // A cubic Bezier segment through two control points to the end point.
    virtual void curve_to(const Vector2& a, const Vector2& b, const Vector2& end);
    virtual void move_to_canvas(const Vector2& canvas_point);
    virtual void line_to_canvas(const Vector2& canvas_point);
    virtual void curve_to_canvas(const Vector2& a, const Vector2& b, const Vector2& end);
    virtual void fill_rect_canvas(const QORRectangle& canvas_rect);
    virtual void stroke_rect_canvas(const QORRectangle& canvas_rect);
    virtual void text_at_canvas(const Vector2& canvas_point, const Vector2& offset, const QORString& text);
    virtual void text_centred_canvas(const Vector2& canvas_point, const QORString& text);
    // A box of the rectangle's size (canvas units) at the mapped point plus
    // the rectangle's origin.
    virtual void fill_offset_box(const Vector2& local_point, const QORRectangle& box);
    // A width x height box of device pixels centred on the mapped point.
    virtual void fill_centred_box(const Vector2& local_point, double width, double height);
    virtual void stroke_centred_box(const Vector2& local_point, double width, double height);
    virtual void fill_path();
    virtual void fill_path_even_odd();
    // The bounding rectangle of the four mapped corners.
    virtual void fill_rect(const QORRectangle& local_rect);
    virtual void stroke_rect(const QORRectangle& local_rect);
    virtual void text_at(const Vector2& local_point, const Vector2& offset, const QORString& text);
    virtual void text_centred(const Vector2& local_point, const QORString& text);
    // The canvas painter's point symbol at the mapped point.
    virtual void draw_symbol(const Vector2& local_point, char symbol);
    virtual void draw_image_at(int mode, const Vector2& canvas_point, QORPixmap& image);
    // The image into the quadrilateral of its top-left, top-right, bottom-right
    // and bottom-left corners in canvas coordinates, drawn without the clip (a
    // clip set before is set again afterwards).
    virtual void draw_image_into(int mode, const Vector2 canvas_corners[4], QORPixmap& image);
    // Clips to the whole pixels covering a rectangle in canvas coordinates.
    virtual void set_clip(const QORRectangle& canvas_rect);
    virtual void clear_clip();

    // The area being redrawn, canvas coordinates.
    void set_area(const QORRectangle& area);
    const QORRectangle& inq_area() const { return area_; }
    // The cursor's local-to-canvas matrix; null gives the identity.
    void set_matrix_from(const GlyphCanvas* cursor);
    // The current glyph's local coordinates to canvas coordinates.
    Matrix44 inq_matrix() const { return matrix_; }
    // The area in the current glyph's local coordinates; glyphs whose bounds
    // miss it need not draw.
    QORRectangle inq_clip_rect();
    // The clip set on the canvas painter, device pixels; empty when none.
    const BoundRect& inq_painter_clip() const { return painter_clip_; }
    GlyphGraphicCanvas* inq_canvas() const { return canvas_; }

protected:
    void set_matrix(const Matrix44& m);
    Vector2 map(const Vector2& local) const {
        if (!affine_) return project_point(matrix_, local);
        return {matrix_.at(0, 0) * local.x + matrix_.at(0, 1) * local.y + matrix_.at(0, 3),
                matrix_.at(1, 0) * local.x + matrix_.at(1, 1) * local.y + matrix_.at(1, 3)};
    }
    GraphicCanvasPainter* inq_canvas_painter() const { return painter_; }
    // The bounding rectangle of the rectangle's mapped corners.
    QORRectangle map_rect(const QORRectangle& local) const;

private:
    GlyphGraphicCanvas* canvas_;
    GraphicCanvasPainter* painter_;
    Matrix44 matrix_;
    bool identity_ = true;
    // No perspective: points map without a division; upright as well:
    // rectangles map by two corners.
    bool affine_ = true;
    bool upright_ = true;
    QORRectangle area_;
    QORRectangle clip_rect_;
    bool clip_stale_ = false;
    BoundRect painter_clip_;
};
