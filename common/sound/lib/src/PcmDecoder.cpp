/*
 * Turns float, A-law and mu-law samples into integer PCM, 32-bit for float and 16-bit for the
 * other two. decode_to_pcm picks the path by the format's coding and changes format, data and size
 * together. Other formats pass through untouched and count as success.
 */
#include "PcmDecoder.h"

#include <cmath>
#include <cstring>

#include "RiffBytes.h"
#include "SampleMemory.h"

namespace {

// A float in -1 .. 1 as a 32-bit sample; beyond that range clipped, not a
// number silent.
std::int32_t from_float(double x) {
    // NaN fails both range tests below, and converting it to an integer is undefined.
    if (std::isnan(x)) return 0;
    const double v = std::nearbyint(x * 2147483648.0);
    // 0.5 becomes 1073741824, while 1.0 scales to 2147483648, one more than fits, and is clipped.
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

std::int16_t from_mu_law(std::uint8_t u) {
    u = static_cast<std::uint8_t>(~u);
    // Low four bits are the step, the next three the shift, the top one the sign. 0xff inverts to
    // 0 and gives 0; 0x00 gives 252 << 7 = 32256, so 132 - 32256 = -32124.
    const int t = (((u & 0x0f) << 3) + 0x84) << ((u & 0x70) >> 4);
    return static_cast<std::int16_t>((u & 0x80) != 0 ? 0x84 - t : t - 0x84);
}

std::int16_t from_a_law(std::uint8_t a) {
    a ^= 0x55;
    int t = (a & 0x0f) << 4;
    const int segment = (a & 0x70) >> 4;
    if (segment == 0)
        t += 8;
    else
        t = (t + 0x108) << (segment - 1);
    // Here a set top bit means positive: 0xd5 gives 8, and 0x2a gives -(504 << 6) = -32256.
    return static_cast<std::int16_t>((a & 0x80) != 0 ? t : -t);
}

}  // namespace

bool is_decodable(const WaveFormat& f) {
    switch (f.coding()) {
    case WaveFormat::kFloat: return f.bits_per_sample == 32 || f.bits_per_sample == 64;
    case WaveFormat::kALaw:
    case WaveFormat::kMuLaw: return f.bits_per_sample == 8;
    default: return false;
    }
}

bool decode_to_pcm(WaveFormat& format, std::unique_ptr<std::uint8_t[]>& data, std::uint64_t& size) {
    if (!is_decodable(format)) return true;
    const std::uint16_t coding = format.coding();
    const int bits = coding == WaveFormat::kFloat ? 32 : 16;
    const WaveFormat pcm = format.is_extensible()
                               ? WaveFormat::extensible_pcm(format.channels, static_cast<int>(format.samples_per_second),
                                                            bits, bits, format.channel_mask())
                               : WaveFormat::pcm(format.channels, static_cast<int>(format.samples_per_second), bits);
    // Bytes of an incomplete last sample are not counted and so drop out.
    const std::uint64_t count = size / (format.bits_per_sample / 8u);
    const std::uint64_t out_size = count * static_cast<unsigned>(bits / 8);
    std::uint8_t* in = data.get();
    if (coding == WaveFormat::kFloat) {
        // Never larger: written in place, each sample after it was read.
        for (std::uint64_t i = 0; i < count; ++i) {
            double x;
            if (format.bits_per_sample == 32) {
                float f;
                std::memcpy(&f, in + 4 * i, 4);
                x = f;
            } else {
                std::memcpy(&x, in + 8 * i, 8);
            }
            riff::put32(in + 4 * i, static_cast<std::uint32_t>(from_float(x)));
        }
    } else {
        std::unique_ptr<std::uint8_t[]> out = new_sample_buffer(static_cast<std::size_t>(out_size) + 1);
        // Nothing has been changed yet, so the caller keeps its data on failure.
        if (out == nullptr) return false;
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::int16_t v = coding == WaveFormat::kMuLaw ? from_mu_law(in[i]) : from_a_law(in[i]);
            riff::put16(out.get() + 2 * i, static_cast<std::uint16_t>(v));
        }
        data = std::move(out);
    }
    // A zero byte follows the samples, outside size. For 32-bit float out_size can equal the old
    // size, so the buffer passed in must have one byte to spare.
    data[out_size] = 0;
    format = pcm;
    size = out_size;
    return true;
}
