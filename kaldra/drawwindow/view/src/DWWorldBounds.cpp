/*
 * Finds one rectangle that holds the camera frame and the output's content, for the view's current
 * frame or for frame 1 to the scene's last, using the inverse of the view's chain matrix at each
 * frame. compute feeds add, which grows the shared bounds, so a second compute on the same object
 * adds to the first.
 */
#include "DWWorldBounds.h"

#include <algorithm>
#include <cstdio>

#include "CNode.h"
#include "CNodeGraph.h"
#include "DWNode.h"
#include "DWView.h"
#include "Matrix.h"
#include "ProgressMonitor.h"
#include "QORCamera.h"
#include "QORScene.h"
#include "XSheet.h"

DWWorldBounds::DWWorldBounds(DWView* view)
    : view_(view),
      output_(view != nullptr ? view->output_node() : nullptr),
      xsheet_(view != nullptr && view->scene() != nullptr ? view->scene()->xsheet() : nullptr) {}

void DWWorldBounds::add(const QORRectangle& r) {
    // The first rectangle replaces bounds_; uniting it with the initial value could draw in an
    // area that was not added.
    if (empty_) {
        bounds_ = r;
        empty_ = false;
    } else {
        bounds_.unite(r);
    }
}

bool DWWorldBounds::compute(bool all_frames, ProgressMonitor* progress) {
    if (view_ == nullptr) return false;
    QORScene* scene = view_->scene();
    const int count = scene != nullptr ? std::max(scene->frame_count(), 1) : 1;
    const int first = all_frames ? 1 : view_->inq_frame();
    const int last = all_frames ? count : view_->inq_frame();
    const QORRectangle camera = scene != nullptr && scene->camera() != nullptr ? scene->camera()->frame() : QORRectangle();
    for (int i = first; i <= last; ++i) {
        if (progress != nullptr) {
            char text[96];
            std::snprintf(text, sizeof text, "Calculating world bounds\n\nFrame %d of %d", i, count);
            progress->report(QORString(text));
            // A cancelled run returns false but keeps what earlier frames added.
            if (progress->poll(i)) return false;
        }
        Matrix44 m = view_->chain_matrix(i);
        // A chain that does not invert frames nothing at this frame.
        if (!m.invert()) {
            ++singular_;
            continue;
        }
        add(transform_rect(m, camera));
        const BoundRect content = DWNode::output_bounds(i, output_, m, false, 0.0, progress);
        if (!content.is_empty()) add(content.rect());
    }
    return true;
}
