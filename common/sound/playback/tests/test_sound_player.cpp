/*
 * Drives a DirectSoundPlayer over small generated tracks and checks chunk sizes, refused formats,
 * lead-in, draining, pausing, volume, alerts and conversion. play() itself makes the first five
 * refills, and firing refill_timer() by hand makes the later ones, so the tests can predict how
 * far the player has got. Sound is checked by copying bytes out of the loop buffer, which exists
 * only until the player stops. Sink errors and the sink factory are shared static state, so a test
 * sets them before its player opens the device.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AudioLoopBuffer.h"
#include "DirectSoundPlayer.h"
#include "PcmConverter.h"
#include "PlayerTestSupport.h"
#include "QORTimer.h"
#include "QORMessage.h"
#include "RecordingAlerts.h"

using namespace playertest;

namespace {

// Looks up the text behind a message key, so that expectations compare with what an alert shows.
// The text is copied into the result before the temporary QORMessage goes away.
std::string msg(const char* key) { return QORMessage(key).text.c_str(); }

struct Listener : SoundPositionListener, PlaybackListener {
    int started = 0, ended = 0, positions = 0, all = 0;
    int buffer_bytes = 0;
    void playing_started(int, double, int bytes) override {
        ++started;
        buffer_bytes = bytes;
    }
    void play_position(int) override { ++positions; }
    void playing_ended() override { ++ended; }
    void all_stopped() override { ++all; }
};

// Copies the whole loop buffer from byte 0, whatever the play position. The position is put back
// afterwards so that looking at the buffer does not disturb playback. The player must have a
// buffer: after a stop p.buffer() is null and this would dereference it.
std::vector<std::uint8_t> buffer_bytes(DirectSoundPlayer& p) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(p.buffer()->size()));
    AudioLoopBuffer* b = p.buffer();
    const int pos = b->play_position();
    b->set_play_position(0);
    b->read(out.data(), b->size());
    b->set_play_position(pos);
    return out;
}

}  // namespace

TEST(SoundPlayer, ChunksFollowTheTrackFormat) {
    struct Case {
        unsigned channels, rate, bits;
        // The buffer holds six chunks. The four-channel case gives trunc((1960 + 1) x 4) = 7844
        // samples of one byte.
        int chunk, buffer;
    } cases[] = {
        {1, 11025, 8, 2702, 16212},          // trunc(0.245 x 11025 + 1)
        {2, 22050, 16, 2 * 10806, 6 * 2 * 10806},  // trunc((5402.25 + 1) x 2) samples of 2 bytes
        {4, 8000, 8, 7844, 6 * 7844},
    };
    PlayerFixtureScope scope;
    TempFolder dir;
    for (const Case& c : cases) {
        auto track = wav_track(dir, "t.wav", c.channels, c.rate, c.bits, 100, 0);
        DirectSoundPlayer p(track.get());
        ASSERT_EQ(p.open_device(), 0) << c.rate;
        EXPECT_EQ(p.chunk_bytes(), c.chunk) << c.rate;
        EXPECT_EQ(p.buffer_bytes(), c.buffer) << c.rate;
    }
}

TEST(SoundPlayer, RefusesTracksItCannotPlay) {
    PlayerFixtureScope scope;
    TempFolder dir;
    RecordingAlerts alerts;
    ScopedAlertHandler handler(&alerts);
    auto three = wav_track(dir, "three.wav", 3, 8000, 8, 100, 0);
    DirectSoundPlayer p(three.get());
    EXPECT_EQ(p.open_device(), -1);
    p.play();
    // One message is expected over both calls above, the direct open_device() and the play() that
    // fails.
    EXPECT_EQ(alerts.count(msg("soundtrack/PlayInitFailed")), 1);
    EXPECT_EQ(p.state(), SoundPlayer::kStopped);
    EXPECT_EQ(playing_count(), 0);

    soundtest::WavShape w;
    w.channels = 1;
    w.rate = 8000;
    w.bits = 48;
    // 100 mono frames of 6 bytes, so the data length agrees with the 48-bit format.
    w.data = std::string(600, '\0');
    SoundTrack wide(dir.write("wide.wav", soundtest::wav(w)).c_str());
    // Refused when the file is read: no track of more than 32 bits reaches the player.
    EXPECT_FALSE(wide.is_loaded());
    DirectSoundPlayer q(&wide);
    EXPECT_EQ(q.open_device(), -1);
}

TEST(SoundPlayer, OffsetStartsWithSilenceThenTheSamples) {
    PlayerFixtureScope scope;
    TempFolder dir;
    auto track = wav_track(dir, "a.wav", 1, 8000, 8, 8000, 200);
    // One second at 8000 one-byte frames a second makes a lead-in of 8000 bytes.
    track->set_offset(1.0f);
    DirectSoundPlayer p(track.get());
    p.play();
    ASSERT_EQ(p.state(), SoundPlayer::kPlaying);
    // Five chunks of 1961 bytes: 8000 bytes of lead-in, then samples.
    const auto bytes = buffer_bytes(p);
    // 8-bit PCM is unsigned, so silence is 128 and not 0. The track's own samples are all 200,
    // which makes the border at byte 8000 visible.
    EXPECT_EQ(bytes[0], 128);
    EXPECT_EQ(bytes[7999], 128);
    EXPECT_EQ(bytes[8000], 200);
    EXPECT_EQ(bytes[5 * 1961 - 1], 200);
    EXPECT_EQ(p.lead_in(), 0);
    // The read position counts bytes taken from the track and leaves the lead-in out: 9805 - 8000
    // = 1805.
    EXPECT_EQ(p.read_position(), 5 * 1961 - 8000);
    p.stop();
}

TEST(SoundPlayer, DrainsFourSilentChunksThenStopsAndTellsTheListeners) {
    PlayerFixtureScope scope;
    TempFolder dir;
    Listener l;
    set_playback_listener(&l);
    auto track = wav_track(dir, "s.wav", 1, 8000, 16, 3000, 1000);  // 6000 bytes: about 1.5 chunks
    DirectSoundPlayer p(track.get());
    p.set_position_listener(&l);
    // Counts are compared with the value before play(), so the test does not depend on the count
    // starting at zero.
    const int before = playing_count();
    p.play();
    EXPECT_EQ(playing_count(), before + 1);
    EXPECT_EQ(l.started, 1);
    EXPECT_EQ(l.buffer_bytes, 6 * p.chunk_bytes());
    // start_output's five refills: two of sound, three of the four silent ones.
    EXPECT_EQ(p.state(), SoundPlayer::kDraining);
    // The count runs down over the silent chunks still to be written: 4 - 3 = 1. Writing the last
    // one does not end playback; that takes one more refill.
    EXPECT_EQ(p.drain_count(), 1);
    p.refill_timer().fire();  // the last silent chunk
    EXPECT_EQ(p.state(), SoundPlayer::kDraining);
    EXPECT_EQ(l.ended, 0);
    p.refill_timer().fire();  // the end
    EXPECT_EQ(p.state(), SoundPlayer::kStopped);
    EXPECT_EQ(playing_count(), before);
    EXPECT_EQ(l.ended, 1);
    EXPECT_EQ(l.all, 1);
    EXPECT_EQ(p.buffer(), nullptr);
    // The playback listener is global while l is local, so it must be cleared before l goes out of
    // scope.
    set_playback_listener(nullptr);
}

TEST(SoundPlayer, PausedRefillWritesNothing) {
    PlayerFixtureScope scope;
    TempFolder dir;
    auto track = wav_track(dir, "p.wav", 1, 8000, 8, 80000, 10);
    DirectSoundPlayer p(track.get());
    p.play();
    const std::int64_t read = p.read_position();
    p.toggle_pause();
    // A paused refill returns 1 just as a working one does, so only the unchanged read position
    // shows that nothing was taken from the track.
    EXPECT_EQ(p.refill(), 1);
    EXPECT_EQ(p.read_position(), read);
    p.toggle_pause();
    EXPECT_EQ(p.state(), SoundPlayer::kPlaying);
    EXPECT_EQ(p.refill(), 1);
    EXPECT_EQ(p.read_position(), read + p.chunk_bytes());
    p.stop();

    // A player deleted while it plays no longer counts.
    const int before = playing_count();
    {
        DirectSoundPlayer q(track.get());
        q.play();
        EXPECT_EQ(playing_count(), before + 1);
    }
    EXPECT_EQ(playing_count(), before);
}

TEST(SoundPlayer, VolumeInHundredthsOfADecibelReachesTheSink) {
    struct Case {
        // Levels are in hundredths of a decibel, so -5000 is 50 dB down. Volumes outside 0 to 100
        // are clamped: -5 gives the level of 0 and 150 that of 100.
        int volume, mb;
    } cases[] = {{100, 0}, {10, -5000}, {0, -10000}, {-5, -10000}, {150, 0}};
    PlayerFixtureScope scope;
    TempFolder dir;
    auto track = wav_track(dir, "v.wav", 1, 8000, 8, 8000, 10);
    DirectSoundPlayer p(track.get());
    p.play();
    for (const Case& c : cases) {
        EXPECT_EQ(SoundPlayer::volume_to_hundredths_db(c.volume), c.mb) << c.volume;
        p.set_volume(c.volume);
        EXPECT_EQ(SinkMaker::last->volume(), c.mb) << c.volume;
    }
    p.stop();
}

TEST(SoundPlayer, SinkErrorsAlertTheirKeys) {
    struct Case {
        AudioSinkError open, start;
        const char* key;
        // What open_device() returns. A start error still gives 0 here, because it appears only
        // once playing begins.
        int result;
    } cases[] = {
        {AudioSinkError::kNoDriver, AudioSinkError::kNone, "soundtrack/DSERR_NODRIVER", -1},
        {AudioSinkError::kUnknown, AudioSinkError::kNone, "soundtrack/UnknownDSERR", -1},
        {AudioSinkError::kNone, AudioSinkError::kBufferLost, "soundtrack/DSERR_BUFFERLOST", 0},
    };
    PlayerFixtureScope scope;
    TempFolder dir;
    auto track = wav_track(dir, "e.wav", 1, 8000, 8, 8000, 10);
    for (const Case& c : cases) {
        RecordingAlerts alerts;
        ScopedAlertHandler handler(&alerts);
        // Both static errors are set in each round, so none is left over from the case before.
        SinkMaker::open_error = c.open;
        SinkMaker::start_error = c.start;
        DirectSoundPlayer p(track.get());
        EXPECT_EQ(p.open_device(), c.result) << c.key;
        if (c.result == 0) p.play_range(0.0f, 1.0f);
        ASSERT_EQ(alerts.texts.size(), 1u) << c.key;
        // The message body is the same for each error; the title carries the text for the
        // particular one.
        EXPECT_EQ(alerts.texts[0], msg("soundtrack/DirectSoundError"));
        EXPECT_EQ(alerts.titles[0], msg(c.key));
        p.close_device();
    }
}

TEST(SoundPlayer, DeletingThePlayingTrackStopsThePlayerFirst) {
    PlayerFixtureScope scope;
    TempFolder dir;
    auto track = wav_track(dir, "d.wav", 1, 8000, 8, 80000, 10);
    DirectSoundPlayer p(track.get());
    const int before = playing_count();
    p.play();
    ASSERT_EQ(playing_count(), before + 1);
    // The player holds a plain pointer to the track, so the track's deletion has to stop playback
    // and clear that pointer.
    track.reset();
    EXPECT_EQ(p.track(), nullptr);
    EXPECT_EQ(p.state(), SoundPlayer::kStopped);
    EXPECT_EQ(playing_count(), before);
    p.refill_timer().fire();  // a late tick reads nothing
    p.play();                 // nor does playing again
    EXPECT_EQ(p.state(), SoundPlayer::kStopped);
}

namespace {

// A sink that plays only 16-bit samples at twice the rate.
struct WideSink : NullAudioSink {
    WideSink() : NullAudioSink(false) {}
    AudioSinkFormat accepted_format(const AudioSinkFormat& w) const override { return {w.rate * 2, w.channels, 16}; }
    static std::unique_ptr<AudioSink> make() { return std::make_unique<WideSink>(); }
};

}  // namespace

TEST(SoundPlayer, ConvertsToTheFormatTheSinkAsksFor) {
    PlayerFixtureScope scope;
    audio_sink_factory() = &WideSink::make;
    TempFolder dir;
    auto track = wav_track(dir, "c.wav", 1, 8000, 8, 80000, 200);
    DirectSoundPlayer p(track.get());
    p.play();
    ASSERT_EQ(p.state(), SoundPlayer::kPlaying);
    EXPECT_EQ(p.output_format(), (AudioSinkFormat{16000, 1, 16}));
    // 1961 frames a chunk become about 3922 frames of 2 bytes.
    EXPECT_NEAR(p.write_position(), 5 * 2 * 3922, 5 * 2 * 2);
    const auto bytes = buffer_bytes(p);
    // Bytes 100 and 101 are the low and high byte of output sample 50. The 8-bit value 200 lies 72
    // above the midpoint, so it widens to 72 x 256 = 18432.
    const int v = static_cast<std::int16_t>(bytes[100] | (bytes[101] << 8));
    EXPECT_EQ(v, (200 - 128) << 8);
    p.stop();
}

namespace {

// n stereo 16-bit frames whose left channel counts up from 1000 and whose
// right channel counts down from -1000: a frame out of step shows at once.
std::string stereo_ramp(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        // The modulo keeps values within 1000 to 20999 on either side of zero, inside the 16-bit
        // range and never equal to silence. The mask leaves the low 16 bits, the two's complement
        // form of the negative channel.
        soundtest::put16(s, static_cast<unsigned>(1000 + i % 20000) & 0xffff);
        soundtest::put16(s, static_cast<unsigned>(-1000 - i % 20000) & 0xffff);
    }
    return s;
}

// Sets only the rate and the data, and so relies on WavShape's defaults being stereo and 16 bits
// to match stereo_ramp().
std::unique_ptr<SoundTrack> ramp_track(const TempFolder& dir, unsigned rate, int frames) {
    soundtest::WavShape w;
    w.rate = rate;
    w.data = stereo_ramp(frames);
    return std::make_unique<SoundTrack>(dir.write("ramp.wav", soundtest::wav(w)).c_str());
}

// What the player writes into its loop buffer from the start of playing,
// over the refills of start_output and `ticks` more, in order.
std::vector<std::uint8_t> played_bytes(DirectSoundPlayer& p, int ticks) {
    std::vector<std::uint8_t> out;
    int from = 0;
    // Appends what was written since the last call, going round the ring from the old write
    // position to the new one. Equal positions count as nothing new, so it must run before a whole
    // buffer's worth has been written. Taking after play() and after each tick keeps to that, as
    // five chunks and then one are fewer than six.
    auto take = [&] {
        const auto all = buffer_bytes(p);
        const int to = p.write_position();
        for (int at = from; at != to; at = (at + 1) % static_cast<int>(all.size())) out.push_back(all[at]);
        from = to;
    };
    p.play();
    take();
    // A tick may end playback and drop the buffer, hence the null check both before and after
    // firing.
    for (int i = 0; i < ticks && p.buffer() != nullptr; ++i) {
        p.refill_timer().fire();
        if (p.buffer() != nullptr) take();
    }
    return out;
}

// A sink that plays only 48 kHz.
struct Sink48k : NullAudioSink {
    Sink48k() : NullAudioSink(false) {}
    AudioSinkFormat accepted_format(const AudioSinkFormat& w) const override { return {48000, w.channels, 16}; }
    static std::unique_ptr<AudioSink> make() { return std::make_unique<Sink48k>(); }
};

}  // namespace

// A sound offset whose lead-in would end inside a sample frame plays whole
// silent frames and then the samples in step, at every rate.
TEST(SoundPlayer, TheLeadInIsWholeSampleFrames) {
    struct Case {
        unsigned rate;
        float offset;
    } cases[] = {{22050, 1.0f / 24}, {44100, 1.0f / 24}, {44100, 0.0123f}, {11025, 0.3f}};
    PlayerFixtureScope scope;
    TempFolder dir;
    for (const Case& c : cases) {
        auto track = ramp_track(dir, c.rate, static_cast<int>(c.rate));
        track->set_offset(c.offset);
        DirectSoundPlayer p(track.get());
        const std::vector<std::uint8_t> played = played_bytes(p, 1);
        // Truncates to whole frames before multiplying by the 4 bytes of a stereo 16-bit frame. At
        // 22050 Hz, 1/24 s is 918.75 frames, so the lead-in is 918 x 4 = 3672 bytes; counting 3675
        // bytes would start the samples inside a frame and shift the channels.
        const std::size_t lead = 4 * static_cast<std::size_t>(c.rate * static_cast<double>(c.offset));
        const std::string ramp = stereo_ramp(static_cast<int>(c.rate));
        std::vector<std::uint8_t> expected(lead, 0);
        expected.insert(expected.end(), ramp.begin(), ramp.end());
        ASSERT_GT(played.size(), lead + 8) << c.rate << " " << c.offset;
        EXPECT_EQ(played.size() % 4, 0u) << c.rate << " " << c.offset;
        // The refills can run past the end of the one-second ramp, so only the length both sides
        // have is compared.
        const std::size_t n = std::min(played.size(), expected.size());
        const auto wrong = std::mismatch(played.begin(), played.begin() + static_cast<long>(n), expected.begin());
        EXPECT_EQ(wrong.first - played.begin(), static_cast<long>(n))
            << c.rate << " " << c.offset << ": lead-in of " << lead << " bytes expected";
        p.stop();
    }
}

// Played through a sink of another rate, chunk after chunk, the sound is the
// same as the whole track converted at once: no half frame is lost between
// chunks and the channels stay in place.
TEST(SoundPlayer, ConvertedChunksJoinIntoTheWholeConversion) {
    PlayerFixtureScope scope;
    audio_sink_factory() = &Sink48k::make;
    TempFolder dir;
    const int frames = 44100 * 3;
    auto track = ramp_track(dir, 44100, frames);
    DirectSoundPlayer p(track.get());
    // Five refills from play() and eight ticks make 13 chunks of about 0.245 s, or 3.19 s, enough
    // to cover the three-second track with some silence after it.
    const std::vector<std::uint8_t> played = played_bytes(p, 8);
    const std::string ramp = stereo_ramp(frames);
    // Room for 132300 x 4 x 48000 / 44100 = 576000 bytes plus a little slack; the resize then cuts
    // it to the size pcm_convert() returns.
    std::vector<std::uint8_t> whole(static_cast<std::size_t>(frames) * 4 * 48000 / 44100 + 64);
    whole.resize(pcm_convert(track->wave_format(), reinterpret_cast<const std::uint8_t*>(ramp.data()), ramp.size(),
                             WaveFormat::pcm(2, 48000, 16), whole.data(), whole.size()));
    EXPECT_GE(played.size(), whole.size());
    const std::size_t n = std::min(played.size(), whole.size());
    // Starting at the full size means "no difference found", so a mismatch reports the index of
    // its first byte.
    std::size_t first_wrong = whole.size();
    for (std::size_t i = 0; i < n; ++i)
        if (played[i] != whole[i]) {
            first_wrong = i;
            break;
        }
    EXPECT_EQ(first_wrong, whole.size()) << "of " << whole.size() << " bytes";
    // After the sound, silence.
    for (std::size_t i = whole.size(); i < played.size(); ++i) ASSERT_EQ(played[i], 0) << i;
}
