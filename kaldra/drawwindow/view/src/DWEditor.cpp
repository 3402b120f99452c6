/*
 * Opens and closes edit sessions through a chain of parent editors and writes a node's numeric
 * changes as undoable keys at the current frame.
 */
#include "DWEditor.h"

#include <cmath>

#include "DWEditorHost.h"
#include "DWGlyphScene.h"
#include "DWView.h"
#include "NumericKeyEdit.h"

// Tells whether a session was already open: the first call returns false, a repeat returns true
// and leaves the parent alone.
bool DWEditor::begin_edit() {
    if (active_) return true;
    active_ = true;
    if (parent_ != nullptr) parent_->begin_edit();
    return false;
}

bool DWEditor::end_edit() {
    if (!active_) return false;
    // The parent closes first and its answer becomes the result; without a parent, closing an open
    // session succeeds.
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

bool DWNodeEditor::write_value(SubColumn* track, double old_value, double new_value, bool commit,
                               const char* message) const {
    // NaN and infinite values are refused before they can become keys.
    if (track == nullptr || !std::isfinite(old_value) || !std::isfinite(new_value)) return false;
    return set_numeric_key_undoable(track, inq_frame(), old_value, new_value, commit, commit ? message : "");
}

void DWNodeEditor::commit_step(const char* message) const {
    if (scene() != nullptr && message != nullptr && *message != '\0') scene()->commit(message);
}
