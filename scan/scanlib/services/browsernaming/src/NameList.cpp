/*
 * Turns an index into a view into an index of the list behind it, stepping over the hidden run,
 * after a bounds test against the view's own count.
 */
#include "NameList.h"

#include "QORLinkedList.h"

NameList::~NameList() = default;
GapNameList::~GapNameList() = default;
GapStringList::~GapStringList() = default;

QORString NameList::name_at(int) const { return QORString(); }

int NameList::count() const { return 0; }

int GapNameList::count() const { return inner_ ? inner_->count() + start_ - end_ : 0; }

QORString GapNameList::name_at(int i) const {
    // Never reads past the view: the inner list's names behind the gap stay hidden.
    if (inner_ == nullptr || i < 0 || i >= count()) return QORString();
    // With 1, 2, 3, 4 and the gap [1, 3), index 1 reads 1 + 3 - 1 = 3, the name 4.
    return inner_->name_at(i < start_ ? i : i + end_ - start_);
}

int GapStringList::count() const {
    // The -1 makes every index fail the test in name_at, so a null list is never read.
    if (list_ == nullptr || end_ < start_) return -1;
    return list_->count() + start_ - end_;
}

QORString GapStringList::name_at(int i) const {
    if (i < 0 || i >= count()) return QORString();
    const auto* s = dynamic_cast<const QORString*>(list_->at(i < start_ ? i : i + end_ - start_));
    return s ? *s : QORString();
}
