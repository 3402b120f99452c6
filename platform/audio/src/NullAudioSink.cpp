/*
 * Consumes a loop buffer without making sound. open stores the format, and start then either
 * launches a thread that runs run() or leaves the reading to advance. The thread works out from
 * the clock how many bytes should have played and reads the difference. stop raises quit_, wakes
 * the thread and joins it before letting go of the buffer.
 */
#include "NullAudioSink.h"

#include <chrono>
#include <vector>

#include "AudioLoopBuffer.h"

NullAudioSink::~NullAudioSink() { stop(); }

AudioSinkError NullAudioSink::open(const AudioSinkFormat& format) {
    if (open_error_ != AudioSinkError::kNone) return open_error_;
    if (format.rate <= 0 || format.channels <= 0 || format.bits <= 0 || format.bits > 32)
        return AudioSinkError::kBadFormat;
    format_ = format;
    return AudioSinkError::kNone;
}

AudioSinkError NullAudioSink::start(AudioLoopBuffer* buffer) {
    // Joins an earlier thread first; assigning to a joinable std::thread would terminate the
    // program.
    stop();
    if (start_error_ != AudioSinkError::kNone) return start_error_;
    if (buffer == nullptr || format_.rate <= 0) return AudioSinkError::kInvalidCall;
    buffer_ = buffer;
    if (threaded_) {
        quit_ = false;
        // Set before the thread exists, so a late first run still counts from here.
        started_ = std::chrono::steady_clock::now();
        thread_ = std::thread([this] { run(); });
    }
    return AudioSinkError::kNone;
}

void NullAudioSink::stop() {
    if (thread_.joinable()) {
        {
            // Under the lock, so the flag cannot change between the thread's test of it and its
            // wait.
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    // Cleared only after the join, because run reads through this pointer.
    buffer_ = nullptr;
}

void NullAudioSink::advance(int n) {
    if (buffer_ == nullptr || threaded_ || n <= 0) return;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(n));
    buffer_->read(out.data(), n);
}

// Plays in 10 ms steps, keeping to the byte rate from the moment of start to
// the moment of stop, however late the thread first runs or wakes.
void NullAudioSink::run() {
    using clock = std::chrono::steady_clock;
    const int block = format_.channels * ((format_.bits + 7) / 8);
    const double bytes_per_second = format_.bytes_per_second();
    std::int64_t done = 0;
    std::vector<std::uint8_t> out;
    const auto play_due = [&] {
        const double seconds = std::chrono::duration<double>(clock::now() - started_).count();
        std::int64_t due = static_cast<std::int64_t>(seconds * bytes_per_second);
        // Whole blocks only: with 4-byte blocks, 2293 bytes due become 2292.
        due -= due % block;
        while (due > done) {
            // After a long delay the loop catches up in reads of at most one buffer each.
            const int n = static_cast<int>(std::min<std::int64_t>(due - done, buffer_->size()));
            if (n <= 0) return;
            out.resize(static_cast<std::size_t>(n));
            buffer_->read(out.data(), n);
            done += n;
        }
    };
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::milliseconds(10), [this] { return quit_; })) play_due();
    play_due();  // what played between the last step and the stop
}
