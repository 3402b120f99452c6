/*
 * Watchers form a tree that follows the tracks of a column, and children take their parent's id,
 * which is how find_watcher gets from a track to its watcher. A reported change is recorded in
 * changed_frames_, passed up to the parent, then handed to frames_changed if immediate notice is
 * wanted. attach does nothing until attach_all has run. A ColumnWatcher deletes its children with
 * itself.
 */
#include "SubColumnWatcher.h"

#include <vector>

#include "Column.h"
#include "SubColumn.h"

int next_column_watcher_id() {
    static int last = 0;
    return ++last;
}

// An id of 0 means take the parent's. Without a parent, a nonzero id is used to look for one on
// the track's own parent. Only the pointer is set here; add_child enters the watcher in the
// parent's list.
SubColumnWatcher::SubColumnWatcher(SubColumn* sub, int id, ColumnWatcher* parent)
    : id_(id), subcolumn_(sub), parent_(parent) {
    if (id_ == 0 && parent_) id_ = parent_->id();
    if (parent_ == nullptr && id_ != 0 && sub && sub->parent())
        parent_ = dynamic_cast<ColumnWatcher*>(sub->parent()->find_watcher(id_));
}

SubColumnWatcher::~SubColumnWatcher() {
    if (parent_) parent_->remove_child(this);
    if (subcolumn_) subcolumn_->remove_watcher(this);
}

// The parent is told first, so a change at frame 5 reaches frames_changed(5, 5) from the outermost
// watcher inwards.
void SubColumnWatcher::frame_changed(int f) {
    changed_frames_.add_slot(f);
    if (parent_) parent_->frame_changed(f);
    if (wants_immediate()) frames_changed(f, f);
}

void SubColumnWatcher::range_changed(int first, int last) {
    changed_frames_.add_range(first, last);
    if (parent_) parent_->range_changed(first, last);
    if (wants_immediate()) frames_changed(first, last);
}

void SubColumnWatcher::all_changed() {
    SubColumn* track = subcolumn_ ? subcolumn_ : (parent_ ? parent_->subcolumn() : nullptr);
    range_changed(1, track ? track->frame_count() : 1);
}

ColumnWatcher::ColumnWatcher(Column* column, int id, ColumnWatcher* parent) : SubColumnWatcher(column, id, parent) {}

ColumnWatcher::~ColumnWatcher() {
    std::vector<SubColumnWatcher*> kids;
    for (QORLinkOb* l = children_.head(); l; l = l->next()) kids.push_back(static_cast<SubColumnWatcher*>(l->object()));
    // Emptying the list and clearing each parent_ stops the child destructors from calling
    // remove_child on a watcher that is being destroyed.
    children_.clear();
    for (SubColumnWatcher* w : kids) {
        w->parent_ = nullptr;
        delete w;
    }
}

SubColumnWatcher* ColumnWatcher::make_child(SubColumn* sub, int id, ColumnWatcher* parent) {
    if (sub->is_column()) {
        auto* w = new ColumnWatcher(static_cast<Column*>(sub), id, parent);
        w->attach_all();
        return w;
    }
    return new SubColumnWatcher(sub, id, parent);
}

void ColumnWatcher::attach_all() {
    attached_ = true;
    auto* column = static_cast<Column*>(subcolumn());
    if (column == nullptr) return;
    for (QORLinkOb* l = column->tracks().head(); l; l = l->next()) attach(static_cast<SubColumn*>(l->object()));
}

void ColumnWatcher::detach_all() {
    attached_ = false;
    auto* column = static_cast<Column*>(subcolumn());
    if (column == nullptr) return;
    for (QORLinkOb* l = column->tracks().head(); l; l = l->next()) detach(static_cast<SubColumn*>(l->object()));
}

SubColumnWatcher* ColumnWatcher::attach(SubColumn* sub) {
    if (!attached_ || sub == nullptr) return nullptr;
    // Attaching a track twice returns the watcher it already has under this id instead of making a
    // second.
    if (SubColumnWatcher* w = sub->find_watcher(id())) return w;
    SubColumnWatcher* w = make_child(sub, id(), this);
    sub->add_watcher(w);
    add_child(w);
    return w;
}

void ColumnWatcher::detach(SubColumn* sub) {
    if (sub == nullptr) return;
    SubColumnWatcher* w = sub->find_watcher(id());
    if (w == nullptr) return;
    delete w;  // leaves the track and this watcher's children
}

void ColumnWatcher::add_child(SubColumnWatcher* w) {
    if (children_.find_link(w) == nullptr) children_.append(w);
    w->parent_ = this;
    w->id_ = id();
}

void ColumnWatcher::remove_child(SubColumnWatcher* w) {
    children_.remove(w);
    w->parent_ = nullptr;
}
