// The container of a drawing's or a path track's curves: the owned curves in
// drawing order with their groups, the selected knots and beads, an editable
// switch, an optional transform and the watchers told about changes.
#pragma once
#include "Knot.h"
#include "QORLinkedList.h"
#include "Rectangle.h"

class Bead;
class GroupList;
class SetSquidge;
class SquidgeSet;
class SquidgeTable;
class ViewTransform;
class BaseBeadKnot;
class PendingReads;

// What other subsystems derive to hear about a set's changes.
class SquidgeSetWatcher : public QORObject {
public:
    virtual void watch(SquidgeSet* set) { set_ = set; }
    virtual void curve_added(SetSquidge*) {}
    virtual void curve_removed(SetSquidge*) {}
    virtual void set_deleting() {}
    virtual void set_changed() {}
    virtual void event_a(int) {}
    virtual void event_b(int) {}
    virtual void bead_added(Bead*) {}
    virtual void bead_removing(Bead*) {}
    virtual void event_c(int) {}
    virtual void event_d(int) {}
    // A tool gesture ended; the name is its undo step's (may be empty).
    virtual void edit_finished(const char*) {}
    SquidgeSet* watched() const { return set_; }

private:
    SquidgeSet* set_ = nullptr;
};

// The set's selected beads and knots, referred to without owning them.
class SetSelectList {
public:
    void add_knot(BaseBeadKnot* k) { knots_.append(k); }
    void add_bead(BaseBeadKnot* b) { beads_.append(b); }
    void remove_knot(BaseBeadKnot* k) { knots_.remove(k); }
    void remove_bead(BaseBeadKnot* b) { beads_.remove(b); }
    QORLinkedList& knots() { return knots_; }
    QORLinkedList& beads() { return beads_; }
    // Every selected element of every selected curve, knots and beads apart.
    void rebuild(SquidgeSet& set);

private:
    QORLinkedList beads_;
    QORLinkedList knots_;
};

class SquidgeSet : public QORObject {
    QOR_DECLARE_CLASS(SquidgeSet)
public:
    enum Comparison { kOtherHasMore = 0, kThisHasMore = 1, kSame = 2, kIncompatible = 3 };

    SquidgeSet();
    SquidgeSet(const SquidgeSet&) = delete;
    SquidgeSet& operator=(const SquidgeSet&) = delete;
    explicit SquidgeSet(QORIStream& in);
    ~SquidgeSet() override;
    void storer(QOROStream& out) const override;
    // The curves' copies with their ids; no groups, watchers or set id.
    SquidgeSet* copy() const override;

    virtual void add_watcher(SquidgeSetWatcher* w);
    virtual bool remove_watcher(SquidgeSetWatcher* w);
    virtual void add_squidge(SetSquidge* s);
    virtual bool remove_squidge(SetSquidge* s);
    virtual void set_id(long id) { id_ = id; }
    virtual long get_id() const { return id_; }
    virtual long register_ids(SquidgeTable& table);
    virtual void unregister_ids(SquidgeTable& table);
    // A new curve of this kind built from any curve; not added.
    virtual SetSquidge* make_set_curve(const class Squidge& curve);
    virtual SetSquidge* new_set_curve() const;
    virtual void watcher_event_c(int n);
    virtual void bead_added(Bead* b);
    virtual void watcher_event_d(int n);
    virtual void bead_removing(Bead* b);
    virtual void delete_bead_cargo();
    virtual void delete_curve_cargo();
    virtual void rebuild_selection();
    virtual void changed();
    virtual void edit_finished(const char* change_name);
    virtual bool inq_editable() const { return editable_; }
    // Kinds of Comparison.
    virtual int compare(SquidgeSet* other);
    virtual void group_selection();
    virtual void ungroup_selection();
    virtual ViewTransform* transform() const { return transform_; }
    virtual void watcher_event_a(int n);
    virtual void watcher_event_b(int n);

    QORLinkedList& squidges() { return squidges_; }
    const QORLinkedList& squidges() const { return squidges_; }
    GroupList* groups() const { return groups_; }
    SetSelectList& select_list() { return *select_list_; }
    QORLinkedList& selected_knots() { return select_list_->knots(); }
    void set_editable(bool on) { editable_ = on; }
    void set_transform(ViewTransform* t) { transform_ = t; }
    void set_display_flag_all(bool on);
    // Takes every curve of other, then deletes it.
    void merge_from(SquidgeSet* other);
    QORRectangle bounding_box() const;
    QORLinkedList* watchers() const { return watchers_; }

private:
    template <class F>
    void each_watcher(F f);
    // Keeps what the stored set owns and frees every other object its read made.
    void settle_read(QORIStream& in, PendingReads& reads);

    QORLinkedList squidges_;  // of SetSquidge, deleted by the set
    mutable QORLinkedList stored_curves_;  // what the storer writes; not owning
    GroupList* groups_ = nullptr;
    QORLinkedList* watchers_ = nullptr;  // owned, with its watchers
    SetSelectList* select_list_ = nullptr;
    long id_ = 0;
    bool editable_ = true;
    ViewTransform* transform_ = nullptr;
};
