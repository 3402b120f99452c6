// The drawing order of a paint set's objects: the head of the list is the
// front, drawn last, and new paint goes there; with the moves of the selected
// paint and the iterators every walk over a set uses.
#pragma once
#include "QORLinkedList.h"

class BasePaintSet;
class OrderingWatcher;
class PaintOb;

class PaintOrdering;
class OrderingReads;

// Walks the order from the front (next) or from the back (previous); links
// without an object are skipped.
class OrderingIterator {
public:
    explicit OrderingIterator(QORLinkedList& order) : it_(order) {}
    void reset() { it_.reset(); }
    PaintOb* current() const { return current_; }
    PaintOb* next();
    PaintOb* previous();
    PaintOb* remove_current();

private:
    ListIterator it_;
    PaintOb* current_ = nullptr;
};

class PaintSetIterator {
public:
    explicit PaintSetIterator(OrderingIterator* it) : it_(it) {}
    ~PaintSetIterator() { delete it_; }
    PaintSetIterator(const PaintSetIterator&) = delete;
    PaintSetIterator& operator=(const PaintSetIterator&) = delete;
    bool valid() const { return it_ != nullptr; }
    void reset() {
        if (it_) it_->reset();
        current_ = nullptr;
    }
    PaintOb* current() const { return current_; }
    PaintOb* next() { return current_ = it_ ? it_->next() : nullptr; }
    PaintOb* previous() { return current_ = it_ ? it_->previous() : nullptr; }
    PaintOb* remove_current() { return it_ ? it_->remove_current() : nullptr; }

private:
    OrderingIterator* it_;
    PaintOb* current_ = nullptr;
};

class PaintOrdering : public QORObject {
    QOR_DECLARE_CLASS(PaintOrdering)
public:
    PaintOrdering() = default;
    // The same paint objects (not copies), the flags and the int; no watchers.
    PaintOrdering(const PaintOrdering& o);
    PaintOrdering& operator=(const PaintOrdering&) = delete;
    explicit PaintOrdering(QORIStream& in);
    ~PaintOrdering() override;
    void storer(QOROStream& out) const override;

    virtual void copy_from(const PaintOrdering& other, BasePaintSet* set);
    virtual OrderingIterator* iterator();
    virtual OrderingIterator* iterator_for(BasePaintSet*) { return iterator(); }
    virtual void set_hook(BasePaintSet*) {}
    virtual void insert(PaintOb* p);
    virtual int paint_query(PaintOb*) { return 0; }
    virtual PaintOb* remove(PaintOb* p);
    virtual bool replace_paint(PaintOb* p, PaintOb* q);
    virtual void merge_order(PaintOrdering*, BasePaintSet*, int) {}
    virtual int int_member() const { return int_member_; }
    virtual void add_watcher(OrderingWatcher* w);
    virtual bool remove_watcher(OrderingWatcher* w);

    void order_changed();
    bool hand_watchers_to(PaintOrdering* o);
    bool move_selected_to_front();
    bool move_selected_to_back();
    bool move_selected_forward();
    bool move_selected_backward();

    QORLinkedList& order() { return order_; }
    const QORLinkedList& order() const { return order_; }
    int count() const { return order_.count(); }
    PaintOb* at(int i) const;

private:
    PaintOrdering(QORIStream& in, OrderingReads&& reads);

    QORLinkedList order_;
    QORLinkedList* watchers_ = nullptr;  // owned, with its watchers
    unsigned char flag_a_ = 0;
    unsigned char flag_b_ = 1;
    int int_member_ = 0;
};
