/*
 * Hands out a new number per call for glyph kinds, counting from 1, and sets up the painter's
 * drawing area before a glyph draws itself through draw_on.
 */
#include "SceneGraphGlyph.h"

#include <atomic>

#include "GraphicCanvas.h"
#include "GraphicCanvasPainter.h"

int SceneGraphGlyph::next_kind_id() {
    static std::atomic<int> counter{0};
    return ++counter;
}

void SceneGraphGlyph::draw_pass(const QORRectangle&, GraphicTool*, bool first) {
    if (GraphicCanvasPainter* p = inq_painter()) set_highlight(*p, first);
}

void SceneGraphGlyph::draw(const QORRectangle& r) {
    highlighted_ = false;
    GraphicCanvasPainter* p = inq_painter();
    if (p == nullptr) return;
    p->set_drawing_area(r);
    draw_on(*p);
}
