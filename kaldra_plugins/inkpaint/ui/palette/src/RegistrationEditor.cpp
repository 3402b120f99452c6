/*
 * Turns a drag of a level node's glyph into new alignment positions for the drawings behind the
 * inspected keys and the current frame. The glyph's drag hook asks may_edit() and hands the matrix
 * to apply_registration_edit(), which collects drawing ids, refuses or warns where needed, and
 * then makes a change object per drawing. Placing a change writes the position under the
 * evaluation lock and then tells the track and the graph. The glyph reaches its editor through a
 * shared slot that the editor empties on destruction.
 */
#include "RegistrationEditor.h"

#include <set>

#include "AlertHandler.h"
#include "QORAssetManager.h"
#include "BaseSceneAsset.h"
#include "BitmapAlignment.h"
#include "CNodeInkPaint.h"
#include "CNodeGraph.h"
#include "DWGlyphScene.h"
#include "DWNodeEditorRegistry.h"
#include "DopingSubColumn.h"
#include "Drawing.h"
#include "EvaluationLock.h"
#include "KeyCell.h"
#include "KeyCellInspector.h"
#include "LockedDrawing.h"
#include "QORMessage.h"
#include "XSNode.h"
#include "XSheet.h"

namespace {

// The level nodes that showed the warning, by serial: once per node.
std::set<int>& warned_nodes() {
    static std::set<int> warned;
    return warned;
}

XSheet* sheet_of(CNodeInkPaint* node) { return node != nullptr ? XSNode::sheet_of(node->graph()) : nullptr; }

DopingSubColumn* drawing_track_of(const CNodeInkPaint* node) {
    // The cast gives null when that subcolumn is absent or of another type; callers treat this as
    // having no track to edit.
    return node != nullptr ? dynamic_cast<DopingSubColumn*>(node->get_sub_column(1)) : nullptr;
}

}  // namespace

// ---- RegistrationEditor ---------------------------------------------------------

RegistrationEditor::RegistrationEditor(DWEditorHost* scene, CNodeInkPaint* node)
    : DWNodeEditor(scene), node_(node), self_(std::make_shared<RegistrationEditor*>(this)) {}

// The glyph holds a share of this slot and may outlive the editor; it then finds null instead of a
// dangling pointer.
RegistrationEditor::~RegistrationEditor() { *self_ = nullptr; }

DWGlyph* RegistrationEditor::make_glyph() {
    // The flag decides, not glyph_, so a second glyph is not built even if glyph_ is null by then.
    if (!made_glyph_) {
        made_glyph_ = true;
        glyph_ = new RegistrationEditGlyph(self_, dynamic_cast<DWGlyphScene*>(scene()), node_);
    }
    return glyph_;
}

bool RegistrationEditor::may_edit() const {
    DopingSubColumn* track = drawing_track_of(node_);
    QORAssetManager* assets = track != nullptr ? node_->scene_assets() : nullptr;
    const auto* asset =
        assets != nullptr ? dynamic_cast<const LevelAsset*>(assets->asset_for(track->asset_index(), kLevelAssets)) : nullptr;
    // A missing track, asset manager or level asset counts as not editable.
    return asset != nullptr && asset->edit_registration();
}

