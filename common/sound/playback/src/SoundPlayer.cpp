/*
 * Turns a stretch of a track, given in seconds, into byte positions, and keeps a timer asking the
 * derived player for the next chunk until it reports that it is done. play opens the device;
 * play_range sets the range and starts the output and the timer; copy_region then serves the bytes
 * as the derived class asks for them. The list of players and the playing count are plain globals
 * without a lock.
 */
#include "SoundPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AlertHandler.h"
#include "QORMessage.h"
#include "QORTimer.h"
#include "SoundTrack.h"

namespace {

int g_playing_count = 0;
PlaybackListener* g_playback_listener = nullptr;

// A track about to be deleted stops every player of it first, so that no
// refill reads its freed samples.
void release_track(SoundTrack* track) {
    for (SoundPlayer* p : sound_players())
        if (p->track() == track) p->track_released();
}

[[maybe_unused]] const bool g_hooked = [] {
    SoundTrack::set_release_hook(&release_track);
    return true;
}();

}  // namespace

std::vector<SoundPlayer*>& sound_players() {
    // Made on first use and never freed, so players made or deleted during static start-up and
    // exit still find the list.
    static auto* players = new std::vector<SoundPlayer*>;
    return *players;
}

// Each destructor takes its player out of the list, which is what ends the loop.
void delete_sound_players() {
    while (!sound_players().empty()) delete sound_players().back();
}

int playing_count() { return g_playing_count; }

void set_playback_listener(PlaybackListener* l) { g_playback_listener = l; }

void stop_all_sounds() {
    for (SoundPlayer* p : sound_players()) p->stop();
}

SoundPlayer::SoundPlayer(SoundTrack* track)
    : track_(track),
      refill_timer_(std::make_unique<QORTimer>(&SoundPlayer::refill_tick, this)),
      position_timer_(std::make_unique<QORTimer>(&SoundPlayer::position_tick, this)) {
    sound_players().push_back(this);
}

