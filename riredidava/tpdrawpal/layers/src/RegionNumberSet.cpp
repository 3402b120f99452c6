/*
 * Keeps a set of 16-bit region numbers that is quick to search and remembers the order of
 * insertion. Each entry sits in two lists at once: a singly linked hash chain for lookup, and a
 * doubly linked list from first_ to last_ for walking. Adding and removing must update both, along
 * with count_.
 */
#include "RegionNumberSet.h"

#include "RegionSet.h"

RegionNumberSet::RegionNumberSet() = default;

RegionNumberSet::RegionNumberSet(const RegionSet& set) { add_all(set); }

// Entries belong to a single set, so the numbers are added afresh, in the same order.
RegionNumberSet::RegionNumberSet(const RegionNumberSet& other) {
    for (const Entry* e = other.first_; e; e = e->next) add(e->number);
}

RegionNumberSet& RegionNumberSet::operator=(const RegionNumberSet& other) {
    if (&other == this) return *this;
    clear();
    for (const Entry* e = other.first_; e; e = e->next) add(e->number);
    return *this;
}

RegionNumberSet::~RegionNumberSet() { clear(); }

void RegionNumberSet::clear() {
    for (Entry* e = first_; e;) {
        Entry* next = e->next;
        delete e;
        e = next;
    }
    for (auto& b : buckets_) b = nullptr;
    first_ = last_ = nullptr;
    count_ = 0;
}

// Numbers are cut to 16 bits before the search, so -1 and 65535 are the same member.
bool RegionNumberSet::contains(int number) const {
    const auto n = static_cast<std::uint16_t>(number);
    for (const Entry* e = buckets_[n % kBuckets]; e; e = e->chain)
        if (e->number == n) return true;
    return false;
}

void RegionNumberSet::add(int number) {
    if (contains(number)) return;
    const auto n = static_cast<std::uint16_t>(number);
    // The new entry goes to the front of its hash chain and to the end of the ordered list.
    auto* e = new Entry{n, buckets_[n % kBuckets], last_, nullptr};
    buckets_[n % kBuckets] = e;
    if (last_) last_->next = e;
    else first_ = e;
    last_ = e;
    ++count_;
}

void RegionNumberSet::add_all(const RegionSet& set) {
    for (int i = 0; i < set.count(); ++i) add(static_cast<std::uint16_t>(set.at(i)));
}

void RegionNumberSet::remove(int number) {
    const auto n = static_cast<std::uint16_t>(number);
    // p points at the link that leads to the entry, so the head of a chain and a later entry are
    // unlinked in the same way.
    for (Entry** p = &buckets_[n % kBuckets]; *p; p = &(*p)->chain) {
        Entry* e = *p;
        if (e->number != n) continue;
        *p = e->chain;
        if (e->prev) e->prev->next = e->next;
        else first_ = e->next;
        if (e->next) e->next->prev = e->prev;
        else last_ = e->prev;
        delete e;
        --count_;
        return;
    }
}

void RegionNumberSet::remove_all(const RegionNumberSet& other) {
    // Removing a set from itself would delete the very entries the loop below is walking, so it is
    // cleared instead.
    if (&other == this) {
        clear();
        return;
    }
    for (const Entry* e = other.first_; e; e = e->next) remove(e->number);
}

std::vector<int> RegionNumberSet::numbers() const {
    std::vector<int> out;
    for (const Entry* e = first_; e; e = e->next) out.push_back(e->number);
    return out;
}

// Holds a bare pointer to the current entry: removing that number from the set leaves the iterator
// invalid. number() needs a current entry, while next() at the end does nothing.
RegionNumberSet::Iterator::Iterator(const RegionNumberSet& s) : at_(s.first_) {}
int RegionNumberSet::Iterator::number() const { return static_cast<const Entry*>(at_)->number; }
void RegionNumberSet::Iterator::next() {
    if (at_) at_ = static_cast<const Entry*>(at_)->next;
}
