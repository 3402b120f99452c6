#include "ReadObjectTracker.h"

namespace {
thread_local ReadObjectTracker* t_top = nullptr;
}

ReadObjectTracker::~ReadObjectTracker() { stop(); }

void ReadObjectTracker::start() {
    if (running_) return;
    below_ = t_top;
    t_top = this;
    running_ = true;
}

void ReadObjectTracker::stop() {
    if (!running_) return;
    // Normally the top one; unlinked wherever it stands all the same.
    for (ReadObjectTracker** p = &t_top; *p != nullptr; p = &(*p)->below_) {
        if (*p == this) {
            *p = below_;
            break;
        }
    }
    below_ = nullptr;
    running_ = false;
    alive_.clear();
}

void ReadObjectTracker::add(const QORObject* ob, int place) {
    if (running_) alive_.insert_or_assign(ob, place);
}

bool ReadObjectTracker::alive(const QORObject* ob, int place) const {
    auto it = alive_.find(ob);
    return it != alive_.end() && it->second == place;
}

void ReadObjectTracker::object_destroyed(const QORObject* ob) {
    for (ReadObjectTracker* t = t_top; t != nullptr; t = t->below_) t->alive_.erase(ob);
}
