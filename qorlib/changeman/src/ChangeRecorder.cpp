/*
 * Holds one client's changes in a doubly linked list behind a sentinel node, in rising stamp
 * order, and owns them. cursor_ marks the last change in force; those after it are undone and wait
 * for redo. The manager drives the list: it collects batches, which moves the cursor, drops nodes
 * from either end, and calls notify, which reaches the listener only when this recorder's changes
 * were involved.
 */
#include "ChangeRecorder.h"

#include "ChangeManager.h"

ChangeListener::~ChangeListener() = default;

ChangeRecorder::ChangeRecorder(ChangeManager& manager) : manager_(&manager) {
    manager.add_recorder(this);
}

ChangeRecorder::~ChangeRecorder() {
    if (manager_ != nullptr) {
        // Uncommitted changes belong to no step: without them the departing
        // recorder's committed steps go as they would have, and an open group
        // that no one else holds changes of is closed instead of blocking undo.
        discard_pending();
        if (sentinel_.next != nullptr) {
            unsigned last = 0;
            for (const Node* n = sentinel_.next; n != nullptr; n = n->next) last = group_of(n);
            manager_->truncate(group_of(sentinel_.next), last);
        }
        manager_->remove_recorder(this);
        // Asked after leaving the manager's list, so only the other recorders are consulted.
        manager_->close_empty_group();
    }
    delete_after(&sentinel_);
    delete listener_;
}

void ChangeRecorder::group_started(unsigned) {}
void ChangeRecorder::group_committing(unsigned) {}
void ChangeRecorder::group_cancelled(unsigned) {}

// Takes ownership of the change and files it as already in force; nothing is applied here. Without
// a manager it is deleted at once.
void ChangeRecorder::add_change(Change* change) {
    if (change == nullptr) return;
    if (manager_ == nullptr) {
        delete change;
        return;
    }
    // The stamp first: opening a group drops the changes after the cursor.
    change->set_stamp(manager_->next_stamp());
    Node* n = new Node{change, cursor_, cursor_->next};
    if (cursor_->next != nullptr) cursor_->next->prev = n;
    cursor_->next = n;
    cursor_ = n;
    has_news_ = true;
}

bool ChangeRecorder::commit(const QORMessage& name) {
    return manager_ != nullptr && manager_->record(name);
}

bool ChangeRecorder::commit_unnamed() { return commit(QORMessage(nullptr)); }

// The listener is owned, so the old one is deleted; setting the same pointer again must not delete
// it.
void ChangeRecorder::set_listener(ChangeListener* listener) {
    if (listener == listener_) return;
    delete listener_;
    listener_ = listener;
}

bool ChangeRecorder::changed_since(unsigned checkpoint, unsigned* current_position) const {
    if (manager_ == nullptr) {
        if (current_position != nullptr) *current_position = 0;
        return false;
    }
    const unsigned now = manager_->position();
    if (current_position != nullptr) *current_position = now;
    if (checkpoint == now) return false;
    // A checkpoint whose group is gone cannot be compared, so the answer errs towards changed.
    if (!manager_->is_checkpoint(checkpoint)) return true;
    // With the cursor on group 5 and checkpoint 3, group 5 was made or redone since. With the
    // present at 2 and checkpoint 4, an undone change of group 3 counts, but one of group 5 does
    // not.
    if (cursor_ != &sentinel_ && group_of(cursor_) > checkpoint) return true;
    if (cursor_->next != nullptr && group_of(cursor_->next) <= checkpoint) return true;
    return false;
}

void ChangeRecorder::changes_since(unsigned checkpoint, ChangeUnion& u, unsigned* current_position) const {
    if (manager_ == nullptr) {
        if (current_position != nullptr) *current_position = 0;
        return;
    }
    const unsigned now = manager_->position();
    if (current_position != nullptr) *current_position = now;
    if (checkpoint == now) return;
    if (!manager_->is_checkpoint(checkpoint)) {
        u.set_all(true);
        return;
    }
    auto unite = [&u](const Node* n) {
        if (const ChangeUnion* cu = n->change->change_union()) u.set_union(*cu);
    };
    if (cursor_ != &sentinel_ && group_of(cursor_) > checkpoint) {
        for (const Node* n = cursor_; n != &sentinel_ && group_of(n) > checkpoint; n = n->prev) unite(n);
    } else {
        for (const Node* n = cursor_->next; n != nullptr && group_of(n) <= checkpoint; n = n->next) unite(n);
    }
}

// Deletes the open group's changes without reverting them, unlike the manager's rollback, and
// leaves the group open.
void ChangeRecorder::discard_pending() {
    if (manager_ == nullptr || !manager_->is_recording()) return;
    drop_from(manager_->open_group());
}

void ChangeRecorder::delete_after(Node* n) {
    Node* p = n->next;
    n->next = nullptr;
    while (p != nullptr) {
        Node* next = p->next;
        delete p->change;
        delete p;
        p = next;
    }
}

void ChangeRecorder::drop_from(unsigned group) {
    Node* last_kept = &sentinel_;
    while (last_kept->next != nullptr && group_of(last_kept->next) < group) last_kept = last_kept->next;
    bool cursor_dropped = false;
    // The cursor is looked for before the nodes are deleted; one on a kept node stays where it is.
    for (const Node* n = last_kept->next; n != nullptr; n = n->next)
        if (n == cursor_) cursor_dropped = true;
    delete_after(last_kept);
    if (cursor_dropped) cursor_ = last_kept;
}

// Forgets changes from the old end without undoing them; if the cursor's node goes, this recorder
// has nothing left to undo.
void ChangeRecorder::drop_through(unsigned group) {
    while (sentinel_.next != nullptr && group_of(sentinel_.next) <= group) {
        Node* n = sentinel_.next;
        if (n == cursor_) cursor_ = &sentinel_;
        sentinel_.next = n->next;
        if (n->next != nullptr) n->next->prev = &sentinel_;
        delete n->change;
        delete n;
    }
}

// Walks back from the cursor, so the batch gets the newest changes first. They are only listed
// here; the manager toggles them afterwards.
void ChangeRecorder::collect_for_undo(unsigned group, Batch& batch) {
    while (cursor_ != &sentinel_ && group_of(cursor_) >= group) {
        batch.push_back(cursor_->change);
        cursor_ = cursor_->prev;
        has_news_ = true;
    }
}

void ChangeRecorder::collect_for_redo(unsigned group, Batch& batch) {
    while (cursor_->next != nullptr && group_of(cursor_->next) <= group) {
        cursor_ = cursor_->next;
        batch.push_back(cursor_->change);
        has_news_ = true;
    }
}

void ChangeRecorder::notify(unsigned group) {
    if (!has_news_) return;
    // Cleared before the call, so that a change the listener adds can raise it again.
    has_news_ = false;
    if (listener_ != nullptr) listener_->changes_applied(group, *this);
}
