// Reads arbitrary bytes as a WAV file: the RIFF chunk walk, the format record
// and the data chunk, then converts what it found to one fixed PCM format.
// Every size is checked against the bytes; never a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "PcmConverter.h"
#include "WavFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    WavInfo info;
    if (parse_wav(data, size, info) != WavError::kNone) return 0;
    if (info.data_offset > size || info.data_size > size - info.data_offset) __builtin_trap();
    const WaveFormat to = WaveFormat::pcm(2, 22050, 16);
    if (pcm_convert_check(info.format, to) != kPcmConvertOk) return 0;
    // The format's rate may be anything; the output is bounded by its buffer.
    std::vector<std::uint8_t> out(1 << 16);
    const std::uint64_t n = pcm_convert(info.format, data + info.data_offset, info.data_size, to, out.data(), out.size());
    if (n > out.size() || n % to.block_align != 0) __builtin_trap();
    return 0;
}
