// The wave format record of WAV files and movie sound streams: the 18-byte
// little-endian header (tag, channels, rate, bytes per second, block
// alignment, bits, extra size) and the extra bytes that follow it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct WaveFormat {
    static constexpr std::uint16_t kPcm = 1;
    static constexpr std::size_t kHeaderSize = 18;

    std::uint16_t format_tag = kPcm;
    std::uint16_t channels = 0;
    std::uint32_t samples_per_second = 0;
    std::uint32_t average_bytes_per_second = 0;
    std::uint16_t block_align = 0;
    std::uint16_t bits_per_sample = 0;
    std::vector<std::uint8_t> extra;

    // A PCM format with the block alignment and byte rate that follow from it.
    static WaveFormat pcm(int channels, int samples_per_second, int bits_per_sample);

    bool is_pcm() const { return format_tag == kPcm; }
    // The byte that fills silence: 0 for samples of 16 bits, 128 for the rest
    // (8-bit samples are unsigned).
    std::uint8_t silence_byte() const { return bits_per_sample == 16 ? 0 : 128; }
    // The 18-byte header with the extra size field set to the extra bytes'
    // count, into out.
    void header_bytes(std::uint8_t out[kHeaderSize]) const;
};
