// Our RIFF/WAVE reader and writer. The reader walks the chunks of the "RIFF"
// form, checking every chunk size against the bytes the file holds, and takes
// the "fmt " record, checked against the formats we read, and the place of
// the "data" chunk; the writer makes a file with the format record (18 bytes
// and its extra bytes) and one "data" chunk, saved atomically.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "WaveFormat.h"

enum class WavError {
    kNone = 0,
    kOpen,       // the file does not open or cannot be read
    kNotWave,    // no "RIFF" form of type "WAVE"
    kNoFormat,   // no whole "fmt " chunk
    kBadFormat,  // a format outside those we read (channels, rate, bits, alignment, byte rate), or extra bytes past the chunk
    kNoData,     // no "data" chunk
    kTruncated,  // a chunk claims more bytes than the file holds
};

// The bounds of the formats we read, besides sample sizes of 8, 16, 24 or 32
// bits (floats of 32 or 64, laws of 8), blocks of one sample a channel and a
// byte rate of one block a sample.
constexpr int kWavMaxChannels = 64;
constexpr std::uint32_t kWavMinRate = 1000;
constexpr std::uint32_t kWavMaxRate = 768000;

struct WavInfo {
    WaveFormat format;
    std::uint64_t data_offset = 0;  // from the start of the file
    // Whole frames only; a size that streaming writers leave unset is the
    // rest of the file.
    std::uint64_t data_size = 0;
};

// Reads n bytes at an offset; false when they are not all there.
using WavReadAt = std::function<bool(std::uint64_t offset, void* buffer, std::size_t n)>;

// The chunk walk over a file of file_size bytes.
WavError scan_wav(std::uint64_t file_size, const WavReadAt& read_at, WavInfo& info);
// The same over bytes in memory.
WavError parse_wav(const std::uint8_t* bytes, std::size_t size, WavInfo& info);

// Reads a whole file: the format and the "data" chunk into data (one byte
// larger than the chunk), floats and laws decoded to integer PCM. data is
// left empty on failure.
WavError read_wav_file(const char* path, WavInfo& info, std::unique_ptr<std::uint8_t[]>& data);

// Writes a WAV file of the format record and the bytes. 0 on
// success, else an errno value (EFBIG past the 4 GiB a RIFF size can hold);
// the file at the path keeps its old contents on failure.
int write_wav_file(const char* path, const WaveFormat& format, const std::uint8_t* data, std::uint64_t size);
