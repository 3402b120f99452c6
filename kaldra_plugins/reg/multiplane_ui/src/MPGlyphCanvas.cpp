#include "MPGlyphCanvas.h"

#include <cmath>

#include "GlyphFont.h"
#include "GlyphGraphicCanvas.h"
#include "GlyphToolkit.h"
#include "GlyphMarker.h"
#include "GlyphPainter.h"
#include "MultiplaneWindow.h"
#include "QORColour.h"

namespace {

// Squared hit distances of the model's glyphs: 1e6 and above, or negative, miss.
double pick_from(double hit) { return hit >= 0.0 && hit < kMissed ? hit : -1.0; }

// While a dragged glyph draws its image, the drag moves every point drawn.
const Matrix44* g_drag_image = nullptr;

void polyline(GlyphPainter* p, std::initializer_list<Vector2> points, bool closed) {
    bool first = true;
    for (Vector2 v : points) {
        if (g_drag_image) v = project_point(*g_drag_image, v);
        if (first) p->move_to(v);
        else p->line_to(v);
        first = false;
    }
    if (closed) p->close_path();
    p->stroke_path();
}

void box(GlyphPainter* p, double x0, double y0, double x1, double y1) {
    polyline(p, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true);
}

// Draws the glyph once more, moved by the drag.
void draw_drag_image(Glyph& glyph, GlyphPainter* p, const Matrix44* drag) {
    g_drag_image = drag;
    glyph.draw(p);
    g_drag_image = nullptr;
}

// The camera: body, film squares and lens in its outline colour, and the two
// rays of its field of view up to the edges of the redrawn area.
class CameraGlyph : public Glyph {
public:
    CameraGlyph(MPDiagram& diagram, MPCameraGlyph& camera) : diagram_(diagram), camera_(camera) { compute_bounds(); }

    void draw(GlyphPainter* p) override {
        const Vector2 o = camera_.origin();
        const bool side = diagram_.view == MPDiagram::kSide;
        const double grey = camera_.dragging() ? 0.2 : 0.0;
        p->set_grey(grey);
        const QORRectangle body = camera_.body();
        box(p, body.min_x(), body.min_y(), body.max_x(), body.max_y());
        const double low = side ? 25 : -5, high = side ? 45 : 5;
        box(p, o.x - 70, o.y + low, o.x - 50, o.y + high);
        box(p, o.x - 50, o.y + low, o.x - 30, o.y + high);
        polyline(p, {{o.x, o.y - 10}, {o.x + 5, o.y - 10}}, false);
        polyline(p, {{o.x, o.y + 10}, {o.x + 5, o.y + 10}}, false);
        // The rays run to the top and bottom of the area being drawn.
        const QORRectangle area = p->inq_clip_rect();
        double t = std::tan(camera_.lens() / 2);
        if (side) t /= diagram_.aspect;
        const double ray_grey = camera_.dragging() ? 1.0 - (1.0 - 0.6) * 0.5 : 0.6;
        p->set_grey(ray_grey);
        if (t <= 0.0) return;
        if (area.max_y() > o.y) polyline(p, {o, {o.x + (area.max_y() - o.y) / t, area.max_y()}}, false);
        if (area.min_y() < o.y) polyline(p, {o, {o.x + (o.y - area.min_y()) / t, area.min_y()}}, false);
    }
    void compute_bounds() override {
        const Vector2 o = camera_.origin();
        const bool side = diagram_.view == MPDiagram::kSide;
        set_bounds(BoundRect(QORRectangle(Vector2(o.x - 100, o.y - (side ? 25 : 15)), Vector2(o.x + 5, o.y + (side ? 45 : 15)))));
    }
    double pick_distance(const Vector2& p, int, int) override { return pick_from(camera_.hit_distance(p)); }
    // A finished drag or nudge of the glyph moves the handle the last pick
    // found, as one undo step; the preview is the glyph's dragged image.
    void apply_transform(const Matrix44& m) override {
        camera_.press(false);
        camera_.release(&m);
    }
    void draw_with_drag(GlyphPainter* p, const Matrix44* drag, bool) override { draw_drag_image(*this, p, drag); }

private:
    MPDiagram& diagram_;
    MPCameraGlyph& camera_;
};

// A depth layer seen edge on: a dark red line at its depth.
class LayerGlyph : public Glyph {
public:
    explicit LayerGlyph(MPLayerGlyph& layer) : layer_(layer) { compute_bounds(); }
    void draw(GlyphPainter* p) override {
        p->set_colour(QORColour(0.5, 0.0, 0.0));
        polyline(p, {{layer_.depth(), layer_.centre() - layer_.half_length()},
                     {layer_.depth(), layer_.centre() + layer_.half_length()}}, false);
    }
    void compute_bounds() override {
        const double z = layer_.depth(), c = layer_.centre(), h = layer_.half_length();
        set_bounds(BoundRect(QORRectangle(Vector2(z - 1, c - h - 1), Vector2(z + 1, c + h + 1))));
    }
    double pick_distance(const Vector2& p, int, int) override { return pick_from(layer_.hit_distance(p)); }
    // A finished drag or nudge of the glyph sets the layer's depth, as one undo step.
    void apply_transform(const Matrix44& m) override {
        layer_.press();
        layer_.release(m);
    }
    void draw_with_drag(GlyphPainter* p, const Matrix44* drag, bool) override { draw_drag_image(*this, p, drag); }

private:
    MPLayerGlyph& layer_;
};

// A translation node's handle: a box mark on the layer line it moves.
class HandleGlyph : public Glyph {
public:
    explicit HandleGlyph(MPTranslateGlyph& handle) : handle_(handle) { compute_bounds(); }
    void draw(GlyphPainter* p) override {
        if (!handle_.pickable()) return;
        p->set_grey(0.0);
        glyph_marker_for_type(2)->draw(p, at());
    }
    void compute_bounds() override {
        const Vector2 c = at();
        set_bounds(BoundRect(QORRectangle(Vector2(c.x - 3, c.y - 3), Vector2(c.x + 3, c.y + 3))));
    }
    double pick_distance(const Vector2& p, int, int) override {
        return handle_.pickable() ? pick_from(handle_.hit_distance(p)) : -1.0;
    }

private:
    Vector2 at() const {
        const MPLayerGlyph* layer = handle_.layer();
        return layer ? Vector2(layer->depth(), layer->centre()) : Vector2(0, 0);
    }
    MPTranslateGlyph& handle_;
};

// The depth ruler: a grey cross through the depth origin labelled "0".
class RulerGlyph : public Glyph {
public:
    RulerGlyph() { compute_bounds(); }
    void draw(GlyphPainter* p) override {
        p->set_grey(0.7);
        polyline(p, {{-20, 0}, {20, 0}}, false);
        polyline(p, {{0, -20}, {0, 20}}, false);
        GlyphWindowFont font(0, 12.0);
        p->set_font(&font);
        p->text_at(Vector2(-font.inq_width("0") / 2, -12), Vector2(0, 0), "0");
    }
    void compute_bounds() override { set_bounds(BoundRect(QORRectangle(Vector2(-20, -24), Vector2(20, 20)))); }
};

}  // namespace

