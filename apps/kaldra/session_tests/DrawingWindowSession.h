// What the drawing-window program tests share: the current scene's drawing
// window, its view and glyph scene, nodes found by type, glyph paths and their
// points as pixels of the canvas widget, a frame shown, the picture painted
// and probed.
#pragma once
#include <QColor>
#include <QImage>
#include <QPoint>
#include <cmath>
#include <memory>
#include <vector>

#include "CNode.h"
#include "CNodeGraph.h"
#include "CanvasHostWidget.h"
#include "DWCanvas.h"
#include "DWGlyph.h"
#include "DWGlyphScene.h"
#include "DWView.h"
#include "DrawingWindow.h"
#include "DrawingWindowMDIChild.h"
#include "Glyph.h"
#include "GlyphCanvas.h"
#include "GlyphLists.h"
#include "Matrix.h"
#include "QORColour.h"
#include "ProgramSession.h"
#include "QORLinkedList.h"
#include "QORScene.h"

// Public, so that a table of cases handed the fixture can use them too.
class DrawingWindowSession : public ProgramSession {
public:
    DrawingWindow* window() const { return drawing_window(); }
    DWView& view() const { return *window()->view(); }
    DWGlyphScene& scene() const { return *view().main_scene(); }
    CanvasHostWidget* host() const { return window()->mdi_child()->canvas_view(); }
    CNodeGraph* graph() const { return app->current_scene()->graph(); }
    template <class T>
    T* node_of_type() const {
        for (QORLinkOb* l = graph()->nodes().head(); l != nullptr; l = l->next())
            if (auto* n = dynamic_cast<T*>(static_cast<CNode*>(l->object()))) return n;
        return nullptr;
    }
    // The node of a drawing glyph among the node's glyph's own (the level a
    // transform turns); null for none.
    CNode* node_below(CNode* node) const {
        CNode* below = nullptr;
        for (Glyph* g : *scene().glyph_of(node)->inq_sub_glyphs())
            if (auto* d = dynamic_cast<DWGlyph*>(g)) below = d->node();
        return below;
    }
    // The glyph path of the node's glyph below the output's (the nodes from the output down).
    std::unique_ptr<GlyphCanvas> path_of(const std::vector<CNode*>& nodes) const {
        std::unique_ptr<GlyphCanvas> p(scene().path_to(nodes));
        if (p != nullptr) p->update();
        return p;
    }
    // A point of the canvas (y up) as a pixel of the canvas widget (y down).
    QPoint pixel_of_canvas(const Vector2& c) const {
        return QPoint(static_cast<int>(std::lround(c.x)), host()->height() - static_cast<int>(std::lround(c.y)));
    }
    // A point in a glyph's parent coordinates as a pixel of the canvas widget.
    QPoint pixel_of(GlyphCanvas& path, const Vector2& local) const {
        return pixel_of_canvas(project_point(path.inq_matrix(), local));
    }
    void show_frame(int frame) {
        view().set_frame(frame);
        view().rebuild_scenes();
        settle();
    }
    // Whether a pixel within `reach` of the point has the colour (to 0.15 a channel).
    static bool near_colour(const QImage& shot, const QPoint& p, const QORColour& c, int reach = 2) {
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                const QPoint q = p + QPoint(dx, dy);
                if (!shot.rect().contains(q)) continue;
                const QColor s = shot.pixelColor(q);
                if (std::fabs(s.redF() - c.red()) < 0.15 && std::fabs(s.greenF() - c.green()) < 0.15 &&
                    std::fabs(s.blueF() - c.blue()) < 0.15)
                    return true;
            }
        return false;
    }
    // Painted now, as the screen shows it.
    QImage redraw() {
        view().canvas()->damage();
        settle();
        return host()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};
