// The grouping tree of a squidge set's curves: a list of entries, each either
// a leaf holding one curve or a group holding a nested list.
#pragma once
#include "QORLinkedList.h"

class GroupOb;
class SetSquidge;
class SquidgeSet;

class GroupList : public QORLinkedList {
    QOR_DECLARE_CLASS(GroupList)
public:
    explicit GroupList(SquidgeSet* set = nullptr);
    // Entries must be group entries read here.
    explicit GroupList(QORIStream& in);
    // Deletes every entry.
    ~GroupList() override;
    void storer(QOROStream& out) const override;

    void add_curve(SetSquidge* curve);
    static void add_group(GroupList* list, GroupList* child);
    static void add_entry(GroupList* list, GroupOb* entry);
    // The curve's leaf, unlinked and emptied (the caller deletes it); null when ungrouped.
    static GroupOb* take_out(SetSquidge* curve);
    static bool has_selection(const GroupOb* entry);
    static GroupOb* outermost(GroupOb* entry);
    static void collect(const GroupOb* entry, QORLinkedList& out);
    void group_selection();
    void ungroup_selection();

    SquidgeSet* set() const { return set_; }
    GroupOb* parent() const { return parent_; }
    void set_parent(GroupOb* p) { parent_ = p; }
    void set_set(SquidgeSet* s) { set_ = s; }
    // Forgets entries and references without deleting anything.
    void disarm();
    // Read inside a set: owns nothing until the set has settled the groups.
    bool pending() const { return pending_; }
    void settle() { pending_ = false; }

private:
    SquidgeSet* set_ = nullptr;   // not owned
    GroupOb* parent_ = nullptr;   // not owned
    bool pending_ = false;
};

class GroupOb : public QORObject {
    QOR_DECLARE_CLASS(GroupOb)
public:
    // A leaf: the curve's group becomes this.
    explicit GroupOb(SetSquidge* curve);
    // A group holding child, whose parent becomes this.
    explicit GroupOb(GroupList* child);
    GroupOb(const GroupOb&) = delete;
    GroupOb& operator=(const GroupOb&) = delete;
    explicit GroupOb(QORIStream& in);
    ~GroupOb() override;
    void storer(QOROStream& out) const override;

    GroupList* list() const { return list_; }
    GroupList* sub_list() const { return sub_list_; }
    SetSquidge* squidge() const { return squidge_; }
    void set_list(GroupList* l) { list_ = l; }
    void clear_squidge() { squidge_ = nullptr; }
    // Forgets every reference without deleting anything.
    void disarm() {
        list_ = sub_list_ = nullptr;
        squidge_ = nullptr;
    }
    bool pending() const { return pending_; }
    void settle() { pending_ = false; }

private:
    GroupList* list_ = nullptr;      // not owned
    GroupList* sub_list_ = nullptr;  // owned
    SetSquidge* squidge_ = nullptr;  // not owned
    bool pending_ = false;
};
