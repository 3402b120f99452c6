// Sound playback beside its peers: the player's conversion of a one-minute
// 22,050 Hz stereo track to a sink that plays 48 kHz, chunk by chunk as the
// refill does, beside libsoxr at its quick quality over the same samples; and
// the underruns of the null sink while a replay renders on the same thread,
// the refill run between frames as the nested pump runs the timers.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AudioLoopBuffer.h"
#include "Column.h"
#include "CoverSheet.h"
#include "DirectSoundPlayer.h"
#include "NullAudioSink.h"
#include "ProgressMonitor.h"
#include "QORPixmap.h"
#include "QORScene.h"
#include "ReplayFrameSource.h"
#include "ReplayMovie.h"
#include "SoundTrack.h"
#include "TempFolder.h"
#include "WavFile.h"
#include "XSheet.h"

#ifdef KALDRA_BENCH_SOXR
#include <soxr.h>
#endif

namespace {

constexpr int kSeconds = 60;
constexpr int kRate = 22050;

// The WAV file has to be complete before the track is made from its path. One minute of 16-bit
// stereo at this rate is 5,292,000 bytes.
struct PlaybackFixture {
    TempFolder dir;
    std::string path;
    std::unique_ptr<SoundTrack> track;
    PlaybackFixture() {
        const WaveFormat f = WaveFormat::pcm(2, kRate, 16);
        std::vector<std::uint8_t> data(std::size_t(kSeconds) * kRate * f.block_align);
        for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
            // The remainder is unsigned, so the subtraction wraps for the lower half of the wave
            // and the 16-bit cast restores the sign: the first sample is -10000.
            const auto v = static_cast<std::int16_t>((i * 37) % 20000 - 10000);
            std::memcpy(&data[i], &v, 2);
        }
        path = dir.file("minute.wav");
        write_wav_file(path.c_str(), f, data.data(), data.size());
        track = std::make_unique<SoundTrack>(path.c_str());
    }
};
PlaybackFixture& playback_fixture() {
    static PlaybackFixture f;
    return f;
}

// A manual sink that asks for 48 kHz 16-bit stereo.
struct WideSink : NullAudioSink {
    WideSink() : NullAudioSink(false) {}
    // The format offered is ignored, which forces a rate conversion: 1,323,000 source frames
    // become 2,880,000 at 48 kHz.
    AudioSinkFormat accepted_format(const AudioSinkFormat&) const override { return {48000, 2, 16}; }
    static std::unique_ptr<AudioSink> make() { return std::make_unique<WideSink>(); }
};

// audio_sink_factory() gives access to one shared setting. The old value is saved before the new
// one goes in and is put back on leaving the scope, so a benchmark does not pass its sink on to
// the next.
class ScopedSinkFactory {
public:
    explicit ScopedSinkFactory(AudioSinkFactory f) : saved_(audio_sink_factory()) { audio_sink_factory() = f; }
    ~ScopedSinkFactory() { audio_sink_factory() = saved_; }

private:
    AudioSinkFactory saved_;
};

void BM_player_convert(benchmark::State& state) {
    PlaybackFixture& f = playback_fixture();
    ScopedSinkFactory sinks(&WideSink::make);
    // Declared after the factory guard, so the player is made while WideSink is in force and is
    // gone before the old factory returns. The track belongs to the static fixture and outlives
    // it.
    DirectSoundPlayer player(f.track.get());
    for (auto _ : state) {
        player.play_range(0.0f, player.duration());
        // The refills follow one another at once, without waiting for a timer, until the player
        // returns something other than 1. The work is all in the condition, so the body is empty.
        while (player.refill() == 1) {
        }
        benchmark::ClobberMemory();
    }
    player.stop();
    // The rate is stated in bytes of the 22,050 Hz source, here and in the soxr peer, so the two
    // figures compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * f.track->data_size());
}

