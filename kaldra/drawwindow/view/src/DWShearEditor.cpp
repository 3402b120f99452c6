/*
 * Writes the channels of a shear node on behalf of its on-screen glyph. Values arrive as old and
 * new pairs in the glyph's units, are rounded to single precision, converted to the node's units
 * where they differ, and written inside a begin_edit and end_edit pair. commit_shear then closes a
 * finished drag as one named undo step.
 */
#include "DWShearEditor.h"

#include <cmath>

#include "CNodeAffineNodes.h"
#include "DWGlyphScene.h"
#include "DWShearGlyph.h"
#include "NumericSubColumn.h"

namespace {
constexpr float kHalfTurn = 180.0f;
constexpr double kPi = 3.141592653589793;

// The detour through float drops digits that single precision cannot hold.
double single(double v) { return static_cast<float>(v); }
}  // namespace

DWShearEditor::DWShearEditor(DWEditorHost* scene, CNodeShearTransform* node) : DWNodeEditor(scene), node_(node) {}

DWGlyph* DWShearEditor::glyph() { return new DWShearGlyph(this, dynamic_cast<DWGlyphScene*>(scene()), node_); }

void DWShearEditor::commit_shear() { commit_step("nodeedit/UndoShear"); }

void DWShearEditor::set_value(SubColumn* track, double old_value, double new_value, bool commit) {
    write_value(track, single(old_value), single(new_value), commit, "");
}

void DWShearEditor::set_position(const Vector2& old_value, const Vector2& new_value, bool commit) {
    if (node_ == nullptr || begin_edit()) return;
    set_value(node_->ew_track(), old_value.x, new_value.x, commit);
    set_value(node_->ns_track(), old_value.y, new_value.y, commit);
    end_edit();
}

void DWShearEditor::set_angle(double old_value, double new_value, bool commit) {
    if (node_ == nullptr || begin_edit()) return;
    // Radians become degrees: half of pi gives 90.
    set_value(node_->angle_track(), single(old_value) * kHalfTurn / kPi, single(new_value) * kHalfTurn / kPi, commit);
    end_edit();
}

void DWShearEditor::set_scale_pair(const Vector2& old_value, const Vector2& new_value, bool commit) {
    if (node_ == nullptr || begin_edit()) return;
    set_value(node_->x_scale_track(), old_value.x, new_value.x, commit);
    set_value(node_->y_scale_track(), old_value.y, new_value.y, commit);
    end_edit();
}

void DWShearEditor::set_shear(double old_value, double new_value, bool commit) {
    if (node_ == nullptr || begin_edit()) return;
    // The glyph supplies a slope and the track takes an angle of opposite sign, so a slope of 1
    // becomes -45 degrees.
    const auto degrees = [](double slope) { return std::atan2(single(slope), 1.0) * -180.0 / kPi; };
    set_value(node_->shear_track(), degrees(old_value), degrees(new_value), commit);
    end_edit();
}
