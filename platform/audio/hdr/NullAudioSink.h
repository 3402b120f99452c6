// A sink without a device, for CI and tests: reads its buffer at the
// format's byte rate on a thread of its own, or only when told to (manual);
// can be made to refuse with a chosen error.
#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "AudioSink.h"

class NullAudioSink : public AudioSink {
public:
    explicit NullAudioSink(bool threaded = true) : threaded_(threaded) {}
    ~NullAudioSink() override;

    AudioSinkError open(const AudioSinkFormat& format) override;
    AudioSinkError start(AudioLoopBuffer* buffer) override;
    void stop() override;
    void close() override { stop(); }
    void set_volume(int hundredths_db) override { volume_ = hundredths_db; }
    int volume() const override { return volume_; }

    // Reads n bytes as playing would (manual sinks; ignored when stopped).
    void advance(int n);
    void fail_open_with(AudioSinkError e) { open_error_ = e; }
    void fail_start_with(AudioSinkError e) { start_error_ = e; }
    bool playing() const { return buffer_ != nullptr; }
    const AudioSinkFormat& format() const { return format_; }

private:
    void run();
    bool threaded_;
    AudioSinkFormat format_;
    std::atomic<int> volume_{0};
    AudioSinkError open_error_ = AudioSinkError::kNone;
    AudioSinkError start_error_ = AudioSinkError::kNone;
    AudioLoopBuffer* buffer_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool quit_ = false;
    std::chrono::steady_clock::time_point started_;
};
