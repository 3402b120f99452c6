#include "FrameWorkers.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <thread>

#include "FrameStaging.h"
#include "RenderInterrupt.h"

namespace {

// A report on the wire: this header, then the messages' bytes.
struct Header {
    std::int32_t frame;
    std::int32_t outcome;
    std::int32_t signal;
    std::uint32_t text_size;
    double ms;
};

// The threads of this process; 0 when it cannot be told.
int thread_count() {
    DIR* d = ::opendir("/proc/self/task");
    if (d == nullptr) return 0;
    int n = 0;
    while (const dirent* e = ::readdir(d))
        if (e->d_name[0] != '.') ++n;
    ::closedir(d);
    return n;
}

bool send_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// False at the end of the stream or on an error.
bool receive_all(int fd, char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool FrameWorkers::start(int n, int first, int last, const FrameStaging& staging, std::ostream& err,
                         const RenderOne& render) {
    stop();
    if (n < 1 || staging.slots() < 2 * n || thread_count() != 1) return false;
    first_ = first;
    last_ = last;
    count_ = n;
    depth_ = staging.slots() / n;
    // What is buffered now must be written once, by this process.
    err.flush();
    std::fflush(nullptr);
    for (int i = 0; i < n; ++i) {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
            stop();
            return false;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(pair[0]);
            work(i, pair[1], staging, err, render);
        }
        ::close(pair[1]);
        if (pid < 0) {
            ::close(pair[0]);
            stop();
            return false;
        }
        workers_.push_back(Worker{pid, pair[0], first + i});
    }
    return true;
}

void FrameWorkers::work(int index, int channel, const FrameStaging& staging, std::ostream& err,
                        const RenderOne& render) {
    // The other workers' channels: held here, they would keep them open after
    // the parent closes them.
    for (const Worker& w : workers_) ::close(w.channel);
    // Nothing may unwind out of here: the callers above are the parent's, and
    // would go on in this process as if it were the parent. A worker that
    // ends without its report costs its frame.
    try {
        // The messages go to the parent with each frame, which shows them in order.
        std::stringbuf said;
        err.rdbuf(&said);
        int frame = first_ + index;
        for (int i = 0; frame <= last_; ++i, frame += count_) {
            // The slot's earlier frame must have been given its name.
            char released = 0;
            if (i >= depth_ && !receive_all(channel, &released, 1)) ::_exit(0);
            const auto start = std::chrono::steady_clock::now();
            const FrameOutcome outcome = render(frame, staging.frame_path(depth_ * index + i % depth_));
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            err.flush();
            const std::string text = said.str();
            said.str("");
            Header h{frame, static_cast<std::int32_t>(outcome), RenderInterrupt::signal_number(),
                     static_cast<std::uint32_t>(text.size()), ms};
            std::string message(reinterpret_cast<const char*>(&h), sizeof h);
            message += text;
            if (!send_all(channel, message.data(), message.size()) || outcome != FrameOutcome::written) ::_exit(0);
        }
    } catch (...) {
        ::_exit(1);
    }
    ::_exit(0);
}

int FrameWorkers::slot_of(int frame) const {
    const int j = frame - first_;
    return depth_ * (j % count_) + (j / count_) % depth_;
}

void FrameWorkers::release(int frame) {
    Worker& w = workers_[(frame - first_) % count_];
    const char released = 1;
    // A worker that is gone has no further frame to write.
    if (w.channel >= 0) send_all(w.channel, &released, 1);
}

bool FrameWorkers::take_report(Worker& w, Report& report) {
    Header h{};
    bool got = receive_all(w.channel, reinterpret_cast<char*>(&h), sizeof h);
    std::string text;
    if (got) {
        text.resize(h.text_size);
        got = receive_all(w.channel, text.data(), text.size()) && h.frame == w.owed &&
              h.outcome >= static_cast<int>(FrameOutcome::written) && h.outcome <= static_cast<int>(FrameOutcome::stopped);
    }
    if (!got) {
        // Ended, or said what no worker says: its frames are not to be had.
        ::close(w.channel);
        w.channel = -1;
        if (w.owed > last_) return false;
        report = Report();
        report.frame = w.owed;
        w.owed = last_ + 1;
        return true;
    }
    report.frame = h.frame;
    report.outcome = static_cast<FrameOutcome>(h.outcome);
    report.signal = h.signal;
    report.ms = h.ms;
    report.messages = std::move(text);
    // A worker ends at its first frame not written.
    w.owed = report.outcome == FrameOutcome::written ? w.owed + count_ : last_ + 1;
    return true;
}

bool FrameWorkers::next(Report& report, int timeout_ms) {
    std::vector<pollfd> fds;
    std::vector<Worker*> polled;
    for (Worker& w : workers_)
        if (w.channel >= 0) {
            fds.push_back(pollfd{w.channel, POLLIN, 0});
            polled.push_back(&w);
        }
    if (fds.empty()) return false;
    // A signal ends the wait early (poll is never restarted), so that the caller sees it.
    if (::poll(fds.data(), fds.size(), timeout_ms) <= 0) return false;
    for (size_t i = 0; i < fds.size(); ++i)
        if (fds[i].revents != 0 && take_report(*polled[i], report)) return true;
    return false;
}

void FrameWorkers::stop() {
    for (Worker& w : workers_) {
        if (w.channel >= 0) ::close(w.channel);
        w.channel = -1;
        ::kill(w.pid, SIGTERM);
    }
    // A worker stops between the nodes of a frame; one that does not is killed.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (Worker& w : workers_) {
        while (::waitpid(w.pid, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= until) {
                ::kill(w.pid, SIGKILL);
                while (::waitpid(w.pid, nullptr, 0) < 0 && errno == EINTR) {
                }
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    workers_.clear();
}
