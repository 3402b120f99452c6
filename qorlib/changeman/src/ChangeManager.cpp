/*
 * Keeps the undo history as a list of numbered groups and moves the present, current_, along it. A
 * sentinel group at the front carries the number of the oldest reachable state, so the list is
 * never empty. next_stamp opens a group at its first change, and record commits it or rollback
 * reverts it; while it is open, undo and redo are refused. The changes themselves live in the
 * recorders, which hand them over in batches and drop them together with their groups.
 */
#include "ChangeManager.h"

#include <algorithm>

#include "ChangeRecorder.h"

// A depth below 1 counts as 1. The sentinel takes number 1, so the first group is number 2.
ChangeManager::ChangeManager(int depth) : depth_(std::max(depth, 1)), next_{2, 0} {
    groups_.push_back(ChangeGroup{1, QORMessage(nullptr)});
    current_ = groups_.begin();
}

ChangeManager::~ChangeManager() {
    for (ChangeRecorder* r : recorders_) r->detach();
    recorders_.clear();
}

void ChangeManager::clear() {
    for (ChangeRecorder* r : recorders_) {
        r->drop_from(0);
        r->has_news_ = false;
    }
    // The sentinel stands for the present state. Edits of an abandoned group
    // are still in place, so that state gets a number of its own.
    unsigned present = current_->seq;
    // With current_ at 3 and group 4 open, the present becomes 4 and the next group will be 5.
    if (next_.sub != 0) present = next_.seq++;
    next_.sub = 0;
    groups_.erase(std::next(groups_.begin()), groups_.end());
    groups_.front().seq = present;
    groups_.front().name = QORMessage(nullptr);
    current_ = groups_.begin();
    count_ = 0;
}

ChangeStamp ChangeManager::next_stamp() {
    const bool open = next_.sub != 0;
    ++next_.sub;
    if (!open) {
        // The first change of a group ends the chance to redo: recorders drop their undone
        // changes, the groups those belonged to go, and only then do recorders hear of the new
        // group.
        for (ChangeRecorder* r : recorders_) r->drop_from(current_->seq + 1);
        delete_groups_after_current();
        for (ChangeRecorder* r : recorders_) r->group_started(next_.seq);
    }
    return next_;
}

void ChangeManager::delete_groups_after_current() {
    const auto first = std::next(current_);
    count_ -= static_cast<int>(std::distance(first, groups_.end()));
    groups_.erase(first, groups_.end());
}

bool ChangeManager::record(const QORMessage& name) {
    if (next_.sub == 0) return false;
    const unsigned seq = next_.seq;
    for (ChangeRecorder* r : recorders_) r->group_committing(seq);
    const unsigned previous = current_->seq;
    // Numbers rise along the list but can have gaps: after undoing 3, the next commit puts 4 right
    // behind 2.
    current_ = groups_.insert(std::next(current_), ChangeGroup{seq, name});
    next_ = ChangeStamp{seq + 1, 0};
    if (count_ > depth_) {
        const auto oldest = std::next(groups_.begin());
        const unsigned dropped = oldest->seq;
        for (ChangeRecorder* r : recorders_) r->drop_through(dropped);
        groups_.erase(oldest);
        // The sentinel takes over the dropped number, since the oldest state still reachable is
        // the one after that step.
        groups_.front().seq = dropped;
    } else {
        ++count_;
    }
    notify_all(previous);
    return true;
}

bool ChangeManager::rollback() {
    if (next_.sub == 0) return false;
    const unsigned seq = next_.seq;
    for (ChangeRecorder* r : recorders_) r->group_cancelled(seq);
    std::vector<Change*> batch;
    for (ChangeRecorder* r : recorders_) r->collect_for_undo(seq, batch);
    // The batch points at changes the recorders own, so they must be toggled before drop_from
    // deletes them.
    run(batch, true);
    for (ChangeRecorder* r : recorders_) r->drop_from(seq);
    next_.sub = 0;
    // The state is back where it was before the group, so listeners have nothing to hear.
    for (ChangeRecorder* r : recorders_) r->has_news_ = false;
    return true;
}

bool ChangeManager::close_empty_group() {
    if (next_.sub == 0) return false;
    const unsigned seq = next_.seq;
    for (const ChangeRecorder* r : recorders_)
        if (r->holds_group(seq)) return false;
    for (ChangeRecorder* r : recorders_) r->group_cancelled(seq);
    next_.sub = 0;
    for (ChangeRecorder* r : recorders_) r->has_news_ = false;
    return true;
}

