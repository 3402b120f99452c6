/*
 * Finds the format and the samples in a RIFF WAVE file, loads them as PCM, and writes such files.
 * scan_wav() walks the chunks through a read callback, so the same checks serve bytes in memory
 * (parse_wav) and an open file (read_wav_file). The format is checked before the data chunk is
 * accepted, because the data length is rounded by its block size. Writing builds the whole header
 * first, then saves header, samples and padding as one atomic replacement.
 */
#include "WavFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "FileUtils.h"
#include "PcmDecoder.h"
#include "QORString.h"
#include "RiffBytes.h"
#include "SampleMemory.h"

namespace {

// Reads exactly n bytes or fails. A read may return fewer than asked, hence the loop; the end of
// the file before n bytes is a failure.
bool pread_all(int fd, std::uint64_t offset, void* buffer, std::size_t n) {
    auto* p = static_cast<std::uint8_t*>(buffer);
    while (n > 0) {
        const ssize_t got = ::pread(fd, p, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        offset += static_cast<std::uint64_t>(got);
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

// The sample sizes of a coding: integers of whole bytes, floats of 32 or 64
// bits, laws of 8. Codings we do not know are held to the integer sizes, so
// that every sample lies inside its block.
bool sample_size_fits(const WaveFormat& f) {
    // coding() looks through the extensible form, so a float wrapped in it is held to the float
    // sizes too.
    switch (f.coding()) {
    case WaveFormat::kFloat:
    case WaveFormat::kALaw:
    case WaveFormat::kMuLaw: return is_decodable(f);
    default: return f.bits_per_sample == 8 || f.bits_per_sample == 16 || f.bits_per_sample == 24 || f.bits_per_sample == 32;
    }
}

// The fields must agree with each other: 2 channels of 16 bits at 22050 Hz need blocks of 4 bytes
// and 88200 bytes per second. A format that passes has a block size above zero, which scan_wav()
// needs for its division.
WavError check_format(const WaveFormat& f) {
    if (f.format_tag == WaveFormat::kExtensible && !f.is_extensible()) return WavError::kBadFormat;
    if (f.channels == 0 || f.channels > kWavMaxChannels) return WavError::kBadFormat;
    if (f.samples_per_second < kWavMinRate || f.samples_per_second > kWavMaxRate) return WavError::kBadFormat;
    if (!sample_size_fits(f) || f.valid_bits() > f.bits_per_sample) return WavError::kBadFormat;
    if (f.block_align != f.channels * (f.bits_per_sample / 8)) return WavError::kBadFormat;
    // Multiplied in 64 bits, so a large product cannot wrap round to match the 32-bit field.
    if (f.average_bytes_per_second != std::uint64_t{f.samples_per_second} * f.block_align) return WavError::kBadFormat;
    return WavError::kNone;
}

WavError read_format(std::uint64_t offset, std::uint32_t size, const WavReadAt& read_at, WaveFormat& f) {
    std::uint8_t h[16];
    if (size < 16 || !read_at(offset, h, 16)) return WavError::kNoFormat;
    f.format_tag = riff::get16(h);
    f.channels = riff::get16(h + 2);
    f.samples_per_second = riff::get32(h + 4);
    f.average_bytes_per_second = riff::get32(h + 8);
    f.block_align = riff::get16(h + 12);
    f.bits_per_sample = riff::get16(h + 14);
    f.extra.clear();
    // For plain PCM, bytes past the first 16 are ignored.
    if (f.format_tag != WaveFormat::kPcm) {
        // Other formats carry their extra size, and the extra bytes after it.
        std::uint8_t e[2];
        if (size < 18 || !read_at(offset + 16, e, 2)) return WavError::kNoFormat;
        std::uint16_t extra = riff::get16(e);
        // size is at least 18 here, so the subtraction cannot wrap. A record of 40 bytes leaves
        // room for 22 extra bytes.
        if (extra > size - 18) return WavError::kBadFormat;
        // The extensible form keeps its own fields only.
        if (f.format_tag == WaveFormat::kExtensible && extra > WaveFormat::kExtensibleSize)
            extra = WaveFormat::kExtensibleSize;
        f.extra.resize(extra);
        if (extra > 0 && !read_at(offset + 18, f.extra.data(), extra)) return WavError::kNoFormat;
    }
    return check_format(f);
}

}  // namespace

// Stops at the first data chunk, which must come after the format chunk; later chunks are not
// looked at. On an error info may be partly filled.
WavError scan_wav(std::uint64_t file_size, const WavReadAt& read_at, WavInfo& info) {
    std::uint8_t h[12];
    if (file_size < 12 || !read_at(0, h, 12)) return WavError::kNotWave;
    if (!riff::is_code(h, "RIFF") || !riff::is_code(h + 8, "WAVE")) return WavError::kNotWave;
    // Writers that stream leave the form size too large: the file's end bounds it.
    const std::uint64_t end = std::min<std::uint64_t>(file_size, 8ull + riff::get32(h + 4));
    bool have_format = false;
    std::uint64_t at = 12;
    while (at + 8 <= end) {
        std::uint8_t c[8];
        if (!read_at(at, c, 8)) return WavError::kTruncated;
        const std::uint32_t size = riff::get32(c + 4);
        const std::uint64_t body = at + 8;
        // Only the first format chunk counts; a second one is skipped like an unknown chunk.
        if (riff::is_code(c, "fmt ") && !have_format) {
            // body never passes end, by the loop condition, so end - body cannot wrap.
            if (size > end - body) return WavError::kTruncated;
            const WavError e = read_format(body, size, read_at, info.format);
            if (e != WavError::kNone) return e;
            have_format = true;
        } else if (riff::is_code(c, "data")) {
            if (!have_format) return WavError::kNoFormat;
            std::uint64_t length = size;
            if (size > end - body) {
                // Streaming writers leave the size they do not know yet as one
                // of these; the data then run to the end of the file.
                if (size != 0xffffffffu && size != 0x7ffff000u) return WavError::kTruncated;
                length = end - body;
            }
            info.data_offset = body;
            // A partial block at the end is dropped: 10 bytes in blocks of 4 count as 8.
            info.data_size = length - length % info.format.block_align;
            return WavError::kNone;
        } else if (size > end - body) {
            return WavError::kTruncated;
        }
        // Chunks start on even offsets, so an odd body is followed by a pad byte its size does not
        // count. A 5-byte body at 20 puts the next chunk at 26.
        at = body + size + (size & 1u);
    }
    return have_format ? WavError::kNoData : WavError::kNoFormat;
}

WavError parse_wav(const std::uint8_t* bytes, std::size_t size, WavInfo& info) {
    return scan_wav(size, [&](std::uint64_t offset, void* buffer, std::size_t n) {
        // Testing the offset first keeps size - offset from wrapping.
        if (offset > size || n > size - offset) return false;
        std::memcpy(buffer, bytes + offset, n);
        return true;
    }, info);
}

// data is set only when the result is kNone. kOpen also stands for a file that is not regular, a
// short read, a lack of memory and a failed decoding.
WavError read_wav_file(const char* path, WavInfo& info, std::unique_ptr<std::uint8_t[]>& data) {
    data.reset();
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return WavError::kOpen;
    struct stat st{};
    WavError e = WavError::kOpen;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        e = scan_wav(static_cast<std::uint64_t>(st.st_size),
                     [fd](std::uint64_t offset, void* buffer, std::size_t n) { return pread_all(fd, offset, buffer, n); },
                     info);
        if (e == WavError::kNone) {
            // The extra byte keeps the buffer from being empty when there are no samples; it is
            // zeroed after the read.
            data = new_sample_buffer(static_cast<std::size_t>(info.data_size) + 1);
            if (data == nullptr || !pread_all(fd, info.data_offset, data.get(), static_cast<std::size_t>(info.data_size))) {
                data.reset();
                e = WavError::kOpen;
            } else {
                data[info.data_size] = 0;
                if (!decode_to_pcm(info.format, data, info.data_size)) {
                    data.reset();
                    e = WavError::kOpen;
                }
            }
        }
    }
    ::close(fd);
    return e;
}

// Gives EINVAL or EFBIG before touching the file, otherwise the result of the save. The extra-size
// field is written for plain PCM too.
int write_wav_file(const char* path, const WaveFormat& format, const std::uint8_t* data, std::uint64_t size) {
    const std::size_t record = WaveFormat::kHeaderSize + format.extra.size();
    if (format.extra.size() > 0xffff) return EINVAL;
    const std::size_t record_pad = record & 1u;
    const std::uint64_t pad = size & 1u;
    // Everything after the first 8 bytes of the file. An 18-byte record and 5 data bytes give 4 +
    // 8 + 18 + 8 + 5 + 1 = 44, in a file of 52 bytes.
    const std::uint64_t form = 4 + 8 + record + record_pad + 8 + size + pad;
    if (form > 0xffffffffull) return EFBIG;
    std::vector<std::uint8_t> head(12 + 8 + record + record_pad + 8, 0);
    std::memcpy(head.data(), "RIFF", 4);
    riff::put32(head.data() + 4, static_cast<std::uint32_t>(form));
    std::memcpy(head.data() + 8, "WAVEfmt ", 8);
    riff::put32(head.data() + 16, static_cast<std::uint32_t>(record));
    format.header_bytes(head.data() + 20);
    if (!format.extra.empty()) std::memcpy(head.data() + 20 + WaveFormat::kHeaderSize, format.extra.data(), format.extra.size());
    // The record starts at 20, after the 12-byte form header and its own 8-byte chunk header.
    std::uint8_t* d = head.data() + 20 + record + record_pad;
    std::memcpy(d, "data", 4);
    // The chunk size leaves out the pad byte, although the form size includes it.
    riff::put32(d + 4, static_cast<std::uint32_t>(size));
    return save_file_atomically(QORString(path), [&](int fd) {
        auto write_all = [fd](const void* p, std::uint64_t n) {
            const auto* b = static_cast<const std::uint8_t*>(p);
            while (n > 0) {
                // A write may take less than it was given, so the loop goes on from what was
                // accepted, at most 1 GiB at a time.
                const ssize_t w = ::write(fd, b, static_cast<std::size_t>(std::min<std::uint64_t>(n, 1u << 30)));
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) return false;
                b += w;
                n -= static_cast<std::uint64_t>(w);
            }
            return true;
        };
        const std::uint8_t zero = 0;
        return write_all(head.data(), head.size()) && (size == 0 || write_all(data, size)) &&
               (pad == 0 || write_all(&zero, 1));
    });
}