SoundPlayer::~SoundPlayer() {
    auto& list = sound_players();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void SoundPlayer::play() {
    refill_timer_->stop();
    position_timer_->stop();
    close_device();
    if (open_device() != 0) {
        alert(QORMessage("soundtrack/PlayInitFailed"));
        stop();
        return;
    }
    state_ = kPlaying;
    play_all();
    refill_timer_->start(kRefillSeconds);
}

void SoundPlayer::play_all() { play_range(0.0f, duration()); }

void SoundPlayer::size_chunks() {
    if (track_ == nullptr) return;
    const int ch = track_->channels();
    // Whole sample frames, so that every chunk starts with the first channel.
    chunk_samples_ = static_cast<int>(kRefillSeconds * track_->sample_rate() + 1.0) * ch;
    // For 16-bit stereo at 44100 Hz, 10804.5 + 1 is cut to 10805 frames, so 21610 samples and
    // 43220 bytes. The added one makes a chunk last slightly longer than the timer's interval.
    chunk_bytes_ = track_->bytes_per_sample() * chunk_samples_;
}

void SoundPlayer::play_range(float from, float to) {
    open_device();
    if (track_ == nullptr) return;
    if (to > duration()) to = duration();
    if (from < 0.0f) from = 0.0f;
    const double rate = track_->sample_rate();
    const std::int64_t bps = track_->bytes_per_sample();
    const std::int64_t ch = track_->channels();
    // Whole sample frames of silence: the samples after them stay in step.
    const double lead_frames = rate * static_cast<double>(track_->offset());
    // Half a second at 44100 Hz in 16-bit stereo gives 22050 * 2 * 2 = 88200 bytes. The cap keeps
    // the cast to an integer in range.
    lead_in_ = lead_frames > 0 ? static_cast<std::int64_t>(std::min(lead_frames, 1e12)) * ch * bps : 0;
    // Kept inside the samples, whatever the range asked for.
    const std::int64_t size = track_->samples() != nullptr ? track_->data_size() : 0;
    end_ = std::clamp<std::int64_t>(bps * static_cast<std::int64_t>(rate * to) * ch, 0, size);
    // Clamped to end_, so a start past the end gives an empty range: refill then writes no samples
    // and goes straight to draining.
    start_ = std::clamp<std::int64_t>(bps * static_cast<std::int64_t>(rate * from) * ch, 0, end_);
    read_position_ = start_;
    state_ = kPlaying;
    if (listener_ != nullptr) {
        position_timer_->start(kPositionSeconds);
        data_size_ = size;
        size_chunks();
        const int bytes_per_second = static_cast<int>(rate * bps) * (track_->is_stereo() ? 2 : 1);
        listener_->playing_started(bytes_per_second, from, kChunks * chunk_bytes_);
    }
    start_output();
    // A range started while another plays must not count the player twice, or the count would not
    // return to 0.
    if (!counted_) {
        counted_ = true;
        ++g_playing_count;
    }
    refill_timer_->start(kRefillSeconds);
}

void SoundPlayer::stop() {
    if (state_ == kPlaying || state_ == kDraining) {
        // Set before close_device, which in DirectSoundPlayer calls stop again: the inner call
        // finds kStopped, lowers the count and returns instead of recursing without end.
        state_ = kStopped;
        close_device();
    }
    state_ = kStopped;
    if (counted_) {
        counted_ = false;
        if (--g_playing_count == 0 && g_playback_listener != nullptr) g_playback_listener->all_stopped();
    }
}

void SoundPlayer::toggle_pause() { state_ = state_ == kPaused ? kPlaying : kPaused; }

float SoundPlayer::duration() const { return track_ != nullptr ? track_->duration() : 0.0f; }

void SoundPlayer::track_released() {
    refill_timer_->stop();
    position_timer_->stop();
    stop();
    // Needed as well as stop, which does not close the device of a paused player.
    close_device();
    track_ = nullptr;
    samples_ = nullptr;
    data_size_ = 0;
}

int SoundPlayer::volume_to_hundredths_db(int volume) {
    const double x = std::clamp(volume, 0, 100);
    // 0 is set apart because its logarithm is minus infinity. A volume of 50 gives a level of
    // about 84.95 and so -1505.
    const double level = x == 0 ? 0.0 : 100.0 * std::log(x) / std::log(100.0);
    return static_cast<int>((level - 100.0) * 100.0);
}

std::uint8_t SoundPlayer::silence_byte() const {
    return track_ != nullptr ? track_->wave_format().silence_byte() : 0;
}

void SoundPlayer::copy_region(std::uint8_t* out, int n) {
    int done = 0;
    if (lead_in_ > 0) {
        const int s = static_cast<int>(std::min<std::int64_t>(lead_in_, n));
        std::memset(out, silence_byte(), static_cast<std::size_t>(s));
        lead_in_ -= s;
        done = s;
    }
    const int rest = n - done;
    const std::int64_t avail =
        samples_ != nullptr ? std::clamp<std::int64_t>(data_size_ - read_position_, 0, rest) : 0;
    if (avail > 0) std::memcpy(out + done, samples_ + read_position_, static_cast<std::size_t>(avail));
    if (avail < rest) std::memset(out + done + avail, silence_byte(), static_cast<std::size_t>(rest - avail));
    // Moves by rest, padding included, but not by the lead-in: with 300 bytes of lead-in left and
    // n at 1000, the position moves 700.
    read_position_ += rest;
}

void SoundPlayer::tell_ended() {
    if (listener_ != nullptr) listener_->playing_ended();
}

int SoundPlayer::refill_tick(void* player) {
    auto* p = static_cast<SoundPlayer*>(player);
    if (p->refill() != 1) {
        p->refill_timer_->stop();
        p->position_timer_->stop();
        p->close_device();
    }
    return 0;
}

int SoundPlayer::position_tick(void* player) {
    static_cast<SoundPlayer*>(player)->report_position();
    return 0;
}
