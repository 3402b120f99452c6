#include "PcmConverter.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

bool supported_bits(int bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// One sample as a signed 32-bit value, the full range used whatever the depth.
inline std::int32_t load(const std::uint8_t* p, int bytes) {
    switch (bytes) {
    case 1: return static_cast<std::int32_t>((static_cast<std::uint32_t>(p[0]) ^ 0x80u) << 24);
    case 2: return static_cast<std::int32_t>((static_cast<std::uint32_t>(p[0]) << 16) | (static_cast<std::uint32_t>(p[1]) << 24));
    case 3:
        return static_cast<std::int32_t>((static_cast<std::uint32_t>(p[0]) << 8) | (static_cast<std::uint32_t>(p[1]) << 16) |
                                         (static_cast<std::uint32_t>(p[2]) << 24));
    default:
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
    }
}

inline void store(std::uint8_t* p, int bytes, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    switch (bytes) {
    case 1: p[0] = static_cast<std::uint8_t>((u >> 24) ^ 0x80u); break;
    case 2: p[0] = static_cast<std::uint8_t>(u >> 16); p[1] = static_cast<std::uint8_t>(u >> 24); break;
    case 3: p[0] = static_cast<std::uint8_t>(u >> 8); p[1] = static_cast<std::uint8_t>(u >> 16); p[2] = static_cast<std::uint8_t>(u >> 24); break;
    default: p[0] = static_cast<std::uint8_t>(u); p[1] = static_cast<std::uint8_t>(u >> 8);
             p[2] = static_cast<std::uint8_t>(u >> 16); p[3] = static_cast<std::uint8_t>(u >> 24); break;
    }
}

// One source frame's channels mapped onto the target's.
inline void map_channels(const std::int32_t* in, int cin, std::int32_t* out, int cout) {
    if (cin == cout) {
        for (int c = 0; c < cout; ++c) out[c] = in[c];
    } else if (cout == 1) {
        std::int64_t sum = 0;
        for (int c = 0; c < cin; ++c) sum += in[c];
        out[0] = static_cast<std::int32_t>(sum / cin);
    } else {
        for (int c = 0; c < cout; ++c) out[c] = in[c % cin];
    }
}

// 16-bit frames of the same channel count at the same rate: the common case.
std::uint64_t copy_same(const std::uint8_t* in, std::uint64_t in_size, std::uint8_t* out, std::uint64_t out_size,
                        int align) {
    const std::uint64_t n = std::min(in_size, out_size) / static_cast<std::uint64_t>(align) * align;
    std::memcpy(out, in, n);
    return n;
}

// 16-bit frames of one channel count to another rate: the common case of
// mixing, a loop of its own. Same interpolation as the general path.
std::uint64_t resample16(const std::int16_t* in, std::uint64_t frames_in, int channels, std::uint64_t rin,
                         std::uint64_t rout, std::uint64_t frames_out, std::uint8_t* out_bytes) {
    auto* out = reinterpret_cast<std::int16_t*>(out_bytes);
    const std::uint64_t whole = rin / rout, part = rin % rout;
    std::uint64_t i = 0, frac = 0;
    for (std::uint64_t j = 0; j < frames_out; ++j) {
        const std::uint64_t k = std::min(i + 1, frames_in - 1);
        for (int c = 0; c < channels; ++c) {
            const std::int64_t x0 = in[i * channels + c], x1 = in[k * channels + c];
            out[j * channels + c] = static_cast<std::int16_t>(x0 + (x1 - x0) * static_cast<std::int64_t>(frac) /
                                                                       static_cast<std::int64_t>(rout));
        }
        i += whole;
        frac += part;
        if (frac >= rout) frac -= rout, ++i;
    }
    return frames_out * static_cast<std::uint64_t>(channels) * 2;
}

}  // namespace

