/*
 * Keeps a set of ints as a doubly linked chain of inclusive ranges, ascending, with at least one
 * absent number between neighbours. Adding a range finds its place, then either widens the range
 * before it or links a new one, and merges whatever the result now touches; lookup, counting and
 * iteration rely on that order and separation. The list owns its ranges and frees them in clear().
 * When read from a stream, the chain is checked and its back links rebuilt before use. Iterators
 * point straight at the list's ranges, so an iterator needs a reset() after a change that may have
 * freed its current one.
 */
#include "SlotList.h"

#include <algorithm>
#include <climits>
#include <unordered_set>

#include "ElementTraits.h"
#include "QORClass.h"
#include "TypeDecoder.h"

QOR_DEFINE_CLASS(SlotOb, "QORObject", -1)
QOR_DEFINE_CLASS(SlotList, "QORObject", -1)

namespace {

// Streams before this version carry no fields for ranges.
constexpr int kFirstFieldsVersion = 9;

// Deletes a chain of ranges read in one record (each read fresh, so each once).
void delete_chain(SlotOb* r) {
    // Remembers visited ranges so that a chain looping back on itself ends the walk instead of
    // being deleted twice.
    std::unordered_set<SlotOb*> seen;
    while (r != nullptr && seen.insert(r).second) {
        SlotOb* next = r->next;
        delete r;
        r = next;
    }
}

// An object read fresh where only a back reference belongs: no one else holds it.
void discard_fresh(QORObject* ob) {
    if (auto* r = dynamic_cast<SlotOb*>(ob)) {
        delete_chain(r);
    } else {
        delete ob;
    }
}

}  // namespace

// ---- SlotOb ----

SlotOb::SlotOb(QORIStream& in) : QORObject(in) {
    if (in.version() < kFirstFieldsVersion) return;
    in >> low >> high;
    if (in.error() != 0) return;
    // A writer reaches each range first through its predecessor's `next`, and
    // meets the predecessor again only as a back reference through `prev`.
    next = dynamic_cast<SlotOb*>(in.read_object(SlotOb::descriptor()));
    // A back reference here means the range already belongs elsewhere in the chain, so it is
    // unhooked but not deleted.
    if (next != nullptr && in.last_read_was_back_reference()) {
        next = nullptr;
        collection_read_error(in);
    }
    QORObject* p = in.read_object(SlotOb::descriptor());
    if (p != nullptr && !in.last_read_was_back_reference() && in.error() == 0) {
        discard_fresh(p);
        p = nullptr;
        collection_read_error(in);
    }
    // The list relinks `prev` from the chain of `next`.
    prev = dynamic_cast<SlotOb*>(p);
    if (in.error() != 0) {
        // This range is dropped by the stream; the ranges it read go with it.
        delete_chain(next);
        next = nullptr;
    }
}

void SlotOb::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << low << high;
    // The constructor reads in this same order, low, high, next, prev; swapping the links would
    // break the rule that prev is met only as a back reference.
    out << static_cast<const QORObject*>(next);
    out << static_cast<const QORObject*>(prev);
}

// ---- SlotList ----

SlotList::SlotList(QORIStream& in) : QORObject(in) {
    if (in.version() < kFirstFieldsVersion) return;
    head_ = dynamic_cast<SlotOb*>(in.read_object(SlotOb::descriptor()));
    if (head_ != nullptr && in.last_read_was_back_reference()) {
        // The range has another holder, and clear() in the destructor would delete it if it stayed
        // as head.
        head_ = nullptr;
        collection_read_error(in);
        return;
    }
    QORObject* t = in.read_object(SlotOb::descriptor());
    if (t != nullptr && !in.last_read_was_back_reference() && in.error() == 0) {
        discard_fresh(t);
        t = nullptr;
        collection_read_error(in);
    }
    if (!check_read_chain(dynamic_cast<SlotOb*>(t))) collection_read_error(in);
}

// Walks from head_, setting each prev and finally tail_, so the links are consistent even when the
// answer is false. The answer is true only if there is no loop, each low is at most its high,
// neighbours are separated, and the walk ends at the tail the stream named.
bool SlotList::check_read_chain(SlotOb* stored_tail) {
    bool sound = true;
    std::unordered_set<const SlotOb*> seen;
    SlotOb* last = nullptr;
    for (SlotOb* r = head_; r != nullptr; r = r->next) {
        if (!seen.insert(r).second) {
            // last is not null here, since the first range is always new to the set.
            last->next = nullptr;  // a loop: cut where it closes
            sound = false;
            break;
        }
        r->prev = last;
        if (r->low > r->high) sound = false;
        // Touching ranges fail too: 1-3 followed by 4-6 gives 4 <= 4. The sum is done in long long
        // because high may be INT_MAX.
        if (last != nullptr && static_cast<long long>(r->low) <= static_cast<long long>(last->high) + 1) sound = false;
        last = r;
    }
    tail_ = last;
    return sound && stored_tail == last;
}

