/*
 * Runs the text box over one cell: attach() names the owner view and the cell, stop() closes the
 * box and commits its text, and finish() goes on to a neighbouring cell. Up and Down also step the
 * sheet's current frame.
 */
#include "CellTextEditor.h"

#include "BaseCellView.h"
#include "BaseCell.h"
#include "SubColumnView.h"
#include "XSheetView.h"
#include "XSheetViewHost.h"

void CellTextEditor::attach(SubColumnView* owner, BaseCell* cell) {
    owner_ = owner;
    cell_ = cell;
}

void CellTextEditor::end_view_editing() {
    if (owner_ == nullptr || cell_ == nullptr) return;
    if (auto* view = dynamic_cast<BaseCellView*>(owner_->find_cell_view(cell_->frame()))) view->set_editing(false);
}

void CellTextEditor::detach() {
    end_view_editing();
    owner_ = nullptr, cell_ = nullptr, active_ = false;
    hide_box();
}

void CellTextEditor::text_committed(const QORString& t) {
    if (owner_ != nullptr && cell_ != nullptr) owner_->commit_text(cell_, t);
}

QORString CellTextEditor::stop(int key_code) {
    if (!active_ || stopping_) return text_;
    // Both flags change before any call goes out, so a nested stop() returns text_ at once instead
    // of committing twice.
    active_ = false;
    stopping_ = true;
    hide_box();
    end_view_editing();
    text_ = read_box();
    // Copied because the commit may lead to owner_ being cleared.
    SubColumnView* owner = owner_;
    text_committed(text_);
    stopping_ = false;
    if (owner == nullptr || (key_code != kUp && key_code != kDown)) return text_;
    SubColumnView* top = owner;
    while (top->inq_parent() != nullptr) top = top->inq_parent();
    auto* root = dynamic_cast<XSheetView*>(top);
    XSheetViewHost* host = owner->inq_host();
    if (root == nullptr) return text_;
    const int count = root->inq_frame_count();
    // Frames run from 1 to count and wrap: with 24 frames, Down on 24 gives 1 and Up on 1 gives
    // 24.
    int f = root->current_frame() + (key_code == kUp ? -1 : 1);
    if (f < 1) f = count;
    else if (f > count) f = 1;
    if (host != nullptr) host->make_frame_current(f);
    else root->set_current_frame(f, true);
    return text_;
}

void CellTextEditor::finish(int code) {
    if (active_) stop(kNone);
    if (code == kNone || owner_ == nullptr || cell_ == nullptr) {
        owner_ = nullptr;
        cell_ = nullptr;
        return;
    }
    const int direction = code == kTab ? 1 : code == kShiftTab ? -1 : 0;
    owner_->edit_neighbour(cell_, direction);
}
