// An audio output device that plays a looping buffer: opened for one PCM
// format, started on a buffer, stopped, with its volume in hundredths of a
// decibel. The program makes sinks through one replaceable factory.
#pragma once
#include <memory>

class AudioLoopBuffer;

// Why a sink refused; each has its own message key in the player.
enum class AudioSinkError {
    kNone,
    kUnsupported,
    kGeneric,
    kNoAggregation,
    kOutOfMemory,
    kInvalidParam,
    kAllocated,
    kControlUnavailable,
    kInvalidCall,
    kPriorityLevelNeeded,
    kBadFormat,
    kNoDriver,
    kAlreadyInitialised,
    kBufferLost,
    kOtherAppHasPriority,
    kUninitialised,
    kUnknown,
};

struct AudioSinkFormat {
    int rate = 0;
    int channels = 0;
    int bits = 0;  // 8 unsigned, 16, 24 or 32 signed
    int block_bytes() const { return channels * ((bits + 7) / 8); }
    int bytes_per_second() const { return rate * block_bytes(); }
    bool operator==(const AudioSinkFormat&) const = default;
};

class AudioSink {
public:
    virtual ~AudioSink() = default;
    // The format the sink plays when asked for wanted: wanted itself, or the
    // device's own that the caller converts to.
    virtual AudioSinkFormat accepted_format(const AudioSinkFormat& wanted) const { return wanted; }
    virtual AudioSinkError open(const AudioSinkFormat& format) = 0;
    // Plays the buffer from its play position, looping, until stop; the
    // buffer outlives the playing.
    virtual AudioSinkError start(AudioLoopBuffer* buffer) = 0;
    // Once it returns the sink no longer reads the buffer.
    virtual void stop() = 0;
    virtual void close() = 0;
    // 0 is full level, -10000 silence; the gain is 10^(mB/2000).
    virtual void set_volume(int hundredths_db) = 0;
    virtual int volume() const = 0;

    // The linear gain of a level in hundredths of a decibel.
    static double gain_of(int hundredths_db);
};

using AudioSinkFactory = std::unique_ptr<AudioSink> (*)();
// The factory that makes the program's sinks: the Qt sink when a Qt
// application runs and an output device exists, else the null sink.
AudioSinkFactory& audio_sink_factory();
std::unique_ptr<AudioSink> make_audio_sink();