int pcm_convert_check(const WaveFormat& from, const WaveFormat& to) {
    if (!from.is_pcm() || !to.is_pcm()) return kPcmConvertNotPossible;
    if (!supported_bits(from.bits_per_sample) || !supported_bits(to.bits_per_sample)) return kPcmConvertNotPossible;
    if (from.channels == 0 || to.channels == 0 || from.samples_per_second == 0 || to.samples_per_second == 0)
        return kPcmConvertBadParameter;
    if (from.block_align != from.channels * (from.bits_per_sample / 8) ||
        to.block_align != to.channels * (to.bits_per_sample / 8))
        return kPcmConvertBadParameter;
    return kPcmConvertOk;
}

std::uint64_t pcm_convert(const WaveFormat& from, const std::uint8_t* in, std::uint64_t in_size, const WaveFormat& to,
                          std::uint8_t* out, std::uint64_t out_size) {
    if (pcm_convert_check(from, to) != kPcmConvertOk) return 0;
    const int bin = from.bits_per_sample / 8, bout = to.bits_per_sample / 8;
    const int cin = from.channels, cout = to.channels;
    const std::uint64_t ain = from.block_align, aout = to.block_align;
    const std::uint64_t frames_in = in_size / ain;
    const std::uint64_t frames_cap = out_size / aout;
    if (frames_in == 0 || frames_cap == 0) return 0;
    if (bin == bout && cin == cout && from.samples_per_second == to.samples_per_second)
        return copy_same(in, in_size, out, out_size, static_cast<int>(ain));

    std::vector<std::int32_t> a(static_cast<std::size_t>(std::max(cin, cout))), b(a.size()), ma(static_cast<std::size_t>(cout)),
        mb(static_cast<std::size_t>(cout));
    auto frame = [&](std::uint64_t i, std::int32_t* raw, std::int32_t* mapped) {
        const std::uint8_t* p = in + i * ain;
        for (int c = 0; c < cin; ++c) raw[c] = load(p + c * bin, bin);
        map_channels(raw, cin, mapped, cout);
    };

    if (from.samples_per_second == to.samples_per_second) {
        const std::uint64_t n = std::min(frames_in, frames_cap);
        for (std::uint64_t i = 0; i < n; ++i) {
            frame(i, a.data(), ma.data());
            std::uint8_t* q = out + i * aout;
            for (int c = 0; c < cout; ++c) store(q + c * bout, bout, ma[static_cast<std::size_t>(c)]);
        }
        return n * aout;
    }

    const std::uint64_t rin = from.samples_per_second, rout = to.samples_per_second;
    const std::uint64_t frames_out = std::min(frames_cap, frames_in * rout / rin);
    if (bin == 2 && bout == 2 && cin == cout)
        return resample16(reinterpret_cast<const std::int16_t*>(in), frames_in, cin, rin, rout, frames_out, out);

    // Output frame j sits at source position j * rin / rout: whole frames i
    // and the remainder frac of rout, kept exactly.
    const std::uint64_t whole = rin / rout, part = rin % rout;
    std::uint64_t i = 0, frac = 0;
    std::uint64_t loaded = ~0ull;
    for (std::uint64_t j = 0; j < frames_out; ++j) {
        if (i != loaded) {
            frame(i, a.data(), ma.data());
            frame(std::min(i + 1, frames_in - 1), b.data(), mb.data());
            loaded = i;
        }
        std::uint8_t* q = out + j * aout;
        for (int c = 0; c < cout; ++c) {
            const std::int64_t x0 = ma[static_cast<std::size_t>(c)], x1 = mb[static_cast<std::size_t>(c)];
            __extension__ using wide = __int128;
            const auto step = static_cast<std::int64_t>(static_cast<wide>(x1 - x0) * static_cast<wide>(frac) /
                                                        static_cast<wide>(rout));
            store(q + c * bout, bout, static_cast<std::int32_t>(x0 + step));
        }
        i += whole;
        frac += part;
        if (frac >= rout) frac -= rout, ++i;
    }
    return frames_out * aout;
}

const char* pcm_convert_error_text(int code) {
    switch (code) {
    case 5: return "  The specified handle is invalid.  \n";
    case 7: return "  The system is unable to allocate resources.  \n";
    case 10: return "  At least one flag is invalid.  \n";
    case 11: return "  At least one parameter is invalid.  \n";
    case 512: return " The requested operation cannot be performed. \n";
    default: return "UnKnown error\n";
    }
}
