#include "DWEditor.h"

#include "DWEditorHost.h"
#include "DWGlyphScene.h"
#include "DWView.h"

bool DWEditor::begin_edit() {
    if (active_) return true;
    active_ = true;
    if (parent_ != nullptr) parent_->begin_edit();
    return false;
}

bool DWEditor::end_edit() {
    if (!active_) return false;
    const bool result = parent_ != nullptr ? parent_->end_edit() : true;
    active_ = false;
    return result;
}

int DWNodeEditor::inq_frame() const { return scene() != nullptr ? scene()->frame() : 1; }

DWCameraGlyph* DWNodeEditor::inq_camera_glyph() const {
    auto* s = dynamic_cast<DWGlyphScene*>(scene());
    return s != nullptr ? s->camera_glyph() : nullptr;
}

bool DWNodeEditor::in_light_box(int node_serial) const {
    auto* s = dynamic_cast<DWGlyphScene*>(scene());
    return s != nullptr && s->view() != nullptr && s->view()->is_tagged(node_serial);
}
