// Background jobs: work that must not hold up the user interface is packaged
// as a Job and handed to the one process-wide JobQueue, whose single worker
// thread runs jobs one at a time in submission order. The owner polls a job's
// state and may cancel it; a running job is never interrupted, a cancellation
// only changes its state. Jobs belong to their owners, who delete one only in
// the states new, done or cancelled.
#pragma once
#include "QORLinkedList.h"
#include "Threads.h"

class Job : public QORObject {
public:
    enum State {
        kNew = 0,
        kQueued = 1,
        kRunning = 2,
        kCancelRequested = 3,  // cancelled while running; run goes on to its end
        kDone = 4,
        kCancelled = 5,  // before it ran, or finished after a cancellation request
    };

    Job() = default;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    ~Job() override;

    void submit();
    void cancel();
    int state() const;
    // The work, on the worker thread.
    virtual void run() = 0;

private:
    friend class JobQueue;
    // With lock_ held.
    int state_ = kNew;
    mutable Mutex lock_;
};

class JobQueue {
public:
    // Created on first use; it and its worker live until the process ends.
    static JobQueue& instance();

    void submit(Job* job);
    void cancel(Job* job);
    // For quitting: cancels every pending job, asks the running one to stop,
    // and waits until the worker has ended. A submission while it waits is
    // cancelled at once; a later one starts a new worker.
    void shut_down();

private:
    JobQueue() = default;
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    static void worker_main(void* queue);
    void worker_loop();
    // The oldest pending job, now marked running; null when none is pending
    // or the worker is to end (stop set).
    Job* take_next(bool& stop);
    void finish(Job* job);

    Condition* wake_ = nullptr;        // the idle worker waits here
    Mutex* worker_lock_ = nullptr;     // held by the worker while it looks for work
    Thread* worker_ = nullptr;         // joined by shut_down
    Mutex list_lock_;                  // guards pending_, running_, stopping_ and the worker's start
    QORLinkedList pending_{false};     // oldest first, not owned
    Job* running_ = nullptr;
    bool stopping_ = false;
};
