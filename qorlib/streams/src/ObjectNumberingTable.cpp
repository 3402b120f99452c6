#include "ObjectNumberingTable.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ResourceArbitrator.h"

ObjectNumberingTable::ObjectNumberingTable() { allocate(kFirstCapacity); }

ObjectNumberingTable::~ObjectNumberingTable() = default;

bool ObjectNumberingTable::allocate(std::size_t capacity) {
    // Zeroed memory: stamp 0 is never current, so every slot starts free.
    auto* slots = static_cast<Slot*>(std::calloc(capacity, sizeof(Slot)));
    if (slots == nullptr) return false;
    slots_.reset(slots);
    mask_ = capacity - 1;
    shift_ = 64 - std::countr_zero(capacity);
    stamp_ = 1;
    return true;
}

std::size_t ObjectNumberingTable::home_of(const void* ob) const {
    // Each 4 KB page of memory starts at a scattered slot (Fibonacci hashing of
    // its number) and its objects follow on from there by address: objects
    // made one after another share cache lines of the table instead of each
    // costing a miss, and objects at page strides still spread.
    const auto a = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(ob));
    const std::uint64_t page = ((a >> 12) * 0x9E3779B97F4A7C15ull) >> shift_;
    return static_cast<std::size_t>((page + (a >> 3)) & mask_);
}

ObjectNumberingTable::Probe ObjectNumberingTable::probe_of(const void* ob) const {
    // The first probes are the home's neighbours, in the cache lines already
    // read. The jumps after them are odd, so that they reach every slot, and
    // hashed from the whole address, so that the pages' runs do not merge
    // into long clusters.
    const auto a = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(ob));
    return Probe{home_of(ob), static_cast<std::size_t>(((a * 0xC2B2AE3D27D4EB4Full) >> shift_) | 1), mask_, 0};
}

int ObjectNumberingTable::find(const void* ob) const {
    if (!slots_ || ob == nullptr) return -1;
    int found = -1;
    // Every probe to the next free slot: an address entered twice has two entries.
    for (Probe p = probe_of(ob);; p.next()) {
        const Slot& s = slots_[p.at];
        if (!used(s)) return found;
        if (s.ob == ob && (found < 0 || s.number < found)) found = s.number;
    }
}

bool ObjectNumberingTable::rehash(std::size_t capacity) {
    std::unique_ptr<Slot[], FreeSlots> old = std::move(slots_);
    const std::size_t old_capacity = mask_ + 1;
    const std::uint32_t old_stamp = stamp_;
    if (!allocate(capacity)) {
        slots_ = std::move(old);
        return false;
    }
    occupied_ = 0;
    for (std::size_t j = 0; j < old_capacity; ++j) {
        const Slot& s = old[j];
        if (s.stamp == old_stamp && s.ob != nullptr) place(s.ob, s.number);
    }
    return true;
}

void ObjectNumberingTable::place(const void* ob, int number) {
    Probe p = probe_of(ob);
    while (used(slots_[p.at])) p.next();
    slots_[p.at] = Slot{ob, number, stamp_};
    ++occupied_;
}

int ObjectNumberingTable::enter(const void* ob) {
    if (ob == nullptr) return -1;
    // At most half the slots hold entries or the marks removed ones leave, so
    // that probe sequences stay short; mostly marks: rebuilt at the same size.
    if (full()) {
        const std::size_t capacity = !slots_                                        ? kFirstCapacity
                                     : static_cast<std::size_t>(entries_) * 4 < mask_ + 1 ? mask_ + 1
                                                                                   : 2 * (mask_ + 1);
        if (!slots_ ? !allocate(capacity) : !rehash(capacity)) return -1;
    }
    place(ob, next_);
    ++entries_;
    return next_++;
}

int ObjectNumberingTable::find_or_enter(const void* ob, bool& found) {
    found = false;
    if (ob == nullptr) return -1;
    if (full()) {
        // Entering rebuilds the table first: the two steps apart.
        const int number = find(ob);
        found = number >= 0;
        return found ? number : enter(ob);
    }
    int number = -1;
    // The walk find makes ends at the free slot where place would put ob.
    for (Probe p = probe_of(ob);; p.next()) {
        Slot& s = slots_[p.at];
        if (!used(s)) {
            if (number >= 0) {
                found = true;
                return number;
            }
            s = Slot{ob, next_, stamp_};
            ++occupied_;
            ++entries_;
            return next_++;
        }
        if (s.ob == ob && (number < 0 || s.number < number)) number = s.number;
    }
}

void ObjectNumberingTable::remove(const void* ob, int number) {
    if (!slots_ || ob == nullptr) return;
    for (Probe p = probe_of(ob);; p.next()) {
        Slot& s = slots_[p.at];
        if (!used(s)) return;
        if (s.ob == ob && s.number == number) {
            // Marked, not freed: later entries may have probed past this slot.
            s.ob = nullptr;
            --entries_;
            return;
        }
    }
}

void ObjectNumberingTable::clear() {
    if (mask_ + 1 > static_cast<std::size_t>(kKeptCapacity)) {
        // A large write: give its memory back rather than keep it in the pool.
        slots_.reset();
        allocate(kFirstCapacity);
    } else if (slots_ && ++stamp_ == 0) {
        // The stamps went round: clear the slots for real.
        std::memset(static_cast<void*>(slots_.get()), 0, (mask_ + 1) * sizeof(Slot));
        stamp_ = 1;
    }
    next_ = 0;
    entries_ = 0;
    occupied_ = 0;
}

namespace {
bool make_numbering_table(QORResourceArbitrator* pool, void*) {
    QORObject* table = new (std::nothrow) ObjectNumberingTable();
    if (table == nullptr) return false;
    pool->add_resource(table);
    return true;
}
}  // namespace

QORResourceArbitrator& ObjectNumberingTable::pool() {
    // Never destroyed: encoders of static streams may give tables back at exit.
    static QORResourceArbitrator* arbitrator = new QORResourceArbitrator(&make_numbering_table, nullptr);
    return *arbitrator;
}
