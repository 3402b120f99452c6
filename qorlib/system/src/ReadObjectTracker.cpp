#include "ReadObjectTracker.h"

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
    dead_.clear();
    reused_.clear();
    held_.clear();
    lowest_ = UINTPTR_MAX;
    highest_ = 0;
}

void ReadObjectTracker::made(const QORObject* ob, int place) {
    if (!running_) return;
    if (t_holds > 0) held_.insert(place);
    const auto at = reinterpret_cast<std::uintptr_t>(ob);
    if (at < lowest_) lowest_ = at;
    if (at > highest_) highest_ = at;
    if (dead_.empty()) return;
    auto it = dead_.find(ob);
    if (it == dead_.end()) return;
    // A new object where a dead one was: only its latest place is alive.
    dead_.erase(it);
    reused_.insert_or_assign(ob, place);
}

bool ReadObjectTracker::alive(const QORObject* ob, int place) const {
    if (!running_ || dead_.count(ob) != 0) return false;
    if (!held_.empty() && held_.count(place) != 0) return false;
    auto it = reused_.find(ob);
    return it == reused_.end() || it->second == place;
}

bool ReadObjectTracker::destroyed(const QORObject* ob, int place) const {
    if (!running_) return false;
    if (dead_.count(ob) != 0) return true;
    auto it = reused_.find(ob);
    return it != reused_.end() && it->second != place;
}

void ReadObjectTracker::object_destroyed(const QORObject* ob) {
    const auto at = reinterpret_cast<std::uintptr_t>(ob);
    for (ReadObjectTracker* t = top_; t != nullptr; t = t->below_) {
        // Outside the span nothing was made: a temporary of the reading code.
        if (at >= t->lowest_ && at <= t->highest_) t->dead_.insert(ob);
    }
}
