// The looping buffer a sink plays: the player writes chunks ahead of the play
// position and the sink reads from it, possibly on its own thread, so both
// sides go through one lock. Reading past what was written counts an underrun.
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

class AudioLoopBuffer {
public:
    // size bytes, all fill; positions at 0.
    AudioLoopBuffer(int size, std::uint8_t fill);
    AudioLoopBuffer(const AudioLoopBuffer&) = delete;
    AudioLoopBuffer& operator=(const AudioLoopBuffer&) = delete;

    int size() const { return static_cast<int>(bytes_.size()); }
    // Copies n bytes at pos (wrapping); data null writes the fill byte.
    void write(int pos, const std::uint8_t* data, int n, std::uint8_t fill = 0);
    // Copies n bytes from the play position into out (wrapping) and advances it.
    void read(std::uint8_t* out, int n);
    // Where the next read starts, in bytes from the buffer's start.
    int play_position() const;
    void set_play_position(int pos);
    // Reads that found fewer fresh bytes than they took.
    int underruns() const;
    std::int64_t bytes_written() const;
    std::int64_t bytes_read() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::uint8_t> bytes_;
    int play_ = 0;
    std::int64_t written_ = 0;
    std::int64_t read_ = 0;
    int underruns_ = 0;
};