MPGlyphCanvas::MPGlyphCanvas()
    : canvas_(std::make_unique<GlyphGraphicCanvas>()), toolkit_(std::make_unique<GlyphToolkit>(canvas_->inq_root())) {
    canvas_->inq_root()->push_toolkit(toolkit_.get());
    canvas_->set_event_handler(toolkit_.get());
    toolkit_->select_default_tool();
}

MPGlyphCanvas::~MPGlyphCanvas() {
    canvas_->set_event_handler(nullptr);
    GlyphGroup* content = canvas_->inq_root()->inq_content();
    for (auto& g : glyphs_) content->remove_sub(g.get());
}

void MPGlyphCanvas::take_glyphs() const {
    GlyphGroup* content = canvas_->inq_root()->inq_content();
    for (auto& g : glyphs_) content->remove_sub(g.get());
    glyphs_.clear();
    MultiplaneView* view = window_ ? window_->view() : nullptr;
    if (!view || !view->camera_glyph()) return;
    glyphs_.push_back(std::make_unique<RulerGlyph>());
    for (const auto& layer : view->layers()) glyphs_.push_back(std::make_unique<LayerGlyph>(*layer));
    for (const auto& handle : view->handles()) glyphs_.push_back(std::make_unique<HandleGlyph>(*handle));
    glyphs_.push_back(std::make_unique<CameraGlyph>(view->diagram(), *view->camera_glyph()));
    for (auto& g : glyphs_) content->add_sub(0, g.get());
}

QORRectangle MPGlyphCanvas::content_bounds() const {
    take_glyphs();
    const BoundRect b = canvas_->inq_root()->inq_content()->inq_bounds();
    return b.is_empty() ? QORRectangle() : b.rect();
}

void MPGlyphCanvas::fit_view(const QORRectangle& area) { canvas_->inq_root()->fit_rect(area, false); }

void MPGlyphCanvas::redraw() {
    take_glyphs();
    canvas_->inq_root()->damage_bounds();
}
