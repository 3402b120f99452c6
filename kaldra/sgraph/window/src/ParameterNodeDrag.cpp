/*
 * Starts a drag of the parameter node under the mouse: the canvas's display list gives the hit
 * glyph, the filler turns its node's class name and serial into a token, and the encoded token is
 * offered to the runner.
 */
#include "ParameterNodeDrag.h"

#include "CNode.h"
#include "DragService.h"
#include "GraphicEvent.h"
#include "NodeDropPayload.h"
#include "NodeGlyph.h"
#include "NodeGraphCanvas.h"
#include "QORDataSource.h"
#include "SceneGraphDragSource.h"
#include "SceneGraphWindow.h"
#include "WindowHost.h"

int drag_parameter_node(SceneGraphWindow* view, NodeDragFiller* filler, const GraphicEvent& e, DragRunner& runner) {
    if (view == nullptr || filler == nullptr) return kDropNone;
    NodeGraphCanvas& canvas = view->canvas_view();
    SceneGraphGlyph* hit = nullptr;
    // The search ends at the first glyph that reports a hit. If that one carries no node, the drag
    // is refused, even if a node glyph comes later in the list.
    for (DisplayGraphic* d = canvas.inq_display_list().first(); d != nullptr && hit == nullptr; d = d->next()) {
        auto* g = dynamic_cast<SceneGraphGlyph*>(d);
        if (g != nullptr && g->mouse_down(e) > 0) hit = g;
    }
    auto* glyph = dynamic_cast<NodeGlyph*>(hit);
    CNode* node = glyph != nullptr ? glyph->node() : nullptr;
    if (node == nullptr) return kDropNone;
    const NodeDragToken token = filler->fill(view->view_handle(), node->class_name(), node->serial());
    const PayloadBytes bytes = encode_node_drag_token(token);
    QORDataSource source;
    source.offer_bytes(QORString(node_drag_format(kParamNodeFormat).c_str()), bytes.data(), static_cast<int>(bytes.size()));
    const int effect = source.do_drag(runner, kDropCopy | kDropMove | kDropLink);
    if (window_host() != nullptr) window_host()->set_in_drag(false);
    return effect;
}
