/*
 * Checks the loop buffer, the gain formula, the null sink and the default choice of sink, with no
 * audio device needed. The buffer tests call it directly from one thread. The sink tests use a
 * manual sink for refusals and a threaded one for timing, where the byte counts are held between
 * bounds because thread wake-ups vary.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "AudioLoopBuffer.h"
#include "NullAudioSink.h"

TEST(AudioLoopBuffer, WritesAndReadsWrapAroundTheEnd) {
    AudioLoopBuffer b(8, 0);
    const std::uint8_t data[] = {1, 2, 3, 4, 5};
    // Bytes 1 and 2 go to positions 6 and 7, and 3 to 5 go to 0 to 2, so the read ends at position
    // 3.
    b.write(6, data, 5);
    b.set_play_position(6);
    std::vector<std::uint8_t> out(5);
    b.read(out.data(), 5);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(b.play_position(), 3);
    b.write(3, nullptr, 2, 128);
    b.read(out.data(), 2);
    EXPECT_EQ(out[0], 128);
    EXPECT_EQ(out[1], 128);
}

TEST(AudioLoopBuffer, ReadingAheadOfTheWriterCountsUnderruns) {
    AudioLoopBuffer b(16, 0);
    std::vector<std::uint8_t> out(8);
    b.write(0, nullptr, 8);
    b.read(out.data(), 8);
    EXPECT_EQ(b.underruns(), 0);
    // Now 16 bytes are taken in all against 8 written, which is one underrun.
    b.read(out.data(), 8);
    EXPECT_EQ(b.underruns(), 1);
}

TEST(AudioSink, GainFollowsHundredthsOfADecibel) {
    struct Case {
        int mb;
        double gain;
    } cases[] = {{0, 1.0}, {-2000, 0.1}, {-5000, 0.00316227766}, {-10000, 1e-5}};
    for (const Case& c : cases) EXPECT_NEAR(AudioSink::gain_of(c.mb), c.gain, c.gain * 1e-6) << c.mb;
}

TEST(NullAudioSink, RefusesBadFormatsAndInjectedErrors) {
    NullAudioSink sink(false);
    // 48 bits is over the limit of 32; the next case fails on its zero rate.
    EXPECT_EQ(sink.open({44100, 2, 48}), AudioSinkError::kBadFormat);
    EXPECT_EQ(sink.open({0, 2, 16}), AudioSinkError::kBadFormat);
    EXPECT_EQ(sink.start(nullptr), AudioSinkError::kInvalidCall);
    sink.fail_open_with(AudioSinkError::kNoDriver);
    // The format is a good one, so only the injected error can cause this refusal.
    EXPECT_EQ(sink.open({44100, 2, 16}), AudioSinkError::kNoDriver);
}

TEST(NullAudioSink, ThreadedSinkReadsAtTheByteRate) {
    NullAudioSink sink(true);
    // One byte per frame at 8000 Hz makes 8000 bytes a second, about 1600 in the 200 ms sleep.
    ASSERT_EQ(sink.open({8000, 1, 8}), AudioSinkError::kNone);
    AudioLoopBuffer b(8000, 128);
    b.write(0, nullptr, 8000, 128);
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(sink.start(&b), AudioSinkError::kNone);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto before_stop = std::chrono::steady_clock::now();
    sink.stop();
    // Taken after stop returns, so it spans all the time the sink could play and gives the upper
    // bound; waited ends before stop and gives the lower one, less 0.1 s of slack.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const double waited = std::chrono::duration<double>(before_stop - begin).count();
    const auto read = b.bytes_read();
    // The sink keeps to the byte rate however late its thread wakes.
    EXPECT_GE(read, static_cast<std::int64_t>((waited - 0.1) * 8000)) << waited;
    EXPECT_LE(read, static_cast<std::int64_t>(seconds * 8000) + 1) << seconds;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(b.bytes_read(), read);  // nothing read once stopped
}

// Holds only while the test process has no QCoreApplication and the factory is still the default.
TEST(AudioSink, WithoutAQtApplicationTheProgramGetsTheNullSink) {
    std::unique_ptr<AudioSink> sink = make_audio_sink();
    EXPECT_NE(dynamic_cast<NullAudioSink*>(sink.get()), nullptr);
}
