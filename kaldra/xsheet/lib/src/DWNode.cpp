/*
 * Registers the node class and works out the area a node tree covers at one frame. output_bounds
 * walks from a node through its input channels down to drawable nodes, handing on the combined
 * matrix and a depth limit, and unites the projected areas on the way back up.
 */
#include "DWNode.h"

#include "CNodeChannel.h"
#include "ClassManager.h"
#include "ProgressMonitor.h"
#include "QOROStream.h"

namespace {
// The local static is built on first call, so registration during static initialisation finds it
// ready.
ClassDescriptor*& dw_descriptor() {
    static ClassDescriptor* d = new CNodeDescriptor("DWNode", "XSNode", nullptr, -1, ClassManager::instance(), "", 0,
                                                    true, 0, 0, 0, nullptr);
    return d;
}
[[maybe_unused]] ClassDescriptor* const qor_registered_DWNode = DWNode::descriptor();
}  // namespace

ClassDescriptor* DWNode::descriptor() { return dw_descriptor(); }
void DWNode::set_descriptor(ClassDescriptor* d) {
    if (d) dw_descriptor() = d;
}
void DWNode::store_class_name(QOROStream& out) const { qor_write_plain(out, "DWNode"); }

DWNode::~DWNode() = default;

BoundRect DWNode::output_bounds(int frame, CNode* node, const Matrix44& m, bool depth_set, double depth,
                                ProgressMonitor* monitor) {
    BoundRect bounds;
    // A stop from the monitor ends only this branch; areas already united by the callers stay in
    // their result.
    if (node == nullptr || (monitor && monitor->poll(0))) return bounds;
    auto* dw = dynamic_cast<DWNode*>(node);
    // The inherited limit is tested before the node's own replaces it. With 5 handed down, a node
    // at depth 3 is left out with all its inputs.
    if (dw && depth_set && dw->depth(frame) < depth) return bounds;
    if (dw && dw->limits_depth()) {
        depth_set = true;
        depth = dw->depth_limit(frame);
    }
    const Matrix44 placed = dw ? multiply(m, dw->canvas_transform(frame)) : m;
    if (dw && dw->is_drawable()) {
        const BoundRect own = dw->canvas_bounds(frame);
        if (!own.is_empty()) {
            const QORRectangle& r = own.rect();
            // All four corners are projected, since a rotation can make any of them the extreme
            // one.
            for (const Vector2& corner : {r.inq_min(), r.inq_min_x_max_y(), r.inq_max_x_min_y(), r.inq_max()}) {
                const Vector2 p = project_point(placed, corner);
                bounds.unite_rect(QORRectangle(p.y, p.x, p.y, p.x));
            }
        }
        // A drawable node ends the descent, even when its own area is empty.
        return bounds;
    }
    for (int i = 0; node->input_channel(i) != nullptr; ++i) {
        ListWalker w(node->input_channel(i)->connections());
        while (w.next() != nullptr) {
            auto* c = static_cast<CNodeConnection*>(w.current());
            if (c->source() && c->source()->node())
                bounds.unite(output_bounds(frame, c->source()->node(), placed, depth_set, depth, monitor));
        }
    }
    return bounds;
}
