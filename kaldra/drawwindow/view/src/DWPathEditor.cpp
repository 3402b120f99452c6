#include "DWPathEditor.h"

#include <cmath>

#include "Column.h"
#include "DWEditorHost.h"
#include "MoveColumn.h"
#include "NumericKeyEdit.h"

void DWPathEditor::attach(SubColumn* move_column) { move_ = dynamic_cast<MoveColumn*>(move_column); }

void DWPathEditor::detach(SubColumn* move_column) {
    if (move_column == move_) move_ = nullptr;
}

bool DWPathEditor::uses_path() const { return move_ != nullptr && move_->mode() == MoveColumn::kPath; }

Vector2 DWPathEditor::position(int frame) const { return move_ != nullptr ? move_->position(frame) : Vector2(0, 0); }

bool DWPathEditor::set_node_position(int frame, const Vector2& from, const Vector2& to, bool commit) {
    if (move_ == nullptr || uses_path()) return false;
    if (!std::isfinite(to.x) || !std::isfinite(to.y)) return false;
    bool done = false;
    if (move_->mode() == MoveColumn::kSeparate) {
        done = set_numeric_key_undoable(move_->find_sub_column(MoveColumn::kXId), frame, from.x, to.x, commit, "") &&
               set_numeric_key_undoable(move_->find_sub_column(MoveColumn::kYId), frame, from.y, to.y, commit, "");
    } else if (move_->mode() == MoveColumn::kCombined) {
        done = edit_numeric_key_pair(move_->find_sub_column(MoveColumn::kXYId), frame, from, to, commit, "");
    } else {
        // A direction and a distance: the column's own service names the step.
        return set_move_undoable(move_, frame, from, to, commit);
    }
    if (done && commit && scene() != nullptr) scene()->commit("nodeedit/UndoMove");
    return done;
}

DWPathWatcher::DWPathWatcher(SubColumn* move_column, int id, ColumnWatcher* parent, DWPathEditor* path_editor)
    : ColumnWatcher(static_cast<Column*>(move_column), id, parent), path_editor_(path_editor) {
    if (path_editor_ != nullptr) path_editor_->attach(move_column);
    attach_all();
}

DWPathWatcher::~DWPathWatcher() {
    if (path_editor_ != nullptr) path_editor_->detach(subcolumn());
}

SubColumnWatcher* DWPathWatcher::attach(SubColumn* sub) {
    if (path_editor_ != nullptr && sub != nullptr && sub->id() == MoveColumn::kPathId) path_editor_->attach(subcolumn());
    return ColumnWatcher::attach(sub);
}

void DWPathWatcher::detach(SubColumn* sub) {
    if (path_editor_ != nullptr && sub != nullptr && sub->id() == MoveColumn::kPathId) path_editor_->detach(subcolumn());
    ColumnWatcher::detach(sub);
}
