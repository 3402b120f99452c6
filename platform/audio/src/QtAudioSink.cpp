/*
 * Plays a loop buffer through Qt's audio output. open checks the format against the default device
 * and creates the QAudioSink, start obtains the device to write to and sets a repeating timer, and
 * each tick calls pump to move bytes from the buffer to the device. stop ends the playing but
 * keeps the opened sink, so start can follow again; close drops the sink as well.
 */
#include "QtAudioSink.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QTimer>
#include <algorithm>

#include "AudioLoopBuffer.h"

namespace {

QAudioFormat::SampleFormat sample_format(int bits) {
    switch (bits) {
        case 8: return QAudioFormat::UInt8;
        case 16: return QAudioFormat::Int16;
        case 32: return QAudioFormat::Int32;
        // 24-bit samples land here, which makes the QAudioFormat invalid and open answer
        // kBadFormat.
        default: return QAudioFormat::Unknown;
    }
}

QAudioFormat qt_format(const AudioSinkFormat& f) {
    QAudioFormat q;
    q.setSampleRate(f.rate);
    q.setChannelCount(f.channels);
    q.setSampleFormat(sample_format(f.bits));
    return q;
}

}  // namespace

QtAudioSink::QtAudioSink() = default;

QtAudioSink::~QtAudioSink() { close(); }

bool QtAudioSink::device_available() {
    // The application is tested first, so without one the device is not queried.
    return QCoreApplication::instance() != nullptr && !QMediaDevices::defaultAudioOutput().isNull();
}

AudioSinkFormat QtAudioSink::accepted_format(const AudioSinkFormat& wanted) const {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || device.isFormatSupported(qt_format(wanted))) return wanted;
    // The device's rate and channels, in 16-bit samples, which every device takes.
    const QAudioFormat preferred = device.preferredFormat();
    // A 48000 Hz device with 6 channels is offered as 48000 Hz, 2 channels, 16 bits.
    AudioSinkFormat f{preferred.sampleRate(), std::min(preferred.channelCount(), 2), 16};
    if (f.rate <= 0 || f.channels <= 0) return wanted;
    return f;
}

AudioSinkError QtAudioSink::open(const AudioSinkFormat& format) {
    close();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return AudioSinkError::kNoDriver;
    const QAudioFormat q = qt_format(format);
    if (!q.isValid() || !device.isFormatSupported(q)) return AudioSinkError::kBadFormat;
    format_ = format;
    sink_ = std::make_unique<QAudioSink>(device, q);
    // A volume set before open was only stored, so it is applied to the new sink here.
    sink_->setVolume(gain_of(volume_));
    return AudioSinkError::kNone;
}

AudioSinkError QtAudioSink::last_error() const {
    if (!sink_) return AudioSinkError::kUninitialised;
    switch (sink_->error()) {
        case QAudio::NoError: return AudioSinkError::kNone;
        case QAudio::OpenError: return AudioSinkError::kAllocated;
        case QAudio::IOError: return AudioSinkError::kBufferLost;
        // An underrun is a gap in playing, not a refusal, so it counts as no error.
        case QAudio::UnderrunError: return AudioSinkError::kNone;
        case QAudio::FatalError: return AudioSinkError::kGeneric;
    }
    return AudioSinkError::kUnknown;
}

AudioSinkError QtAudioSink::start(AudioLoopBuffer* buffer) {
    stop();
    if (!sink_) return AudioSinkError::kUninitialised;
    if (buffer == nullptr) return AudioSinkError::kInvalidCall;
    io_ = sink_->start();
    // With no device to write to, start must fail even when Qt reports no error.
    if (io_ == nullptr) return last_error() == AudioSinkError::kNone ? AudioSinkError::kGeneric : last_error();
    buffer_ = buffer;
    timer_ = std::make_unique<QTimer>();
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { pump(); });
    timer_->start(10);
    // Fills the device at once instead of waiting 10 ms for the first tick.
    pump();
    return AudioSinkError::kNone;
}

// Hands the device as many whole blocks as it has room for.
void QtAudioSink::pump() {
    if (io_ == nullptr || buffer_ == nullptr) return;
    const int block = std::max(format_.block_bytes(), 1);
    int n = static_cast<int>(std::min<qsizetype>(sink_->bytesFree(), buffer_->size()));
    // Keeps frames whole: with 4-byte blocks, room for 4099 bytes takes 4096.
    n -= n % block;
    if (n <= 0) return;
    raw_.resize(static_cast<std::size_t>(n));
    buffer_->read(raw_.data(), n);
    io_->write(reinterpret_cast<const char*>(raw_.data()), n);
}

void QtAudioSink::stop() {
    // The timer goes first, so no tick can call pump while the rest is torn down.
    timer_.reset();
    if (sink_ && io_ != nullptr) sink_->stop();
    // The QIODevice belongs to the QAudioSink, so it is dropped here and not deleted.
    io_ = nullptr;
    buffer_ = nullptr;
}

void QtAudioSink::close() {
    stop();
    sink_.reset();
}

void QtAudioSink::set_volume(int hundredths_db) {
    // Levels above 0 or below -10000 are held to that range, and volume() returns the held value.
    volume_ = std::clamp(hundredths_db, -10000, 0);
    if (sink_) sink_->setVolume(gain_of(volume_));
}
