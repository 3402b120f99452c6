// mix_sound_tracks: the tracks of a frame range converted to one format and
// averaged.
#include <algorithm>
#include <cstring>
#include <iostream>
#include <new>
#include <vector>

#include "PcmConverter.h"
#include "SampleMemory.h"
#include "SoundTrack.h"

namespace {

// Averages n regions of len bytes each into out. Whole-number division by
// a count known at compile time becomes a multiply, so the common counts
// have loops of their own.
template <int N>
void average16(const std::uint8_t* regions, std::int64_t len, std::uint8_t* out) {
    const std::int64_t count = len / 2;
    const std::int16_t* r[N];
    for (int k = 0; k < N; ++k) r[k] = reinterpret_cast<const std::int16_t*>(regions + k * len);
    auto* o = reinterpret_cast<std::int16_t*>(out);
    for (std::int64_t i = 0; i < count; ++i) {
        int sum = 0;
        for (int k = 0; k < N; ++k) sum += r[k][i];
        o[i] = static_cast<std::int16_t>(sum / N);
    }
}

template <int N>
void average8(const std::uint8_t* regions, std::int64_t len, std::uint8_t* out) {
    for (std::int64_t i = 0; i < len; ++i) {
        unsigned sum = 0;
        for (int k = 0; k < N; ++k) sum += regions[k * len + i];
        out[i] = static_cast<std::uint8_t>(sum / N);
    }
}

void average_regions(const std::uint8_t* regions, int n, std::int64_t len, int bits, std::uint8_t* out) {
    if (bits == 16 && n >= 2 && n <= 4) {
        if (n == 2) average16<2>(regions, len, out);
        if (n == 3) average16<3>(regions, len, out);
        if (n == 4) average16<4>(regions, len, out);
    } else if (bits == 8 && n >= 2 && n <= 4) {
        if (n == 2) average8<2>(regions, len, out);
        if (n == 3) average8<3>(regions, len, out);
        if (n == 4) average8<4>(regions, len, out);
    } else if (bits == 8) {
        for (std::int64_t i = 0; i < len; ++i) {
            unsigned sum = 0;
            for (int r = 0; r < n; ++r) sum += regions[r * len + i];
            out[i] = static_cast<std::uint8_t>(sum / static_cast<unsigned>(n));
        }
    } else if (bits == 16) {
        const std::int64_t count = len / 2;
        for (std::int64_t i = 0; i < count; ++i) {
            int sum = 0;
            for (int r = 0; r < n; ++r) {
                std::int16_t s;
                std::memcpy(&s, regions + r * len + 2 * i, 2);
                sum += s;
            }
            const auto v = static_cast<std::int16_t>(sum / n);
            std::memcpy(out + 2 * i, &v, 2);
        }
    } else {
        const int bytes = bits / 8;
        const std::int64_t count = len / bytes;
        for (std::int64_t i = 0; i < count; ++i) {
            std::int64_t sum = 0;
            for (int r = 0; r < n; ++r) {
                const std::uint8_t* p = regions + r * len + bytes * i;
                std::uint32_t u = 0;
                for (int b = 0; b < bytes; ++b) u |= static_cast<std::uint32_t>(p[b]) << (8 * (b + 4 - bytes));
                sum += static_cast<std::int32_t>(u);
            }
            const auto v = static_cast<std::uint32_t>(static_cast<std::int32_t>(sum / n));
            for (int b = 0; b < bytes; ++b) out[bytes * i + b] = static_cast<std::uint8_t>(v >> (8 * (b + 4 - bytes)));
        }
    }
}

}  // namespace

