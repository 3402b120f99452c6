/*
 * Keeps an ordered list of strings as heap copies hung on a linked list that this class owns.
 * Strings go in by copy through add and come out by value, so a result does not depend on later
 * changes to the list. For a walk, begin gives the iterator, more steps it and current reads where
 * it stands.
 */
#include "QORStringList.h"

#include "QORClass.h"

QOR_DEFINE_CLASS(QORStringList, "QORObject", 73)

namespace {
// The cast checks nothing at run time, so each object on the list must be a QORString.
const QORString* string_of(const QORLinkOb* link) {
    return link != nullptr ? static_cast<const QORString*>(link->object()) : nullptr;
}
}  // namespace

QORStringList::QORStringList() : list_(new QORLinkedList(false)) {}

QORStringList::QORStringList(QORLinkedList* taken) : list_(taken) {}

QORStringList::QORStringList(const QORStringList& other) : QORObject(other), list_(new QORLinkedList(false)) {
    for (const QORLinkOb* l = other.list_->head(); l != nullptr; l = l->next()) add(*string_of(l));
}

QORStringList& QORStringList::operator=(const QORStringList& other) {
    // Without this test, assigning a list to itself would delete the strings it is about to copy.
    if (this == &other) return *this;
    clear();
    for (const QORLinkOb* l = other.list_->head(); l != nullptr; l = l->next()) add(*string_of(l));
    return *this;
}

QORStringList::QORStringList(QORIStream& in) : QORObject(in), list_(read_list_of<QORString>(in)) {}

QORStringList::~QORStringList() {
    list_->clear_and_delete();
    delete list_;
}

void QORStringList::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << static_cast<const QORObject*>(list_);
}

QORObject* QORStringList::copy() const {
    auto* copied = static_cast<QORLinkedList*>(list_->copy());
    if (copied == nullptr) return nullptr;
    auto* result = new (std::nothrow) QORStringList(copied);
    if (result == nullptr) delete copied;
    return result;
}

void QORStringList::add(const QORString& s, bool unique) {
    // The check walks the list, so filling it with unique adds takes time quadratic in its length.
    if (unique && contains(s)) return;
    list_->append(new QORString(s));
}

bool QORStringList::contains(const QORString& s) const {
    for (const QORLinkOb* l = list_->head(); l != nullptr; l = l->next())
        if (*string_of(l) == s) return true;
    return false;
}

int QORStringList::count() const { return list_->count(); }

QORString QORStringList::nth(int index) const {
    const auto* s = static_cast<const QORString*>(list_->nth(index));
    // A null from the list becomes an empty string, which a caller cannot tell from a stored empty
    // one.
    return s != nullptr ? *s : QORString();
}

void QORStringList::clear() { list_->clear_and_delete(); }

ListIterator QORStringList::begin() const { return ListIterator(*list_); }

bool QORStringList::more(ListIterator& it) const { return it.next() != nullptr; }

QORString QORStringList::current(const ListIterator& it) const {
    const QORString* s = string_of(it.current_link());
    return s != nullptr ? *s : QORString();
}
