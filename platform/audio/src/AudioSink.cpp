/*
 * Converts levels to gain and makes sinks through whichever factory is currently set.
 */
#include "AudioSink.h"

#include <cmath>

#include "NullAudioSink.h"
#include "QtAudioSink.h"

// A level of -2000 gives 10^-1 = 0.1.
double AudioSink::gain_of(int hundredths_db) { return std::pow(10.0, hundredths_db / 2000.0); }

namespace {

std::unique_ptr<AudioSink> default_sink() {
    if (QtAudioSink::device_available()) return std::make_unique<QtAudioSink>();
    return std::make_unique<NullAudioSink>();
}

}  // namespace

AudioSinkFactory& audio_sink_factory() {
    // Returned by reference, so an assignment replaces the factory for later calls.
    static AudioSinkFactory factory = &default_sink;
    return factory;
}

std::unique_ptr<AudioSink> make_audio_sink() {
    AudioSinkFactory f = audio_sink_factory();
    // A null factory falls back to the null sink.
    return f != nullptr ? f() : std::make_unique<NullAudioSink>();
}
