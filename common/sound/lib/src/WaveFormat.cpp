/*
 * Builds wave format records and reads the fields of the extensible form, where the real coding
 * sits in a GUID inside the extra bytes. All multi-byte fields go through the riff helpers.
 */
#include "WaveFormat.h"

#include <cstring>

#include "RiffBytes.h"

namespace {

// The sub-format GUIDs of the tag-based codings: {0000tttt-0000-0010-8000-00aa00389b71},
// the tag in the first two bytes, then these.
constexpr std::uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
constexpr std::size_t kGuidAt = 6;  // in the extension, after the valid bits and the mask

}  // namespace

// Block size and byte rate follow from the arguments: 2 channels of 16 bits at 44100 Hz give 4 and
// 176400. Bits are cut to whole bytes, so 4 bits give a block of 0.
WaveFormat WaveFormat::pcm(int channels, int samples_per_second, int bits_per_sample) {
    WaveFormat f;
    f.format_tag = kPcm;
    f.channels = static_cast<std::uint16_t>(channels);
    f.samples_per_second = static_cast<std::uint32_t>(samples_per_second);
    f.bits_per_sample = static_cast<std::uint16_t>(bits_per_sample);
    f.block_align = static_cast<std::uint16_t>(channels * (bits_per_sample / 8));
    f.average_bytes_per_second = f.samples_per_second * f.block_align;
    return f;
}

WaveFormat WaveFormat::extensible_pcm(int channels, int samples_per_second, int bits_per_sample, int valid_bits,
                                      std::uint32_t channel_mask) {
    WaveFormat f = pcm(channels, samples_per_second, bits_per_sample);
    f.format_tag = kExtensible;
    // The layout is valid bits at 0, channel mask at 2 and the GUID at 6, 22 bytes in all.
    f.extra.assign(kExtensibleSize, 0);
    riff::put16(f.extra.data(), static_cast<std::uint32_t>(valid_bits));
    riff::put32(f.extra.data() + 2, channel_mask);
    riff::put16(f.extra.data() + kGuidAt, kPcm);
    std::memcpy(f.extra.data() + kGuidAt + 2, kGuidTail, sizeof kGuidTail);
    return f;
}

std::uint16_t WaveFormat::coding() const {
    if (format_tag != kExtensible) return format_tag;
    // The size is checked before the GUID is compared. 0 means a sub-format that does not come
    // from a tag.
    if (!is_extensible() || std::memcmp(extra.data() + kGuidAt + 2, kGuidTail, sizeof kGuidTail) != 0) return 0;
    return riff::get16(extra.data() + kGuidAt);
}

std::uint16_t WaveFormat::valid_bits() const {
    const std::uint16_t v = is_extensible() ? riff::get16(extra.data()) : 0;
    // A stored zero means that all bits of the sample are valid.
    return v != 0 ? v : bits_per_sample;
}

std::uint32_t WaveFormat::channel_mask() const { return is_extensible() ? riff::get32(extra.data() + 2) : 0; }

// The caller writes the extra bytes after these 18.
void WaveFormat::header_bytes(std::uint8_t out[kHeaderSize]) const {
    riff::put16(out, format_tag);
    riff::put16(out + 2, channels);
    riff::put32(out + 4, samples_per_second);
    riff::put32(out + 8, average_bytes_per_second);
    riff::put16(out + 12, block_align);
    riff::put16(out + 14, bits_per_sample);
    riff::put16(out + 16, static_cast<std::uint16_t>(extra.size()));
}
