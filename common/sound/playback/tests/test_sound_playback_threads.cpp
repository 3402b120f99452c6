/*
 * Plays a four-second track while the sink reads on another thread. The loop refills, seeks and
 * restarts playback from the test thread, so both sides use the loop buffer at once. Afterwards
 * the test checks that the sink read some bytes and that stop() drops the buffer.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "AudioLoopBuffer.h"
#include "DirectSoundPlayer.h"
#include "PlayerTestSupport.h"
#include "QORTimer.h"

using namespace playertest;

// The null sink reads the loop buffer on its own thread while this thread
// refills, seeks, changes the volume and stops.
TEST(SoundPlaybackThreads, UiThreadSeeksChangesVolumeAndStopsWhileTheSinkPlays) {
    PlayerFixtureScope scope(true);
    TempFolder dir;
    auto track = wav_track(dir, "t.wav", 2, 44100, 16, 44100 * 4, 300);
    DirectSoundPlayer p(track.get());
    p.play();
    ASSERT_EQ(p.state(), SoundPlayer::kPlaying);
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        p.refill_timer().fire();
        p.set_volume(i % 101);
        // Seeks start between 0 and 2 seconds, inside the track: i = 24 gives 0.5 x 4 = 2.0.
        if (i % 7 == 3) p.play_range(0.5f * static_cast<float>(i % 5), p.duration());
        if (i % 13 == 12) {
            p.stop();
            p.play();
        }
        if (p.buffer() != nullptr) (void)p.buffer()->play_position();
    }
    p.play();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    ASSERT_NE(p.buffer(), nullptr);
    EXPECT_GT(p.buffer()->bytes_read(), 0);
    p.stop();
    EXPECT_EQ(p.buffer(), nullptr);
}
