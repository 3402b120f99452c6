// SlotList: a set of integers (frame numbers) held as sorted, separated ranges
// of SlotOb, walked number by number or range by range with SlotListIterator.
// Every set has exactly one representation: ranges ascend and between two
// ranges at least one number is missing.
#pragma once
#include "QORObject.h"

class SlotOb : public QORObject {
    QOR_DECLARE_CLASS(SlotOb)
public:
    SlotOb(int low, int high) : low(low), high(high) {}
    explicit SlotOb(QORIStream& in);
    SlotOb(const SlotOb&) = delete;
    SlotOb& operator=(const SlotOb&) = delete;
    void storer(QOROStream& out) const override;

    int low = 0;
    int high = 0;  // inclusive
    SlotOb* next = nullptr;
    SlotOb* prev = nullptr;
};

class SlotList : public QORObject {
    QOR_DECLARE_CLASS(SlotList)
public:
    SlotList() = default;
    explicit SlotList(QORIStream& in);
    SlotList(const SlotList&) = delete;
    SlotList& operator=(const SlotList&) = delete;
    ~SlotList() override;
    void storer(QOROStream& out) const override;

    void add_slot(int n) { add_range(n, n); }
    // A reversed range (low above high) is taken with its ends swapped.
    void add_range(int low, int high);
    bool contains(int n) const;
    bool is_empty() const { return head_ == nullptr; }
    // The number of integers in the set.
    int count() const;
    void clear();
    void copy_from(const SlotList& other);

    SlotOb* head() const { return head_; }
    SlotOb* tail() const { return tail_; }

private:
    // Links r after pred (at the head when pred is null).
    void link_after(SlotOb* pred, SlotOb* r);
    // r grows to cover h and swallows the following ranges it now reaches.
    void absorb(SlotOb* r, int h);
    // Checks the chain read from a stream; cuts it where it is not sound.
    bool check_read_chain(SlotOb* stored_tail);

    SlotOb* head_ = nullptr;
    SlotOb* tail_ = nullptr;
};

// Must not outlive its list or survive changes to it.
class SlotListIterator : public QORObject {
public:
    explicit SlotListIterator(const SlotList& list) : list_(&list) {}

    // First call: the head range's low; afterwards the next number, moving to
    // the following range past the current one's high. False once past the end.
    bool next();
    bool operator++(int) { return next(); }
    // The mirror image of next, from the tail's high downwards.
    bool prev();
    bool operator--(int) { return prev(); }
    // First call: the head range; afterwards the following range. The number
    // becomes the range's low.
    bool next_range();
    void reset();

    int number() const { return number_; }
    const SlotOb* current() const { return current_; }
    int steps() const { return steps_; }

private:
    const SlotList* list_;
    const SlotOb* current_ = nullptr;
    int number_ = 0;
    int steps_ = 0;
};
