// The one process-wide lock between graph evaluations on the job queue's worker
// and the user-interface thread: the worker holds it around each operation's
// init and generate step, the user-interface thread around every model edit,
// cache purge and evaluation of its own. It may be taken again by its holder.
#pragma once
#include "Threads.h"

Mutex& evaluation_lock();

class EvaluationLockHold {
public:
    EvaluationLockHold() {
        evaluation_lock().lock();
        ++depth();
    }
    ~EvaluationLockHold() {
        --depth();
        evaluation_lock().unlock();
    }
    EvaluationLockHold(const EvaluationLockHold&) = delete;
    EvaluationLockHold& operator=(const EvaluationLockHold&) = delete;
    // How many holds this thread has.
    static int& depth();
};

// Gives up every hold of this thread for its lifetime and takes them back at its
// end: a thread waiting for the worker must not hold what the worker waits for.
class EvaluationLockRelease {
public:
    EvaluationLockRelease();
    ~EvaluationLockRelease();
    EvaluationLockRelease(const EvaluationLockRelease&) = delete;
    EvaluationLockRelease& operator=(const EvaluationLockRelease&) = delete;

private:
    int held_;
};
