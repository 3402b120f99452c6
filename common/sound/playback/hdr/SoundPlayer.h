// The portable part of streaming a sound track: the play state, the two
// timers (refill every 0.245 s, position every 0.024 s), the byte range being
// played and the chunk arithmetic, with the program-wide list of players, the
// count of those playing and the listener told when that count falls to 0.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

class QORTimer;
class SoundTrack;

// Told the start, the play position and the end of playing.
class SoundPositionListener {
public:
    virtual ~SoundPositionListener() = default;
    virtual void playing_started(int bytes_per_second, double start_seconds, int buffer_bytes) = 0;
    virtual void play_position(int buffer_bytes) = 0;
    virtual void playing_ended() = 0;
};

// Told when the last playing player stops.
class PlaybackListener {
public:
    virtual ~PlaybackListener() = default;
    virtual void all_stopped() = 0;
};

class SoundPlayer {
public:
    enum State { kDraining = 0, kPlaying = 1, kStopped = 2, kPaused = 3 };
    static constexpr double kRefillSeconds = 0.245;
    static constexpr double kPositionSeconds = 0.024;
    static constexpr int kChunks = 6;

    // Enters sound_players until deleted.
    explicit SoundPlayer(SoundTrack* track);
    virtual ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    virtual void play();
    virtual int open_device() = 0;
    virtual void close_device() = 0;
    virtual void play_all();
    virtual void play_range(float from, float to);
    virtual void start_output() = 0;
    // 1 to keep the refill timer going, 0 to end.
    virtual int refill() = 0;
    virtual void report_position() = 0;
    // 0..100.
    virtual void set_volume(int volume) = 0;
    virtual int state() const { return state_; }
    virtual void set_state(int s) { state_ = s; }
    virtual void stop();
    virtual void toggle_pause();
    virtual void resume() { state_ = kPlaying; }
    virtual float duration() const;

    SoundTrack* track() const { return track_; }
    void set_position_listener(SoundPositionListener* l) { listener_ = l; }
    QORTimer& refill_timer() { return *refill_timer_; }
    QORTimer& position_timer() { return *position_timer_; }
    int chunk_bytes() const { return chunk_bytes_; }
    int chunk_samples() const { return chunk_samples_; }
    std::int64_t lead_in() const { return lead_in_; }
    std::int64_t read_position() const { return read_position_; }
    std::int64_t range_start() const { return start_; }
    std::int64_t range_end() const { return end_; }
    int drain_count() const { return drain_count_; }

    // The track is about to go: the player stops and forgets it.
    void track_released();

    // The volume level in hundredths of a decibel: 0 for 100, -10000 for 0.
    static int volume_to_hundredths_db(int volume);

protected:
    // Chunk sizes from the track's rate, channels and bytes per sample.
    void size_chunks();
    // Silence while the lead-in lasts, then samples from the read position.
    void copy_region(std::uint8_t* out, int n);
    std::uint8_t silence_byte() const;
    void tell_ended();

    SoundTrack* track_;
    SoundPositionListener* listener_ = nullptr;
    int state_ = kStopped;
    std::int64_t lead_in_ = 0;
    std::int64_t read_position_ = 0;
    std::int64_t data_size_ = 0;
    const std::uint8_t* samples_ = nullptr;
    std::int64_t start_ = 0;
    std::int64_t end_ = 0;
    int chunk_bytes_ = 0;
    int chunk_samples_ = 0;
    int drain_count_ = 0;

private:
    static int refill_tick(void* player);
    static int position_tick(void* player);
    std::unique_ptr<QORTimer> refill_timer_;
    std::unique_ptr<QORTimer> position_timer_;
    bool counted_ = false;
};

// Every player made; players stay until the program ends and
// delete_sound_players deletes them. User-interface thread only.
std::vector<SoundPlayer*>& sound_players();
void delete_sound_players();
int playing_count();
void set_playback_listener(PlaybackListener* l);
void stop_all_sounds();
