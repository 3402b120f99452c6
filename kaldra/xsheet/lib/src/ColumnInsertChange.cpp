/*
 * Moves a column out of its sheet in apply and back in through revert, with ownership passing
 * along. The flag owns_column_ tells which side holds it and changes only when the sheet call
 * succeeds, so the destructor deletes a column only while it is out.
 */
#include "ColumnInsertChange.h"

#include "Column.h"
#include "QORLinkedList.h"
#include "XSheet.h"

ColumnInsertChange::ColumnInsertChange(Column* column, XSheet* sheet, bool done)
    : Change(done), column_(column), sheet_(sheet), owns_column_(done) {}

ColumnInsertChange::~ColumnInsertChange() {
    if (owns_column_) delete column_;
}

void ColumnInsertChange::revert() {
    if (!owns_column_ || sheet_ == nullptr) return;
    const QORLinkOb* tail = sheet_->tracks().tail();
    // A refused insertion returns early, leaving the column owned here for the destructor.
    if (!sheet_->add_column(column_, tail != nullptr ? dynamic_cast<Column*>(tail->object()) : nullptr)) return;
    owns_column_ = false;
    // Back where it was taken out; a predecessor that left meanwhile leaves it last.
    if (after_ != nullptr && sheet_->tracks().find_link(after_) != nullptr) sheet_->move_column(column_, after_);
    else if (was_first_) sheet_->move_column(column_, nullptr);
}

void ColumnInsertChange::apply() {
    if (owns_column_ || sheet_ == nullptr) return;
    const QORLinkOb* link = sheet_->tracks().find_link(column_);
    if (link == nullptr) return;
    // The neighbour must be noted before remove_column, which takes the link out of the list.
    after_ = link->prev() != nullptr ? dynamic_cast<Column*>(link->prev()->object()) : nullptr;
    was_first_ = link->prev() == nullptr;
    if (sheet_->remove_column(column_) != nullptr) owns_column_ = true;
}
