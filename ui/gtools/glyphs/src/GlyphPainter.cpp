/*
 * Carries glyph drawing to the canvas painter, taking local points through the current matrix.
 * Methods ending in _canvas use their points as they are, while move_to, text_at and their like
 * map first. set_matrix sorts the matrix into affine and upright cases that allow shortcuts, and
 * marks the local clip rectangle stale. inq_clip_rect works that rectangle out from area_ on
 * demand, while set_clip and clear_clip handle the device clip, remembered in painter_clip_.
 * Drawing calls do nothing when there is no underlying painter.
 */
#include "GlyphPainter.h"

#include <cmath>

#include "GlyphCanvas.h"
#include "GlyphFont.h"
#include "GlyphGraphicCanvas.h"
#include "GlyphMatrix.h"
#include "GraphicCanvasPainter.h"
#include "QORColour.h"
#include "QORFont.h"

// A null canvas is allowed and gives a null painter_, which the methods below test for.
GlyphPainter::GlyphPainter(GlyphGraphicCanvas* canvas)
    : canvas_(canvas), painter_(canvas ? canvas->inq_painter() : nullptr) {}

GlyphPainter::~GlyphPainter() = default;

void GlyphPainter::set_colour(const QORColour& colour) {
    if (painter_) painter_->set_colour(colour);
}

void GlyphPainter::set_grey(double level) {
    if (painter_) painter_->set_grey(level);
}

void GlyphPainter::set_font(GlyphFont* font) {
    if (painter_ && font) painter_->set_font(font->make_font());
}

void GlyphPainter::close_path() {
    if (painter_) painter_->close_path();
}

void GlyphPainter::stroke_path() {
    if (painter_) painter_->stroke_path();
}

void GlyphPainter::move_to(const Vector2& p) { move_to_canvas(identity_ ? p : map(p)); }
void GlyphPainter::line_to(const Vector2& p) { line_to_canvas(identity_ ? p : map(p)); }

void GlyphPainter::curve_to(const Vector2& a, const Vector2& b, const Vector2& end) {
    if (identity_) curve_to_canvas(a, b, end);
    else curve_to_canvas(map(a), map(b), map(end));
}

void GlyphPainter::move_to_canvas(const Vector2& p) {
    if (painter_) painter_->move_to_point(p);
}

void GlyphPainter::line_to_canvas(const Vector2& p) {
    if (painter_) painter_->line_to_point(p);
}

void GlyphPainter::curve_to_canvas(const Vector2& a, const Vector2& b, const Vector2& end) {
    if (painter_) painter_->curve_to(a, b, end);
}

void GlyphPainter::fill_rect_canvas(const QORRectangle& r) {
    if (painter_) painter_->fill_rectangle_rect(r);
}

void GlyphPainter::stroke_rect_canvas(const QORRectangle& r) {
    if (painter_) painter_->stroke_rectangle(r);
}

void GlyphPainter::text_at_canvas(const Vector2& p, const Vector2& offset, const QORString& text) {
    if (painter_) painter_->string_show_at(p + offset, text);
}

void GlyphPainter::text_centred_canvas(const Vector2& p, const QORString& text) {
    if (painter_) painter_->string_show_centred(p, text);
}

// The box is given in canvas units relative to the mapped point: with p at (100, 50), a box from
// (-2, -2) to (2, 2) fills (98, 48) to (102, 52).
void GlyphPainter::fill_offset_box(const Vector2& p, const QORRectangle& box) {
    fill_rect_canvas(QORRectangle(map(p) + box.inq_min(), box.width(), box.height()));
}

// Width and height are not mapped, so the box keeps its size under any matrix.
void GlyphPainter::fill_centred_box(const Vector2& p, double width, double height) {
    if (!painter_) return;
    const Vector2 c = map(p);
    painter_->fill_box_centred(c.x, c.y, width, height);
}

void GlyphPainter::stroke_centred_box(const Vector2& p, double width, double height) {
    if (!painter_) return;
    const Vector2 c = map(p);
    painter_->stroke_box_centred(c.x, c.y, width, height);
}

void GlyphPainter::fill_path() {
    if (painter_) painter_->fill_path();
}

void GlyphPainter::fill_path_even_odd() {
    if (painter_) painter_->fill_path_even_odd();
}

QORRectangle GlyphPainter::map_rect(const QORRectangle& r) const {
    if (identity_) return r;
    // Without rotation or shear the sides stay parallel to the axes, so two opposite corners are
    // enough.
    if (upright_) return QORRectangle(map(r.inq_min()), map(r.inq_max()));
    return transform_rect(matrix_, r);
}

void GlyphPainter::fill_rect(const QORRectangle& r) { fill_rect_canvas(map_rect(r)); }