SlotList::~SlotList() { clear(); }

void SlotList::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << static_cast<const QORObject*>(head_);
    out << static_cast<const QORObject*>(tail_);
}

// Links r behind pred, or at the front when pred is null. r takes its successor from pred or head_
// before either is overwritten.
void SlotList::link_after(SlotOb* pred, SlotOb* r) {
    r->prev = pred;
    r->next = pred != nullptr ? pred->next : head_;
    if (r->next != nullptr) {
        r->next->prev = r;
    } else {
        tail_ = r;
    }
    if (pred != nullptr) {
        pred->next = r;
    } else {
        head_ = r;
    }
}

// Extends r up to h and swallows the following ranges that overlap or adjoin it.
void SlotList::absorb(SlotOb* r, int h) {
    r->high = std::max(r->high, h);
    // Testing against h alone is enough: a range swallowed with a higher end was already separated
    // from its own successor.
    const long long reach = static_cast<long long>(h) + 1;
    while (r->next != nullptr && r->next->low <= reach) {
        SlotOb* gone = r->next;
        r->next = gone->next;
        if (r->next != nullptr) {
            r->next->prev = r;
        } else {
            tail_ = r;
        }
        r->high = std::max(r->high, gone->high);
        delete gone;
    }
}

void SlotList::add_range(int low, int high) {
    // The ends may come in either order.
    if (low > high) std::swap(low, high);
    SlotOb* after = head_;
    while (after != nullptr && after->low <= low) after = after->next;
    // pred is the last range starting at or before low, or null when the new one belongs in front.
    SlotOb* pred = after != nullptr ? after->prev : tail_;
    // With 1-3, 8-10 and 20-25, adding 4-8 gives pred 1-3 and 4 <= 4, so absorb raises it to 8,
    // swallows 8-10 and leaves 1-10 and 20-25.
    if (pred != nullptr && static_cast<long long>(low) <= static_cast<long long>(pred->high) + 1) {
        absorb(pred, high);
        return;
    }
    auto* r = new (std::nothrow) SlotOb(low, high);
    if (r == nullptr) return;
    link_after(pred, r);
    absorb(r, high);
}

bool SlotList::contains(int n) const {
    // Ascending order lets the search stop at the first range starting beyond n.
    for (const SlotOb* r = head_; r != nullptr && r->low <= n; r = r->next)
        if (n <= r->high) return true;
    return false;
}

int SlotList::count() const {
    // The same total as stepping number by number, range by range.
    long long n = 0;
    for (const SlotOb* r = head_; r != nullptr; r = r->next) n += static_cast<long long>(r->high) - r->low + 1;
    // The full int range holds 2^32 numbers, more than an int can return, so the total is capped.
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

void SlotList::clear() {
    while (head_ != nullptr) {
        SlotOb* next = head_->next;
        delete head_;
        head_ = next;
    }
    tail_ = nullptr;
}

void SlotList::copy_from(const SlotList& other) {
    // Copying a list onto itself would otherwise clear the source first.
    if (&other == this) return;
    clear();
    for (const SlotOb* r = other.head_; r != nullptr; r = r->next) {
        auto* c = new (std::nothrow) SlotOb(r->low, r->high);
        if (c == nullptr) return;
        // The source is already ordered and separated, so appending at the tail needs no merging.
        link_after(tail_, c);
    }
}

// ---- SlotListIterator ----

bool SlotListIterator::next() {
    // The first step after a reset enters the list at its head; prev() enters at the tail. Later
    // calls continue from the current number, so directions can be mixed. Once a walk runs off
    // either end, further calls return false until reset().
    if (steps_++ == 0) {
        current_ = list_->head();
        if (current_ != nullptr) number_ = current_->low;
        return current_ != nullptr;
    }
    if (current_ == nullptr) return false;
    // Comparing before incrementing keeps number_ from overflowing in a range that ends at
    // INT_MAX.
    if (number_ >= current_->high) {
        current_ = current_->next;
        if (current_ != nullptr) number_ = current_->low;
    } else {
        ++number_;
    }
    return current_ != nullptr;
}

bool SlotListIterator::prev() {
    if (steps_++ == 0) {
        current_ = list_->tail();
        if (current_ != nullptr) number_ = current_->high;
        return current_ != nullptr;
    }
    if (current_ == nullptr) return false;
    if (number_ <= current_->low) {
        current_ = current_->prev;
        if (current_ != nullptr) number_ = current_->high;
    } else {
        --number_;
    }
    return current_ != nullptr;
}

bool SlotListIterator::next_range() {
    // Moves to the start of the following range, skipping whatever numbers remain in the current
    // one.
    current_ = steps_++ == 0 ? list_->head() : (current_ != nullptr ? current_->next : nullptr);
    if (current_ != nullptr) number_ = current_->low;
    return current_ != nullptr;
}

void SlotListIterator::reset() {
    current_ = nullptr;
    steps_ = 0;
    number_ = 0;
}
