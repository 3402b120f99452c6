// An ordered list of message texts that owns its texts (a non-owning linked
// list of heap MessageText objects underneath, as stored in streams).
#pragma once
#include "MessageText.h"
#include "QORLinkedList.h"

class QORTextList : public QORObject {
    QOR_DECLARE_CLASS(QORTextList)
public:
    QORTextList();
    explicit QORTextList(const MessageText& first);
    QORTextList(const QORTextList& other);  // copies the texts
    QORTextList& operator=(const QORTextList& other);
    explicit QORTextList(QORIStream& in);
    ~QORTextList() override;

    void storer(QOROStream& out) const override;
    QORObject* copy() const override;

    // Appends a copy, unless unique and an equal text is present.
    void add(const MessageText& t, bool unique = false);
    bool contains(const MessageText& t) const;
    int count() const;
    // A copy of the text at index; an empty text out of range.
    MessageText nth(int index) const;
    void clear();

    // Iteration: for (ListIterator it = l.begin(); l.more(it);) use(l.current(it));
    ListIterator begin() const;
    bool more(ListIterator& it) const;
    MessageText current(const ListIterator& it) const;

    const QORLinkedList& list() const { return *list_; }

private:
    QORLinkedList* list_;
};
