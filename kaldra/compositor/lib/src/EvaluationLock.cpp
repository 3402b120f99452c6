#include "EvaluationLock.h"

Mutex& evaluation_lock() {
    static Mutex lock;
    return lock;
}
