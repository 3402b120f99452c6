// Makes FIFOs for a test and, once a time has passed, keeps opening them from
// both ends, so that code that waits on one goes on (the test then fails on
// fired()) instead of hanging the test. A write into a FIFO left without a
// reader fails rather than ending the process while it lives.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FifoWatchdog {
public:
    explicit FifoWatchdog(std::vector<std::string> paths, std::chrono::milliseconds after = std::chrono::seconds(5))
        : paths_(std::move(paths)), old_pipe_handler_(std::signal(SIGPIPE, SIG_IGN)) {
        for (const std::string& p : paths_) made_ = ::mkfifo(p.c_str(), 0600) == 0 && made_;
        thread_ = std::thread([this, after] {
            std::unique_lock lock(mutex_);
            if (wake_.wait_for(lock, after, [this] { return stop_; })) return;
            fired_ = true;
            while (!stop_) {
                // Open with both ends: a reader or writer waiting in open goes on,
                // and reads end once the descriptor is closed again.
                for (const std::string& p : paths_) {
                    const int fd = ::open(p.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0) ::close(fd);
                }
                wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stop_; });
            }
        });
    }
    ~FifoWatchdog() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
        std::signal(SIGPIPE, old_pipe_handler_);
    }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    // Every FIFO was made.
    bool made() const { return made_; }
    // The time passed while the test still ran.
    bool fired() {
        std::lock_guard lock(mutex_);
        return fired_;
    }

private:
    std::vector<std::string> paths_;
    void (*old_pipe_handler_)(int);
    bool made_ = true;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool fired_ = false;
    std::thread thread_;
};
