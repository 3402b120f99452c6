// The player on an audio sink: a looping buffer of six chunks that the sink
// plays while the refill keeps one chunk ahead, in the track's format or
// converted to the one the sink asks for. Sink errors become alerts.
#pragma once
#include <memory>
#include <vector>

#include "AudioSink.h"
#include "SoundPlayer.h"

class AudioLoopBuffer;
class PcmStream;

class DirectSoundPlayer : public SoundPlayer {
public:
    explicit DirectSoundPlayer(SoundTrack* track);
    ~DirectSoundPlayer() override;

    int open_device() override;
    void close_device() override;
    void start_output() override;
    int refill() override;
    void report_position() override;
    void set_volume(int volume) override;

    AudioSink* sink() const { return sink_.get(); }
    AudioLoopBuffer* buffer() const { return buffer_.get(); }
    int write_position() const { return write_position_; }
    int buffer_bytes() const;
    const AudioSinkFormat& output_format() const { return output_; }

    // The alert of a sink error: "soundtrack/DirectSoundError" and the
    // error's own message.
    static void report(AudioSinkError e);
    static const char* error_key(AudioSinkError e);

private:
    // Writes n bytes of the track's format at the write position; the last
    // chunk of the sound ends its conversion.
    void write_chunk(int n, bool silent, bool last = false);

    std::unique_ptr<AudioSink> sink_;
    std::unique_ptr<AudioLoopBuffer> buffer_;
    AudioSinkFormat input_;
    AudioSinkFormat output_;
    bool converting_ = false;
    int out_chunk_bytes_ = 0;
    int write_position_ = 0;
    int volume_db_ = 0;
    std::unique_ptr<PcmStream> stream_;  // the conversion, across chunks
    std::vector<std::uint8_t> staging_, converted_;
};
