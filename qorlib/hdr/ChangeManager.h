// The undo and redo history of one editing context: named groups of changes
// made through any number of ChangeRecorders, at most depth + 1 groups. Every
// change is stamped with its group and its number in the group, and undo and
// redo run the changes of all recorders in exact stamp order (newest first for
// undo, oldest first for redo).
#pragma once
#include <list>
#include <vector>

#include "Change.h"
#include "QORMessage.h"

class ChangeRecorder;

class ChangeManager {
public:
    // A depth below 1 counts as 1.
    explicit ChangeManager(int depth);
    ChangeManager(const ChangeManager&) = delete;
    ChangeManager& operator=(const ChangeManager&) = delete;
    // Recorders still attached are detached: they no longer record, and their
    // destructors do not reach back to this manager.
    ~ChangeManager();

    // Forgets the whole history: every recorder's changes are deleted (their
    // effects stay as they are) and an open group is abandoned. Recorders stay
    // attached; group numbers keep growing.
    void clear();

    // A group is open: changes were added since the last record or rollback.
    bool is_recording() const { return next_.sub != 0; }
    // The number of the open group (or of the next one to open).
    unsigned open_group() const { return next_.seq; }
    // The stamp for a change being added; the first change after a commit opens
    // a group, which discards every recorder's redo branch.
    ChangeStamp next_stamp();
    // Commits the open group under the name; false (nothing done) when none is open.
    bool record(const QORMessage& name);
    // Reverts and deletes the changes of the open group, newest first; its number
    // is reused by the next group. False when no group is open.
    bool rollback();
    // Closes the open group when no recorder holds a change of it any more (all
    // were discarded or went with their recorder), so that undo and redo work
    // again; its number is reused. False when no such group is open.
    bool close_empty_group();

    // No group open and a group to undo (redo). A given message gets parameter 0
    // set to that group's name, or to the empty text when the answer is false.
    bool can_undo(QORMessage* message = nullptr) const;
    bool can_redo(QORMessage* message = nullptr) const;
    // Nothing happens when can_undo (can_redo) is false.
    void undo();
    void redo();

    // The current group's number: a checkpoint that clients remember.
    unsigned position() const { return current_->seq; }
    // The number still stands for a state of the history.
    bool is_checkpoint(unsigned group) const;

    int depth() const { return depth_; }
    // Groups held after the one that stands for the state before them.
    int count() const { return count_; }

    // Used by ChangeRecorder's constructor and destructor.
    void add_recorder(ChangeRecorder* recorder);
    void remove_recorder(ChangeRecorder* recorder);
    // Drops the groups a departing recorder's changes (group numbers first to
    // last) belong to, with every recorder's changes in them.
    void truncate(unsigned first, unsigned last);

private:
    struct ChangeGroup {
        unsigned seq;
        QORMessage name;
    };
    using GroupList = std::list<ChangeGroup>;

    void run(std::vector<Change*>& batch, bool undo);
    void delete_groups_after_current();
    void notify_all(unsigned group);

    std::vector<ChangeRecorder*> recorders_;  // most recently attached first
    // Front: the sentinel, standing for the state before the oldest group held;
    // its number is that of the last group dropped.
    GroupList groups_;
    GroupList::iterator current_;  // the last group whose changes are in place
    int depth_;
    int count_ = 0;
    ChangeStamp next_;  // seq: the next group's number; sub: changes since the last commit
};
