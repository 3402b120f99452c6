/*
 * Implements a set of colour indices 0 to 255, each with a value, and the unions that gather
 * changed indices into such a set. Membership is a flag per index, while a singly linked list
 * threaded through next_ from head_ makes walking cost only as much as the members present. The
 * flags, the list and count_ must always agree, so changes to membership go through add, remove
 * and clear.
 */
#include "PalLColSet.h"

#include <cmath>

#include "ElementTraits.h"
#include "QORStream.h"

QOR_DEFINE_CLASS(PalLColSet, "QORObject", 55)

PalLColSet::PalLColSet() { reset_slots(); }

// Leaves head_ and count_ alone, so it suits only a new object; clear() empties one in use.
void PalLColSet::reset_slots() {
    for (int i = 0; i < 256; ++i) {
        value_[i] = 0.0;
        next_[i] = -1;
        present_[i] = false;
    }
}

// Adding puts each index at the head, so the copy lists its members in reverse order.
PalLColSet::PalLColSet(const PalLColSet& other) : PalLColSet() { add_all(other); }

PalLColSet::~PalLColSet() = default;

PalLColSet::PalLColSet(QORIStream& in) : QORObject(in) {
    reset_slots();
    // At most one pair per index before the end mark.
    for (int pairs = 0;; ++pairs) {
        int index = 0;
        in >> index;
        if (in.error() != 0 || index == -1) return;
        double value = 0.0;
        in >> value;
        if (in.error() != 0) return;
        // A value that is infinite or not a number is refused as bad data.
        if (index < 0 || index > 255 || pairs >= 256 || !std::isfinite(value)) {
            collection_read_error(in);
            return;
        }
        add(index, value);
    }
}

void PalLColSet::storer(QOROStream& out) const {
    QORObject::storer(out);
    // Written by increasing index, whatever the list order.
    for (int i = 0; i < 256; ++i)
        if (present_[i]) out << i << value_[i];
    out << -1;
}

void PalLColSet::add(int index, double value) {
    const int i = index & 0xff;
    if (present_[i]) {
        // A repeated index keeps the larger value: 0.2 then 0.7 gives 0.7, and a later 0.4 changes
        // nothing.
        if (value > value_[i]) value_[i] = value;
        return;
    }
    present_[i] = true;
    value_[i] = value;
    next_[i] = static_cast<std::int16_t>(head_);
    head_ = i;
    ++count_;
}

void PalLColSet::add_all(const PalLColSet& other) {
    if (&other == this) return;
    for (int i = other.head_; i >= 0; i = other.next_[i]) add(i, other.value_[i]);
}

void PalLColSet::assign(const PalLColSet& other) {
    // Without this test, clear() would empty the source as well.
    if (&other == this) return;
    clear();
    add_all(other);
}

// Unlike add, this overwrites even with a smaller value.
void PalLColSet::set_value(int index, double value) {
    const int i = index & 0xff;
    if (present_[i])
        value_[i] = value;
    else
        add(i, value);
}

bool PalLColSet::remove(int index) {
    const int i = index & 0xff;
    if (!present_[i]) return false;
    if (head_ == i) {
        head_ = next_[i];
    } else {
        // The list has no back links, so the predecessor must be searched for.
        for (int p = head_; p >= 0; p = next_[p]) {
            if (next_[p] == i) {
                next_[p] = next_[i];
                break;
            }
        }
    }
    present_[i] = false;
    next_[i] = -1;
    value_[i] = 0.0;
    --count_;
    return true;
}

void PalLColSet::remove_all_in(const PalLColSet& other) {
    for (int i = other.head_; i >= 0; i = other.next_[i]) remove(i);
}

void PalLColSet::set_values_from(const PalLColSet& other) {
    if (&other == this) return;
    for (int i = other.head_; i >= 0; i = other.next_[i]) set_value(i, other.value_[i]);
}

void PalLColSet::clear() {
    for (int i = head_; i >= 0;) {
        // Read before the link is wiped, or the walk would stop at the first member.
        const int n = next_[i];
        present_[i] = false;
        next_[i] = -1;
        value_[i] = 0.0;
        i = n;
    }
    head_ = -1;
    count_ = 0;
}

int PalLColSetIterator::int_value() const { return static_cast<int>(std::lround(value())); }

void ColourIndexUnion::do_set_union(const ChangeUnion& other) {
    if (const auto* u = dynamic_cast<const ColourIndexUnion*>(&other)) {
        if (u->value_ > value_) value_ = u->value_;
        return;
    }
    ChangeUnion::do_set_union(other);
}

// A null set makes the collector create its own and delete it, whatever owns says.
ColourIndexCollector::ColourIndexCollector(PalLColSet* set, bool owns)
    : set_(set ? set : new PalLColSet()), owns_(set ? owns : true) {}

ColourIndexCollector::~ColourIndexCollector() {
    if (owns_) delete set_;
}

void ColourIndexCollector::do_set_union(const ChangeUnion& other) {
    if (const auto* u = dynamic_cast<const ColourIndexUnion*>(&other)) {
        set_->add(u->index(), u->value());
        return;
    }
    if (const auto* c = dynamic_cast<const ColourIndexCollector*>(&other)) {
        set_->add_all(*c->set_);
        return;
    }
    ChangeUnion::do_set_union(other);
}