void RegistrationEditor::apply_registration_edit(const Matrix44& drag) {
    DopingSubColumn* track = drawing_track_of(node_);
    XSheet* sheet = sheet_of(node_);
    if (track == nullptr || sheet == nullptr) return;
    // A set, because several keys can show the same drawing. If two keys show drawing 12 it is
    // moved once; twice would apply the drag twice.
    std::set<int> drawings;
    bool unscanned = false;
    // One drawing without an id, one that cannot be locked or one with no grayscale is enough to
    // refuse the whole edit. This is settled before anything is changed.
    auto collect = [&](int id) {
        if (id < 0) {
            unscanned = true;
            return;
        }
        LockedDrawingAs<Drawing> d(id);
        if (!d || d->grayscale_count() == 0) unscanned = true;
        else drawings.insert(id);
    };
    for (KeyCell* k : inspected_key_cells())
        if (k != nullptr && k->subcolumn() == track) collect(track->drawing_at(k->frame()));
    const int frame = inq_frame();
    // The drawing at the current frame counts even when its key is not among the inspected ones,
    // as long as the track has a cell there.
    if (track->cell_at(frame) != nullptr) collect(track->drawing_at(frame));
    const QORMessage title("kalinkpaint/EditRegistration");
    if (unscanned) {
        alert3(QORMessage("kalinkpaint/MoveUnscanned"), title, QORMessage("base/Cancel"));
        return;
    }
    if (drawings.empty()) {
        alert3(QORMessage("kalinkpaint/NoEditRegistration"), title, QORMessage("base/Cancel"));
        return;
    }
    // The node is remembered only after the first choice, so cancelling leaves the drawings
    // untouched and brings the question back on the next drag.
    if (warned_nodes().count(node_->serial()) == 0) {
        if (alert_choice3(QORMessage("kalinkpaint/EditRegistrationExplain"), QORMessage("base/Warning"),
                          QORMessage("base/OK"), QORMessage("base/Cancel")) != 1)
            return;
        warned_nodes().insert(node_->serial());
    }
    for (int id : drawings) {
        Vector2 old_position;
        {
            // The position is copied out in its own scope so that the lock is released before
            // apply() below locks the same drawing again.
            LockedDrawingAs<Drawing> d(id);
            const BitmapAlignment* a = d ? d->inq_alignment() : nullptr;
            if (a == nullptr) continue;
            old_position = a->position();
        }
        // The position is taken as a homogeneous point with w = 1. A shift by (3, -1) takes (10,
        // 5) to (13, 4).
        Vector4 moved = drag * Vector4(old_position.x, old_position.y, 0.0, 1.0);
        // A perspective matrix can change w: a result of (8, 4) with w = 2 means (4, 2). A w of
        // zero is replaced by 1 to avoid dividing by it.
        const double w = moved.elem(3) != 0.0 ? moved.elem(3) : 1.0;
        const Vector2 new_position(moved.elem(0) / w, moved.elem(1) / w);
        auto* change = new RegistrationEditChange(node_, id, old_position, new_position);
        change->apply();
        sheet->add_change(change);
    }
    // Committed once after the loop, so the changes of one drag go in under one title.
    sheet->commit_changes(QORMessage("kalinkpaint/UndoEditRegistration"));
}

// ---- RegistrationEditGlyph --------------------------------------------------------

RegistrationEditGlyph::RegistrationEditGlyph(std::shared_ptr<RegistrationEditor*> editor, DWGlyphScene* scene,
                                             CNodeInkPaint* node)
    : DWLevelNodeGlyph(node, scene, true), editor_(std::move(editor)) {}

RegistrationEditGlyph::~RegistrationEditGlyph() = default;

void RegistrationEditGlyph::compute_bounds() {
    DWLevelNodeGlyph::compute_bounds();
    auto* level = dynamic_cast<CNodeInkPaint*>(node());
    // The fallback applies only when the base class found no extent for a visible level node; the
    // level's own bounds at the current frame then give the glyph something to be dragged by.
    if (level == nullptr || node_hidden() || !inq_bounds().is_empty()) return;
    set_bounds(level->bounds_at(inq_frame()));
    compute_box();
}

void RegistrationEditGlyph::drag_point_hook(const Matrix44& drag) {
    RegistrationEditor* e = editor();
    // The permission is checked here because apply_registration_edit() does not check it itself.
    if (e == nullptr || !e->may_edit()) return;
    e->apply_registration_edit(drag);
    update_bounds();
    changed(0);
}

// ---- RegistrationEditChange ---------------------------------------------------------

RegistrationEditChange::RegistrationEditChange(CNodeInkPaint* node, int drawing, const Vector2& old_position,
                                               const Vector2& new_position)
    : node_(node), drawing_(drawing), old_(old_position), new_(new_position) {}

bool RegistrationEditChange::set_alignment_position(int drawing, const Vector2& position) {
    // A render prepares its frame under the evaluation lock: it sees the old
    // alignment or the new one, never half of it.
    EvaluationLockHold hold;
    LockedDrawingAs<Drawing> d(drawing);
    const BitmapAlignment* a = d ? d->inq_alignment() : nullptr;
    if (a == nullptr) return false;
    // Starts from a copy so that everything in the alignment except the position is kept.
    BitmapAlignment moved(*a);
    moved.set_position(position);
    d->set_alignment(moved);
    return true;
}

void RegistrationEditChange::place(const Vector2& position) {
    // If the drawing or its alignment is gone nothing was written, so there is nothing to report
    // to the track or the graph.
    if (!set_alignment_position(drawing_, position)) return;
    DopingSubColumn* track = drawing_track_of(node_);
    if (track != nullptr) track->changed_at(-1);
    if (node_ != nullptr && node_->graph() != nullptr) node_->graph()->invalidate_downstream(node_);
}
