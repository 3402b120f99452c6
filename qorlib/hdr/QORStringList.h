// An ordered list of strings that owns its strings (a non-owning linked list
// of heap QORString objects underneath, as stored in streams).
#pragma once
#include "QORLinkedList.h"
#include "QORString.h"

class QORStringList : public QORObject {
    QOR_DECLARE_CLASS(QORStringList)
public:
    QORStringList();
    QORStringList(const QORStringList& other);  // copies the strings
    QORStringList& operator=(const QORStringList& other);
    explicit QORStringList(QORIStream& in);
    ~QORStringList() override;

    void storer(QOROStream& out) const override;
    QORObject* copy() const override;

    // Appends a copy, unless unique and an equal string is present.
    void add(const QORString& s, bool unique = false);
    bool contains(const QORString& s) const;
    int count() const;
    // A copy of the string at index; a null string out of range.
    QORString nth(int index) const;
    void clear();

    // Iteration: for (ListIterator it = l.begin(); l.more(it);) use(l.current(it));
    // more() takes the next step and answers whether it reached a string.
    ListIterator begin() const;
    bool more(ListIterator& it) const;
    QORString current(const ListIterator& it) const;

    const QORLinkedList& list() const { return *list_; }

private:
    explicit QORStringList(QORLinkedList* taken);
    QORLinkedList* list_;
};
