/*
 * A ring of bytes shared by a writer and a playing sink. Each public method here holds mutex_ for
 * its whole body, so positions, contents and totals change together. write takes the caller's
 * position, while read continues from play_ and moves it on. written_ and read_ are running
 * totals, not positions; comparing them is how read detects an underrun.
 */
#include "AudioLoopBuffer.h"

#include <algorithm>
#include <cstring>

// A size below 1 becomes 1, so the modulo by size never divides by zero.
AudioLoopBuffer::AudioLoopBuffer(int size, std::uint8_t fill) : bytes_(static_cast<std::size_t>(std::max(size, 1)), fill) {}

void AudioLoopBuffer::write(int pos, const std::uint8_t* data, int n, std::uint8_t fill) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int size = static_cast<int>(bytes_.size());
    // Data longer than the buffer loses its tail.
    n = std::clamp(n, 0, size);
    // Negative positions wrap too: with size 8, -2 becomes 6.
    pos = ((pos % size) + size) % size;
    int done = 0;
    while (done < n) {
        // A run stops at the buffer's end; 5 bytes at 6 of 8 go as 2, then 3 from 0.
        const int run = std::min(n - done, size - pos);
        if (data != nullptr)
            std::memcpy(bytes_.data() + pos, data + done, static_cast<std::size_t>(run));
        else
            std::memset(bytes_.data() + pos, fill, static_cast<std::size_t>(run));
        done += run;
        pos = (pos + run) % size;
    }
    written_ += n;
}

void AudioLoopBuffer::read(std::uint8_t* out, int n) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int size = static_cast<int>(bytes_.size());
    // Not capped at size: a longer read goes round again, and out must hold n bytes.
    n = std::max(n, 0);
    if (read_ + n > written_) ++underruns_;
    int done = 0;
    while (done < n) {
        const int run = std::min(n - done, size - play_);
        std::memcpy(out + done, bytes_.data() + play_, static_cast<std::size_t>(run));
        done += run;
        play_ = (play_ + run) % size;
    }
    read_ += n;
}

int AudioLoopBuffer::play_position() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return play_;
}

void AudioLoopBuffer::set_play_position(int pos) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int size = static_cast<int>(bytes_.size());
    play_ = ((pos % size) + size) % size;
}

int AudioLoopBuffer::underruns() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return underruns_;
}

std::int64_t AudioLoopBuffer::bytes_written() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
}

std::int64_t AudioLoopBuffer::bytes_read() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return read_;
}
