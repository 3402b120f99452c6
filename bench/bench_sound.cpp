// The sound and movie paths beside their peers: reading a 10-minute 44.1 kHz
// stereo WAV file (libsndfile's sf_read_raw), mixing four one-minute tracks of
// which one is raised from 22,050 Hz (libsoxr at its quick quality plus a
// plain averaging loop), and the movie frame path at 768 x 576 (pixman
// converting into a flipped BGRA image, then write).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pixman.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AVIMovieWriter.h"
#include "QORLinkedList.h"
#include "QORPixmap.h"
#include "SampleMemory.h"
#include "SoundTrack.h"
#include "TempFolder.h"
#include "WavFile.h"
#include "bench_support.h"

#ifdef KALDRA_BENCH_SNDFILE
#include <sndfile.h>
#endif
#ifdef KALDRA_BENCH_SOXR
#include <soxr.h>
#endif

namespace {

// A PCM WAV file of a wave pattern.
std::string write_wav(const TempFolder& dir, const char* leaf, int seconds, int rate, int channels) {
    // The channel count comes before the rate. For 16-bit stereo block_align is 4, the bytes of
    // one sample frame.
    const WaveFormat f = WaveFormat::pcm(channels, rate, 16);
    // The size is worked out in size_t: ten minutes of 44.1 kHz stereo come to 105,840,000 bytes.
    std::vector<std::uint8_t> data(std::size_t(seconds) * rate * f.block_align);
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        // Since i is a byte offset that steps by 2, the samples run -10000, -9926, -9852 and so
        // on, and stay between -10000 and 9998. The subtraction is unsigned and wraps below zero;
        // the cast to 16 bits brings the negative value back.
        const auto v = static_cast<std::int16_t>((i * 37) % 20000 - 10000);
        std::memcpy(&data[i], &v, 2);
    }
    const std::string path = dir.file(leaf);
    write_wav_file(path.c_str(), f, data.data(), data.size());
    return path;
}

// The order of the members matters: path is initialised by writing a file into dir, so dir has to
// exist first. The byte count covers the samples alone, without the header.
struct WavFixture {
    TempFolder dir;
    std::string path = write_wav(dir, "ten-minutes.wav", 600, 44100, 2);
    std::uint64_t bytes = std::uint64_t{600} * 44100 * 4;
};
WavFixture& wav_fixture() {
    // Built at the first call and kept until the program ends, so the costly file is written once,
    // outside the timed loops, and both readers work on the same one.
    static WavFixture f;
    return f;
}

void BM_read_wav(benchmark::State& state) {
    WavFixture& f = wav_fixture();
    for (auto _ : state) {
        // The info and the buffer are new in each iteration, so releasing the buffer is part of
        // the measured time, as it is in the peer.
        WavInfo info;
        std::unique_ptr<std::uint8_t[]> data;
        if (read_wav_file(f.path.c_str(), info, data) != WavError::kNone) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(data.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes));
}

#ifdef KALDRA_BENCH_SNDFILE
void BM_read_sndfile(benchmark::State& state) {
    WavFixture& f = wav_fixture();
    for (auto _ : state) {
        // libsndfile wants the format field zeroed before a file is opened for reading, which the
        // empty braces do.
        SF_INFO info{};
        SNDFILE* s = sf_open(f.path.c_str(), SFM_READ, &info);
        if (s == nullptr) {
            state.SkipWithError("sf_open failed");
            break;
        }
        // The same buffer our reader reads into, so that only the reading differs.
        std::unique_ptr<std::uint8_t[]> data = new_sample_buffer(f.bytes + 1);
        // sf_read_raw counts bytes, not frames, and hands over the samples without converting
        // them. Anything less than the full 105,840,000 is an error.
        if (sf_read_raw(s, data.get(), static_cast<sf_count_t>(f.bytes)) != static_cast<sf_count_t>(f.bytes))
            state.SkipWithError("short read");
        sf_close(s);
        benchmark::DoNotOptimize(data.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes));
}
#endif

