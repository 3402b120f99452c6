/*
 * Keeps distinct ints in the order they were first added. Each node sits in two structures at
 * once: the list from first_ to last_, which storer and the destructor walk, and a chain in
 * table_, which find walks. The stream constructor passes the stored values through add, so their
 * order survives and a repeated value is kept once.
 */
#include "IntList.h"

#include "ElementTraits.h"
#include "QORClass.h"

QOR_DEFINE_CLASS(IntList, "QORObject", 71)

IntList::IntList(QORIStream& in) : QORObject(in) {
    long n = 0;
    in >> n;
    if (in.error() != 0) return;
    if (n < 0 || n > kCollectionMaxStoredCount) {
        collection_read_error(in);
        return;
    }
    // Nodes are made one value at a time, so a count no data backs costs nothing.
    for (long i = 0; i < n; ++i) {
        int v = 0;
        in >> v;
        if (in.error() != 0) return;
        add(v);
    }
}

IntList::~IntList() {
    while (first_ != nullptr) {
        IntListNode* next = first_->next;
        delete first_;
        first_ = next;
    }
}

void IntList::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << static_cast<long>(count_);
    for (const IntListNode* node = first_; node != nullptr; node = node->next) out << node->value;
}

int IntList::chain_of(int n) {
    // The magnitude as unsigned, so that INT_MIN has one too.
    const unsigned magnitude = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
    // Negatives share a chain with their positives, as -5 and 5 do, so find still compares the
    // value itself.
    return static_cast<int>(magnitude % kChains);
}

IntListNode* IntList::find(int n) const {
    for (IntListNode* node = table_[chain_of(n)]; node != nullptr; node = node->chain)
        if (node->value == n) return node;
    return nullptr;
}

IntListNode* IntList::add(int n) {
    if (IntListNode* present = find(n)) return present;
    auto* node = new (std::nothrow) IntListNode;
    if (node == nullptr) return nullptr;
    node->value = n;
    node->prev = last_;
    if (last_ != nullptr) {
        last_->next = node;
    } else {
        first_ = node;
    }
    last_ = node;
    // A reference to the table slot, so that assigning head below puts the node first in its
    // chain.
    IntListNode*& head = table_[chain_of(n)];
    node->chain = head;
    head = node;
    ++count_;
    return node;
}
