// The sink on the desktop's default output device: a QAudioSink in push mode,
// fed from the loop buffer by a 10 ms timer on the thread that started it.
// A format the device refuses is offered back as its preferred one.
#pragma once
#include <memory>
#include <vector>

#include "AudioSink.h"

class QAudioSink;
class QIODevice;
class QTimer;

class QtAudioSink : public AudioSink {
public:
    QtAudioSink();
    ~QtAudioSink() override;

    AudioSinkFormat accepted_format(const AudioSinkFormat& wanted) const override;
    AudioSinkError open(const AudioSinkFormat& format) override;
    AudioSinkError start(AudioLoopBuffer* buffer) override;
    void stop() override;
    void close() override;
    void set_volume(int hundredths_db) override;
    int volume() const override { return volume_; }

    // True when some output device exists.
    static bool device_available();

private:
    void pump();
    AudioSinkError last_error() const;

    AudioSinkFormat format_;
    std::unique_ptr<QAudioSink> sink_;
    std::unique_ptr<QTimer> timer_;
    QIODevice* io_ = nullptr;
    AudioLoopBuffer* buffer_ = nullptr;
    std::vector<unsigned char> raw_;
    int volume_ = 0;
};
