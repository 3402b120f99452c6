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
    // Never destroyed: the worker may use it until the process ends.
    static JobQueue* queue = new JobQueue;
    return *queue;
}

void JobQueue::submit(Job* job) {
    if (job == nullptr) return;
    Mutex* worker_lock = nullptr;
    Condition* wake = nullptr;
    {
        std::lock_guard<Mutex> list(list_lock_);
        {
            std::lock_guard<Mutex> g(job->lock_);
            // A job in the queue's hands is not taken a second time: it would
            // still be pending after its owner had seen it end and deleted it.
            if (job->state_ == Job::kQueued || job->state_ == Job::kRunning || job->state_ == Job::kCancelRequested)
                return;
            // The application is quitting: nothing new runs.
            if (stopping_) {
                job->state_ = Job::kCancelled;
                return;
            }
            job->state_ = Job::kQueued;
        }
        pending_.append(job);
        if (worker_lock_ == nullptr) {
            // Started under the list lock, so shut_down always finds the worker
            // it must join; the worker's first look at the list waits for it.
            worker_lock_ = new Mutex;
            wake_ = new Condition;
            auto* worker = new Thread(&JobQueue::worker_main, this);
            if (worker->is_running()) {
                worker_ = worker;
            } else {
                // No thread now: the next submission tries again (the pending jobs wait).
                delete worker;
                delete worker_lock_;
                delete wake_;
                worker_lock_ = nullptr;
                wake_ = nullptr;
            }
            return;
        }
        worker_lock = worker_lock_;
        wake = wake_;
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

void JobQueue::shut_down() {
    Thread* worker = nullptr;
    Mutex* worker_lock = nullptr;
    Condition* wake = nullptr;
    {
        std::lock_guard<Mutex> list(list_lock_);
        while (QORLinkOb* head = pending_.head()) {
            auto* job = static_cast<Job*>(head->object());
            delete pending_.unlink(head);
            std::lock_guard<Mutex> g(job->lock_);
            job->state_ = Job::kCancelled;
        }
        if (running_ != nullptr) {
            std::lock_guard<Mutex> g(running_->lock_);
            if (running_->state_ == Job::kRunning) running_->state_ = Job::kCancelRequested;
        }
        // One caller joins the worker; another shut_down meanwhile leaves it to that one.
        if (worker_ == nullptr || stopping_) return;
        stopping_ = true;
        worker = worker_;
        worker_lock = worker_lock_;
        wake = wake_;
    }
    {
        // Signalled under the lock the worker waits with, so it cannot miss it.
        std::lock_guard<Mutex> w(*worker_lock);
        wake->signal();
    }
    worker->wait_end();
    std::lock_guard<Mutex> list(list_lock_);
    delete worker;
    delete worker_lock;
    delete wake;
    worker_ = nullptr;
    worker_lock_ = nullptr;
    wake_ = nullptr;
    stopping_ = false;
}

void JobQueue::worker_main(void* queue) { static_cast<JobQueue*>(queue)->worker_loop(); }

void JobQueue::worker_loop() {
    // Set before the thread started and cleared only once it has ended.
    Mutex* worker_lock = nullptr;
    Condition* wake = nullptr;
    {
        std::lock_guard<Mutex> list(list_lock_);
        worker_lock = worker_lock_;
        wake = wake_;
    }
    for (;;) {
        Job* job = nullptr;
        bool stop = false;
        {
            // Held only while looking for work: a submit never waits for a running job.
            std::lock_guard<Mutex> w(*worker_lock);
            while ((job = take_next(stop)) == nullptr && !stop) wake->wait(*worker_lock);
        }
        if (job == nullptr) return;
        job->run();
        finish(job);
    }
}

Job* JobQueue::take_next(bool& stop) {
    std::lock_guard<Mutex> list(list_lock_);
    stop = stopping_;
    if (stop) return nullptr;
    QORLinkOb* head = pending_.head();
    if (head == nullptr) return nullptr;
    auto* job = static_cast<Job*>(head->object());
    delete pending_.unlink(head);
    // Marked running under the list lock, so a cancel sees it either still
    // pending or running, never taken but not yet started.
    std::lock_guard<Mutex> g(job->lock_);
    job->state_ = Job::kRunning;
    running_ = job;
    return job;
}

void JobQueue::finish(Job* job) {
    std::lock_guard<Mutex> list(list_lock_);
    running_ = nullptr;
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
