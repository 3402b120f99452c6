// IntList: a set of distinct ints that keeps the order in which they were
// added and finds them through a fixed index of 200 hash chains (never
// rehashed). There is no removal.
#pragma once
#include "QORObject.h"

struct IntListNode {
    int value = 0;
    IntListNode* next = nullptr;   // order of addition
    IntListNode* prev = nullptr;
    IntListNode* chain = nullptr;  // next node in the same hash chain
};

class IntList : public QORObject {
    QOR_DECLARE_CLASS(IntList)
public:
    static constexpr int kChains = 200;

    IntList() = default;
    explicit IntList(QORIStream& in);
    IntList(const IntList&) = delete;
    IntList& operator=(const IntList&) = delete;
    ~IntList() override;
    void storer(QOROStream& out) const override;

    // The node holding n: the existing one, or a new one at the end of the
    // order and the head of its chain (null when memory runs out).
    IntListNode* add(int n);
    IntListNode* find(int n) const;

    // Walk in order of addition: from first() along `next`.
    IntListNode* first() const { return first_; }
    IntListNode* last() const { return last_; }
    int count() const { return count_; }
    // The chain a value is filed in: its magnitude modulo 200.
    static int chain_of(int n);
    IntListNode* chain_head(int chain) const { return chain >= 0 && chain < kChains ? table_[chain] : nullptr; }

private:
    IntListNode* first_ = nullptr;
    IntListNode* last_ = nullptr;
    IntListNode* table_[kChains] = {};
    int count_ = 0;
};
