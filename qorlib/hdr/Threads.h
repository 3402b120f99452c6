// Thread wrapper, mutexes and a condition whose waiters wake in arrival order.
// Mutex may be taken again by its owner (each take needs its own release);
// RecursiveMutex adds an owner and a count on top, so that a holder can wait on a
// Condition and get all its holds back.
#pragma once
#include "QORObject.h"
#include "QORString.h"

#include <mutex>
#include <thread>

class Mutex : public QORObject {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    ~Mutex() override = default;

    virtual void raw_lock();
    virtual void raw_unlock();
    virtual void lock();
    virtual bool try_lock();
    virtual void unlock();

private:
    std::recursive_mutex os_mutex_;
};

class RecursiveMutex;

class Condition : public QORObject {
public:
    Condition() = default;
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;
    // Wakes every waiter first.
    ~Condition() override;

    // The caller holds m (once); it is released while waiting and taken again.
    void wait(Mutex& m);
    // The caller holds m any number of times; all holds come back afterwards.
    void wait_recursive(RecursiveMutex& m);
    void signal();     // wakes the oldest waiter, if any
    void broadcast();  // wakes every waiter, oldest first

private:
    struct Waiter;
    void wake(Waiter* w);
    std::mutex queue_mutex_;
    Waiter* head_ = nullptr;
    Waiter* tail_ = nullptr;
};

struct RecursiveMutexState {
    std::thread::id owner;
    int count = 0;
};

class RecursiveMutex : public Mutex {
public:
    RecursiveMutex() = default;
    void lock() override;
    bool try_lock() override;
    // Does nothing when the calling thread is not the owner.
    void unlock() override;
    // Gives up every hold, returning them; the underlying mutex stays taken.
    RecursiveMutexState release_all();
    // With the underlying mutex taken: waits until free, takes the holds back and
    // releases the underlying mutex.
    void restore(const RecursiveMutexState& state);

    int lock_count();
    bool is_held_by_caller();

private:
    Condition condition_;
    std::thread::id owner_;
    int count_ = 0;
};

using ThreadStartFunction = void (*)(void* argument);

class Thread : public QORObject {
public:
    // Starts the thread at once. When the system cannot start one, is_running() is
    // false and wait_end() returns at once.
    Thread(ThreadStartFunction start, void* argument);
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    // Neither stops nor waits for the thread.
    ~Thread() override;

    virtual void set_name(const char* name);
    virtual void started() {}
    // Waits without time limit until the thread has ended.
    virtual void wait_end();

    const QORString& name() const { return name_; }
    std::thread::id id() const { return id_; }
    bool is_running() const { return handle_.joinable(); }

private:
    std::thread handle_;
    std::thread::id id_;
    QORString name_;
};

void sleep_ms(int milliseconds);