void GlyphPainter::stroke_rect(const QORRectangle& r) { stroke_rect_canvas(map_rect(r)); }

// Only p is mapped; the offset stays in canvas units, so a label keeps its distance at any scale.
void GlyphPainter::text_at(const Vector2& p, const Vector2& offset, const QORString& text) {
    text_at_canvas(map(p), offset, text);
}

void GlyphPainter::text_centred(const Vector2& p, const QORString& text) { text_centred_canvas(map(p), text); }

void GlyphPainter::draw_symbol(const Vector2& p, char symbol) {
    if (!painter_) return;
    const Vector2 c = map(p);
    painter_->draw_symbol(c.x, c.y, symbol);
}

// p is passed on without going through matrix_.
void GlyphPainter::draw_image_at(int mode, const Vector2& p, QORPixmap& image) {
    if (painter_) painter_->draw_image_at(image, p, mode);
}

void GlyphPainter::draw_image_into(int mode, const Vector2 corners[4], QORPixmap& image) {
    if (!painter_ || !canvas_) return;
    Vector2 device[4];
    // The image is placed by these converted corners; matrix_ plays no part.
    for (int i = 0; i < 4; ++i) device[i] = canvas_->world_to_canvas(corners[i]);
    // The clip is lifted at the painter directly and not by clear_clip, so that painter_clip_
    // still describes it when it is put back after the image.
    const BoundRect kept = painter_clip_;
    painter_->clear_clip_rect();
    painter_->draw_image_transformed(image, device, mode);
    // An empty painter_clip_ means that no clip was in force, so there is nothing to put back.
    if (kept.is_empty()) return;
    const QORRectangle& c = kept.rect();
    painter_->set_clip_rect(int(c.min_x()), int(c.min_y()), int(c.width()), int(c.height()));
}

void GlyphPainter::set_clip(const QORRectangle& r) {
    if (!canvas_) return;
    const QORRectangle d = canvas_->device_rect_from_world(r);
    // Rounded outwards, so that partly covered pixels are kept: 10.4 to 20.2 becomes 10 to 21, a
    // width of 11.
    const double x0 = std::floor(d.min_x()), y0 = std::floor(d.min_y());
    const double x1 = std::ceil(d.max_x()), y1 = std::ceil(d.max_y());
    painter_clip_ = BoundRect(QORRectangle(Vector2(x0, y0), Vector2(x1, y1)));
    if (painter_) painter_->set_clip_rect(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
}

void GlyphPainter::clear_clip() {
    painter_clip_ = BoundRect();
    if (painter_) painter_->clear_clip_rect();
}

// Call this before a matrix is set: the area is also taken as the local clip, which is right only
// under the identity.
void GlyphPainter::set_area(const QORRectangle& area) {
    area_ = area;
    clip_rect_ = area;
    clip_stale_ = false;
}

void GlyphPainter::set_matrix(const Matrix44& m) {
    matrix_ = m;
    identity_ = false;
    // The bottom row tells whether a divide by w is needed. Entry (3, 2) is not tested, because
    // local points have z = 0.
    affine_ = m.at(3, 0) == 0.0 && m.at(3, 1) == 0.0 && m.at(3, 3) == 1.0;
    upright_ = affine_ && m.at(0, 1) == 0.0 && m.at(1, 0) == 0.0;
    // clip_rect_ still belongs to the previous matrix.
    clip_stale_ = true;
}

// A null cursor goes back to canvas coordinates, where the local clip is the area itself and needs
// no inverse.
void GlyphPainter::set_matrix_from(const GlyphCanvas* cursor) {
    if (cursor) {
        set_matrix(cursor->inq_matrix());
        return;
    }
    matrix_ = Matrix44();
    identity_ = affine_ = upright_ = true;
    clip_rect_ = area_;
    clip_stale_ = false;
}

QORRectangle GlyphPainter::inq_clip_rect() {
    if (clip_stale_) {
        // Worked out when first asked: most glyphs never ask.
        const Matrix44 inverse = inverse_or_identity(matrix_, kGlyphInvertFailed);
        // All four corners are brought back, since under rotation two opposite ones need not bound
        // the area. A matrix that cannot be inverted counts as the identity here, which leaves the
        // area as it is.
        clip_rect_ = QORRectangle(canvas_to_local_through(inverse, area_.inq_min()),
                                  canvas_to_local_through(inverse, area_.inq_max()),
                                  canvas_to_local_through(inverse, area_.inq_min_x_max_y()),
                                  canvas_to_local_through(inverse, area_.inq_max_x_min_y()));
        clip_stale_ = false;
    }
    return clip_rect_;
}
