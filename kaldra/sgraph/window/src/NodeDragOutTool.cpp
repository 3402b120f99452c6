/*
 * Starts a copy drag from the repository window when the left button goes down on a node's glyph.
 * The press finds the node, writes its class name as text, with a macro's name added, and offers
 * that as the drag's data under the node format.
 */
#include "NodeDragOutTool.h"

#include "CNode.h"
#include "CNodeDescriptor.h"
#include "CanvasHostWidget.h"
#include "DragService.h"
#include "GraphicEvent.h"
#include "NodeDropPayload.h"
#include "NodeGlyph.h"
#include "NodePanel.h"
#include "QORDataSource.h"
#include "RepositoryWindow.h"
#include "StandInCNode.h"

QORString NodeDragOutTool::drag_text(const CNode& prototype) {
    const CNodeDescriptor* d = prototype.node_class_descriptor();
    QORString text = d != nullptr ? d->name() : QORString(prototype.class_name());
    if (const auto* macro = dynamic_cast<const StandInMacroCNode*>(&prototype)) {
        text += " ";
        text += macro->name();
    }
    return text;
}

void NodeDragOutTool::press(GraphicEvent& e) {
    if (window_ == nullptr || e.button != GraphicEvent::kLeft) return;
    NodeGraphCanvas& canvas = window_->canvas_view();
    CNode* hit = nullptr;
    // The first glyph in list order whose bounds hold the point wins, even where glyphs overlap.
    for (DisplayGraphic* d = canvas.inq_display_list().first(); d != nullptr && hit == nullptr; d = d->next()) {
        auto* g = dynamic_cast<NodeGlyph*>(d);
        if (g != nullptr && g->node() != nullptr && BoundRect(g->bounds()).contains(e.position)) hit = g->node();
    }
    if (hit == nullptr) return;
    const QORString text = drag_text(*hit);
    QORDataSource source;
    // The terminating zero is sent too: 5 characters make 6 bytes.
    source.offer_bytes(QORString(node_drag_format(kNodeFormat).c_str()),
                       reinterpret_cast<const unsigned char*>(text.c_str()), text.length() + 1);
    QtDragRunner platform(window_->canvas_widget());
    // A runner set on the toolkit takes the place of the platform's drag.
    DragRunner* runner = window_->toolkit().drag_runner();
    source.do_drag(runner != nullptr ? *runner : platform, kDropCopy);
}

GraphicTool* RepositoryToolkit::make_tool(int) { return new NodeDragOutTool(window_); }

GraphicCanvas* RepositoryToolkit::canvas() const { return window_ != nullptr ? window_->canvas() : nullptr; }
