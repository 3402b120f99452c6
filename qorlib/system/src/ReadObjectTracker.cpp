#include "ReadObjectTracker.h"

#include <bit>
#include <cstring>

constinit thread_local ReadObjectTracker* ReadObjectTracker::top_ = nullptr;

namespace {
thread_local int t_holds = 0;
}  // namespace

ReadObjectTracker::Hold::Hold() { ++t_holds; }
ReadObjectTracker::Hold::~Hold() { --t_holds; }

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

std::size_t ReadObjectTracker::home_of(const QORObject* ob) const {
    // Objects are at least 16 bytes apart; Fibonacci hashing spreads the rest.
    const auto a = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(ob));
    return static_cast<std::size_t>(((a >> 4) * 0x9E3779B97F4A7C15ull) >> shift_);
}

ReadObjectTracker::Slot* ReadObjectTracker::slot_of(const QORObject* ob) const {
    if (entries_ == 0) return nullptr;
    for (std::size_t i = home_of(ob);; i = (i + 1) & mask_) {
        Slot& s = slots_[i];
        if (s.ob == ob) return &s;
        if (s.ob == nullptr) return nullptr;
    }
}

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
    shift_ = 64 - std::countr_zero(capacity);
    for (std::size_t j = 0; j < old_capacity; ++j)
        if (old[j].ob != nullptr) put(old[j]);
    return true;
}

void ReadObjectTracker::note_death(const QORObject* ob) {
    if (Slot* s = slot_of(ob)) {
        s->place = kDead;
        return;
    }
    // At most half full, so that probe runs stay short and always end.
    if ((entries_ + 1) * 2 > mask_ + 1 && !grow()) {
        lost_ = true;
        return;
    }
    put(Slot{ob, kDead});
    ++entries_;
}

void ReadObjectTracker::made(const QORObject* ob, int place) {
    if (!running_) return;
    if (t_holds > 0) held_.insert(place);
    const auto at = reinterpret_cast<std::uintptr_t>(ob);
    if (at < lowest_) lowest_ = at;
    if (at > highest_) highest_ = at;
    // A new object where a dead one was: only its latest place is alive.
    Slot* s = slot_of(ob);
    if (s != nullptr && s->place == kDead) s->place = place;
}

bool ReadObjectTracker::alive(const QORObject* ob, int place) const {
    if (!running_ || lost_) return false;
    if (!held_.empty() && held_.count(place) != 0) return false;
    const Slot* s = slot_of(ob);
    return s == nullptr || s->place == place;
}

bool ReadObjectTracker::destroyed(const QORObject* ob, int place) const {
    if (!running_) return false;
    if (lost_) return true;
    const Slot* s = slot_of(ob);
    return s != nullptr && s->place != place;
}

void ReadObjectTracker::object_destroyed(const QORObject* ob) {
    const auto at = reinterpret_cast<std::uintptr_t>(ob);
    for (ReadObjectTracker* t = top_; t != nullptr; t = t->below_) {
        // Outside the span nothing was made: a temporary of the reading code.
        if (at >= t->lowest_ && at <= t->highest_) t->note_death(ob);
    }
}
