/*
 * Puts a group of keys into a sub-column with revert() and takes them out with apply(), keeping
 * their spacing. The in_ flags tell, key by key, who owns it: the sub-column while set, this
 * record otherwise.
 */
#include "InsertKeysUndo.h"

#include "KeyCell.h"
#include "KeyCellView.h"
#include "SubColumn.h"
#include "SubColumnView.h"

InsertKeysUndo::InsertKeysUndo(SubColumnView* view, std::vector<KeyCell*> cells, int first_frame)
    : Change(true), view_(view), cells_(std::move(cells)), in_(cells_.size(), false), first_frame_(first_frame) {
    // Frames are kept relative to the first key: keys at 5, 8 and 12 give offsets 0, 3 and 7, and
    // with first_frame_ 20 they land on 20, 23 and 27.
    const int base = cells_.empty() || cells_.front() == nullptr ? 0 : cells_.front()->frame();
    for (KeyCell* c : cells_) offsets_.push_back(c != nullptr ? c->frame() - base : 0);
}

InsertKeysUndo::~InsertKeysUndo() {
    for (std::size_t i = 0; i < cells_.size(); ++i)
        if (!in_[i]) delete cells_[i];
}

void InsertKeysUndo::revert() {
    SubColumn* s = view_ != nullptr ? view_->subcolumn() : nullptr;
    if (s == nullptr) return;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const int f = first_frame_ + offsets_[i];
        // A key whose frame is refused stays out and remains owned here.
        if (in_[i] || cells_[i] == nullptr || !s->can_add_key(f)) continue;
        s->insert_key_cell(cells_[i], f);
        in_[i] = true;
        if (view_->find_cell_view(f) == nullptr) view_->add_cell_view(cells_[i], view_->make_cell_view(cells_[i]));
    }
    refresh_before_first();
}

void InsertKeysUndo::apply() {
    SubColumn* s = view_ != nullptr ? view_->subcolumn() : nullptr;
    if (s == nullptr) return;
    view_->end_editing();
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        if (!in_[i]) continue;
        // The view goes before the key it shows.
        delete view_->remove_cell_view(cells_[i]);
        s->remove_key_cell(cells_[i]);
        in_[i] = false;
    }
    refresh_before_first();
}

void InsertKeysUndo::refresh_before_first() {
    if (SubColumn* s = view_->subcolumn()) s->refresh();
    view_->refresh();
}
