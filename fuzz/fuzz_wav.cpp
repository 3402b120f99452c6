// Reads arbitrary bytes as a WAV file: the RIFF chunk walk, the format record
// and the data chunk, the decoding of floats and laws, and the conversion to
// one fixed PCM format; a file that reads is then opened as a sound track and
// mixed with a short one. Every size is checked against the bytes and the mix
// holds no more than the sounds reach: never a crash, a hang or a leak.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PcmConverter.h"
#include "PcmDecoder.h"
#include "QORLinkedList.h"
#include "SoundTrack.h"
#include "WavFile.h"
#include "fuzz_scratch_folder.h"

namespace {

bool within_bounds(const WaveFormat& f) {
    return f.channels >= 1 && f.channels <= kWavMaxChannels && f.samples_per_second >= kWavMinRate &&
           f.samples_per_second <= kWavMaxRate && f.block_align == f.channels * (f.bits_per_sample / 8) &&
           f.bits_per_sample >= 8 && f.bits_per_sample <= 64 && f.valid_bits() <= f.bits_per_sample;
}

// A tenth of a second of 8 kHz mono, the other track of every mix.
const std::string& short_track(const std::string& dir) {
    static const std::string path = [&] {
        const std::string p = dir + "/short.wav";
        const std::vector<std::uint8_t> data(1600, 0x10);
        write_wav_file(p.c_str(), WaveFormat::pcm(1, 8000, 16), data.data(), data.size());
        return p;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    WavInfo info;
    if (parse_wav(data, size, info) != WavError::kNone) return 0;
    if (info.data_offset > size || info.data_size > size - info.data_offset) __builtin_trap();
    if (!within_bounds(info.format) || info.data_size % info.format.block_align != 0) __builtin_trap();

    // Decoded the way a file's data are.
    std::unique_ptr<std::uint8_t[]> samples(new std::uint8_t[info.data_size + 1]);
    std::memcpy(samples.get(), data + info.data_offset, info.data_size);
    samples[info.data_size] = 0;
    WaveFormat format = info.format;
    std::uint64_t length = info.data_size;
    const bool decodable = is_decodable(format);
    if (!decode_to_pcm(format, samples, length)) return 0;
    if (decodable && (!format.is_pcm() || !within_bounds(format))) __builtin_trap();
    if (length % format.block_align != 0 || samples[length] != 0) __builtin_trap();

    const WaveFormat to = WaveFormat::pcm(2, 22050, 16);
    if (pcm_convert_check(format, to) == kPcmConvertOk) {
        // The format's rate may be anything; the output is bounded by its buffer.
        std::vector<std::uint8_t> out(1 << 16);
        const std::uint64_t n = pcm_convert(format, samples.get(), length, to, out.data(), out.size());
        if (n > out.size() || n % to.block_align != 0) __builtin_trap();
    }

    static const fuzz_scratch::Folder dir("wav");
    const std::string file = dir.path + "/f.wav";
    fuzz_scratch::put(file, data, size);
    QORLinkedList tracks(true);
    auto* track = new SoundTrack(file.c_str());
    tracks.append(track);
    tracks.append(new SoundTrack(short_track(dir.path).c_str()));
    if (!track->is_loaded()) __builtin_trap();
    if (track->data_size() != static_cast<std::int64_t>(length)) __builtin_trap();
    WaveFormat mixed;
    std::unique_ptr<std::uint8_t[]> buffer;
    std::int64_t mixed_length = 0;
    mix_sound_tracks(tracks, 1, 48, 24, mixed, buffer, mixed_length);
    if (mixed_length > 0) {
        // No more than both sounds reach at the mix's rate, a frame more for rounding.
        const std::int64_t frames_in = track->data_size() / track->wave_format().block_align;
        const std::int64_t rate = mixed.samples_per_second;
        const std::int64_t reach = std::max<std::int64_t>(
            frames_in * rate / track->wave_format().samples_per_second + 1, 800 * rate / 8000 + 1);
        if (mixed_length % mixed.block_align != 0 || mixed_length > reach * mixed.block_align) __builtin_trap();
    }
    return 0;
}