// Four one-minute tracks: three at 44.1 kHz stereo, one at 22,050 Hz stereo.
struct MixFixture {
    // The folder is declared before the tracks and is therefore destroyed after them.
    TempFolder dir;
    QORLinkedList tracks{true};
    static constexpr int kSeconds = 60;
    MixFixture() {
        for (int i = 0; i < 4; ++i) {
            const std::string leaf = "t" + std::to_string(i) + ".wav";
            // The fourth track, t3.wav, has the lower rate. It lasts the same minute but holds
            // 5,292,000 bytes where the others hold 10,584,000.
            tracks.append(new SoundTrack(write_wav(dir, leaf.c_str(), kSeconds, i == 3 ? 22050 : 44100, 2).c_str()));
        }
    }
    // The cast is unchecked and relies on the constructor having put nothing but SoundTrack
    // objects into the list.
    SoundTrack* track(int i) { return static_cast<SoundTrack*>(tracks.nth(i)); }
};
MixFixture& mix_fixture() {
    static MixFixture f;
    return f;
}
// The mix comes out at 44.1 kHz, 16-bit stereo, so one minute is 10,584,000 bytes. Both mixing
// benchmarks report their speed against this output size, not against the bytes read.
constexpr std::int64_t kMixBytes = std::int64_t{MixFixture::kSeconds} * 44100 * 4;

