// NumberedList: objects filed under integer numbers, kept in ascending order
// of number (equal numbers in order of insertion). The list owns its links,
// never the objects.
#pragma once
#include <vector>

#include "QORLinkedList.h"

class NumLinkOb : public QORLinkOb {
    QOR_DECLARE_CLASS(NumLinkOb)
public:
    NumLinkOb(QORObject* ob, int number) : QORLinkOb(ob), number(number) {}
    explicit NumLinkOb(QORIStream& in);
    void storer(QOROStream& out) const override;

    int number = 0;
};

class NumberedList : public QORObject {
    QOR_DECLARE_CLASS(NumberedList)
public:
    NumberedList();
    explicit NumberedList(QORIStream& in);
    // Reads as above and gives in `fresh` the entries read afresh, each once
    // (for a holder that owns them): one reached by a reference back to an
    // object read before has another holder.
    NumberedList(QORIStream& in, std::vector<QORObject*>* fresh);
    NumberedList(const NumberedList&) = delete;
    NumberedList& operator=(const NumberedList&) = delete;
    // Deletes the links; the objects stay.
    ~NumberedList() override;
    void storer(QOROStream& out) const override;

    // Before the first link with a greater number, else at the end.
    NumLinkOb* add(QORObject* ob, int number);
    // The first link with that number, or null.
    NumLinkOb* find_link(int number) const;
    QORObject* find(int number) const;

    // The links in order; each is a NumLinkOb.
    const QORLinkedList& list() const { return *list_; }
    int count() const { return list_->count(); }

private:
    // Replaces the links by a list of (number, object) pairs, ordered as add
    // would order them.
    struct Pair {
        int number;
        QORObject* object;
    };
    void fill_from(std::vector<Pair>& pairs);
    // Reads the list of the older stream forms; false when it is bad data.
    bool adopt_old_list(QORIStream& in, std::vector<QORObject*>* fresh);

    QORLinkedList* list_;
};
