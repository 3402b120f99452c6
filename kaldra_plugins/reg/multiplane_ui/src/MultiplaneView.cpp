/*
 * Keeps the diagram's glyphs in step with the node graph behind one camera. Setters only raise
 * dirty flags; update() later rebuilds the glyphs in one go, unless a drag or the application
 * holds it off. The rebuild walks the graph from the camera outwards and makes a layer or a handle
 * for the nodes that call for one.
 */
#include "MultiplaneView.h"

#include <algorithm>

#include "CNodeAffineNodes.h"
#include "CNodeChannel.h"
#include "MultiplaneNodes.h"

namespace {

// A layer whose node gives no bounds of its own is drawn 100 by 100.
const QORRectangle kDefaultExtent(Vector2(-50, -50), Vector2(50, 50));

}  // namespace

std::vector<CNode*> nodes_feeding(CNodeMPCamera& camera) {
    std::vector<CNode*> work{&camera}, visited;
    // Indexed because the list grows during the loop. Skipping visited nodes keeps shared inputs
    // single and ends the walk on a cycle.
    for (size_t next = 0; next < work.size(); ++next) {
        CNode* node = work[next];
        if (std::find(visited.begin(), visited.end(), node) != visited.end()) continue;
        visited.push_back(node);
        // Another camera is listed, but what feeds it is not followed.
        if (node != &camera && node->is_camera()) continue;
        for (int i = 0; i < node->input_count(); ++i) {
            CNodeChannel* in = node->input_channel(i);
            for (int c = 0; in != nullptr && c < in->connection_count(); ++c) {
                CNodeConnection* wire = in->connection(c);
                if (wire != nullptr && wire->source() != nullptr && wire->source()->node() != nullptr)
                    work.push_back(wire->source()->node());
            }
        }
    }
    return visited;
}

MultiplaneView::MultiplaneView(MultiplaneCanvas& canvas, double aspect) : canvas_(canvas) {
    diagram_.aspect = aspect;
}

MultiplaneView::~MultiplaneView() = default;

void MultiplaneView::set_camera(CNodeMPCamera* camera) {
    camera_ = camera;
    camera_dirty_ = true;
}

bool MultiplaneView::set_view(int view) {
    if (view == diagram_.view) return false;
    diagram_.view = view;
    redraw_dirty_ = true;
    return true;
}

void MultiplaneView::recentre() {
    fitted_ = false;
    redraw_dirty_ = true;
}

void MultiplaneView::frame_changed(int frame) {
    diagram_.frame = frame;
    frame_dirty_ = true;
}

bool MultiplaneView::update(bool application_hold) {
    told_frame_ = false;
    // The flags stay raised when held off, so the rebuild happens on a later call.
    if (diagram_.hold || application_hold || !dirty()) return false;
    rebuild();
    told_frame_ = frame_dirty_;
    frame_dirty_ = exposure_dirty_ = camera_dirty_ = redraw_dirty_ = false;
    canvas_.redraw();
    return true;
}

void MultiplaneView::rebuild() {
    // Handles go first because they keep plain pointers to the layers.
    handles_.clear();
    layers_.clear();
    camera_glyph_.reset();
    if (camera_ == nullptr) return;
    camera_glyph_ = std::make_unique<MPCameraGlyph>(diagram_, *camera_);
    const MPLayerGlyph* latest = nullptr;
    for (CNode* node : nodes_feeding(*camera_)) {
        if (auto* depth = dynamic_cast<CNodeDepth*>(node)) {
            layers_.push_back(std::make_unique<MPLayerGlyph>(diagram_, *depth, kDefaultExtent));
            // The pointer survives growth of the vector, since the glyph itself lives on the heap.
            // A handle gets the depth node met last in the walk, or null if none came before it,
            // and then cannot be hit.
            latest = layers_.back().get();
        } else if (auto* move = dynamic_cast<CNodeTranslate*>(node)) {
            handles_.push_back(std::make_unique<MPTranslateGlyph>(diagram_, *move, latest));
        }
    }
    // Fits once, after the glyphs exist, until recentre() asks again. Without a camera the fit
    // stays due.
    if (!fitted_) {
        fitted_ = true;
        QORRectangle area = canvas_.content_bounds();
        area.inflate(kFitMargin);
        canvas_.fit_view(area);
    }
}
