/*
 * Keeps a stack of read sets per thread: made records an object in the innermost set, while gone
 * erases it from each enclosing one too.
 */
#include "PendingReads.h"

namespace {
thread_local PendingReads* innermost = nullptr;
}

PendingReads::PendingReads() : outer_(innermost) { innermost = this; }

// Sets must end in the reverse order of their creation.
PendingReads::~PendingReads() { innermost = outer_; }

PendingReads* PendingReads::current() { return innermost; }

void PendingReads::made(QORObject* ob) {
    if (innermost != nullptr) innermost->objects_.insert(ob);
}

void PendingReads::gone(QORObject* ob) {
    for (PendingReads* p = innermost; p != nullptr; p = p->outer_) p->objects_.erase(ob);
}
