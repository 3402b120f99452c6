// The wave format record of WAV files and movie sound streams: the 18-byte
// little-endian header (tag, channels, rate, bytes per second, block
// alignment, bits, extra size) and the extra bytes that follow it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct WaveFormat {
    static constexpr std::uint16_t kPcm = 1;
    static constexpr std::uint16_t kFloat = 3;
    static constexpr std::uint16_t kALaw = 6;
    static constexpr std::uint16_t kMuLaw = 7;
    // The extensible form: its extra bytes name the coding (a sub-format
    // GUID), the bits that carry the sound and the speakers of the channels.
    static constexpr std::uint16_t kExtensible = 0xfffe;
    static constexpr std::size_t kHeaderSize = 18;
    static constexpr std::size_t kExtensibleSize = 22;

    std::uint16_t format_tag = kPcm;
    std::uint16_t channels = 0;
    std::uint32_t samples_per_second = 0;
    std::uint32_t average_bytes_per_second = 0;
    std::uint16_t block_align = 0;
    std::uint16_t bits_per_sample = 0;
    std::vector<std::uint8_t> extra;

    // A PCM format with the block alignment and byte rate that follow from it.
    static WaveFormat pcm(int channels, int samples_per_second, int bits_per_sample);
    // The same in the extensible form, with its valid bits and channel mask.
    static WaveFormat extensible_pcm(int channels, int samples_per_second, int bits_per_sample, int valid_bits,
                                     std::uint32_t channel_mask);

    bool is_extensible() const { return format_tag == kExtensible && extra.size() >= kExtensibleSize; }
    // The coding of the samples: the tag, or the tag an extensible form's
    // sub-format stands for (0 for a sub-format that is none of them).
    std::uint16_t coding() const;
    // Integer PCM, plain or extensible.
    bool is_pcm() const { return coding() == kPcm; }
    // The bits of each sample that carry the sound: all of them but in the
    // extensible form (where 0 stands for all of them too).
    std::uint16_t valid_bits() const;
    // The speakers of the channels (the extensible form's mask); 0 for none.
    std::uint32_t channel_mask() const;

    // The byte that fills silence of samples of that many bits: 128 for
    // unsigned bytes, 0 for the signed samples of 16 bits and more.
    static std::uint8_t silence_for_bits(int bits) { return bits > 0 && bits <= 8 ? 128 : 0; }
    std::uint8_t silence_byte() const { return silence_for_bits(bits_per_sample); }
    // The 18-byte header with the extra size field set to the extra bytes'
    // count, into out.
    void header_bytes(std::uint8_t out[kHeaderSize]) const;
};
