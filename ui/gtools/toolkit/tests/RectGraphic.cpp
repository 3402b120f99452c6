/*
 * Gives the test rectangle its drawing, its move by a tool and its clipboard copy, which holds
 * plain values and so does not depend on the original.
 */
#include "ToolkitFixture.h"
#include "GraphicCanvasPainter.h"
#include "GraphicTool.h"
#include "QORColour.h"
#include "TransformOb.h"

int RectGraphic::deleted = 0;

void RectGraphic::draw(const QORRectangle&) {
    GraphicCanvasPainter* p = inq_painter();
    if (!p) return;
    p->set_colour(is_selected() ? QORColour(0.0, 0.0, 1.0) : QORColour(1.0, 0.0, 0.0));
    p->fill_rectangle_rect(bounds());
}

void RectGraphic::apply_tool_move(GraphicTool& t) {
    ++moves;
    // Damaged before and after the move, so both the old and the new place are repainted. Without
    // a transform only the count changes.
    damage();
    if (TransformOb* m = t.inq_drag_transform()) {
        const Vector2 a = m->transform_point(bounds().inq_min()), b = m->transform_point(bounds().inq_max());
        bounds() = QORRectangle(a, b);
    }
    damage();
}

namespace {
struct RectCopy : GraphicClipboardItem {
    QORRectangle r;
    int tag;
    void paste(GraphicCanvas& c, const Vector2& offset) override {
        QORRectangle moved = r;
        moved.translate(offset);
        // Each paste makes a new graphic, so one item can be pasted repeatedly.
        auto* g = new RectGraphic(moved, tag);
        c.add_graphic(g);
        c.select(g);
    }
};
}  // namespace

void RectGraphic::copy_to_clipboard(void* clip) {
    auto item = std::make_unique<RectCopy>();
    item->r = bounds();
    item->tag = tag;
    static_cast<GraphicClipboard*>(clip)->add(std::move(item));
}
