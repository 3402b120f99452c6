/*
 * Holds one process-wide lock and lets a thread drop all its counted holds for a scope, then take
 * the same number back.
 */
#include "EvaluationLock.h"

Mutex& evaluation_lock() {
    static Mutex lock;
    return lock;
}

int& EvaluationLockHold::depth() {
    thread_local int holds = 0;
    return holds;
}

EvaluationLockRelease::EvaluationLockRelease() : held_(EvaluationLockHold::depth()) {
    for (int i = 0; i < held_; ++i) evaluation_lock().unlock();
    EvaluationLockHold::depth() = 0;
}

EvaluationLockRelease::~EvaluationLockRelease() {
    for (int i = 0; i < held_; ++i) evaluation_lock().lock();
    EvaluationLockHold::depth() = held_;
}
