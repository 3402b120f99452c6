/*
 * Turns the values of a finished drag into undoable keys on a ripple node's tracks. The public
 * setters pack one or two track values and pass them to write(), which clamps them, drops the
 * unchanged ones and files the rest at the current frame inside one edit. The glyph is given this
 * editor so that it can call those setters, and the registration at the end ties each node type to
 * its editor.
 */
#include "RippleEditor.h"

#include <algorithm>
#include <cmath>

#include "DWEditorHost.h"
#include "DWGlyphScene.h"
#include "DWNodeEditorRegistry.h"
#include "NumericKeyEdit.h"
#include "NumericSubColumn.h"
#include "RippleGlyph.h"
#include "RippleNodes.h"

namespace {

// The ripple node's track numbers.
enum Track { kSpacing = 1, kAngle = 2, kIntensity = 3, kEastWest = 4, kNorthSouth = 5 };

// What the tracks accept; values beyond are held to them before they are keyed.
double held(int track, double value) {
    // NaN would pass through the clamp, so write() rejects it beforehand. Angles are limited but
    // not wrapped to one turn.
    switch (track) {
        case kSpacing: return std::clamp(value, RippleParameters::kMinSpacing, RippleParameters::kMaxValue);
        case kIntensity: return std::clamp(value, RippleParameters::kMinIntensity, RippleParameters::kMaxValue);
        default: return std::clamp(value, -RippleParameters::kMaxValue, RippleParameters::kMaxValue);
    }
}

}  // namespace

RippleEditor::RippleEditor(DWEditorHost* host, CNodeRipple* node, int one_dimensional)
    : DWNodeEditor(host), node_(node), one_dimensional_(one_dimensional) {}

RippleEditor::~RippleEditor() = default;
RippleEditor1D::~RippleEditor1D() = default;
RippleEditor2D::~RippleEditor2D() = default;

DWGlyph* RippleEditor::glyph() {
    return new RippleGlyph(this, dynamic_cast<DWGlyphScene*>(scene()), node_, one_dimensional_);
}

void RippleEditor::write(const Write* writes, int count, const char* message_key) {
    if (node_ == nullptr || active()) return;
    const int f = inq_frame();
    struct Key {
        SubColumn* track;
        double from, to;
    } keys[2];
    // n counts only the tracks that change, so keys is packed and its last entry can carry the
    // undo name even when the other write was dropped.
    int n = 0;
    for (int i = 0; i < count && i < 2; ++i) {
        // A value that is not a number would be kept and rendered: the whole edit is dropped.
        if (!std::isfinite(writes[i].value)) return;
        auto* track = dynamic_cast<NumericSubColumn*>(node_->get_sub_column(writes[i].track));
        if (track == nullptr) continue;
        // Comparing after the clamp means that dragging a value further past a limit it already
        // sits on adds no undo step.
        const double from = track->value(0, f), to = held(writes[i].track, writes[i].value);
        if (from != to) keys[n++] = Key{track, from, to};
    }
    // Checked in this order, a write without changes never opens an edit; a true result from
    // begin_edit() abandons the write.
    if (n == 0 || begin_edit()) return;
    if (scene() != nullptr) scene()->begin_drawing_update(node_->serial());
    // Every key is filed; the last one names and closes the undo step.
    for (int i = 0; i < n; ++i)
        set_numeric_key_undoable(keys[i].track, f, keys[i].from, keys[i].to, true, i + 1 == n ? message_key : "");
    if (scene() != nullptr) scene()->end_drawing_update();
    end_edit();
}

void RippleEditor::move_centre(double x, double y) {
    const Write w[2] = {{kEastWest, x}, {kNorthSouth, y}};
    write(w, 2, "ripple/UndoMove");
}

void RippleEditor::set_angle(double angle) {
    const Write w{kAngle, angle};
    write(&w, 1, "ripple/UndoRotate");
}

void RippleEditor::set_spacing(double spacing) {
    const Write w{kSpacing, spacing};
    write(&w, 1, "ripple/UndoResize");
}

void RippleEditor::set_spacing_and_angle(double angle, double spacing) {
    // When both change, the angle's key is filed last and carries the message.
    const Write w[2] = {{kSpacing, spacing}, {kAngle, angle}};
    write(w, 2, "ripple/UndoEdit");
}

void RippleEditor::set_intensity(double intensity) {
    const Write w{kIntensity, intensity};
    write(&w, 1, "ripple/UndoEdit");
}

namespace {
template <class Node, class Editor>
DWNodeEditor* make_ripple_editor(DWEditorHost* host, CNode* node) {
    auto* ripple = dynamic_cast<Node*>(node);
    return ripple != nullptr && host != nullptr ? new Editor(host, ripple) : nullptr;
}
}  // namespace

void ripple_register_node_editors() {
    // The static initialiser runs once, so repeated calls do not register the editors again.
    static const bool done = [] {
        register_dw_node_editor(&make_ripple_editor<CNodeRipple1D, RippleEditor1D>, "CNodeRipple1D");
        register_dw_node_editor(&make_ripple_editor<CNodeRipple2D, RippleEditor2D>, "CNodeRipple2D");
        return true;
    }();
    (void)done;
}
