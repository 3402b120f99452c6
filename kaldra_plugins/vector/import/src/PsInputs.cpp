/*
 * Feeds PostScript programs to a reader in blocks, from a string in memory or from a byte range of
 * an open file, and finds that range. find_eps_section knows a DOS EPS file by its magic and takes
 * the range from its header; a file without the magic is one section from 0 to its full size. Both
 * readers advance with each read and return 0 at the end.
 */
#include "PsInputs.h"

#include <algorithm>
#include <cstring>

size_t PsStringInput::read(char* buf, size_t n) {
    const size_t k = std::min(n, text_.size() - pos_);
    if (k > 0) std::memcpy(buf, text_.data() + pos_, k);
    pos_ += k;
    return k;
}

PsFileSection::PsFileSection(std::FILE* file, uint64_t offset, uint64_t length, std::string name)
    : file_(file), offset_(offset), left_(length), name_(std::move(name)) {}

size_t PsFileSection::read(char* buf, size_t n) {
    if (file_ == nullptr || left_ == 0 || n == 0) return 0;
    // Seek every time: the interpreter may read other files between calls.
    if (fseeko(file_, static_cast<off_t>(offset_), SEEK_SET) != 0) return 0;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(n, left_));
    const size_t got = std::fread(buf, 1, want, file_);
    offset_ += got;
    // A short read ends the section for good, so later calls return 0 without trying again.
    left_ = got < want ? 0 : left_ - got;
    return got;
}

namespace {
uint32_t little_endian(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
}  // namespace

bool find_eps_section(std::FILE* file, uint64_t file_size, EpsSection& out) {
    out = EpsSection{0, file_size, false};
    unsigned char head[12];
    if (file == nullptr || fseeko(file, 0, SEEK_SET) != 0) return true;
    const size_t got = std::fread(head, 1, sizeof head, file);
    static const unsigned char kDosMagic[4] = {0xC5, 0xD0, 0xD3, 0xC6};
    if (got < 4 || std::memcmp(head, kDosMagic, 4) != 0) return true;
    // The magic promises a 12-byte header, so a shorter file is refused, not run whole.
    if (got < sizeof head) return false;
    const uint64_t offset = little_endian(head + 4);
    const uint64_t length = little_endian(head + 8);
    // Both are 32-bit, so the sum cannot wrap in 64 bits.
    if (offset > file_size || length > file_size - offset) return false;
    out = EpsSection{offset, length, true};
    return true;
}