#ifdef KALDRA_BENCH_SOXR
void BM_player_convert_soxr(benchmark::State& state) {
    PlaybackFixture& f = playback_fixture();
    const std::size_t frames = f.track->data_size() / 4;
    // Multiplying before dividing keeps the ratio exact, where 48000 / 22050 alone would be cut to
    // 2. The result is 2,880,000 frames, times 2 channels, plus 64 spare samples. The call below
    // halves the size again because soxr counts frames.
    std::vector<std::int16_t> out(frames * 48000 / kRate * 2 + 64);
    for (auto _ : state) {
        std::size_t done = 0;
        soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
        soxr_quality_spec_t q = soxr_quality_spec(SOXR_QQ, 0);
        soxr_oneshot(kRate, 48000, 2, f.track->samples(), frames, nullptr, out.data(), out.size() / 2, &done, &io, &q,
                     nullptr);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * f.track->data_size());
}
#endif

// 768 x 576 frames that cost about a PAL frame's time to render.
struct BusyFrames : ReplayFrameSource {
    int w = 0, h = 0;
    void set_up(int width, int height, bool, bool, int) override { w = width, h = height; }
    QORPixmap* render(int f, const std::function<void()>& wait) override {
        // Calling an empty std::function would throw, hence the test. The hook runs before the
        // frame's 40 ms begin.
        if (wait) wait();
        auto* p = new QORPixmap(w, h, QORPixmap::RGBA8);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(40);
        // The thread is kept busy on purpose; a sleep would leave the processor free. The deadline
        // is looked at between whole fills, so a frame may run over by the length of one fill.
        while (std::chrono::steady_clock::now() < until)
            for (int y = 0; y < h; ++y) std::memset(p->row(y), f & 0xff, std::size_t(w) * 4);
        return p;
    }
    double aspect() const override { return 4.0 / 3.0; }
    bool frames_unchanged(int, int) const override { return false; }
};

// Runs the refill whenever its period has passed, as the pump's timers would.
struct RefillingProgress : ProgressMonitor {
    DirectSoundPlayer* player = nullptr;
    std::chrono::steady_clock::time_point next = std::chrono::steady_clock::now();
    bool poll(int) override {
        const auto now = std::chrono::steady_clock::now();
        if (now >= next) {
            player->refill();
            next = now + std::chrono::milliseconds(245);
        }
        return false;
    }
};

std::unique_ptr<AudioSink> threaded_null_sink() { return std::make_unique<NullAudioSink>(true); }

void BM_underruns_while_replaying(benchmark::State& state) {
    PlaybackFixture& f = playback_fixture();
    ScopedSinkFactory sinks(&threaded_null_sink);
    TempFolder out;
    QORScene scene;
    // The 48 frames take at least 1.92 seconds to render at 40 ms each, so several refill periods
    // pass during one replay.
    scene.xsheet()->adopt_frame_count(48);  // two seconds at 24 fps
    scene.cover_sheet()->set_frame_rate(24);
    int underruns = 0;
    for (auto _ : state) {
        DirectSoundPlayer player(f.track.get());
        player.play();
        RefillingProgress progress;
        // The progress object and the movie hold plain pointers. Player, progress and services are
        // declared before the movie and so outlive it.
        progress.player = &player;
        ReplayMovie::Services sv;
        sv.choose_path = [&](const std::string&) { return out.file("replay.avi"); };
        sv.progress = &progress;
        // Reports success without opening the finished movie, so no viewer disturbs the run.
        sv.open = [](const std::string&) { return true; };
        ReplayMovie movie(&scene, sv, std::make_unique<BusyFrames>());
        movie.set_size_preset(0);
        movie.generate();
        // Read before stop(), while the buffer of this playback can still be asked, and skipped if
        // there is none.
        if (player.buffer() != nullptr) underruns += player.buffer()->underruns();
        player.stop();
    }
    state.counters["underruns"] = underruns;
}

}  // namespace

BENCHMARK(BM_player_convert)->Name("Playback/convert_22k_to_48k")->Unit(benchmark::kMillisecond);
#ifdef KALDRA_BENCH_SOXR
BENCHMARK(BM_player_convert_soxr)->Name("Playback/convert_22k_to_48k_soxr_quick")->Unit(benchmark::kMillisecond);
#endif
// A single iteration is fixed because each replay takes about two seconds or more, and it makes
// the counter the underruns of one replay instead of a sum over several.
BENCHMARK(BM_underruns_while_replaying)
    ->Name("Playback/null_sink_underruns_while_replaying")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
