// The sound column's envelope of a 60-minute 44.1 kHz 16-bit stereo track,
// scrolled 40 rows (16 px high, 24 frames a second) at a time down the whole
// track, beside libsndfile reading the same rows from the file with a plain
// min/max loop per pixel. Each scroll must stay under one frame (16 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "SoundTrack.h"
#include "TempFolder.h"
#include "WavFile.h"
#include "WaveformGraphic.h"

#ifdef KALDRA_BENCH_SNDFILE
#include <sndfile.h>
#endif

namespace {

// Both benchmarks time the same windows of one generated WAV file, which is written and loaded
// once on first use and then shared. Each pass asks for the next 640 pixel columns, so that
// successive windows abut, and the walk starts again at the top after 2,160 passes. One side asks
// the prepared waveform object for the columns; the other seeks, reads and scans the samples every
// time.
constexpr int kRate = 44100;
constexpr int kSeconds = 60 * 60;
constexpr double kFps = 24.0;
constexpr double kRowHeight = 16.0;
constexpr int kRows = 40;
constexpr int kPixels = static_cast<int>(kRows * kRowHeight);
constexpr double kScale = kRowHeight * kFps;  // pixels per second
// 3,600 s at 24 frames is 86,400 rows, and 40 rows at a time gives 2,160 windows; the last ends
// exactly at the end of the track.
constexpr int kScrolls = static_cast<int>(kSeconds * kFps / kRows);

struct HourTrack {
    HourTrack() {
        const WaveFormat f = WaveFormat::pcm(2, kRate, 16);
        std::vector<std::int16_t> data(std::size_t(kSeconds) * kRate * 2);
        // Gives values from -30000 to 29999 that jump between neighbours, so each column has a
        // wide range to find.
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::int16_t>((i * 7919) % 60000 - 30000);
        path = dir.file("hour.wav");
        write_wav_file(path.c_str(), f, reinterpret_cast<const std::uint8_t*>(data.data()), data.size() * 2);
        track = std::make_unique<SoundTrack>(path.c_str());
        waveform = std::make_unique<WaveformGraphic>(track.get());
        waveform->set_scale(kScale);
    }
    // Declared first and so destroyed last: the waveform goes before the track it points to, and
    // the folder after both.
    TempFolder dir;
    std::string path;
    std::unique_ptr<SoundTrack> track;
    std::unique_ptr<WaveformGraphic> waveform;
};
HourTrack& hour() {
    static HourTrack h;
    return h;
}

void BM_sound_view_envelope_scroll(benchmark::State& state) {
    HourTrack& h = hour();
    if (!h.track->is_loaded()) {
        state.SkipWithError("track not read");
        return;
    }
    std::vector<EnvelopePair> env;
    int scroll = 0;
    for (auto _ : state) {
        // Rows count from 1: pass 0 starts at row 1 (0 s), pass 1 at row 41 (40 / 24 = 1.667 s),
        // which is where the 640 pixels at 384 per second of pass 0 ended.
        const int first_row = 1 + (scroll++ % kScrolls) * kRows;
        if (!h.waveform->envelope((first_row - 1) / kFps, kPixels, 50.0, env)) state.SkipWithError("envelope");
        benchmark::DoNotOptimize(env.data());
    }
}

#ifdef KALDRA_BENCH_SNDFILE
void BM_sound_view_envelope_sndfile(benchmark::State& state) {
    HourTrack& h = hour();
    SF_INFO info{};
    SNDFILE* s = sf_open(h.path.c_str(), SFM_READ, &info);
    if (s == nullptr) {
        state.SkipWithError("sf_open failed");
        return;
    }
    std::vector<std::int16_t> buf;
    std::vector<EnvelopePair> env(kPixels);
    int scroll = 0;
    for (auto _ : state) {
        const int first_row = 1 + (scroll++ % kScrolls) * kRows;
        const double start = (first_row - 1) / kFps;
        const auto k0 = static_cast<sf_count_t>(std::floor(start * kRate));
        const auto k1 = static_cast<sf_count_t>(std::floor((start + kPixels / kScale) * kRate));
        // Two samples per frame; the buffer lives outside the loop, so its memory is reused from
        // pass to pass.
        buf.resize(std::size_t(k1 - k0) * 2);
        sf_seek(s, k0, SEEK_SET);
        const sf_count_t got = sf_readf_short(s, buf.data(), k1 - k0);
        for (int i = 0; i < kPixels; ++i) {
            // A column covers 44100 / 384 = 114.8 frames, so 114 or 115 after flooring. Clamping
            // to the frames read keeps a short read from indexing stale samples.
            const auto a = std::min<sf_count_t>(static_cast<sf_count_t>(std::floor((start + i / kScale) * kRate)) - k0, got);
            const auto b = std::min<sf_count_t>(static_cast<sf_count_t>(std::floor((start + (i + 1) / kScale) * kRate)) - k0, got);
            int lo = std::numeric_limits<int>::max(), hi = std::numeric_limits<int>::min();
            for (sf_count_t k = a; k < b; ++k) {
                lo = std::min({lo, int(buf[2 * k]), int(buf[2 * k + 1])});
                hi = std::max({hi, int(buf[2 * k]), int(buf[2 * k + 1])});
            }
            // Maps samples to 0..50 about a centre of 25: -30000 gives 2.11.
            env[i].min = static_cast<float>(25 + lo * (25.0 / 32767));
            env[i].max = static_cast<float>(25 + hi * (25.0 / 32767));
        }
        benchmark::DoNotOptimize(env.data());
    }
    sf_close(s);
}
BENCHMARK(BM_sound_view_envelope_sndfile)->Unit(benchmark::kMicrosecond);
#endif
BENCHMARK(BM_sound_view_envelope_scroll)->Unit(benchmark::kMicrosecond);

}  // namespace
