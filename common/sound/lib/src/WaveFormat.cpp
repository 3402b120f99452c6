#include "WaveFormat.h"

#include "RiffBytes.h"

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

void WaveFormat::header_bytes(std::uint8_t out[kHeaderSize]) const {
    riff::put16(out, format_tag);
    riff::put16(out + 2, channels);
    riff::put32(out + 4, samples_per_second);
    riff::put32(out + 8, average_bytes_per_second);
    riff::put16(out + 12, block_align);
    riff::put16(out + 14, bits_per_sample);
    riff::put16(out + 16, static_cast<std::uint16_t>(extra.size()));
}
