// The one process-wide lock between graph evaluations on the job queue's worker
// and the user-interface thread: the worker holds it around each operation's
// init and generate step, the user-interface thread around every model edit,
// cache purge and evaluation of its own. It may be taken again by its holder.
#pragma once
#include "Threads.h"

Mutex& evaluation_lock();

class EvaluationLockHold {
public:
    EvaluationLockHold() { evaluation_lock().lock(); }
    ~EvaluationLockHold() { evaluation_lock().unlock(); }
    EvaluationLockHold(const EvaluationLockHold&) = delete;
    EvaluationLockHold& operator=(const EvaluationLockHold&) = delete;
};