bool ChangeManager::can_undo(QORMessage* message) const {
    const bool can = next_.sub == 0 && current_ != groups_.begin();
    if (message != nullptr) message->set_parameter(0, can ? current_->name : MessageText(""));
    return can;
}

bool ChangeManager::can_redo(QORMessage* message) const {
    const auto next = std::next(current_);
    const bool can = next_.sub == 0 && next != groups_.end();
    if (message != nullptr) message->set_parameter(0, can ? next->name : MessageText(""));
    return can;
}

void ChangeManager::undo() {
    if (!can_undo()) return;
    const unsigned seq = current_->seq;
    std::vector<Change*> batch;
    for (ChangeRecorder* r : recorders_) r->collect_for_undo(seq, batch);
    run(batch, true);
    --current_;
    // Listeners get the number of the position just left, which is still a checkpoint they can
    // pass to changes_since.
    notify_all(seq);
}

void ChangeManager::redo() {
    if (!can_redo()) return;
    const unsigned previous = current_->seq;
    const auto next = std::next(current_);
    std::vector<Change*> batch;
    for (ChangeRecorder* r : recorders_) r->collect_for_redo(next->seq, batch);
    run(batch, false);
    current_ = next;
    notify_all(previous);
}

// Toggles the changes of all recorders as one sequence, newest first for undo and oldest first for
// redo, so that changes which build on each other are taken apart and put back in the right order.
void ChangeManager::run(std::vector<Change*>& batch, bool undo) {
    // Stamps are unique within a manager, so the order is exact. A step's
    // records are filed in stamp order, so a batch is usually in order (or in
    // reverse order) already.
    const auto later = [](const Change* a, const Change* b) { return a->stamp() > b->stamp(); };
    const auto earlier = [](const Change* a, const Change* b) { return a->stamp() < b->stamp(); };
    if (undo) {
        if (std::is_sorted(batch.begin(), batch.end(), earlier)) std::reverse(batch.begin(), batch.end());
        else if (!std::is_sorted(batch.begin(), batch.end(), later)) std::sort(batch.begin(), batch.end(), later);
    } else {
        if (std::is_sorted(batch.begin(), batch.end(), later)) std::reverse(batch.begin(), batch.end());
        else if (!std::is_sorted(batch.begin(), batch.end(), earlier)) std::sort(batch.begin(), batch.end(), earlier);
    }
    for (Change* c : batch) c->toggle();
}

void ChangeManager::notify_all(unsigned group) {
    for (ChangeRecorder* r : recorders_) r->notify(group);
}

bool ChangeManager::is_checkpoint(unsigned group) const {
    for (const ChangeGroup& g : groups_)
        if (g.seq == group) return true;
    return false;
}

void ChangeManager::add_recorder(ChangeRecorder* recorder) {
    if (recorder == nullptr) return;
    if (std::find(recorders_.begin(), recorders_.end(), recorder) != recorders_.end()) return;
    recorders_.insert(recorders_.begin(), recorder);
}

void ChangeManager::remove_recorder(ChangeRecorder* recorder) {
    recorders_.erase(std::remove(recorders_.begin(), recorders_.end(), recorder), recorders_.end());
}

// Cuts the history so that no step remains which held changes of a departing recorder, whose
// groups run from first to last.
void ChangeManager::truncate(unsigned first, unsigned last) {
    const unsigned now = current_->seq;
    if (now < first) {
        // All of the recorder's changes are undone: drop those groups.
        for (ChangeRecorder* r : recorders_) r->drop_from(first);
        // With the present at 2 and first at 4, group 3 can still be redone.
        auto g = std::next(current_);
        while (g != groups_.end() && g->seq < first) ++g;
        count_ -= static_cast<int>(std::distance(g, groups_.end()));
        groups_.erase(g, groups_.end());
    } else if (last > now) {
        // Changes on both sides of the present: nothing of the history stays sound.
        for (ChangeRecorder* r : recorders_) r->drop_from(1);
        groups_.front().seq = groups_.back().seq;
        groups_.erase(std::next(groups_.begin()), groups_.end());
        current_ = groups_.begin();
        count_ = 0;
    } else {
        // All in place: forget the history up to the last of them.
        for (ChangeRecorder* r : recorders_) r->drop_through(last);
        // The group current_ points at is erased below, so the present moves to the sentinel
        // first.
        if (last == now) current_ = groups_.begin();
        auto g = std::next(groups_.begin());
        while (g != groups_.end() && g->seq <= last) {
            // With groups 2, 3 and 4 in place and last at 3, the sentinel ends as 3 and only 4 can
            // still be undone.
            groups_.front().seq = g->seq;
            g = groups_.erase(g);
            --count_;
        }
    }
}
