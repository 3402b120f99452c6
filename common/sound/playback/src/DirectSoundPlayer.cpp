/*
 * Feeds a track's samples, converted where the sink wants another format, into a looping buffer
 * that the sink plays. The base class sets the byte range and calls start_output, which fills five
 * of the six chunks before the sink starts; each later tick of the refill timer adds one more.
 * Once the range runs out, refill goes from playing to draining, writes silence behind the sound,
 * then closes the device and tells the listener.
 */
#include "DirectSoundPlayer.h"

#include <algorithm>

#include "AlertHandler.h"
#include "AudioLoopBuffer.h"
#include "PcmConverter.h"
#include "QORMessage.h"
#include "SoundTrack.h"

namespace {

WaveFormat wave_format_of(const AudioSinkFormat& f) { return WaveFormat::pcm(f.channels, f.rate, f.bits); }

}  // namespace

DirectSoundPlayer::DirectSoundPlayer(SoundTrack* track) : SoundPlayer(track) {}

// A player deleted while it plays leaves the playing count as it found it.
DirectSoundPlayer::~DirectSoundPlayer() {
    // Done here and not in the base destructor, because by then close_device is no longer this
    // class's override.
    stop();
    close_device();
}

const char* DirectSoundPlayer::error_key(AudioSinkError e) {
    switch (e) {
        case AudioSinkError::kUnsupported: return "soundtrack/DSERR_UNSUPPORTED";
        case AudioSinkError::kGeneric: return "soundtrack/DSERR_GENERIC";
        case AudioSinkError::kNoAggregation: return "soundtrack/DSERR_NOAGGREGATION";
        case AudioSinkError::kOutOfMemory: return "soundtrack/DSERR_OUTOFMEMORY";
        case AudioSinkError::kInvalidParam: return "soundtrack/DSERR_INVALIDPARAM";
        case AudioSinkError::kAllocated: return "soundtrack/DSERR_ALLOCATED";
        case AudioSinkError::kControlUnavailable: return "soundtrack/DSERR_CONTROLUNAVAIL";
        case AudioSinkError::kInvalidCall: return "soundtrack/DSERR_INVALIDCALL";
        case AudioSinkError::kPriorityLevelNeeded: return "soundtrack/DSERR_PRIOLEVELNEEDED";
        case AudioSinkError::kBadFormat: return "soundtrack/DSERR_BADFORMAT";
        case AudioSinkError::kNoDriver: return "soundtrack/DSERR_NODRIVER";
        case AudioSinkError::kAlreadyInitialised: return "soundtrack/DSERR_ALREADYINITIALIZED";
        case AudioSinkError::kBufferLost: return "soundtrack/DSERR_BUFFERLOST";
        case AudioSinkError::kOtherAppHasPriority: return "soundtrack/DSERR_OTHERAPPHASPRIO";
        case AudioSinkError::kUninitialised: return "soundtrack/DSERR_UNINITIALIZED";
        case AudioSinkError::kNone:
        case AudioSinkError::kUnknown: break;
    }
    return "soundtrack/UnknownDSERR";
}

void DirectSoundPlayer::report(AudioSinkError e) {
    alert2(QORMessage("soundtrack/DirectSoundError"), QORMessage(error_key(e)));
}

int DirectSoundPlayer::buffer_bytes() const { return buffer_ ? buffer_->size() : 0; }

// Returns 0 when ready, -1 when refused. play opens the device and play_range opens it again, so
// the sink and buffer are made only when absent, while the sample pointer and chunk sizes are read
// afresh.
int DirectSoundPlayer::open_device() {
    if (track_ == nullptr) return -1;
    const int ch = track_->channels();
    if (ch != 1 && ch != 2 && ch != 4) return -1;
    if (track_->bits_per_sample() > 32) {
        alert(QORMessage("soundtrack/CrazyBits"));
        return -1;
    }
    if (track_->bytes_per_sample() < 1 || track_->sample_rate() <= 0) return -1;
    samples_ = track_->samples();
    data_size_ = samples_ != nullptr ? track_->data_size() : 0;
    size_chunks();
    if (!sink_) {
        input_ = {static_cast<int>(track_->sample_rate()), ch, track_->bits_per_sample()};
        // The new sink stays local until it has opened, so a failure leaves sink_ null and the
        // next call tries again.
        auto sink = make_audio_sink();
        output_ = sink->accepted_format(input_);
        converting_ = !(output_ == input_);
        if (converting_ && pcm_convert_check(wave_format_of(input_), wave_format_of(output_)) != kPcmConvertOk) {
            report(AudioSinkError::kBadFormat);
            return -1;
        }
        const AudioSinkError e = sink->open(output_);
        if (e != AudioSinkError::kNone) {
            report(e);
            return -1;
        }
        sink->set_volume(volume_db_);
        sink_ = std::move(sink);
    }
    if (!buffer_) {
        out_chunk_bytes_ = chunk_bytes_;
        if (converting_) {
            // Room for a chunk's frames and the one the conversion held back,
            // at the output rate, rounded up, plus one.
            const std::int64_t frames = chunk_bytes_ / std::max(input_.block_bytes(), 1) + 1;
            // A chunk of 5403 frames going from 22050 to 44100 Hz: 5404 with the held one, 10808
            // at the new rate, 10809 with the spare; at 4 bytes a frame, 43236 bytes.
            const std::int64_t out_frames = (frames * output_.rate + input_.rate - 1) / input_.rate + 1;
            out_chunk_bytes_ = static_cast<int>(out_frames * output_.block_bytes());
        }
        buffer_ = std::make_unique<AudioLoopBuffer>(kChunks * out_chunk_bytes_, WaveFormat::silence_for_bits(output_.bits));
    }
    return 0;
}