void BM_mix(benchmark::State& state) {
    MixFixture& f = mix_fixture();
    for (auto _ : state) {
        WaveFormat format;
        std::unique_ptr<std::uint8_t[]> buffer;
        std::int64_t length = 0;
        // Frames 1 to 1440 at 24 frames a second span the whole minute, which the length test
        // below confirms.
        mix_sound_tracks(f.tracks, 1, MixFixture::kSeconds * 24, 24, format, buffer, length);
        if (length != kMixBytes) state.SkipWithError("wrong length");
        benchmark::DoNotOptimize(buffer.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kMixBytes);
}

#ifdef KALDRA_BENCH_SOXR
// The 22,050 Hz track raised by libsoxr at its quick quality, then the four
// tracks averaged by a plain loop into a new buffer.
void BM_mix_soxr(benchmark::State& state) {
    MixFixture& f = mix_fixture();
    const std::size_t frames = std::size_t(kMixBytes) / 4;
    for (auto _ : state) {
        // Buffers of the kind the mixer uses, so that only the work differs.
        auto raised_bytes = new_sample_buffer(frames * 4);
        auto* raised = reinterpret_cast<std::int16_t*>(raised_bytes.get());
        soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
        soxr_quality_spec_t q = soxr_quality_spec(SOXR_QQ, 0);
        std::size_t done = 0;
        // soxr takes its lengths in frames per channel, not in samples or bytes: 1,323,000 frames
        // go in at 22,050 Hz and there is room for 2,646,000 at 44.1 kHz.
        soxr_oneshot(22050, 44100, 2, f.track(3)->samples(), frames / 2, nullptr, raised, frames, &done, &io, &q,
                     nullptr);
        auto out_bytes = new_sample_buffer(frames * 4);
        auto* out = reinterpret_cast<std::int16_t*>(out_bytes.get());
        const auto* a = reinterpret_cast<const std::int16_t*>(f.track(0)->samples());
        const auto* b = reinterpret_cast<const std::int16_t*>(f.track(1)->samples());
        const auto* c = reinterpret_cast<const std::int16_t*>(f.track(2)->samples());
        // The four samples are added as int, since the sum can leave the 16-bit range: four times
        // 9,998 is 39,992, and dividing by 4 brings it back to 9,998. The loop runs over frames *
        // 2 because left and right alternate.
        for (std::size_t i = 0; i < frames * 2; ++i) out[i] = static_cast<std::int16_t>((a[i] + b[i] + c[i] + raised[i]) / 4);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kMixBytes);
}
#endif

constexpr int kW = 768, kH = 576;
// Starting the file again after 64 frames bounds the disk space: at 1,769,472 bytes a frame, 64
// uncompressed frames are about 113 MB. Both movie benchmarks use the same limit.
constexpr int kFramesPerFile = 64;

void BM_movie_frame(benchmark::State& state) {
    std::unique_ptr<QORPixmap> frame(patterned_source(kW, kH));
    const TempFolder dir;
    const QORString path(dir.file("bench.avi").c_str());
    auto writer = std::make_unique<AVIMovieWriter>();
    writer->begin(path, *frame, 25, "MSVC");
    int n = 0;
    for (auto _ : state) {
        if (!writer->add_frame(*frame)) state.SkipWithError("frame refused");
        if (++n % kFramesPerFile == 0) {
            // Closing one movie and beginning the next stays outside the clock, so the figure is
            // the cost of adding frames.
            state.PauseTiming();
            writer->close();
            writer = std::make_unique<AVIMovieWriter>();
            writer->begin(path, *frame, 25, "MSVC");
            state.ResumeTiming();
        }
    }
    writer->close();
    // Counts the source frame at four bytes a pixel, whatever size the writer stores, so that the
    // rate compares with the pixman peer.
    state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}

void BM_movie_frame_pixman(benchmark::State& state) {
    std::unique_ptr<QORPixmap> frame(patterned_source(kW, kH));
    const TempFolder dir;
    const std::string path = dir.file("bench.raw");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::uint32_t> out(std::size_t(kW) * kH);
    // On a little-endian machine this format is the byte order R, G, B, A and the destination's is
    // B, G, R, A, so the composite swaps red and blue.
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8b8g8r8, kW, kH,
                                                   reinterpret_cast<std::uint32_t*>(frame->data()), kW * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, out.data(), kW * 4);
    pixman_transform_t flip;
    pixman_transform_init_identity(&flip);
    // pixman's transform leads from destination to source. Scaling and then translating gives y' =
    // 576 - y: the centre of the top row, 0.5, reads from 575.5, the bottom row. In the other
    // order y' would be -(y + 576), outside the image.
    pixman_transform_scale(&flip, nullptr, pixman_int_to_fixed(1), pixman_int_to_fixed(-1));
    pixman_transform_translate(&flip, nullptr, 0, pixman_int_to_fixed(kH));
    pixman_image_set_transform(src, &flip);
    int n = 0;
    for (auto _ : state) {
        // The SRC operator replaces the destination without blending, so the swap and the flip
        // happen in one pass.
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
        if (::write(fd, out.data(), out.size() * 4) != static_cast<ssize_t>(out.size() * 4)) state.SkipWithError("write");
        if (++n % kFramesPerFile == 0) {
            state.PauseTiming();
            // Both calls are needed: after truncation alone the next write would land at the old
            // offset and leave a hole before it.
            if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) state.SkipWithError("truncate");
            state.ResumeTiming();
        }
    }
    // The images merely refer to the pixels of frame and out, so they are released while both
    // still exist.
    pixman_image_unref(src);
    pixman_image_unref(dst);
    ::close(fd);
    state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}

}  // namespace

// The fixtures are built inside the benchmark functions, so a filter that leaves out the Sound/
// names also avoids writing their WAV files.
BENCHMARK(BM_read_wav)->Name("Sound/read_wav")->Unit(benchmark::kMillisecond);
#ifdef KALDRA_BENCH_SNDFILE
BENCHMARK(BM_read_sndfile)->Name("Sound/read_wav_sndfile")->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_mix)->Name("Sound/mix4")->Unit(benchmark::kMillisecond);
#ifdef KALDRA_BENCH_SOXR
BENCHMARK(BM_mix_soxr)->Name("Sound/mix4_soxr_average")->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_movie_frame)->Name("Movie/frame_768x576")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_movie_frame_pixman)->Name("Movie/frame_768x576_pixman_write")->Unit(benchmark::kMillisecond);
