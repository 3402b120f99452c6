/*
 * Keeps a small set of region numbers in a growable array, in the order they were added. Numbers
 * are held as signed 16-bit values but go to the stream and to renumbering tables as unsigned
 * ones, so both directions cast. Membership is a linear search, and add relies on it to keep
 * numbers distinct. Reading fills the array directly, without that test.
 */
#include "RegionSet.h"

#include <algorithm>
#include <cstring>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "CodeIntArray.h"
#include "ElementTraits.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "RegionRenumbering.h"

QOR_DEFINE_CLASS(RegionSet, "QORObject", 98)

RegionSet::RegionSet() : numbers_(new std::int16_t[2]()) {}

// Starts with n zeros that already count as members, ready to be overwritten. A negative n gives
// an empty set, and there is room for at least two numbers.
RegionSet::RegionSet(int n) : count_(std::max(n, 0)), capacity_(std::max(n, 2)), numbers_(new std::int16_t[static_cast<std::size_t>(capacity_)]()) {}

RegionSet::RegionSet(const RegionSet& other) : QORObject(other), count_(other.count_), capacity_(std::max(other.count_, 2)),
      numbers_(new std::int16_t[static_cast<std::size_t>(capacity_)]()) {
    std::copy_n(other.numbers_.get(), count_, numbers_.get());
}

// Reuses the present array when it is large enough, so capacity never shrinks here.
RegionSet& RegionSet::operator=(const RegionSet& other) {
    if (&other == this) return *this;
    if (capacity_ < other.count_) {
        numbers_.reset(new std::int16_t[static_cast<std::size_t>(other.count_)]());
        capacity_ = other.count_;
    }
    count_ = other.count_;
    std::copy_n(other.numbers_.get(), count_, numbers_.get());
    return *this;
}

// From version 98 on the numbers come as one coded array, before that as a count followed by plain
// integers. count_ is set only once all numbers are in, so a failed read leaves an empty set.
RegionSet::RegionSet(QORIStream& in) : QORObject(in), numbers_(new std::int16_t[2]()) {
    if (in.version() >= 98) {
        int n = 0;
        std::unique_ptr<std::uint16_t[]> values = code_int_array_read(in, &n);
        if (!values || n < 0) {
            collection_read_error(in);
            return;
        }
        reserve(n);
        // Values above 32767 turn negative here, 40000 becoming -25536; storer's cast back to
        // unsigned restores 40000.
        for (int i = 0; i < n; ++i) numbers_[i] = static_cast<std::int16_t>(values[i]);
        count_ = n;
        return;
    }
    int n = 0;
    in >> n;
    // Each number costs the stream at least a byte: a count beyond that is not a set.
    if (in.error() != 0 || n < 0 || n > 0xffff) {
        collection_read_error(in);
        return;
    }
    reserve(n);
    for (int i = 0; i < n; ++i) {
        int v = 0;
        in >> v;
        if (in.error() != 0) {
            count_ = 0;
            return;
        }
        numbers_[i] = static_cast<std::int16_t>(v);
    }
    count_ = n;
}

RegionSet::~RegionSet() = default;

void RegionSet::storer(QOROStream& out) const {
    QORObject::storer(out);
    out.note_version(98);
    std::vector<std::uint16_t> v(static_cast<std::size_t>(count_));
    for (int i = 0; i < count_; ++i) v[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(numbers_[i]);
    code_int_array_store(v.data(), count_, out);
}

// Only ever grows. Just the first count_ numbers are carried over, and the rest of the new array
// is zero.
void RegionSet::reserve(int capacity) {
    if (capacity <= capacity_) return;
    std::unique_ptr<std::int16_t[]> grown(new std::int16_t[static_cast<std::size_t>(capacity)]());
    std::copy_n(numbers_.get(), count_, grown.get());
    numbers_ = std::move(grown);
    capacity_ = capacity;
}

void RegionSet::add(int number) {
    if (contains(number)) return;
    // Growing to twice the need keeps reallocations rare: a full set of 2 gets room for 6.
    if (count_ == capacity_) reserve(2 * (count_ + 1));
    numbers_[count_++] = static_cast<std::int16_t>(number);
}

void RegionSet::add_all(const RegionSet& other) {
    if (&other == this) return;
    // Makes room once for the case where no number is shared; add then skips those already
    // present.
    if (count_ + other.count_ > capacity_) reserve(2 * (count_ + other.count_));
    for (int i = 0; i < other.count_; ++i) add(other.numbers_[i]);
}

// Replaces each number in place, leaving count and order as they were. The cast to unsigned
// matches the form in which the table keeps its numbers.
void RegionSet::remap(const RegionRenumbering& table) {
    for (int i = 0; i < count_; ++i)
        numbers_[i] = static_cast<std::int16_t>(table.lookup(static_cast<std::uint16_t>(numbers_[i])));
}

// The argument is cut to the stored signed form first, so 65535 finds a stored -1. Returns -1 when
// the number is absent.
int RegionSet::index_of(int number) const {
    const auto n = static_cast<std::int16_t>(number);
    for (int i = 0; i < count_; ++i)
        if (numbers_[i] == n) return i;
    return -1;
}

// An empty set is contained in every set.
bool RegionSet::contained_in(const RegionSet& other) const {
    for (int i = 0; i < count_; ++i)
        if (!other.contains(numbers_[i])) return false;
    return true;
}

// Order doesn't matter. Equal counts plus containment one way are enough as long as the numbers in
// each set are distinct.
bool RegionSet::operator==(const RegionSet& other) const { return count_ == other.count_ && contained_in(other); }