// On a playing or draining player, stop calls back into this method and that inner call does the
// work; the outer one then finds no sink. The sink was given a plain pointer to the buffer, so it
// is closed before the buffer is freed.
void DirectSoundPlayer::close_device() {
    stop();
    if (sink_) {
        sink_->stop();
        sink_->close();
        sink_.reset();
    }
    buffer_.reset();
}

void DirectSoundPlayer::start_output() {
    write_position_ = 0;
    stream_.reset();
    // The sixth chunk stays free as the gap between writing and playing. These calls cannot reach
    // the closing step: even if the first ends the sound, the other four only use up the silent
    // chunks.
    for (int i = 0; i < 5; ++i) refill();
    if (!buffer_ || !sink_) return;
    buffer_->set_play_position(0);
    const AudioSinkError e = sink_->start(buffer_.get());
    if (e != AudioSinkError::kNone) report(e);
}

void DirectSoundPlayer::write_chunk(int n, bool silent, bool last) {
    staging_.resize(static_cast<std::size_t>(std::max(n, 0)));
    if (silent)
        std::fill(staging_.begin(), staging_.end(), silence_byte());
    else
        copy_region(staging_.data(), n);
    const std::uint8_t* out = staging_.data();
    int m = n;
    if (converting_) {
        // One conversion runs from chunk to chunk, so that no part of a
        // frame, nor of the rate's step, is lost between them.
        if (!stream_) stream_ = std::make_unique<PcmStream>(wave_format_of(input_), wave_format_of(output_));
        const std::uint64_t room = stream_->room_for(staging_.size()) + (last ? stream_->room_for(0) : 0);
        converted_.resize(static_cast<std::size_t>(room));
        std::uint64_t k = stream_->convert(staging_.data(), staging_.size(), converted_.data(), room);
        if (last) {
            k += stream_->finish(converted_.data() + k, room - k);
            // The finished stream is dropped, so the silent chunks that follow begin a new one.
            stream_.reset();
        }
        m = static_cast<int>(k);
        out = converted_.data();
    }
    buffer_->write(write_position_, out, m);
    write_position_ = (write_position_ + m) % buffer_->size();
}

int DirectSoundPlayer::refill() {
    switch (state_) {
        case kPlaying: {
            if (!buffer_) {
                state_ = kStopped;
                return 0;
            }
            int n = chunk_bytes_;
            // An exact fit counts as the last chunk too. With 1000-byte chunks and an end at 2500,
            // the read at 2000 takes 500 bytes.
            if (read_position_ + chunk_bytes_ >= end_) {
                n = static_cast<int>(std::max<std::int64_t>(end_ - read_position_, 0));
                // Four silent chunks match the head start of five. A sound of three chunks takes
                // refills 1 to 3, silence takes 4 to 7, and refill 8, the third timer tick, closes
                // as the third chunk runs out.
                drain_count_ = 4;
                state_ = kDraining;
            }
            write_chunk(n, false, state_ == kDraining);
            return 1;
        }
        case kDraining:
            if (drain_count_ > 0 && buffer_) {
                write_chunk(chunk_bytes_, true);
                --drain_count_;
                return 1;
            }
            stop();
            close_device();
            state_ = kStopped;
            tell_ended();
            return 0;
        case kPaused:
            return 1;
        default:
            // stop leaves the timers running, so a player stopped from outside gets here on its
            // next tick, and only then does the listener hear of the end.
            close_device();
            tell_ended();
            return 0;
    }
}

void DirectSoundPlayer::report_position() {
    if (listener_ != nullptr && buffer_) listener_->play_position(buffer_->play_position());
}

void DirectSoundPlayer::set_volume(int volume) {
    volume_db_ = volume_to_hundredths_db(volume);
    if (sink_) sink_->set_volume(volume_db_);
}
