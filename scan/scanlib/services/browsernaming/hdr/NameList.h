// The read-only lists of names that the naming service works on, and the views
// that hide a run [start, end) of another list: the names a caller replaces.
#pragma once
#include "QORString.h"

class QORLinkedList;

// The empty list; views derive from it.
class NameList {
public:
    NameList() = default;
    NameList(const NameList&) = delete;
    NameList& operator=(const NameList&) = delete;
    virtual ~NameList();
    // The i-th name; empty for an index outside the list.
    virtual QORString name_at(int i) const;
    virtual int count() const;
};

// Another list (not owned) without its names in [start, end).
class GapNameList : public NameList {
public:
    GapNameList(const NameList* inner, int start, int end) : inner_(inner), start_(start), end_(end) {}
    ~GapNameList() override;
    QORString name_at(int i) const override;
    int count() const override;

private:
    const NameList* inner_;
    int start_;
    int end_;
};

// A linked list of QORString (not owned) without its names in [start, end).
// A list with end before start, or no list at all, counts -1 and reads empty.
class GapStringList : public NameList {
public:
    explicit GapStringList(const QORLinkedList* list, int start = 0, int end = 0)
        : list_(list), start_(start), end_(end) {}
    ~GapStringList() override;
    QORString name_at(int i) const override;
    int count() const override;

private:
    const QORLinkedList* list_;
    int start_;
    int end_;
};
