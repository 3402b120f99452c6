#include "JobQueue.h"

#include <mutex>

// ---- Job ----

Job::~Job() = default;

void Job::submit() { JobQueue::instance().submit(this); }

void Job::cancel() { JobQueue::instance().cancel(this); }

int Job::state() const {
    std::lock_guard<Mutex> g(lock_);
    return state_;
}

// ---- JobQueue ----

JobQueue& JobQueue::instance() {
    // Never destroyed: the detached worker uses it until the process ends.
    static JobQueue* queue = new JobQueue;
    return *queue;
}

void JobQueue::submit(Job* job) {
    if (job == nullptr) return;
    Mutex* worker_lock = nullptr;
    Condition* wake = nullptr;
    bool start = false;
    {
        std::lock_guard<Mutex> list(list_lock_);
        {
            std::lock_guard<Mutex> g(job->lock_);
            // A job in the queue's hands is not taken a second time: it would
            // still be pending after its owner had seen it end and deleted it.
            if (job->state_ == Job::kQueued || job->state_ == Job::kRunning || job->state_ == Job::kCancelRequested)
                return;
            job->state_ = Job::kQueued;
        }
        pending_.append(job);
        if (worker_lock_ == nullptr) {
            worker_lock_ = new Mutex;
            wake_ = new Condition;
            start = true;
        }
        worker_lock = worker_lock_;
        wake = wake_;
    }
    if (start) {
        // The wrapper lets the thread run on, detached, for the rest of the process.
        Thread worker(&JobQueue::worker_main, this);
        if (!worker.is_running()) {
            // No thread now: the next submission tries again (the pending jobs wait).
            std::lock_guard<Mutex> list(list_lock_);
            worker_lock_ = nullptr;
            wake_ = nullptr;
        }
        return;
    }
    // The worker looks at pending_ only while holding worker_lock_ and waits
    // releasing it, so a job appended before this signal is never missed.
    std::lock_guard<Mutex> w(*worker_lock);
    wake->signal();
}

void JobQueue::cancel(Job* job) {
    if (job == nullptr) return;
    std::lock_guard<Mutex> list(list_lock_);
    pending_.remove(job);
    std::lock_guard<Mutex> g(job->lock_);
    if (job->state_ == Job::kNew || job->state_ == Job::kQueued) {
        job->state_ = Job::kCancelled;
    } else if (job->state_ == Job::kRunning) {
        job->state_ = Job::kCancelRequested;
    }
}

void JobQueue::worker_main(void* queue) { static_cast<JobQueue*>(queue)->worker_loop(); }

void JobQueue::worker_loop() {
    for (;;) {
        Job* job = nullptr;
        {
            // Held only while looking for work: a submit never waits for a running job.
            std::lock_guard<Mutex> w(*worker_lock_);
            while ((job = take_next()) == nullptr) wake_->wait(*worker_lock_);
        }
        job->run();
        finish(job);
    }
}

Job* JobQueue::take_next() {
    std::lock_guard<Mutex> list(list_lock_);
    QORLinkOb* head = pending_.head();
    if (head == nullptr) return nullptr;
    auto* job = static_cast<Job*>(head->object());
    delete pending_.unlink(head);
    // Marked running under the list lock, so a cancel sees it either still
    // pending or running, never taken but not yet started.
    std::lock_guard<Mutex> g(job->lock_);
    job->state_ = Job::kRunning;
    return job;
}

void JobQueue::finish(Job* job) {
    std::lock_guard<Mutex> list(list_lock_);
    std::lock_guard<Mutex> g(job->lock_);
    switch (job->state_) {
        case Job::kRunning:
            job->state_ = Job::kDone;
            break;
        case Job::kNew:
        case Job::kQueued:
        case Job::kCancelRequested:
            job->state_ = Job::kCancelled;
            break;
        default:
            break;
    }
}
