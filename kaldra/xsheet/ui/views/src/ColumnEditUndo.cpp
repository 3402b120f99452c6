/*
 * Records changes to the make-up of a column: the order of its child views, its contracted state,
 * and the exchange of one set of sub-columns for another. In the exchange, revert() puts the
 * incoming set in place and apply() brings the outgoing set back, with after_ telling which side
 * is current.
 */
#include "ColumnEditUndo.h"

#include "AddSubColumnUndo.h"
#include "Column.h"
#include "ColumnView.h"
#include "GraphicCanvas.h"
#include "SubColumn.h"
#include "XSheetViewHost.h"

// The order is the one found at construction. A record of role 0 restores it in apply(), one of
// role 1 in revert(), and the other call does nothing.
ColumnOrderUndo::ColumnOrderUndo(ColumnView* parent, int role)
    : Change(false), parent_(parent), order_(parent != nullptr ? parent->children() : std::vector<SubColumnView*>{}),
      role_(role) {}

void ColumnOrderUndo::apply() {
    if (role_ == 0) restore();
}

void ColumnOrderUndo::revert() {
    if (role_ == 1) restore();
}

void ColumnOrderUndo::restore() {
    if (parent_ != nullptr) parent_->restore_child_order(order_);
}

void ColumnViewContractUndo::set(bool contracted) {
    if (view_ == nullptr) return;
    if (contracted) view_->contract();
    else view_->expand();
    view_->refresh();
    view_->request_layout();
    if (canvas_ != nullptr) canvas_->damage();
}

ReplaceSubColumnsUndo::ReplaceSubColumnsUndo(std::vector<SubColumn*> outgoing, std::vector<SubColumn*> incoming,
                                             int mode_after, int mode_before, Column* column, bool done,
                                             ModeSetter set_mode)
    : Change(done), mode_after_(mode_after), mode_before_(mode_before), column_(column), set_mode_(std::move(set_mode)) {
    // Each sub-column is put in and taken out as a column command does it.
    for (SubColumn* s : outgoing) outgoing_.push_back(std::make_unique<AddSubColumnUndo>(s, column, false));
    for (SubColumn* s : incoming) incoming_.push_back(std::make_unique<AddSubColumnUndo>(s, column, true));
}

ReplaceSubColumnsUndo::~ReplaceSubColumnsUndo() = default;

void ReplaceSubColumnsUndo::revert() {
    // Repeating a call in the same direction has no effect, so no sub-column goes in or out twice.
    if (after_) return;
    swap_in(incoming_, outgoing_, mode_after_);
    after_ = true;
}

void ReplaceSubColumnsUndo::apply() {
    if (!after_) return;
    swap_in(outgoing_, incoming_, mode_before_);
    after_ = false;
}

void ReplaceSubColumnsUndo::swap_in(std::vector<std::unique_ptr<AddSubColumnUndo>>& in,
                                    std::vector<std::unique_ptr<AddSubColumnUndo>>& out, int mode) {
    if (column_ == nullptr) return;
    // One set goes in and the mode is switched before the other set leaves.
    for (auto& r : in) r->revert();
    if (set_mode_) set_mode_(column_, mode);
    column_->invalidate_all();
    for (auto& r : out) {
        // Watchers are told before apply() takes the sub-column out.
        if (r->subcolumn() != nullptr) r->subcolumn()->notify_watchers_redisplay();
        r->apply();
    }
    if (auto* view = dynamic_cast<ColumnView*>(SubColumnView::view_of(column_))) view->relayout_upwards();
}
