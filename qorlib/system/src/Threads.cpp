#include "Threads.h"

#include <chrono>
#include <condition_variable>
#include <system_error>

void Mutex::raw_lock() { os_mutex_.lock(); }
void Mutex::raw_unlock() { os_mutex_.unlock(); }
void Mutex::lock() { raw_lock(); }
bool Mutex::try_lock() { return os_mutex_.try_lock(); }
void Mutex::unlock() { raw_unlock(); }

// One record per waiting thread, on that thread's stack. The waiter blocks on its
// own mutex and variable, so waking it never touches the Condition after the
// waiter may have returned, and the Condition may be destroyed once it has woken
// everyone.
struct Condition::Waiter {
    std::mutex m;
    std::condition_variable cv;
    bool woken = false;
    Waiter* next = nullptr;
};

Condition::~Condition() { broadcast(); }

void Condition::wake(Waiter* w) {
    std::lock_guard<std::mutex> g(w->m);
    w->woken = true;
    w->cv.notify_one();  // under the waiter's lock: it cannot return before this ends
}

void Condition::wait(Mutex& m) {
    Waiter self;
    {
        std::lock_guard<std::mutex> g(queue_mutex_);
        if (tail_ != nullptr) {
            tail_->next = &self;
        } else {
            head_ = &self;
        }
        tail_ = &self;
        m.raw_unlock();
    }
    {
        // A wake sent after queueing but before this point is kept in the flag.
        std::unique_lock<std::mutex> g(self.m);
        self.cv.wait(g, [&] { return self.woken; });
    }
    m.raw_lock();
}

void Condition::wait_recursive(RecursiveMutex& m) {
    RecursiveMutexState saved = m.release_all();
    wait(m);
    m.restore(saved);
}

void Condition::signal() {
    std::lock_guard<std::mutex> g(queue_mutex_);
    Waiter* w = head_;
    if (w == nullptr) {
        return;
    }
    head_ = w->next;
    if (head_ == nullptr) {
        tail_ = nullptr;
    }
    wake(w);
}

void Condition::broadcast() {
    std::lock_guard<std::mutex> g(queue_mutex_);
    Waiter* w = head_;
    head_ = tail_ = nullptr;
    while (w != nullptr) {
        Waiter* next = w->next;  // read first: w may be gone once woken
        wake(w);
        w = next;
    }
}

void RecursiveMutex::lock() {
    raw_lock();
    const std::thread::id me = std::this_thread::get_id();
    while (count_ > 0 && owner_ != me) {
        condition_.wait(*this);
    }
    owner_ = me;
    ++count_;
    raw_unlock();
}

bool RecursiveMutex::try_lock() {
    raw_lock();
    const std::thread::id me = std::this_thread::get_id();
    if (count_ > 0 && owner_ != me) {
        raw_unlock();
        return false;
    }
    owner_ = me;
    ++count_;
    raw_unlock();
    return true;
}

void RecursiveMutex::unlock() {
    raw_lock();
    if (count_ > 0 && owner_ == std::this_thread::get_id()) {
        if (--count_ == 0) {
            condition_.signal();
        }
    }
    raw_unlock();
}

RecursiveMutexState RecursiveMutex::release_all() {
    raw_lock();
    RecursiveMutexState saved{owner_, count_};
    count_ = 0;
    condition_.signal();
    return saved;
}

void RecursiveMutex::restore(const RecursiveMutexState& state) {
    while (count_ > 0) {
        condition_.wait(*this);
    }
    owner_ = state.owner;
    count_ = state.count;
    raw_unlock();
}

int RecursiveMutex::lock_count() {
    raw_lock();
    int n = count_;
    raw_unlock();
    return n;
}

bool RecursiveMutex::is_held_by_caller() {
    raw_lock();
    bool held = count_ > 0 && owner_ == std::this_thread::get_id();
    raw_unlock();
    return held;
}

Thread::Thread(ThreadStartFunction start, void* argument) {
    if (start == nullptr) {
        return;
    }
    try {
        handle_ = std::thread(start, argument);
        id_ = handle_.get_id();
    } catch (const std::system_error&) {
        // No thread: wait_end returns at once.
    }
}

Thread::~Thread() {
    if (handle_.joinable()) {
        handle_.detach();
    }
}

void Thread::set_name(const char* name) { name_ = QORString(name); }

void Thread::wait_end() {
    if (handle_.joinable() && handle_.get_id() != std::this_thread::get_id()) {
        handle_.join();
    }
}

void sleep_ms(int milliseconds) {
    if (milliseconds > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}
