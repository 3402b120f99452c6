// Test helpers of the players: WAV tracks written to a temporary folder, a
// manual null sink installed as the program's sink, and a fake timer host.
#pragma once
#include <memory>
#include <string>

#include "AudioSink.h"
#include "FakeTimerHost.h"
#include "NullAudioSink.h"
#include "SoundTestSupport.h"
#include "SoundTrack.h"
#include "TempFolder.h"

namespace playertest {

// The sink the factory made last, with the kind it makes.
struct SinkMaker {
    static inline NullAudioSink* last = nullptr;
    static inline bool threaded = false;
    static inline AudioSinkError open_error = AudioSinkError::kNone;
    static inline AudioSinkError start_error = AudioSinkError::kNone;
    static std::unique_ptr<AudioSink> make() {
        auto s = std::make_unique<NullAudioSink>(threaded);
        s->fail_open_with(open_error);
        s->fail_start_with(start_error);
        last = s.get();
        return s;
    }
};

// Installs the null sink maker and a timer host with a main frame.
class PlayerFixtureScope {
public:
    explicit PlayerFixtureScope(bool threaded = false) : saved_(audio_sink_factory()), timers_(&host) {
        SinkMaker::last = nullptr;
        SinkMaker::threaded = threaded;
        SinkMaker::open_error = SinkMaker::start_error = AudioSinkError::kNone;
        audio_sink_factory() = &SinkMaker::make;
    }
    ~PlayerFixtureScope() { audio_sink_factory() = saved_; }
    FakeTimerHost host;

private:
    AudioSinkFactory saved_;
    ScopedTimerHost timers_;
};

inline std::unique_ptr<SoundTrack> wav_track(const TempFolder& dir, const std::string& leaf, unsigned channels,
                                             unsigned rate, unsigned bits, int frames, int value) {
    soundtest::WavShape w;
    w.channels = channels;
    w.rate = rate;
    w.bits = bits;
    w.data = soundtest::dc(frames, static_cast<int>(channels), static_cast<int>(bits), value);
    const std::string path = dir.write(leaf, soundtest::wav(w));
    return std::make_unique<SoundTrack>(path.c_str());
}

}  // namespace playertest