void mix_sound_tracks(const QORLinkedList& tracks, unsigned first, unsigned last, int frames_per_second,
                      WaveFormat& format, std::unique_ptr<std::uint8_t[]>& buffer, std::int64_t& length) {
    buffer.reset();
    length = 0;
    std::vector<SoundTrack*> list;
    for (QORLinkOb* l = tracks.head(); l != nullptr; l = l->next())
        if (auto* t = dynamic_cast<SoundTrack*>(l->object())) list.push_back(t);
    const int n = static_cast<int>(list.size());
    if (n == 0 || frames_per_second <= 0 || last < first) return;

    int channels = 0, rate = 0, bits = 0;
    for (SoundTrack* t : list) {
        t->samples();
        channels = std::max(channels, static_cast<int>(t->wave_format().channels));
        rate = std::max(rate, static_cast<int>(t->wave_format().samples_per_second));
        bits = std::max(bits, static_cast<int>(t->wave_format().bits_per_sample));
    }
    // Alignment and byte rate follow from the common channels, rate and bits.
    format = WaveFormat::pcm(channels, rate, bits);
    if (format.block_align == 0 || rate == 0) return;
    const std::int64_t frames = static_cast<std::int64_t>(last) - first + 1;
    // Whole sample frames, so that every region keeps its alignment.
    const std::int64_t range = frames * rate / frames_per_second * format.block_align;

    // Each track's bytes of the range and where they start in the mix. The mix
    // reaches as far as the furthest of them, not past the range: the silence
    // after the last sound is the movie's to add.
    struct Part {
        SoundTrack* track;
        std::uint8_t* data = nullptr;
        std::int64_t got = 0, dst = 0;
    };
    std::vector<Part> parts;
    std::int64_t len = 0;
    for (SoundTrack* t : list) {
        Part& p = parts.emplace_back(Part{t});
        std::int64_t lead = 0;
        t->samples_for_range(frames_per_second, static_cast<double>(first) - 1.0, p.data, p.got, lead);
        const WaveFormat& from = t->wave_format();
        if (p.data == nullptr || p.got <= 0 || from.block_align == 0 || from.samples_per_second == 0) {
            p.data = nullptr;
            continue;
        }
        const std::int64_t from_rate = from.samples_per_second;
        if (lead > 0) {
            // The silence before the sound, in sample frames of the common rate.
            const std::int64_t lead_frames = lead / from.block_align;
            p.dst = lead_frames * rate / from_rate * format.block_align;
        }
        const std::int64_t sound_frames = (p.got / from.block_align * rate + from_rate - 1) / from_rate;
        len = std::max(len, std::min(range, p.dst + sound_frames * format.block_align));
    }
    if (len <= 0) return;
    std::unique_ptr<std::uint8_t[]> all = new_sample_buffer(static_cast<std::size_t>(len * n));
    if (all == nullptr) return;
    // Silence wherever no track writes; each region's written bytes are known
    // once it is converted, so no byte is filled twice.
    const std::uint8_t silence = format.silence_byte();

    std::int64_t region = 0;
    for (const Part& p : parts) {
        if (p.data == nullptr || len - p.dst <= 0) continue;
        const WaveFormat& from = p.track->wave_format();
        const int e = pcm_convert_check(from, format);
        if (e != kPcmConvertOk) {
            std::cerr << pcm_convert_error_text(e);
            continue;
        }
        std::uint8_t* r = all.get() + region;
        const std::int64_t written = static_cast<std::int64_t>(pcm_convert(
            from, p.data, static_cast<std::uint64_t>(p.got), format, r + p.dst, static_cast<std::uint64_t>(len - p.dst)));
        std::memset(r, silence, static_cast<std::size_t>(p.dst));
        std::memset(r + p.dst + written, silence, static_cast<std::size_t>(len - p.dst - written));
        region += len;
    }
    std::memset(all.get() + region, silence, static_cast<std::size_t>(len * n - region));
    length = len;
    if (n < 2) {
        buffer = std::move(all);
        return;
    }
    buffer = new_sample_buffer(static_cast<std::size_t>(len));
    if (buffer == nullptr) {
        length = 0;
        return;
    }
    average_regions(all.get(), n, len, bits, buffer.get());
}
