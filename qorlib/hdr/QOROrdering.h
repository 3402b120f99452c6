// QOROrdering: a permutation of the indexes 0 to n-1, the order in which the
// items of a list are shown or stacked, kept apart from the list itself. It is
// rebuilt for a new list of names so that surviving items keep their order.
#pragma once
#include <memory>

#include "DArray.h"
#include "QORObject.h"

struct IntBuffer;

class QOROrdering : public QORObject {
    QOR_DECLARE_CLASS(QOROrdering)
public:
    // The identity of count entries (none for a count below 1).
    explicit QOROrdering(int count = 0);
    QOROrdering(const QOROrdering& other);
    QOROrdering& operator=(const QOROrdering&) = delete;
    // Anything but a permutation of 0 to n-1 is bad data: the ordering is then empty.
    explicit QOROrdering(QORIStream& in);
    ~QOROrdering() override;
    void storer(QOROStream& out) const override;

    int count() const { return order_->size; }
    // The index shown at a position; -1 for a position outside 0 to count-1.
    int at(int position) const;
    // The first position holding the index, or -1.
    int position_of(int index) const;
    bool is_before(int a, int b) const { return position_of(a) < position_of(b); }
    // Takes the entry at from and puts it at to; the resulting position, or
    // from when nothing moved (a position out of range).
    int move(int from, int to);
    // The name at index at(position); an empty string when either is out of range.
    const QORString& element_at(const QORStringDArray& names, int position) const;
    std::unique_ptr<IntBuffer> indexes_in_order() const;
    std::unique_ptr<IntBuffer> indexes_in_reverse_order() const;
    // Rebuilds for new names: leading new names first, names that existed keep
    // their relative order, other new names follow in list order. old_names is
    // the list this ordering described until now.
    void reorder_for(const QORStringDArray& old_names, const QORStringDArray& new_names);

    const intDArray& order() const { return *order_; }

private:
    intDArray* order_;
};
