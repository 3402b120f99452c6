// The recorder through which one editing client (a document model, a palette,
// a window) commits its changes to a ChangeManager's history, and the listener
// it tells when its changes were recorded, undone or redone.
#pragma once
#include <vector>

#include "Change.h"

class ChangeManager;
class ChangeRecorder;
class QORMessage;

class ChangeListener {
public:
    virtual ~ChangeListener();
    // Changes of the recorder were recorded, undone or redone; group is the
    // group number the manager reports for the step.
    virtual void changes_applied(unsigned group, ChangeRecorder& recorder) = 0;
};

class ChangeRecorder {
public:
    // Attaches itself to the manager.
    explicit ChangeRecorder(ChangeManager& manager);
    ChangeRecorder(const ChangeRecorder&) = delete;
    ChangeRecorder& operator=(const ChangeRecorder&) = delete;

    // Told by the manager on every recorder when a group opens, is committed or
    // is rolled back; empty here.
    virtual void group_started(unsigned group);
    virtual void group_committing(unsigned group);
    virtual void group_cancelled(unsigned group);
    // Deletes its changes of the open group (as discard_pending), removes the
    // groups that hold its other changes from the manager's history (see
    // ChangeManager::truncate), detaches itself, closes the open group when no
    // recorder holds a change of it any more, and deletes its listener.
    virtual ~ChangeRecorder();

    // Stamps the change (opening a group when none is open), links it after the
    // last change in place and owns it from then on. The change's edit must
    // already be in place. Null is ignored; a recorder whose manager is gone
    // deletes the change.
    void add_change(Change* change);
    // The manager's record with the name (an empty one for commit_unnamed);
    // false when no group is open.
    bool commit(const QORMessage& name);
    bool commit_unnamed();
    // Deletes this recorder's changes of the open group without reverting them,
    // for an edit that leaves them meaningless (a renumbering). Their edits stay
    // in place; other recorders' changes and the open group stay.
    void discard_pending();
    // Deletes the previous listener and keeps this one (null for none).
    void set_listener(ChangeListener* listener);
    ChangeListener* listener() const { return listener_; }
    ChangeManager* manager() const { return manager_; }

    // Whether this recorder's data differ from what they were at the checkpoint
    // (a position of the manager): changes of its own made after it are in
    // place, or changes in place then are undone. True for a checkpoint the
    // history no longer holds. current_position receives the manager's position.
    bool changed_since(unsigned checkpoint, unsigned* current_position = nullptr) const;
    // Unites into u the unions of this recorder's changes that separate the
    // present from the checkpoint; `all` for a checkpoint no longer held.
    void changes_since(unsigned checkpoint, ChangeUnion& u, unsigned* current_position = nullptr) const;

private:
    friend class ChangeManager;
    struct Node {
        Change* change = nullptr;  // null in the sentinel
        Node* prev = nullptr;
        Node* next = nullptr;
    };
    using Batch = std::vector<Change*>;

    static unsigned group_of(const Node* n) { return n->change->stamp().seq; }
    // While a group is open a recorder's newest change is its cursor.
    bool holds_group(unsigned group) const { return cursor_ != &sentinel_ && group_of(cursor_) == group; }
    void delete_after(Node* n);
    // The per-recorder steps of the manager's algorithms.
    void drop_from(unsigned group);
    void drop_through(unsigned group);
    void collect_for_undo(unsigned group, Batch& batch);
    void collect_for_redo(unsigned group, Batch& batch);
    void notify(unsigned group);
    void detach() { manager_ = nullptr; }

    Node sentinel_;
    Node* cursor_ = &sentinel_;  // the last change whose effect is in place
    ChangeListener* listener_ = nullptr;
    bool has_news_ = false;
    ChangeManager* manager_;
};
