/*
 * Keeps an ordered list of message texts as heap objects on a linked list it owns. The text member
 * is what is carried over when a MessageText is added, compared or returned, and results are fresh
 * objects independent of the list. For a walk, begin gives the iterator, more steps it and current
 * reads where it stands.
 */
#include "QORTextList.h"

#include "QORClass.h"

QOR_DEFINE_CLASS(QORTextList, "QORObject", 73)

namespace {
// Unchecked cast: nothing but MessageText objects may be put on the list.
const MessageText* text_of(const QORLinkOb* link) {
    return link != nullptr ? static_cast<const MessageText*>(link->object()) : nullptr;
}
}  // namespace

QORTextList::QORTextList() : list_(new QORLinkedList(false)) {}

QORTextList::QORTextList(const MessageText& first) : QORTextList() { add(first); }

QORTextList::QORTextList(const QORTextList& other) : QORObject(other), list_(new QORLinkedList(false)) {
    for (const QORLinkOb* l = other.list_->head(); l != nullptr; l = l->next()) add(*text_of(l));
}

QORTextList& QORTextList::operator=(const QORTextList& other) {
    // Self-assignment must leave here, because clear would empty the source before the loop copies
    // it.
    if (this == &other) return *this;
    clear();
    for (const QORLinkOb* l = other.list_->head(); l != nullptr; l = l->next()) add(*text_of(l));
    return *this;
}

QORTextList::QORTextList(QORIStream& in) : QORObject(in), list_(read_list_of<MessageText>(in)) {}

QORTextList::~QORTextList() {
    list_->clear_and_delete();
    delete list_;
}

void QORTextList::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << static_cast<const QORObject*>(list_);
}

// Copied text by text: a MessageText keeps the root's copy, which gives null.
QORObject* QORTextList::copy() const { return new (std::nothrow) QORTextList(*this); }

void QORTextList::add(const MessageText& t, bool unique) {
    // A repeat is dropped silently; equality means equal text.
    if (unique && contains(t)) return;
    list_->append(new MessageText(t.text));
}

bool QORTextList::contains(const MessageText& t) const {
    for (const QORLinkOb* l = list_->head(); l != nullptr; l = l->next())
        if (text_of(l)->text == t.text) return true;
    return false;
}

int QORTextList::count() const { return list_->count(); }

MessageText QORTextList::nth(int index) const {
    const auto* t = static_cast<const MessageText*>(list_->nth(index));
    // No object at that index gives an empty text instead of failing.
    return t != nullptr ? MessageText(t->text) : MessageText("");
}

void QORTextList::clear() { list_->clear_and_delete(); }

ListIterator QORTextList::begin() const { return ListIterator(*list_); }

bool QORTextList::more(ListIterator& it) const { return it.next() != nullptr; }

MessageText QORTextList::current(const ListIterator& it) const {
    const MessageText* t = text_of(it.current_link());
    return t != nullptr ? MessageText(t->text) : MessageText("");
}
