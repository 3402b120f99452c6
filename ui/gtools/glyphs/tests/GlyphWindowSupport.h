// A glyph window for tests: a glyph graphic canvas whose raster delegate
// draws into images (y up, canvas units are pixels), coloured rectangle
// glyphs that log their drawing, and groups that transform their members.
#pragma once
#include <QImage>
#include <QPainter>
#include <functional>
#include <string>
#include <vector>

#include "CanvasScreen.h"
#include "GlyphGraphicCanvas.h"
#include "GlyphGroup.h"
#include "GlyphOffset.h"
#include "GlyphPainter.h"
#include "GlyphRedrawQueue.h"
#include "GraphicCanvasGDIDelegate_WIN32.h"
#include "QORColour.h"
#include "QtTestEnv.h"

inline Matrix44 offset_matrix(double x, double y) {
    Matrix44 m;
    m.set_translation(Vector2(x, y));
    return m;
}

inline Matrix44 scale_matrix(double sx, double sy) {
    Matrix44 m;
    m.set_scale(Vector2(sx, sy));
    return m;
}

// Takes the glyph out of the group and drops the placement record, as a
// caller that keeps the glyph does.
inline void unplace(GlyphGroup* group, Glyph* glyph) {
    if (!glyph->find_instance_in(group)) return;
    group->remove_sub(glyph);
    GlyphOffset* record = glyph->find_instance_in(group);
    glyph->remove_placement(record);
    delete record;
}

// A group whose transform maps its members into its parent.
class MatrixGroup : public GlyphGroup {
public:
    explicit MatrixGroup(const Matrix44& m = Matrix44()) : transform(m) {}
    Matrix44 transform;
    bool has_transform() override { return true; }
    Matrix44* inq_transform() override { return &transform; }
    // A new transform: the bounds follow, and so does the window.
    void set_transform(const Matrix44& m) {
        damage_bounds();
        transform = m;
        update_bounds();
        damage_bounds();
    }
};

// A filled rectangle in its own colour, outlined in black when selected.
class RectGlyph : public Glyph {
public:
    RectGlyph(const QORRectangle& r, const QORColour& c, std::vector<std::string>* log = nullptr,
              std::string name = "")
        : rect(r), colour(c), log_(log), name_(std::move(name)) {
        compute_bounds();
    }
    QORRectangle rect;
    QORColour colour;
    int draws = 0;
    int visibility_asks = 0;
    // Run inside draw, for drawing code that changes the tree.
    std::function<void()> while_drawing;

    void draw(GlyphPainter* p) override {
        ++draws;
        note(name_);
        p->set_colour(colour);
        p->fill_rect(rect);
        if (while_drawing) while_drawing();
    }
    void draw_overlay(GlyphPainter* p) override {
        note("overlay " + name_);
        p->set_grey(0.0);
        p->stroke_rect(rect);
    }
    void compute_bounds() override { set_bounds(BoundRect(rect)); }
    double pick_distance(const Vector2& p, int, int) override { return rect.contains(p) ? 0.0 : -1.0; }
    bool is_visible() override {
        ++visibility_asks;
        return true;
    }
    void apply_transform(const Matrix44& m) override { rect = transform_rect(m, rect); }
    // Repaints where it was and where it is.
    void move_by(double dx, double dy) {
        damage_bounds();
        apply_transform(offset_matrix(dx, dy));
        update_bounds();
        damage_bounds();
    }
    void recolour(const QORColour& c) {
        colour = c;
        damage_bounds();
    }

private:
    void note(const std::string& what) {
        if (log_) log_->push_back(what);
    }
    std::vector<std::string>* log_;
    std::string name_;
};

// Keeps the last picture the delegate put on the screen.
struct PictureScreen : CanvasScreen {
    QImage screen;
    int presents = 0;
    void present(const QImage& surface, const QRect& r) override {
        ++presents;
        if (screen.size() != surface.size()) screen = QImage(surface.size(), QImage::Format_RGB32);
        QPainter p(&screen);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(r.topLeft(), surface, r);
    }
};

// A glyph graphic canvas of a given size on a raster delegate.
struct GlyphWindowRig {
    PictureScreen screen;
    GlyphGraphicCanvas canvas;
    GraphicCanvasGDIDelegate_WIN32* delegate;

    GlyphWindowRig(int width, int height) {
        test_app();
        canvas.set_canvas_size(Vector2(width, height));
        delegate = new GraphicCanvasGDIDelegate_WIN32(&canvas, &screen);
        canvas.set_delegate(delegate);
    }
    GlyphCanvasRoot* root() { return canvas.inq_root(); }
    GlyphGroup* content() { return canvas.inq_root()->inq_content(); }
    // What one update of all windows does for glyph windows.
    static void update() { GlyphRedrawQueue::instance().flush(); }
    // Asks for a redraw and carries it out.
    void redraw() {
        canvas.draw_rect(canvas.inq_world_rect());
        update();
    }
    // The drawn picture at canvas (x, y), y up.
    QRgb at(int x, int y) const {
        const QImage& back = delegate->back();
        return back.pixel(x, back.height() - 1 - y) & 0xFFFFFF;
    }
    QImage picture() const { return delegate->back().copy(); }
};
