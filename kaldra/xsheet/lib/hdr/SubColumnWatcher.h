// Observers of tracks: a watcher collects the frames of its track that changed
// and calls its notification; a column watcher keeps a child watcher on every
// track of its column and hears of all their changes.
#pragma once
#include "QORLinkedList.h"
#include "QORObject.h"
#include "SlotList.h"

class Column;
class ColumnWatcher;
class SubColumn;

// The next watcher id of the process: 1, 2, 3, ...
int next_column_watcher_id();

class SubColumnWatcher : public QORObject {
public:
    // Not registered with the track: the creator calls its add_watcher.
    SubColumnWatcher(SubColumn* sub, int id, ColumnWatcher* parent);
    SubColumnWatcher(const SubColumnWatcher&) = delete;
    SubColumnWatcher& operator=(const SubColumnWatcher&) = delete;
    ~SubColumnWatcher() override;

    virtual void frame_changed(int f);
    // The observer's notification.
    virtual void frames_changed(int, int) {}
    virtual bool wants_immediate() const { return true; }
    virtual void subcolumn_destroyed() {}
    virtual void redisplay() {}

    void range_changed(int first, int last);
    void all_changed();

    SlotList& changed_frames() { return changed_frames_; }
    int id() const { return id_; }
    SubColumn* subcolumn() const { return subcolumn_; }
    ColumnWatcher* parent() const { return parent_; }

private:
    friend class ColumnWatcher;
    friend class SubColumn;
    SlotList changed_frames_;
    int id_;
    SubColumn* subcolumn_;
    ColumnWatcher* parent_ = nullptr;
};

class ColumnWatcher : public SubColumnWatcher {
public:
    ColumnWatcher(Column* column, int id, ColumnWatcher* parent);
    ~ColumnWatcher() override;

    virtual SubColumnWatcher* make_child(SubColumn* sub, int id, ColumnWatcher* parent);
    virtual void attach_all();
    virtual void detach_all();
    // The track's watcher of this id, made when missing; null when not attached.
    virtual SubColumnWatcher* attach(SubColumn* sub);
    virtual void detach(SubColumn* sub);

    void add_child(SubColumnWatcher* w);
    void remove_child(SubColumnWatcher* w);
    const QORLinkedList& children() const { return children_; }
    bool is_attached() const { return attached_; }

private:
    QORLinkedList children_;
    bool attached_ = false;
};
