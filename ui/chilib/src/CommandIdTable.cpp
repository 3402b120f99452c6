/*
 * Maps command ids to codes through pair lists ended by a first value of -1. The first list merged
 * is borrowed, so it must outlive the table's use of it; a second one causes a copy.
 */
#include "CommandIdTable.h"

namespace {
int count(const CommandIdTable::Pair* p) {
    int n = 0;
    while (p && p[n].first != -1) ++n;
    return n;
}
}  // namespace

void CommandIdTable::merge(const Pair* pairs) {
    if (!pairs) return;
    if (!pairs_) {
        pairs_ = pairs;
        return;
    }
    // Built apart from merged_, since pairs_ may already point into it.
    std::vector<Pair> next(pairs_, pairs_ + count(pairs_));
    next.insert(next.end(), pairs, pairs + count(pairs));
    next.emplace_back(-1, -1);
    merged_.swap(next);
    pairs_ = merged_.data();
}

int CommandIdTable::code_for(int id) const {
    // Computed before any lookup, so pairs in this range are never consulted: 56010 gives 2010.
    if (id >= 56000 && id <= 56999) return id - 54000;
    // On duplicate ids the earlier merged list wins.
    for (const Pair* p = pairs_; p && p->first != -1; ++p)
        if (p->first == id) return p->second;
    return -1;
}

int CommandIdTable::size() const { return count(pairs_); }
