/*
 * Records which object addresses died during a read, so that a pointer noted earlier can be
 * checked before use. Running trackers form a stack for each thread through top_ and below_.
 * Deaths go into an open-addressing table keyed by address; an address without an entry counts as
 * alive.
 */
#include "ReadObjectTracker.h"

#include <bit>
#include <cstring>

constinit thread_local ReadObjectTracker* ReadObjectTracker::top_ = nullptr;
constinit thread_local int ReadObjectTracker::holds_ = 0;

ReadObjectTracker::Hold::Hold() { ++holds_; }
ReadObjectTracker::Hold::~Hold() { --holds_; }

ReadObjectTracker::~ReadObjectTracker() { stop(); }

void ReadObjectTracker::start() {
    if (running_) return;
    below_ = top_;
    top_ = this;
    running_ = true;
}

void ReadObjectTracker::stop() {
    if (!running_) return;
    // Normally the top one; unlinked wherever it stands all the same.
    for (ReadObjectTracker** p = &top_; *p != nullptr; p = &(*p)->below_) {
        if (*p == this) {
            *p = below_;
            break;
        }
    }
    below_ = nullptr;
    running_ = false;
    // A table above kKeptSlots is freed; a smaller one is wiped and kept, which spares the next
    // run an allocation.
    if (mask_ + 1 > kKeptSlots) {
        slots_.reset();
        mask_ = 0;
        shift_ = 64;
    } else if (entries_ != 0) {
        std::memset(static_cast<void*>(slots_.get()), 0, (mask_ + 1) * sizeof(Slot));
    }
    entries_ = 0;
    lost_ = false;
    held_.clear();
    lowest_ = UINTPTR_MAX;
    highest_ = 0;
}

// Probes onward from the home slot, wrapping at the end. The address must not be in the table yet,
// and a slot must be free or the loop would not end.
void ReadObjectTracker::put(const Slot& entry) {
    std::size_t i = home_of(entry.ob);
    while (slots_[i].ob != nullptr) i = (i + 1) & mask_;
    slots_[i] = entry;
}

bool ReadObjectTracker::grow() {
    const std::size_t old_capacity = slots_ ? mask_ + 1 : 0;
    const std::size_t capacity = old_capacity != 0 ? 2 * old_capacity : kFirstSlots;
    // Zeroed: every slot starts free.
    std::unique_ptr<Slot[], FreeSlots> fresh(static_cast<Slot*>(std::calloc(capacity, sizeof(Slot))));
    if (!fresh) return false;
    const std::unique_ptr<Slot[], FreeSlots> old = std::move(slots_);
    slots_ = std::move(fresh);
    mask_ = capacity - 1;
    // Mask and shift rely on a power of two: 1024 slots give mask 1023 and shift 64 - 10 = 54.
    shift_ = 64 - std::countr_zero(capacity);
    for (std::size_t j = 0; j < old_capacity; ++j)
        if (old[j].ob != nullptr) put(old[j]);
    return true;
}

void ReadObjectTracker::note_new_death(const QORObject* ob) {
    // At most half full, so that probe runs stay short and always end.
    if ((entries_ + 1) * 2 > mask_ + 1 && !grow()) {
        // With a death unrecorded no address can be vouched for, so until stop() alive answers no
        // and destroyed answers yes.
        lost_ = true;
        return;
    }
    put(Slot{ob, kDead});
    ++entries_;
}

void ReadObjectTracker::held_made(int place) { held_.insert(place); }

bool ReadObjectTracker::alive(const QORObject* ob, int place) const {
    if (!running_ || lost_) return false;
    if (!held_.empty() && held_.count(place) != 0) return false;
    const Slot* s = slot_of(ob);
    return s == nullptr || s->place == place;
}

// Not the exact opposite of alive: when the tracker is not running, both answer false.
bool ReadObjectTracker::destroyed(const QORObject* ob, int place) const {
    if (!running_) return false;
    if (lost_) return true;
    const Slot* s = slot_of(ob);
    return s != nullptr && s->place != place;
}
